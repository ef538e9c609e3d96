#include <vemra/PluginLister.h>

#include <list>
#include <map>
#include <memory>
#include <ostream>

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/Log.h>
#include <vemra/Plugin.h>

namespace vmr {

namespace {

/// The extensions of one plug-in's files, by what it does with them.
struct Extensions {
  std::vector<std::string> read;
  std::vector<std::string> written;
};

struct Registration {
  FactoryInterface *factory;
  // Kept normalised (see normalisedExtension) so lookups need no plug-in code.
  Extensions extensions;
};

struct Registry {
  Registry();
  ~Registry();
  std::map<std::string, Registration> byName;
};

// Set once the registry is gone at exit; a factory destroyed later (one that
// was never registered, or lives in a library unloaded after it) must not
// reach it. A plain bool is constant-initialised, so it is valid at any time.
bool registryDestroyed = false;

Registry::Registry() {}
Registry::~Registry() { registryDestroyed = true; }

// Built on first use, from the constructor of the first factory of a plug-in
// library: namespace-scope statics of this library may not be built yet then.
Registry *liveRegistry() {
  if (registryDestroyed)
    return nullptr;
  static Registry registry;
  return &registry;
}

std::string normalisedExtension(const std::string &extension) {
  std::string::size_type start = extension.find_first_not_of('.');
  if (start == std::string::npos)
    return std::string();
  std::string result = extension.substr(start);
  for (char &c : result) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::vector<std::string> normalisedExtensions(const std::list<std::string> &extensions) {
  std::vector<std::string> result;
  for (const std::string &extension : extensions) {
    std::string normalised = normalisedExtension(extension);
    if (!normalised.empty())
      result.push_back(normalised);
  }
  return result;
}

Extensions extensionsOf(const Plugin &plugin) {
  Extensions result;
  if (const ImportModule *importer = dynamic_cast<const ImportModule *>(&plugin))
    result.read = normalisedExtensions(importer->fileExtensions());
  if (const ExportModule *exporter = dynamic_cast<const ExportModule *>(&plugin))
    result.written = normalisedExtensions(exporter->fileExtensions());
  return result;
}

/// The first plug-in by name whose extensions of the chosen kind hold the
/// extension; empty when none does.
std::string pluginWithExtension(const Registry *registry, const std::string &extension,
                                std::vector<std::string> Extensions::*kind) {
  const std::string wanted = normalisedExtension(extension);
  if (registry == nullptr || wanted.empty())
    return std::string();
  for (const auto &entry : registry->byName) {
    for (const std::string &candidate : entry.second.extensions.*kind) {
      if (candidate == wanted)
        return entry.first;
    }
  }
  return std::string();
}

bool isRegistered(const Registry &registry, const FactoryInterface *factory) {
  for (const auto &entry : registry.byName) {
    if (entry.second.factory == factory)
      return true;
  }
  return false;
}

} // namespace

FactoryInterface::~FactoryInterface() { PluginLister::unregisterPlugin(this); }

bool PluginLister::registerPlugin(FactoryInterface *factory) {
  Registry *registry = liveRegistry();
  if (registry == nullptr || factory == nullptr)
    return false;
  if (isRegistered(*registry, factory))
    return true;
  std::unique_ptr<Plugin> sample(factory->createPluginObject(nullptr));
  if (!sample) {
    warning() << "Warning : a plug-in factory made no object; it is not registered" << std::endl;
    return false;
  }
  const std::string name = sample->name();
  if (registry->byName.count(name) != 0) {
    warning() << "Warning : a plug-in named \"" << name
              << "\" is already registered; the new one is ignored" << std::endl;
    return false;
  }
  registry->byName.emplace(name, Registration{factory, extensionsOf(*sample)});
  return true;
}

void PluginLister::unregisterPlugin(FactoryInterface *factory) {
  Registry *registry = liveRegistry();
  if (registry == nullptr)
    return;
  for (auto it = registry->byName.begin(); it != registry->byName.end(); ++it) {
    if (it->second.factory == factory) {
      registry->byName.erase(it);
      return;
    }
  }
}

std::vector<std::string> PluginLister::pluginNames() {
  std::vector<std::string> names;
  if (const Registry *registry = liveRegistry()) {
    for (const auto &entry : registry->byName)
      names.push_back(entry.first);
  }
  return names;
}

bool PluginLister::pluginExists(const std::string &name) { return factory(name) != nullptr; }

FactoryInterface *PluginLister::factory(const std::string &name) {
  const Registry *registry = liveRegistry();
  if (registry == nullptr)
    return nullptr;
  auto it = registry->byName.find(name);
  return it == registry->byName.end() ? nullptr : it->second.factory;
}

std::string PluginLister::importPluginForExtension(const std::string &extension) {
  return pluginWithExtension(liveRegistry(), extension, &Extensions::read);
}

std::string PluginLister::exportPluginForExtension(const std::string &extension) {
  return pluginWithExtension(liveRegistry(), extension, &Extensions::written);
}

Plugin *PluginLister::createPlugin(const std::string &name, PluginContext *context) {
  FactoryInterface *maker = factory(name);
  return maker == nullptr ? nullptr : maker->createPluginObject(context);
}

} // namespace vmr
