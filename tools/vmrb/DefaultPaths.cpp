#include "DefaultPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace vmr {

namespace {

bool isDirectory(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// The folder of the running executable, with a trailing "/"; empty when the
/// system does not say.
std::string executableDir() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0)
    return "";
  const std::string path(buffer, static_cast<std::size_t>(length));
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

/// dir joined with a path relative to it, each leading "../" taking away
/// one folder of dir, so that the default shown in --help reads plainly.
std::string joined(std::string dir, std::string relative) {
  while (relative.compare(0, 3, "../") == 0 || relative == "..") {
    const std::string::size_type slash = dir.find_last_of('/', dir.size() - 2);
    if (dir.size() < 2 || slash == std::string::npos)
      break;
    dir.resize(slash + 1);
    relative.erase(0, relative.size() > 2 ? 3 : 2);
  }
  return dir + relative;
}

/// A build tree keeps its executables in <build>/bin beside CMakeCache.txt;
/// an installed tool never has that file one level up.
bool runsFromBuildTree(const std::string &exeDir) {
  return !exeDir.empty() && isFile(exeDir + "../CMakeCache.txt");
}

} // namespace

std::string defaultPluginDir() {
  const std::string exeDir = executableDir();
  if (runsFromBuildTree(exeDir))
    return joined(exeDir, VMRB_TOOL_BUILD_PLUGIN_DIR_FROM_BIN);
  const std::string installed = joined(exeDir, VMRB_TOOL_PLUGIN_DIR_FROM_BIN);
  if (!exeDir.empty() && isDirectory(installed))
    return installed;
  return VMRB_TOOL_PLUGIN_DIR;
}

std::string defaultBitmapDir() {
  const std::string exeDir = executableDir();
  if (runsFromBuildTree(exeDir))
    return VMRB_TOOL_SOURCE_BITMAP_DIR;
  const std::string installed = joined(exeDir, VMRB_TOOL_BITMAP_DIR_FROM_BIN);
  if (!exeDir.empty() && isDirectory(installed))
    return installed;
  return VMRB_TOOL_BITMAP_DIR;
}

std::string defaultSampleFile() {
  const std::string exeDir = executableDir();
  if (runsFromBuildTree(exeDir))
    return VMRB_TOOL_SOURCE_SAMPLE;
  const std::string installed = joined(exeDir, VMRB_TOOL_SAMPLE_FROM_BIN);
  if (!exeDir.empty() && isFile(installed))
    return installed;
  return VMRB_TOOL_SAMPLE;
}

} // namespace vmr
