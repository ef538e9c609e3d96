#ifndef TEXTFORMATS_TEXTFORMATPLUGIN_H
#define TEXTFORMATS_TEXTFORMATPLUGIN_H

// What the importers and exporters of the text formats say of themselves,
// and the factories that make them known: the same for every format but for
// the plug-in's name, date, one-line description and file extensions, so
// that each format's header declares only what it does.

#include <list>
#include <string>

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginLister.h>

// Symbols that stay inside the plug-in library.
#define TEXTFORMATS_LIBRARY_PRIVATE __attribute__((visibility("hidden")))

namespace textformats {

/// A plug-in's own words about itself.
struct About {
  const char *name;
  const char *date;
  std::list<std::string> extensions;
  /// One line on what it does.
  const char *info;
};

/// An import or export module (Module) that answers the host's questions
/// about it from an About the plug-in keeps for its lifetime.
template <typename Module>
class Described : public Module {
public:
  Described(vmr::PluginContext *context, const About &about) : Module(context), about(about) {}
  std::string name() const override { return about.name; }
  std::string group() const override { return "File"; }
  std::string author() const override { return "The VMRB Import developers"; }
  std::string date() const override { return about.date; }
  std::string info() const override { return about.info; }
  std::string release() const override { return "1.0"; }
  std::string vemraRelease() const override { return "4.5"; }
  std::list<std::string> fileExtensions() const override { return about.extensions; }

private:
  const About &about;
};

using TextImport = Described<vmr::ImportModule>;
using TextExport = Described<vmr::ExportModule>;

/// Registers itself when built: a library's global instance makes Plugin
/// known on load, and its base destructor unregisters it at unload.
template <typename Plugin>
class PluginFactory : public vmr::FactoryInterface {
public:
  PluginFactory() { vmr::PluginLister::registerPlugin(this); }
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override { return new Plugin(context); }
};

} // namespace textformats

#endif
