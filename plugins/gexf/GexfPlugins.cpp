// The two plug-ins' metadata and runs, and the factories that register them
// when the library is loaded.

#include "GexfExportImport.h"

#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

#include "GexfReader.h"
#include "GexfWriter.h"
#include "ImportRun.h"

namespace {

const textformats::About IMPORT_ABOUT{"GEXF Import", "22/12/2026", {"gexf"},
    "Reads a graph in GEXF (Gephi), as a stream"};
const textformats::About EXPORT_ABOUT{"GEXF Export", "22/12/2026", {"gexf"},
    "Writes a graph in GEXF 1.2 (Gephi, networkx), as a stream"};

const char *const FILENAME_HELP = "<p class=\"help\">The GEXF file to import.</p>";

} // namespace

GexfImport::GexfImport(vmr::PluginContext *context) : textformats::TextImport(context, IMPORT_ABOUT) {
  // The file name goes in as an input parameter with an empty default; importGraph gets the path
  // back through the data set.
  parameters.add<std::string>(vmr::run::FILE_NAME, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

bool GexfImport::recognizes(const std::string &head) const { return gexf::looksLikeGexf(head); }

bool GexfImport::importGraph() {
  // Clearing comes before the first step that can fail, so that the record tells of this run
  // alone.
  vmr::clearImportRecord(dataSet);
  std::string path;
  gexf::ReadFailure failure;
  bool read = false;
  if (textformats::fileToRead(dataSet, path, failure.reason)) {
    textformats::announceLoading(progress, path);
    std::vector<std::string> notes;
    read = gexf::readGexfFile(path, graph, progress, failure, &notes);
    // Notes are stored whether or not the read succeeded, since a failed read may have gathered
    // some before it stopped.
    vmr::recordImportNotes(*dataSet, notes);
    if (read)
      textformats::recordWholeFileRead(*dataSet, path);
    else
      textformats::tellIfUnreadable(progress, failure.line, failure.reason);
  }
  // Outside the branch above, so that a file that fileToRead refused is recorded too, with the
  // reason it wrote into failure.
  if (!read && dataSet != nullptr)
    textformats::recordReadFailure(*dataSet, failure);
  return read;
}

GexfExport::GexfExport(vmr::PluginContext *context) : textformats::TextExport(context, EXPORT_ABOUT) {}

bool GexfExport::exportGraph(std::ostream &os) {
  vmr::clearExportRecord(dataSet);
  std::string reason;
  // A null graph stops the test before writeGexf is called, which leaves reason empty; the next
  // lines fill it so that the failure is recorded with a text.
  const bool written = graph != nullptr && gexf::writeGexf(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  if (!written && dataSet != nullptr)
    vmr::recordExportFailure(*dataSet, reason);
  return written;
}

// The library's factories; their base destructors unregister them at unload.
TEXTFORMATS_LIBRARY_PRIVATE GexfImportFactory GexfImportFactoryInitializer;
TEXTFORMATS_LIBRARY_PRIVATE GexfExportFactory GexfExportFactoryInitializer;
