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

const textformats::About IMPORT_ABOUT{"GraphML Import", "22/12/2026", {"graphml"},
    "Reads a graph in GraphML, as a stream"};
const textformats::About EXPORT_ABOUT{"GraphML Export", "22/12/2026", {"graphml"},
    "Writes a graph in GraphML, as a stream"};

const char *const FILENAME_HELP =
    "<p class=\"help\">The GraphML file to import.</p>";

} // namespace

GraphMLImport::GraphMLImport(vmr::PluginContext *context) : textformats::TextImport(context, IMPORT_ABOUT) {
  parameters.add<std::string>(vmr::run::FILE_NAME, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

// A plain substring search: a start tag that lies beyond the end of head, or one with a namespace
// prefix such as <g:graphml>, gives false.
bool GraphMLImport::recognizes(const std::string &head) const {
  return head.find("<graphml") != std::string::npos;
}

bool GraphMLImport::importGraph() {
  vmr::clearImportRecord(dataSet);
  std::string path;
  graphml::ReadFailure failure;
  bool read = false;
  // When no path can be had, the reason goes straight into failure and read stays false, so this
  // case is recorded by the same code below as a failed parse.
  if (textformats::fileToRead(dataSet, path, failure.reason)) {
    textformats::announceLoading(progress, path);
    std::vector<std::string> notes;
    read = graphml::readGraphMLFile(path, graph, progress, failure, &notes);
    // Runs before read is tested, so the notes of a document refused halfway are kept too. The
    // pointer is not tested here: this relies on fileToRead returning true only when there is a
    // data set.
    vmr::recordImportNotes(*dataSet, notes);
    if (!read)
      textformats::tellIfUnreadable(progress, failure.line, failure.reason);
  }
  if (!read && dataSet != nullptr)
    textformats::recordReadFailure(*dataSet, failure);
  return read;
}

GraphMLExport::GraphMLExport(vmr::PluginContext *context) : textformats::TextExport(context, EXPORT_ABOUT) {}

bool GraphMLExport::exportGraph(std::ostream &os) {
  vmr::clearExportRecord(dataSet);
  std::string reason;
  // The null test must stand first, as the writer takes a reference; with no graph the writer is
  // not called and leaves no reason, so the next step supplies one.
  const bool written = graph != nullptr && graphml::writeGraphML(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  // Without a data set the reason is dropped and the caller learns of the failure from the result
  // alone.
  if (!written && dataSet != nullptr)
    vmr::recordExportFailure(*dataSet, reason);
  return written;
}

// The library's factories; their base destructors unregister them at unload.
TEXTFORMATS_LIBRARY_PRIVATE GraphMLImportFactory GraphMLImportFactoryInitializer;
TEXTFORMATS_LIBRARY_PRIVATE GraphMLExportFactory GraphMLExportFactoryInitializer;
