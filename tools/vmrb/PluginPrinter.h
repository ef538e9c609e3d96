#ifndef VMRB_TOOL_PLUGINPRINTER_H
#define VMRB_TOOL_PLUGINPRINTER_H

#include <string>

namespace vmr {

class PluginFolder;

/// Every registered plug-in with its metadata (category, group, releases,
/// date, author, description, file extensions, icon, parameters) and the
/// library it came from; one line saying so when none is registered.
std::string pluginsText(const PluginFolder &folder);

} // namespace vmr

#endif
