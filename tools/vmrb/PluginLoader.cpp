/*
 * Opens the shared libraries of a folder and records which plug-in names each one brought.
 * loadFolder lists and sorts the file names, then passes them one by one to loadLibrary, which
 * compares the registered names before and after each dlopen. The handles are kept for the
 * destructor, and libraryOf answers from the recorded names.
 */
#include "PluginLoader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <vemra/PluginLister.h>

namespace vmr {

namespace {

// The name must be longer than the suffix: "a.so" passes, while ".so" alone and "liba.so.1" do
// not.
bool hasLibrarySuffix(const std::string &name) {
  static const std::string suffix = ".so";
  return name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool isRegularFile(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// The library names of the folder, sorted so that loading (and thus which
/// library wins a contested plug-in name) does not depend on the file system.
bool libraryNames(const std::string &dir, std::vector<std::string> &names, std::string &reason) {
  DIR *folder = opendir(dir.c_str());
  if (folder == nullptr) {
    reason = dir + ": " + std::strerror(errno);
    return false;
  }
  while (const dirent *entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (hasLibrarySuffix(name))
      names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return true;
}

} // namespace

PluginLoader::~PluginLoader() {
  for (auto it = handles.rbegin(); it != handles.rend(); ++it)
    dlclose(*it);
}

bool PluginLoader::loadFolder(const std::string &dir, std::string &reason) {
  std::vector<std::string> names;
  if (!libraryNames(dir, names, reason))
    return false;
  for (const std::string &name : names)
    loadLibrary(dir, name);
  return true;
}

void PluginLoader::loadLibrary(const std::string &dir, const std::string &fileName) {
  const std::string path = dir.empty() || dir.back() == '/' ? dir + fileName : dir + "/" + fileName;
  if (!isRegularFile(path))
    return;
  // Taken before dlopen, because static initialisers register their plug-ins during that call. The
  // binary search below needs this list in ascending order.
  const std::vector<std::string> before = PluginLister::pluginNames();
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
  // the library's symbols from resolving references in libraries loaded after it.
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() forgets its message once read, so it is called once and the result kept.
    const char *text = dlerror();
    const std::string why = text != nullptr ? text : "cannot be loaded";
    // The loader's text usually names the library already.
    failed.push_back(why.compare(0, path.size(), path) == 0 ? why : path + ": " + why);
    return;
  }
  handles.push_back(handle);
  // Only names that were absent before are credited to this file; a name already registered keeps
  // its earlier entry.
  for (const std::string &name : PluginLister::pluginNames())
    if (!std::binary_search(before.begin(), before.end(), name))
      libraryByPlugin[name] = fileName;
}

std::string PluginLoader::libraryOf(const std::string &pluginName) const {
  auto it = libraryByPlugin.find(pluginName);
  return it == libraryByPlugin.end() ? std::string() : it->second;
}

} // namespace vmr
