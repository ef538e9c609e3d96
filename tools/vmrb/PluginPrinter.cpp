/*
 * Builds a plain text listing of the registered plug-ins. pluginsText walks the names from the
 * PluginLister, and writePlugin creates an instance of each to ask it for its metadata, adding the
 * library name that the folder object knows. The small helpers turn type names, lists and icon
 * paths into text.
 */
#include "PluginPrinter.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#ifdef VMRB_TOOL_WITH_QT
#include <QFileInfo>
#include <QString>
#endif

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginLister.h>
#include <vemra/PluginFolder.h>

namespace vmr {

namespace {

/// A readable name for a parameter's run-time type name.
std::string typeText(const std::string &typeName) {
  // Handled apart because demangling would give the long basic_string template name instead.
  if (typeName == typeid(std::string).name())
    return "string";
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence the std::free deleter. "i" becomes "int"; a
  // name it cannot demangle is returned unchanged.
  std::unique_ptr<char, void (*)(void *)> demangled(
      abi::__cxa_demangle(typeName.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : typeName;
}

std::string joined(const std::list<std::string> &items) {
  std::string text;
  // The separator goes before an item once there is text: "a" and "b" give "a, b", and an empty
  // list gives "".
  for (const std::string &item : items)
    text += (text.empty() ? "" : ", ") + item;
  return text;
}

/// The icon's resource path and whether the plug-in's resources hold it.
std::string iconText(const std::string &path) {
#ifdef VMRB_TOOL_WITH_QT
  const QFileInfo icon(QString::fromStdString(path));
  // The path is looked up through Qt, so a resource path is found only while the resources holding
  // it are registered.
  if (!icon.exists())
    return path + " (not found)";
  return path + " (" + std::to_string(icon.size()) + " bytes)";
#else
  return path;
#endif
}

void writeParameters(std::ostream &out, const Plugin &plugin) {
  for (const ParameterDescription &parameter : plugin.getParameters())
    out << "  parameter:  " << parameter.getName() << " (" << typeText(parameter.getTypeName())
        << (parameter.isMandatory() ? ", mandatory" : ", optional") << ")\n";
}

void writePlugin(std::ostream &out, const std::string &name, const PluginFolder &loader) {
  // The metadata is read from a live object, which exists just for this call; its library must
  // still be loaded when it is destroyed on return. A name for which no object is made gets no
  // entry.
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin(name));
  if (!plugin)
    return;
  out << name;
  const std::string library = loader.libraryOf(name);
  // An empty name means the folder object knows no library for this plug-in, and the brackets are
  // left out.
  if (!library.empty())
    out << " (" << library << ")";
  out << "\n";
  out << "  category:   " << plugin->category() << "\n";
  out << "  group:      " << plugin->group() << "\n";
  out << "  release:    " << plugin->release() << " (for Vemra " << plugin->vemraRelease() << ")\n";
  out << "  date:       " << plugin->date() << "\n";
  out << "  author:     " << plugin->author() << "\n";
  out << "  info:       " << plugin->info() << "\n";
  // The two module kinds are tested separately, since extensions are not part of the general
  // Plugin interface; other kinds get no such line.
  if (const ImportModule *importer = dynamic_cast<const ImportModule *>(plugin.get()))
    out << "  extensions: " << joined(importer->fileExtensions()) << "\n";
  if (const ExportModule *exporter = dynamic_cast<const ExportModule *>(plugin.get()))
    out << "  extensions: " << joined(exporter->fileExtensions()) << "\n";
  out << "  icon:       " << iconText(plugin->icon()) << "\n";
  writeParameters(out, *plugin);
}

} // namespace

std::string pluginsText(const PluginFolder &loader) {
  std::ostringstream out;
  const std::vector<std::string> names = PluginLister::pluginNames();
  if (names.empty())
    out << "no plug-ins registered\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The blank line goes before every entry but the first, so the text does not end in one.
    if (i > 0)
      out << "\n";
    writePlugin(out, names[i], loader);
  }
  return out.str();
}

} // namespace vmr
