/*
 * Loads the shared libraries of a folder and records which plug-ins each one brought. Plug-ins
 * register with PluginLister while dlopen runs, so loadLibrary compares the registered names
 * before and after the call. Warnings and loader errors gather in said, while why holds the reason
 * when load returns false.
 */
#include <vemra/PluginFolder.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include <vemra/Log.h>
#include <vemra/PluginLister.h>

namespace vmr {

namespace {

bool hasLibrarySuffix(const std::string &name) {
  static const std::string suffix = ".so";
  // The strict comparison refuses a file called just ".so"; "a.so.1" fails too, as the suffix must
  // come last.
  return name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isRegularFile(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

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
  // readdir promises no order. Sorting fixes which library loads first, and with it which one wins
  // when two register the same plug-in name.
  std::sort(names.begin(), names.end());
  return true;
}

std::string joined(const std::string &dir, const std::string &name) {
  // Both "plugins" and "plugins/" give "plugins/a.so".
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace

std::string warningText(const std::string &line) {
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  // Spellings with a trailing space come first: "Warning: x" must give "x", but "Warning:" tried
  // earlier would leave " x".
  for (const char *prefix : {"Warning : ", "Warning: ", "Warning :", "Warning:"}) {
    const std::size_t length = std::strlen(prefix);
    if (text.compare(0, length, prefix) == 0)
      return text.substr(length);
  }
  return text;
}

PluginFolder::~PluginFolder() {
  if (lifetime == KEPT_LOADED)
    return;
  // The last library loaded is closed first. No plug-in object from these libraries may still be
  // in use, since its code can be unmapped here.
  for (auto it = handles.rbegin(); it != handles.rend(); ++it)
    dlclose(*it);
}

bool PluginFolder::load(const std::string &dir) {
  std::vector<std::string> names;
  folderUnreadable = !libraryNames(dir, names, why);
  if (folderUnreadable)
    return false;
  for (const std::string &name : names)
    loadLibrary(dir, name);
  // A library that fails does not by itself fail the load. The test covers all registered names,
  // including those registered before this call.
  if (PluginLister::pluginNames().empty()) {
    why = dir + " holds no plug-in";
    return false;
  }
  why.clear();
  return true;
}

void PluginFolder::loadLibrary(const std::string &dir, const std::string &fileName) {
  const std::string path = joined(dir, fileName);
  if (!isRegularFile(path))
    return;
  const std::vector<std::string> before = PluginLister::pluginNames();
  void *handle = nullptr;
  {
    // What the host warns about while the library registers its plug-ins
    // belongs to this library's load.
    const LogCapture warnings(LogCapture::WARNINGS);
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps one library's symbols from resolving those of the next.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::istringstream lines(warnings.text());
    for (std::string line; std::getline(lines, line);)
      said.push_back(warningText(line));
  }
  if (handle == nullptr) {
    const char *text = dlerror();
    const std::string loaderText = text != nullptr ? text : "cannot be loaded";
    // The loader's text usually names the library already.
    said.push_back("plug-in library not loaded: " +
                   (loaderText.compare(0, path.size(), path) == 0 ? loaderText
                                                                   : path + ": " + loaderText));
    return;
  }
  handles.push_back(handle);
  // The binary search relies on pluginNames() being sorted, which it is because it walks a
  // std::map. A plug-in ignored as a duplicate is not new, so its name stays with the earlier
  // library.
  for (const std::string &name : PluginLister::pluginNames())
    if (!std::binary_search(before.begin(), before.end(), name))
      libraryByPlugin[name] = fileName;
}

// Empty for a plug-in that did not come from a library loaded here.
std::string PluginFolder::libraryOf(const std::string &pluginName) const {
  auto it = libraryByPlugin.find(pluginName);
  return it == libraryByPlugin.end() ? std::string() : it->second;
}

} // namespace vmr
