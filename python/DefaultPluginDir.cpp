#include "DefaultPluginDir.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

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
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

/// The package sits in <build>/python/vemra; an installed one never has a
/// CMakeCache.txt two levels up.
bool runsFromBuildTree(const std::string &dir) {
  return !dir.empty() && isFile(dir + "../../CMakeCache.txt");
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

} // namespace vemrapy
