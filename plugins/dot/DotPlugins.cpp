// The two plug-ins' metadata and runs, and the factories that register them
// when the library is loaded.

#include "DotExportImport.h"

#include <dlfcn.h>
#include <graphviz/cgraph.h>
#include <graphviz/color.h>

#include <cstdint>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/Log.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

#include "DotReader.h"
#include "DotScan.h"
#include "DotWriter.h"

extern "C" int colorxlate(char *str, gvcolor_t *color, color_type_t target_type);

namespace {

const char *const FILENAME_HELP = "<p class=\"help\">The DOT file to import.</p>";
const char *const UNREADABLE = "unreadable: ";

/// A file that cannot be opened is told to the user, like the other
/// readers do; every other failure is only recorded.
void reportUnreadable(vmr::ProgressReporter *progress, const std::string &message) {
  if (progress == nullptr) {
    vmr::error() << message << std::endl;
    return;
  }
  progress->reportError(message);
  vmr::error() << progress->errorMessage() << std::endl;
}

/// cgraph keeps process-wide buffers (its scanner's, its message
/// formatter's) that it makes once and never frees, and libgvc its colour
/// lookup's; both stay loaded once loaded, so that these stay reachable
/// when the plug-in library is unloaded (a leak checker would see them
/// lost otherwise), and a second load finds them again.
void keepLoaded(void *symbol) {
  Dl_info where;
  if (dladdr(symbol, &where) != 0 && where.dli_fname != nullptr)
    dlopen(where.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

struct GraphvizKeptLoaded {
  GraphvizKeptLoaded() {
    keepLoaded(reinterpret_cast<void *>(&agread));
    keepLoaded(reinterpret_cast<void *>(&colorxlate));
  }
} graphvizKeptLoaded;

} // namespace

DotImport::DotImport(vmr::PluginContext *context) : vmr::ImportModule(context) {
  parameters.add<std::string>(vmr::run::FILE_NAME, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

std::string DotImport::name() const { return "DOT Import"; }
std::string DotImport::group() const { return "File"; }
std::string DotImport::author() const { return "The VMRB Import developers"; }
std::string DotImport::date() const { return "22/12/2026"; }
std::string DotImport::info() const { return "Reads a Graphviz DOT graph through cgraph"; }
std::string DotImport::release() const { return "1.0"; }
std::string DotImport::vemraRelease() const { return "4.5"; }
std::list<std::string> DotImport::fileExtensions() const { return {"dot", "gv"}; }

bool DotImport::recognizes(const std::string &head) const { return dot::startsLikeDot(head); }

bool DotImport::importGraph() {
  if (dataSet != nullptr)
    for (const char *key : {vmr::run::IMPORT_ERROR_OFFSET, vmr::run::IMPORT_ERROR_LINE,
                            vmr::run::IMPORT_ERROR_COLUMN, vmr::run::IMPORT_ERROR_REASON,
                            vmr::run::IMPORT_END_OFFSET, vmr::run::IMPORT_NOTES})
      dataSet->remove(key);
  std::string path;
  dot::ReadFailure failure;
  std::vector<std::string> notes;
  dot::ReadStatistics statistics;
  bool read = false;
  if (dataSet == nullptr || !dataSet->get(vmr::run::FILE_NAME, path)) {
    failure.reason = std::string(UNREADABLE) + "no " + vmr::run::FILE_NAME + " parameter";
  } else if (graph == nullptr) {
    failure.reason = "unreadable: no graph to fill";
  } else {
    if (progress != nullptr) {
      progress->enablePreview(false);
      progress->setMessage("Loading " + path + "...");
    }
    read = dot::readDotFile(path, graph, progress, failure, notes, &statistics);
    if (!read && failure.line == 0 && failure.reason.compare(0, 12, UNREADABLE) == 0)
      reportUnreadable(progress, failure.reason.substr(12));
  }
  if (dataSet == nullptr)
    return read;
  if (!notes.empty())
    dataSet->set<std::vector<std::string>>(vmr::run::IMPORT_NOTES, notes);
  if (read) {
    // cgraph reads the whole text: a second graph or anything but space and
    // comments after the first is refused.
    dataSet->set<std::int64_t>(vmr::run::IMPORT_END_OFFSET, std::int64_t(statistics.textBytes));
    return true;
  }
  dataSet->set<std::int64_t>(vmr::run::IMPORT_ERROR_OFFSET, std::int64_t(failure.offset));
  dataSet->set<std::int64_t>(vmr::run::IMPORT_ERROR_LINE, std::int64_t(failure.line));
  dataSet->set<std::int64_t>(vmr::run::IMPORT_ERROR_COLUMN, std::int64_t(failure.column));
  dataSet->set<std::string>(vmr::run::IMPORT_ERROR_REASON, failure.text());
  return false;
}

DotExport::DotExport(vmr::PluginContext *context) : vmr::ExportModule(context) {}

std::string DotExport::name() const { return "DOT Export"; }
std::string DotExport::group() const { return "File"; }
std::string DotExport::author() const { return "The VMRB Import developers"; }
std::string DotExport::date() const { return "22/12/2026"; }
std::string DotExport::info() const { return "Writes a graph as Graphviz DOT"; }
std::string DotExport::release() const { return "1.0"; }
std::string DotExport::vemraRelease() const { return "4.5"; }
std::list<std::string> DotExport::fileExtensions() const { return {"dot", "gv"}; }

bool DotExport::exportGraph(std::ostream &os) {
  if (dataSet != nullptr)
    dataSet->remove(vmr::run::EXPORT_ERROR_REASON);
  std::string reason;
  const bool written = graph != nullptr && dot::writeDot(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  if (!written && dataSet != nullptr)
    dataSet->set<std::string>(vmr::run::EXPORT_ERROR_REASON, reason);
  return written;
}

DotImportFactory::DotImportFactory() { vmr::PluginLister::registerPlugin(this); }
vmr::Plugin *DotImportFactory::createPluginObject(vmr::PluginContext *context) {
  return new DotImport(context);
}

DotExportFactory::DotExportFactory() { vmr::PluginLister::registerPlugin(this); }
vmr::Plugin *DotExportFactory::createPluginObject(vmr::PluginContext *context) {
  return new DotExport(context);
}

// The library's factories; their base destructors unregister them at unload.
DOT_LIBRARY_PRIVATE DotImportFactory DotImportFactoryInitializer;
DOT_LIBRARY_PRIVATE DotExportFactory DotExportFactoryInitializer;
