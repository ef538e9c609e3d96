// The two plug-ins' metadata and runs, and the factories that register them
// when the library is loaded.

#include "GexfExportImport.h"

#include <cstdint>
#include <sys/stat.h>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/Log.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

#include "GexfReader.h"
#include "GexfWriter.h"

namespace {

const char *const FILENAME_HELP = "<p class=\"help\">The GEXF file to import.</p>";

/// A file that cannot be opened is told to the user, as the other readers
/// do; every other failure is only recorded.
void reportUnreadable(vmr::ProgressReporter *progress, const std::string &message) {
  if (progress == nullptr) {
    vmr::error() << message << std::endl;
    return;
  }
  progress->reportError(message);
  vmr::error() << progress->errorMessage() << std::endl;
}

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
  namespace run = vmr::run;
  if (dataSet != nullptr)
    for (const char *key : {run::IMPORT_ERROR_OFFSET, run::IMPORT_ERROR_LINE, run::IMPORT_ERROR_COLUMN,
                            run::IMPORT_ERROR_REASON, run::IMPORT_END_OFFSET, run::IMPORT_NOTES})
      dataSet->remove(key);
  std::string path;
  gexf::ReadFailure failure;
  std::vector<std::string> notes;
  bool read = false;
  if (dataSet == nullptr || !dataSet->get(run::FILE_NAME, path)) {
    failure.reason = std::string("unreadable: no ") + run::FILE_NAME + " parameter";
  } else {
    if (progress != nullptr) {
      progress->enablePreview(false);
      progress->setMessage("Loading " + path + "...");
    }
    read = gexf::readGexfFile(path, graph, progress, failure, &notes);
    if (!read && failure.line == 0 && failure.reason.compare(0, 12, "unreadable: ") == 0)
      reportUnreadable(progress, failure.reason.substr(12));
  }
  if (dataSet == nullptr)
    return read;
  if (!notes.empty())
    dataSet->set<std::vector<std::string>>(run::IMPORT_NOTES, notes);
  if (read) {
    struct stat info;
    const std::int64_t end = ::stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_size) : 0;
    dataSet->set<std::int64_t>(run::IMPORT_END_OFFSET, end);
    return true;
  }
  dataSet->set<std::int64_t>(run::IMPORT_ERROR_OFFSET, std::int64_t(failure.offset));
  dataSet->set<std::int64_t>(run::IMPORT_ERROR_LINE, std::int64_t(failure.line));
  dataSet->set<std::int64_t>(run::IMPORT_ERROR_COLUMN, std::int64_t(failure.column));
  dataSet->set<std::string>(run::IMPORT_ERROR_REASON, failure.text());
  return false;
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
  if (dataSet != nullptr)
    dataSet->remove(vmr::run::EXPORT_ERROR_REASON);
  std::string reason;
  const bool written = graph != nullptr && gexf::writeGexf(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  if (!written && dataSet != nullptr)
    dataSet->set<std::string>(vmr::run::EXPORT_ERROR_REASON, reason);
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
