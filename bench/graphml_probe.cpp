// graphml_probe: times one GraphML import or export the way a host runs it,
// or expat's bare parse of the same document, and prints its figures as
// key=value lines for scripts/bench. Each run is one process, so that peak
// memory is the run's own.
//
//   graphml_probe import PLUGIN_DIR FILE.graphml
//       loads the plug-in folder as a host does, runs the GraphML importer
//       through the plug-in runner and times importGraph
//   graphml_probe export PLUGIN_DIR FILE.vmrb OUT.graphml
//       imports the VMRB file (not timed), then times the GraphML exporter
//       writing it to OUT
//   graphml_probe expat FILE.graphml
//       the floor: expat parses the file, read in 1 MiB pieces, with no
//       handler at all
//
// Memory: resident set before the graph is made, after the import with the
// allocator's free pages given back (the difference is the finished graph),
// and the high-water mark of the process.

#include <expat.h>
#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/Plugin.h>
#include <vemra/ProgressReporter.h>

#include "ProbeSupport.h"

namespace {

/// The processor time of the process so far, every thread: on a busy
/// machine a steadier figure than the wall clock.
double cpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// The processor time of the last import.
double lastCpu = 0;

/// Imports path as a file of this extension into a new graph; null on failure.
vmr::Graph *imported(const std::string &path, const std::string &extension, double &seconds) {
  vmr::Graph *graph = vmr::newGraph();
  vmr::RunOptions options = probe::runInto(graph);
  options.format = extension;
  const double cpuStart = cpuSeconds();
  const vmr::RunResult result = vmr::importFile(path, options);
  lastCpu = cpuSeconds() - cpuStart;
  seconds = result.seconds;
  if (!result.succeeded) {
    std::fprintf(stderr, "graphml_probe: %s: import failed: %s\n", path.c_str(),
                 result.failureText().c_str());
    return nullptr;
  }
  return graph;
}

void printMemory(long long before, const vmr::Graph &graph) {
  malloc_trim(0);
  std::printf("rss_before=%lld\n", before);
  std::printf("rss_after=%lld\n", probe::statusBytes("VmRSS:"));
  std::printf("rss_peak=%lld\n", probe::statusBytes("VmHWM:"));
  std::printf("nodes=%u\n", graph.numberOfNodes());
  std::printf("edges=%u\n", graph.numberOfEdges());
}

int runImport(const std::string &pluginDir, const std::string &path) {
  if (!probe::loadPlugins(pluginDir, "graphml_probe"))
    return 1;
  malloc_trim(0);
  const long long before = probe::statusBytes("VmRSS:");
  double seconds = 0;
  vmr::Graph *graph = imported(path, "graphml", seconds);
  if (graph == nullptr)
    probe::finish(1);
  std::printf("seconds=%.6f\n", seconds);
  std::printf("cpu=%.6f\n", lastCpu);
  printMemory(before, *graph);
  probe::finish(0);
}

int runExport(const std::string &pluginDir, const std::string &path, const std::string &out) {
  if (!probe::loadPlugins(pluginDir, "graphml_probe"))
    return 1;
  double importSeconds = 0;
  vmr::Graph *graph = imported(path, "vmrb", importSeconds);
  if (graph == nullptr)
    probe::finish(1);
  malloc_trim(0);
  const long long before = probe::statusBytes("VmRSS:");
  vmr::RunOptions writing;
  writing.format = "graphml";
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuSeconds();
  const bool written = vmr::exportGraph(*graph, file, writing).succeeded && file.flush();
  const double seconds = probe::secondsSince(start);
  const double cpu = cpuSeconds() - cpuStart;
  if (!written) {
    std::fprintf(stderr, "graphml_probe: %s: export failed\n", out.c_str());
    probe::finish(1);
  }
  std::printf("seconds=%.6f\n", seconds);
  std::printf("cpu=%.6f\n", cpu);
  std::printf("bytes=%lld\n", static_cast<long long>(file.tellp()));
  std::printf("rss_before=%lld\n", before);
  std::printf("rss_peak=%lld\n", probe::statusBytes("VmHWM:"));
  probe::finish(0);
}

int runExpat(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    std::perror(path.c_str());
    return 1;
  }
  XML_Parser parser = XML_ParserCreate("UTF-8");
  std::vector<char> buffer(std::size_t(1) << 20);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuSeconds();
  long long total = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 || XML_Parse(parser, buffer.data(), int(got), got == 0) == XML_STATUS_ERROR) {
      std::fprintf(stderr, "graphml_probe: %s: %s\n", path.c_str(),
                   got < 0 ? "read error" : XML_ErrorString(XML_GetErrorCode(parser)));
      return 1;
    }
    total += got;
    if (got == 0)
      break;
  }
  const double seconds = probe::secondsSince(start);
  const double cpu = cpuSeconds() - cpuStart;
  close(fd);
  XML_ParserFree(parser);
  std::printf("seconds=%.6f\n", seconds);
  std::printf("cpu=%.6f\n", cpu);
  std::printf("bytes=%lld\n", total);
  std::printf("rss_peak=%lld\n", probe::statusBytes("VmHWM:"));
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: graphml_probe import PLUGIN_DIR FILE.graphml\n"
                       "       graphml_probe export PLUGIN_DIR FILE.vmrb OUT.graphml\n"
                       "       graphml_probe expat FILE.graphml\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "import" && argc == 4)
    return runImport(argv[2], argv[3]);
  if (mode == "export" && argc == 5)
    return runExport(argv[2], argv[3], argv[4]);
  if (mode == "expat" && argc == 3)
    return runExpat(argv[2]);
  return usage();
}
