#ifndef VMRB_TOOL_PLUGINLOADER_H
#define VMRB_TOOL_PLUGINLOADER_H

#include <map>
#include <string>
#include <vector>

namespace vmr {

/// Loads plug-in libraries as a host application does: every "*.so" of a
/// folder, opened with dlopen, whose static initialisers register their
/// factories with the PluginLister. The libraries stay loaded as long as the
/// loader lives and are closed in reverse order when it goes, so everything
/// made by a plug-in (its objects, the properties it created in a graph) must
/// be gone before the loader is destroyed.
class PluginLoader {
public:
  PluginLoader() = default;
  ~PluginLoader();
  PluginLoader(const PluginLoader &) = delete;
  PluginLoader &operator=(const PluginLoader &) = delete;

  /// Loads the folder's libraries in name order. False, with the reason,
  /// when the folder cannot be read; a library that does not load is skipped
  /// and listed in failures().
  bool loadFolder(const std::string &dir, std::string &reason);

  /// One line per library that did not load: its path and the loader's text.
  const std::vector<std::string> &failures() const { return failed; }

  /// The file name of the library that registered the plug-in, or "".
  std::string libraryOf(const std::string &pluginName) const;

private:
  void loadLibrary(const std::string &dir, const std::string &fileName);

  std::vector<void *> handles;
  std::vector<std::string> failed;
  std::map<std::string, std::string> libraryByPlugin;
};

} // namespace vmr

#endif
