/*
 * Finds the folder that plug-in libraries come from and loads them into the process with dlopen.
 * defaultPluginDir looks at the environment, then at paths relative to the extension's own file,
 * then at a compiled-in path, and loads nothing. loadPluginFolder lists and sorts one folder,
 * resolves each name to its real path and records what it loaded in a set that later calls share
 * under a mutex.
 */
#include "PluginFolder.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace vemrapy {

namespace {

bool isFile(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// The folder of this extension with a trailing "/", or "".
std::string extensionDir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&extensionDir), &info) == 0 || info.dli_fname == nullptr)
    return "";
  const std::string path = info.dli_fname;
  // The slash is kept so that callers can append to the result: "/a/vemra/x.so" gives "/a/vemra/".
  // A bare file name gives "", which rules out the folders relative to the extension.
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

/// The package sits in <build>/python/vemra; an installed one never has a
/// CMakeCache.txt two levels up.
bool runsFromBuildTree(const std::string &dir) {
  return !dir.empty() && isFile(dir + "../../CMakeCache.txt");
}

bool hasLibrarySuffix(const std::string &name) {
  // The length test comes first because size() - 3 would wrap around for a shorter name and make
  // compare throw.
  return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
}

/// Sorted, so that which library wins a contested plug-in name does not
/// depend on the file system.
bool libraryNames(const std::string &dir, std::vector<std::string> &names, std::string &reason) {
  DIR *folder = opendir(dir.c_str());
  if (folder == nullptr) {
    reason = "plug-in folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  while (const dirent *entry = readdir(folder))
    if (hasLibrarySuffix(entry->d_name))
      names.push_back(entry->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());
  return true;
}

std::string joined(const std::string &dir, const std::string &name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace

std::string defaultPluginDir() {
  const char *fromEnvironment = std::getenv("VEMRA_PLUGIN_DIR");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0')
    return fromEnvironment;
  const std::string dir = extensionDir();
  if (runsFromBuildTree(dir))
    return dir + VMRB_PY_BUILD_PLUGINS;
  const std::string installed = dir + VMRB_PY_INSTALLED_PLUGINS;
  if (!dir.empty() && isDirectory(installed))
    return installed;
  return VMRB_PY_CONFIGURED_PLUGINS;
}

bool loadPluginFolder(const std::string &dir, std::string &reason) {
  static std::mutex guard;
  static std::set<std::string> loaded;
  std::lock_guard<std::mutex> lock(guard);
  std::vector<std::string> names;
  if (!libraryNames(dir, names, reason))
    return false;
  for (const std::string &name : names) {
    const std::string path = joined(dir, name);
    // Resolving links gives two names of one library the same key. When realpath fails, the plain
    // path stands in and isFile decides.
    char *real = realpath(path.c_str(), nullptr);
    const std::string key = real != nullptr ? real : path;
    std::free(real);
    if (!isFile(key) || loaded.count(key) != 0)
      continue;
    // RTLD_NOW makes a missing symbol fail here, not at a first call later. A failed library is
    // not recorded, so the next call tries it again.
    if (dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
      const char *text = dlerror();
      reason += std::string(reason.empty() ? "" : "; ") + (text != nullptr ? text : path);
      continue;
    }
    loaded.insert(key);
  }
  return true;
}

} // namespace vemrapy
