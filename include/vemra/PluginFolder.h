#ifndef VEMRA_PLUGINFOLDER_H
#define VEMRA_PLUGINFOLDER_H

#include <map>
#include <string>
#include <vector>

namespace vmr {

/// Loads plug-in libraries as the application does: every "*.so" of a
/// folder that is a regular file, in name order (so that which library wins
/// a contested plug-in name does not depend on the file system), opened
/// with dlopen, whose static initialisers register their factories with the
/// PluginLister.
///
/// By default the libraries stay loaded as long as the object lives and are
/// closed in reverse order when it goes, so everything made by a plug-in
/// (its objects, the properties it created in a graph) must be gone first.
/// A host whose graphs may outlive any scope (an interpreter) keeps them
/// loaded for good instead.
class PluginFolder {
public:
  enum Lifetime { CLOSED_WITH_FOLDER, KEPT_LOADED };
  explicit PluginFolder(Lifetime lifetime = CLOSED_WITH_FOLDER) : lifetime(lifetime) {}
  ~PluginFolder();
  PluginFolder(const PluginFolder &) = delete;
  PluginFolder &operator=(const PluginFolder &) = delete;

  /// Loads the folder's libraries. False when the folder cannot be read,
  /// with failure() saying why ("DIR: No such file or directory"), or when
  /// no plug-in at all is registered afterwards (failure() "DIR holds no
  /// plug-in"): no file could be read or written, and the folder is what to
  /// fix. A library that does not load is no failure: it is skipped and
  /// named in warnings().
  bool load(const std::string &dir);
  const std::string &failure() const { return why; }
  /// Whether load() failed because the folder could not be read (rather
  /// than holding no plug-in).
  bool unreadable() const { return folderUnreadable; }

  /// What loading said, in load order, each line without the host's
  /// "Warning : " prefix: a library that did not load ("plug-in library not
  /// loaded: PATH: the loader's text") and what the host warned about while
  /// a library registered its plug-ins (a name registered twice).
  const std::vector<std::string> &warnings() const { return said; }

  /// The file name of the library that registered the plug-in, or "".
  std::string libraryOf(const std::string &pluginName) const;

private:
  void loadLibrary(const std::string &dir, const std::string &fileName);

  Lifetime lifetime;
  std::vector<void *> handles;
  std::vector<std::string> said;
  std::map<std::string, std::string> libraryByPlugin;
  std::string why;
  bool folderUnreadable = false;
};

/// The text of a line the host wrote to its warning stream, without the
/// host's "Warning : " (or "Warning:") prefix and the line's end.
std::string warningText(const std::string &line);

} // namespace vmr

#endif
