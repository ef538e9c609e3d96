// The two plug-ins' metadata and runs, and the factories that register them
// when the library is loaded.

#include "GraphMLExportImport.h"

#include <cstdint>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/Log.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

#include "GraphMLReader.h"
#include "GraphMLWriter.h"

namespace {

const char *const FILENAME_PARAMETER = "file::filename";
const char *const FILENAME_HELP =
    "<p class=\"help\">The GraphML file to import.</p>";

const char *const ERROR_OFFSET_KEY = vmr::run::IMPORT_ERROR_OFFSET;
const char *const ERROR_LINE_KEY = vmr::run::IMPORT_ERROR_LINE;
const char *const ERROR_COLUMN_KEY = vmr::run::IMPORT_ERROR_COLUMN;
const char *const ERROR_REASON_KEY = vmr::run::IMPORT_ERROR_REASON;
const char *const EXPORT_ERROR_KEY = vmr::run::EXPORT_ERROR_REASON;

/// A file that cannot be opened is told to the user, like the VMRB reader
/// does; every other failure is only recorded.
void reportUnreadable(vmr::ProgressReporter *progress, const std::string &message) {
  if (progress == nullptr) {
    vmr::error() << message << std::endl;
    return;
  }
  progress->reportError(message);
  vmr::error() << progress->errorMessage() << std::endl;
}

} // namespace

GraphMLImport::GraphMLImport(vmr::PluginContext *context) : vmr::ImportModule(context) {
  parameters.add<std::string>(FILENAME_PARAMETER, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

std::string GraphMLImport::name() const { return "GraphML Import"; }
std::string GraphMLImport::group() const { return "File"; }
std::string GraphMLImport::author() const { return "The VMRB Import developers"; }
std::string GraphMLImport::date() const { return "22/12/2026"; }
std::string GraphMLImport::info() const { return "Reads a graph in GraphML, as a stream"; }
std::string GraphMLImport::release() const { return "1.0"; }
std::string GraphMLImport::vemraRelease() const { return "4.5"; }
std::list<std::string> GraphMLImport::fileExtensions() const { return {"graphml"}; }

bool GraphMLImport::recognizes(const std::string &head) const {
  return head.find("<graphml") != std::string::npos;
}

bool GraphMLImport::importGraph() {
  if (dataSet != nullptr)
    for (const char *key : {ERROR_OFFSET_KEY, ERROR_LINE_KEY, ERROR_COLUMN_KEY, ERROR_REASON_KEY,
                            vmr::run::IMPORT_NOTES})
      dataSet->remove(key);
  std::string path;
  graphml::ReadFailure failure;
  bool read = false;
  if (dataSet == nullptr || !dataSet->get(FILENAME_PARAMETER, path)) {
    failure.reason = std::string("unreadable: no ") + FILENAME_PARAMETER + " parameter";
  } else {
    if (progress != nullptr) {
      progress->enablePreview(false);
      progress->setMessage("Loading " + path + "...");
    }
    std::vector<std::string> notes;
    read = graphml::readGraphMLFile(path, graph, progress, failure, &notes);
    if (!notes.empty())
      dataSet->set<std::vector<std::string>>(vmr::run::IMPORT_NOTES, notes);
    if (!read && failure.line == 0 && failure.reason.compare(0, 12, "unreadable: ") == 0)
      reportUnreadable(progress, failure.reason.substr(12));
  }
  if (read)
    return true;
  if (dataSet != nullptr) {
    dataSet->set<std::int64_t>(ERROR_OFFSET_KEY, std::int64_t(failure.offset));
    dataSet->set<std::int64_t>(ERROR_LINE_KEY, std::int64_t(failure.line));
    dataSet->set<std::int64_t>(ERROR_COLUMN_KEY, std::int64_t(failure.column));
    dataSet->set<std::string>(ERROR_REASON_KEY,
                              failure.line == 0 ? failure.reason : failure.text());
  }
  return false;
}

GraphMLExport::GraphMLExport(vmr::PluginContext *context) : vmr::ExportModule(context) {}

std::string GraphMLExport::name() const { return "GraphML Export"; }
std::string GraphMLExport::group() const { return "File"; }
std::string GraphMLExport::author() const { return "The VMRB Import developers"; }
std::string GraphMLExport::date() const { return "22/12/2026"; }
std::string GraphMLExport::info() const { return "Writes a graph in GraphML, as a stream"; }
std::string GraphMLExport::release() const { return "1.0"; }
std::string GraphMLExport::vemraRelease() const { return "4.5"; }
std::list<std::string> GraphMLExport::fileExtensions() const { return {"graphml"}; }

bool GraphMLExport::exportGraph(std::ostream &os) {
  if (dataSet != nullptr)
    dataSet->remove(EXPORT_ERROR_KEY);
  std::string reason;
  const bool written = graph != nullptr && graphml::writeGraphML(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  if (!written && dataSet != nullptr)
    dataSet->set<std::string>(EXPORT_ERROR_KEY, reason);
  return written;
}

GraphMLImportFactory::GraphMLImportFactory() { vmr::PluginLister::registerPlugin(this); }
vmr::Plugin *GraphMLImportFactory::createPluginObject(vmr::PluginContext *context) {
  return new GraphMLImport(context);
}

GraphMLExportFactory::GraphMLExportFactory() { vmr::PluginLister::registerPlugin(this); }
vmr::Plugin *GraphMLExportFactory::createPluginObject(vmr::PluginContext *context) {
  return new GraphMLExport(context);
}

// The library's factories; their base destructors unregister them at unload.
GRAPHML_LIBRARY_PRIVATE GraphMLImportFactory GraphMLImportFactoryInitializer;
GRAPHML_LIBRARY_PRIVATE GraphMLExportFactory GraphMLExportFactoryInitializer;
