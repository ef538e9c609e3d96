// The two plug-ins' metadata and runs, and the factories that register them
// when the library is loaded.

#include "GraphMLExportImport.h"

#include <cstdint>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

#include "GraphMLReader.h"
#include "GraphMLWriter.h"
#include "ImportRun.h"

namespace {

const char *const FILENAME_HELP =
    "<p class=\"help\">The GraphML file to import.</p>";

} // namespace

GraphMLImport::GraphMLImport(vmr::PluginContext *context) : vmr::ImportModule(context) {
  parameters.add<std::string>(vmr::run::FILE_NAME, FILENAME_HELP, "", true, vmr::IN_PARAM);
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
  vmr::clearImportRecord(dataSet);
  std::string path;
  graphml::ReadFailure failure;
  bool read = false;
  if (textformats::fileToRead(dataSet, path, failure.reason)) {
    textformats::announceLoading(progress, path);
    std::vector<std::string> notes;
    read = graphml::readGraphMLFile(path, graph, progress, failure, &notes);
    vmr::recordImportNotes(*dataSet, notes);
    if (!read)
      textformats::tellIfUnreadable(progress, failure.line, failure.reason);
  }
  if (!read && dataSet != nullptr)
    textformats::recordReadFailure(*dataSet, failure);
  return read;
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
  vmr::clearExportRecord(dataSet);
  std::string reason;
  const bool written = graph != nullptr && graphml::writeGraphML(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  if (!written && dataSet != nullptr)
    vmr::recordExportFailure(*dataSet, reason);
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
