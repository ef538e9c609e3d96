#ifndef VEMRA_WITHDEPENDENCY_H
#define VEMRA_WITHDEPENDENCY_H

#include <list>
#include <string>

namespace vmr {

/// Another plug-in that a plug-in needs, named by its factory, at a release.
class Dependency {
public:
  Dependency(const std::string &factoryName, const std::string &pluginRelease)
      : factoryName(factoryName), pluginRelease(pluginRelease) {}

  const std::string &getFactoryName() const { return factoryName; }
  const std::string &getPluginRelease() const { return pluginRelease; }

private:
  std::string factoryName;
  std::string pluginRelease;
};

/// The part of a plug-in that declares what other plug-ins it needs.
class WithDependency {
public:
  /// In declaration order.
  const std::list<Dependency> &getDependencies() const { return dependencies; }

protected:
  // Not a polymorphic base: only whole plug-ins are deleted.
  ~WithDependency() = default;

  void addDependency(const std::string &factoryName, const std::string &pluginRelease) {
    dependencies.emplace_back(factoryName, pluginRelease);
  }

  std::list<Dependency> dependencies;
};

} // namespace vmr

#endif
