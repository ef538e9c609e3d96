#ifndef VMRB_BENCH_PROBESUPPORT_H
#define VMRB_BENCH_PROBESUPPORT_H

// What the benchmark probes share: loading a plug-in folder as a host does,
// the wall clock, the process's memory figures, and an exit that skips
// taking the graph down.

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace probe {

/// Opens every "*.so" of dir in name order and keeps it loaded; a library
/// that does not load is named on standard error after the probe's name.
/// False when the folder cannot be read.
inline bool loadPlugins(const std::string &dir, const char *probeName) {
  DIR *folder = opendir(dir.c_str());
  if (folder == nullptr)
    return false;
  std::vector<std::string> names;
  while (const dirent *entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
      names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string &name : names)
    if (dlopen((dir + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr)
      std::fprintf(stderr, "%s: %s\n", probeName, dlerror());
  return true;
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

/// What follows the last dot of path, or nothing.
inline std::string extensionOf(const std::string &path) {
  const std::string::size_type dot = path.rfind('.');
  return dot == std::string::npos ? "" : path.substr(dot + 1);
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
