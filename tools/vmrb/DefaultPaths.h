#ifndef VMRB_TOOL_DEFAULTPATHS_H
#define VMRB_TOOL_DEFAULTPATHS_H

#include <string>

namespace vmr {

/// The folder of plug-in libraries used when --plugin-dir is not given: the
/// build tree's when the tool runs from a build tree, else the installed one.
std::string defaultPluginDir();

/// The host's bitmap folder used when --bitmap-dir is not given, with a
/// trailing "/": in a build tree the source tree's (empty) bitmap folder,
/// else the installed one.
std::string defaultBitmapDir();

/// The sample graph `vmrb info` shows when given no file.
std::string defaultSampleFile();

} // namespace vmr

#endif
