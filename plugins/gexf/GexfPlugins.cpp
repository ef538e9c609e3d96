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

const char *const FILENAME_HELP = "<p class=\"help\">The GEXF file to import.</p>";

} // namespace

GexfImport::GexfImport(vmr::PluginContext *context) : vmr::ImportModule(context) {
  parameters.add<std::string>(vmr::run::FILE_NAME, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

std::string GexfImport::name() const { return "GEXF Import"; }
std::string GexfImport::group() const { return "File"; }
std::string GexfImport::author() const { return "The VMRB Import developers"; }
std::string GexfImport::date() const { return "22/12/2026"; }
std::string GexfImport::info() const { return "Reads a graph in GEXF (Gephi), as a stream"; }
std::string GexfImport::release() const { return "1.0"; }
std::string GexfImport::vemraRelease() const { return "4.5"; }
std::list<std::string> GexfImport::fileExtensions() const { return {"gexf"}; }
bool GexfImport::recognizes(const std::string &head) const { return gexf::looksLikeGexf(head); }

bool GexfImport::importGraph() {
  vmr::clearImportRecord(dataSet);
  std::string path;
  gexf::ReadFailure failure;
  bool read = false;
  if (textformats::fileToRead(dataSet, path, failure.reason)) {
    textformats::announceLoading(progress, path);
    std::vector<std::string> notes;
    read = gexf::readGexfFile(path, graph, progress, failure, &notes);
    vmr::recordImportNotes(*dataSet, notes);
    if (read)
      textformats::recordWholeFileRead(*dataSet, path);
    else
      textformats::tellIfUnreadable(progress, failure.line, failure.reason);
  }
  if (!read && dataSet != nullptr)
    textformats::recordReadFailure(*dataSet, failure);
  return read;
}

GexfExport::GexfExport(vmr::PluginContext *context) : vmr::ExportModule(context) {}

std::string GexfExport::name() const { return "GEXF Export"; }
std::string GexfExport::group() const { return "File"; }
std::string GexfExport::author() const { return "The VMRB Import developers"; }
std::string GexfExport::date() const { return "22/12/2026"; }
std::string GexfExport::info() const { return "Writes a graph in GEXF 1.2 (Gephi, networkx), as a stream"; }
std::string GexfExport::release() const { return "1.0"; }
std::string GexfExport::vemraRelease() const { return "4.5"; }
std::list<std::string> GexfExport::fileExtensions() const { return {"gexf"}; }

bool GexfExport::exportGraph(std::ostream &os) {
  vmr::clearExportRecord(dataSet);
  std::string reason;
  const bool written = graph != nullptr && gexf::writeGexf(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  if (!written && dataSet != nullptr)
    vmr::recordExportFailure(*dataSet, reason);
  return written;
}

GexfImportFactory::GexfImportFactory() { vmr::PluginLister::registerPlugin(this); }
vmr::Plugin *GexfImportFactory::createPluginObject(vmr::PluginContext *context) {
  return new GexfImport(context);
}

GexfExportFactory::GexfExportFactory() { vmr::PluginLister::registerPlugin(this); }
vmr::Plugin *GexfExportFactory::createPluginObject(vmr::PluginContext *context) {
  return new GexfExport(context);
}

// The library's factories; their base destructors unregister them at unload.
GEXF_LIBRARY_PRIVATE GexfImportFactory GexfImportFactoryInitializer;
GEXF_LIBRARY_PRIVATE GexfExportFactory GexfExportFactoryInitializer;
