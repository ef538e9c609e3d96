/*
 * Gives import plug-ins their run data, copied from the context they are built with, and defaults
 * under which a plug-in claims no extension and recognizes no file.
 */
#include <vemra/ImportModule.h>

namespace vmr {

ImportModule::ImportModule(PluginContext *context)
    : graph(nullptr), progress(nullptr), dataSet(nullptr) {
  // A null context or one of another kind fails the cast and leaves the three pointers null.
  if (const AlgorithmContext *run = dynamic_cast<const AlgorithmContext *>(context)) {
    graph = run->graph;
    progress = run->progress;
    dataSet = run->dataSet;
  }
}

std::string ImportModule::icon() const { return ":/vemra/gui/icons/32/plugin_import_export.png"; }
std::string ImportModule::category() const { return "Import"; }
std::list<std::string> ImportModule::fileExtensions() const { return {}; }
std::string ImportModule::getGroup() const { return "Import"; }
bool ImportModule::recognizes(const std::string &) const { return false; }

} // namespace vmr
