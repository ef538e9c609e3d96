#ifndef VEMRA_PYTHON_PLUGINFOLDER_H
#define VEMRA_PYTHON_PLUGINFOLDER_H

#include <string>

namespace vemrapy {

/// The folder of plug-in libraries used when the caller names none: the
/// environment's VEMRA_PLUGIN_DIR when set, else the build tree's plugins/
/// folder when the extension runs from a build tree, else the installed one
/// found relative to the extension, else the configured one.
std::string defaultPluginDir();

/// Loads every "*.so" of the folder once per process, so that the
/// importers and exporters they hold are registered. The libraries are
/// never closed: graphs made by their plug-ins may live as long as Python
/// keeps them. False, with the reason, when the folder cannot be read; a
/// library that does not load is skipped, and its loader text is added to
/// reason.
bool loadPluginFolder(const std::string &dir, std::string &reason);

} // namespace vemrapy

#endif
