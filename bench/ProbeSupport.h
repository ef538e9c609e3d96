#ifndef VMRB_BENCH_PROBESUPPORT_H
#define VMRB_BENCH_PROBESUPPORT_H

// What the benchmark probes share: loading a plug-in folder as a host does,
// the wall clock, and an exit that skips taking the graph down.

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
