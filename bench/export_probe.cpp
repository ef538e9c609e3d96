// export_probe: times one export of a graph the way a host runs it, and
// prints its figures as key=value lines for scripts/bench. Each run is one
// process, so that its memory figures are its own.
//
//   export_probe PLUGIN_DIR IN OUT   loads the plug-in folder as a host does,
//       imports IN through the plug-in runner, then times the exporter of
//       OUT's extension
//       into OUT (opened before the clock starts, closed before it stops)
//
// Memory: resident set after the plug-ins are loaded (the baseline), after
// the import with the allocator's free pages given back (the graph), and the
// high-water mark of the export alone: the kernel's mark is reset when the
// export starts, so that the import's own peak does not count.

#include <malloc.h>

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

bool importInto(vmr::Graph *graph, const std::string &path) {
  const vmr::RunResult result = vmr::importFile(path, probe::runInto(graph));
  if (!result.succeeded)
    std::fprintf(stderr, "export_probe: %s: import failed: %s\n", path.c_str(),
                 result.failureText().c_str());
  return result.succeeded;
}

int runExport(const std::string &pluginDir, const std::string &in, const std::string &out) {
  if (!probe::loadPlugins(pluginDir, "export_probe"))
    return 1;
  vmr::RunOptions writing;
  writing.name = out;
  std::string noExporter;
  if (vmr::chooseExporter(writing, noExporter).empty()) {
    std::fprintf(stderr, "export_probe: %s\n", noExporter.c_str());
    return 1;
  }
  malloc_trim(0);
  const long long before = probe::statusBytes("VmRSS:");
  vmr::Graph *graph = vmr::newGraph();
  if (!importInto(graph, in))
    probe::finish(1);
  malloc_trim(0);
  const long long withGraph = probe::statusBytes("VmRSS:");

  std::ofstream file(out, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file) {
    std::perror(out.c_str());
    probe::finish(1);
  }
  const bool peakReset = probe::resetPeak();
  const long long exportBase = probe::statusBytes("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const vmr::RunResult result = vmr::exportGraph(*graph, file, writing);
  file.close();
  const double seconds = probe::secondsSince(start);
  const long long peak = probe::statusBytes("VmHWM:");
  if (!result.succeeded || !file) {
    const std::string reason = result.succeeded ? "closing the file failed" : result.reason;
    std::fprintf(stderr, "export_probe: %s: export failed: %s\n", out.c_str(), reason.c_str());
    probe::finish(1);
  }
  std::printf("seconds=%.6f\n", seconds);
  std::printf("rss_before=%lld\n", before);
  std::printf("rss_graph=%lld\n", withGraph);
  std::printf("rss_export_base=%lld\n", exportBase);
  std::printf("rss_export_peak=%lld\n", peak);
  std::printf("peak_reset=%d\n", peakReset ? 1 : 0);
  std::printf("nodes=%u\n", graph->numberOfNodes());
  std::printf("edges=%u\n", graph->numberOfEdges());
  probe::finish(0);
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4)
    return runExport(argv[1], argv[2], argv[3]);
  std::fprintf(stderr, "usage: export_probe PLUGIN_DIR IN OUT\n");
  return 2;
}
