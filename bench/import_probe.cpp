// import_probe: times one import of a VMRB file the way a host runs it, or
// the floor under it, and prints its figures as key=value lines for
// scripts/bench. Each run is one process, so that peak memory is the run's own.
//
//   import_probe import PLUGIN_DIR FILE   loads the plug-in folder as a host
//       does, runs the VMRB importer through the plug-in runner, and times
//       importGraph alone
//   import_probe floor FILE               times reading the file with read()
//       into one buffer of the file's size (the least any importer must do)
//   import_probe stream FILE              the same through one 1 MiB buffer
//       reused, the least without holding the file
//
// Memory: resident set after the plug-ins are loaded and before the graph is
// made (the baseline), after the import with the allocator's free pages given
// back (so that the difference is the finished graph), and the high-water
// mark of the process.

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/Plugin.h>
#include <vemra/ProgressReporter.h>

#include "ProbeSupport.h"

namespace {

int runImport(const std::string &pluginDir, const std::string &path) {
  if (!probe::loadPlugins(pluginDir, "import_probe"))
    return 1;
  malloc_trim(0);
  const long long before = probe::statusBytes("VmRSS:");

  vmr::Graph *graph = vmr::newGraph();
  vmr::RunOptions options = probe::runInto(graph);
  options.format = "vmrb";
  // The runner times the importer's run alone.
  const vmr::RunResult result = vmr::importFile(path, options);
  if (!result.succeeded) {
    std::fprintf(stderr, "import_probe: %s: import failed: %s\n", path.c_str(),
                 result.failureText().c_str());
    probe::finish(1);
  }
  malloc_trim(0);
  const long long after = probe::statusBytes("VmRSS:");
  std::printf("seconds=%.6f\n", result.seconds);
  std::printf("rss_before=%lld\n", before);
  std::printf("rss_after=%lld\n", after);
  std::printf("rss_peak=%lld\n", probe::statusBytes("VmHWM:"));
  std::printf("nodes=%u\n", graph->numberOfNodes());
  std::printf("edges=%u\n", graph->numberOfEdges());
  probe::finish(0);
}

/// Reads the whole file with read() into buffer, which holds bufferSize
/// bytes and is reused from its start when the file is larger.
int runRead(const std::string &path, bool whole) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  const std::size_t size = std::size_t(info.st_size);
  const std::size_t bufferSize = whole ? std::max<std::size_t>(size, 1) : std::size_t(1) << 20;
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    std::perror(path.c_str());
    return 1;
  }
  // Page-aligned, as the kernel copies fastest into a page-aligned target.
  const std::size_t page = 4096;
  std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char *>(std::aligned_alloc(page, (bufferSize + page - 1) / page * page)),
      &std::free);
  if (!buffer) {
    std::fprintf(stderr, "import_probe: no memory for %zu bytes\n", bufferSize);
    return 1;
  }
  std::size_t total = 0, at = 0;
  for (;;) {
    if (at == bufferSize)
      at = 0;
    const ssize_t got = read(fd, buffer.get() + at, bufferSize - at);
    if (got <= 0)
      break;
    at += std::size_t(got);
    total += std::size_t(got);
  }
  close(fd);
  const double seconds = probe::secondsSince(start);
  if (total != size) {
    std::fprintf(stderr, "import_probe: %s: read %zu of %zu bytes\n", path.c_str(), total, size);
    return 1;
  }
  // Touching the result keeps the reads from being thought useless.
  unsigned sum = 0;
  for (std::size_t i = 0; i < std::min(total, bufferSize); i += 4096)
    sum += static_cast<unsigned char>(buffer.get()[i]);
  std::printf("seconds=%.6f\n", seconds);
  std::printf("bytes=%zu\n", total);
  std::printf("check=%u\n", sum);
  std::printf("rss_peak=%lld\n", probe::statusBytes("VmHWM:"));
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: import_probe import PLUGIN_DIR FILE\n"
                       "       import_probe floor FILE\n"
                       "       import_probe stream FILE\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "import" && argc == 4)
    return runImport(argv[2], argv[3]);
  if ((mode == "floor" || mode == "stream") && argc == 3)
    return runRead(argv[2], mode == "floor");
  return usage();
}
