#ifndef VEMRA_PYTHON_DEFAULTPLUGINDIR_H
#define VEMRA_PYTHON_DEFAULTPLUGINDIR_H

#include <string>

namespace vemrapy {

/// The folder of plug-in libraries used when the caller names none: the
/// environment's VEMRA_PLUGIN_DIR when set, else the build tree's plugins/
/// folder when the extension runs from a build tree, else the installed one
/// found relative to the extension, else the configured one.
std::string defaultPluginDir();

} // namespace vemrapy

#endif
