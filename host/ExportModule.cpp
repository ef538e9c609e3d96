/*
 * Gives export plug-ins their run data, copied from the context they are built with, and plain
 * defaults for the descriptive methods.
 */
#include <vemra/ExportModule.h>

namespace vmr {

ExportModule::ExportModule(PluginContext *context)
    : graph(nullptr), progress(nullptr), dataSet(nullptr) {
  // The cast also fails for a null context, which PluginLister passes when it samples a plug-in,
  // and the pointers then stay null.
  if (const AlgorithmContext *run = dynamic_cast<const AlgorithmContext *>(context)) {
    graph = run->graph;
    progress = run->progress;
    dataSet = run->dataSet;
  }
}

std::string ExportModule::icon() const { return ":/vemra/gui/icons/32/plugin_import_export.png"; }
std::string ExportModule::category() const { return "Export"; }
std::list<std::string> ExportModule::fileExtensions() const { return {}; }
std::string ExportModule::getGroup() const { return "Export"; }

} // namespace vmr
