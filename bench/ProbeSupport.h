#ifndef VMRB_BENCH_PROBESUPPORT_H
#define VMRB_BENCH_PROBESUPPORT_H

// What the benchmark probes share: loading a plug-in folder as a host does,
// a run into a graph of the probe's, the wall clock, the process's memory
// figures, and an exit that skips taking the graph down.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <vemra/PluginFolder.h>
#include <vemra/PluginRunner.h>

namespace probe {

/// Loads the plug-in folder as a host does and keeps its libraries loaded;
/// what loading warns about is named on standard error after the probe's
/// name. False, said so too, when the folder cannot be read or holds no
/// plug-in.
inline bool loadPlugins(const std::string &dir, const char *probeName) {
  static vmr::PluginFolder folder(vmr::PluginFolder::KEPT_LOADED);
  const bool loaded = folder.load(dir);
  for (const std::string &warning : folder.warnings())
    std::fprintf(stderr, "%s: %s\n", probeName, warning.c_str());
  if (!loaded)
    std::fprintf(stderr, "%s: %s\n", probeName, folder.failure().c_str());
  return loaded;
}

/// A run that fills graph, which the probe keeps (it is never taken down).
inline vmr::RunOptions runInto(vmr::Graph *graph) {
  vmr::RunOptions options;
  options.into = graph;
  return options;
}

/// A "VmRSS:"-style line of /proc/self/status, in bytes; -1 without one.
inline long long statusBytes(const std::string &key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == key) {
      long long kib = 0;
      status >> kib;
      return kib * 1024;
    }
  return -1;
}

/// Starts the kernel's high-water mark again from the present resident set.
inline bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The libraries stay loaded and the graph is not taken down: a probe ends
/// right after its figures, as only what it times is measured.
[[noreturn]] inline void finish(int code) {
  std::fflush(stdout);
  std::_Exit(code);
}

} // namespace probe

#endif
