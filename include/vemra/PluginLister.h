#ifndef VEMRA_PLUGINLISTER_H
#define VEMRA_PLUGINLISTER_H

#include <string>
#include <vector>

namespace vmr {

class Plugin;
class PluginContext;

/// Makes the objects of one plug-in. A plug-in library holds one global
/// factory whose constructor calls PluginLister::registerPlugin(this); the
/// base destructor takes it out of the registry again, so unloading the
/// library leaves nothing behind.
class FactoryInterface {
public:
  virtual ~FactoryInterface();
  /// A new plug-in object built with the context, which may be null; the
  /// caller owns it.
  virtual Plugin *createPluginObject(PluginContext *context) = 0;
};

/// The registry of the plug-ins known to the host, by name. It is changed
/// when libraries are loaded and unloaded and takes no lock: load, unload and
/// ask from one thread at a time.
class PluginLister {
public:
  /// Registers the factory under the name of the objects it makes (read from
  /// one made with a null context). False, with a warning line, when the
  /// factory is null, makes no object, or its name is already registered by
  /// another factory: the first one keeps the name. Registering the same
  /// factory again changes nothing and answers true.
  static bool registerPlugin(FactoryInterface *factory);
  /// Nothing happens for a factory that is not registered.
  static void unregisterPlugin(FactoryInterface *factory);

  /// The registered names, ascending.
  static std::vector<std::string> pluginNames();
  static bool pluginExists(const std::string &name);
  /// The factory registered under name, or null.
  static FactoryInterface *factory(const std::string &name);
  /// The name of the first import plug-in (by name) that reads files with
  /// this extension, compared without letter case and without leading dots;
  /// empty when none does.
  static std::string importPluginForExtension(const std::string &extension);
  /// The same for the export plug-ins, which write such files. An extension
  /// may have both an importer and an exporter; each is found on its own.
  static std::string exportPluginForExtension(const std::string &extension);
  /// The importer, as importPluginForExtension: hosts ask this to open files.
  static std::string pluginForExtension(const std::string &extension) {
    return importPluginForExtension(extension);
  }
  /// A new object of the plug-in named name, or null when none is
  /// registered; the caller owns it.
  static Plugin *createPlugin(const std::string &name, PluginContext *context = nullptr);
};

} // namespace vmr

#endif
