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
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

#include "DotReader.h"
#include "DotScan.h"
#include "DotWriter.h"
#include "ImportRun.h"

extern "C" int colorxlate(char *str, gvcolor_t *color, color_type_t target_type);

namespace {

const textformats::About IMPORT_ABOUT{"DOT Import", "22/12/2026", {"dot", "gv"},
    "Reads a Graphviz DOT graph through cgraph"};
const textformats::About EXPORT_ABOUT{"DOT Export", "22/12/2026", {"dot", "gv"},
    "Writes a graph as Graphviz DOT"};

const char *const FILENAME_HELP = "<p class=\"help\">The DOT file to import.</p>";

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

DotImport::DotImport(vmr::PluginContext *context) : textformats::TextImport(context, IMPORT_ABOUT) {
  parameters.add<std::string>(vmr::run::FILE_NAME, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

bool DotImport::recognizes(const std::string &head) const { return dot::startsLikeDot(head); }

bool DotImport::importGraph() {
  vmr::clearImportRecord(dataSet);
  std::string path;
  dot::ReadFailure failure;
  bool read = false;
  const bool named = textformats::fileToRead(dataSet, path, failure.reason);
  if (named && graph == nullptr)
    failure.reason = "unreadable: no graph to fill";
  if (named && graph != nullptr) {
    textformats::announceLoading(progress, path);
    std::vector<std::string> notes;
    dot::ReadStatistics statistics;
    read = dot::readDotFile(path, graph, progress, failure, notes, &statistics);
    vmr::recordImportNotes(*dataSet, notes);
    // cgraph reads the whole text: a second graph or anything but space and
    // comments after the first is refused.
    if (read)
      vmr::recordImportEnd(*dataSet, statistics.textBytes);
    else
      textformats::tellIfUnreadable(progress, failure.line, failure.reason);
  }
  if (!read && dataSet != nullptr)
    textformats::recordReadFailure(*dataSet, failure);
  return read;
}

DotExport::DotExport(vmr::PluginContext *context) : textformats::TextExport(context, EXPORT_ABOUT) {}

bool DotExport::exportGraph(std::ostream &os) {
  vmr::clearExportRecord(dataSet);
  std::string reason;
  const bool written = graph != nullptr && dot::writeDot(os, *graph, progress, reason);
  if (graph == nullptr)
    reason = "no graph to write";
  if (!written && dataSet != nullptr)
    vmr::recordExportFailure(*dataSet, reason);
  return written;
}

// The library's factories; their base destructors unregister them at unload.
TEXTFORMATS_LIBRARY_PRIVATE DotImportFactory DotImportFactoryInitializer;
TEXTFORMATS_LIBRARY_PRIVATE DotExportFactory DotExportFactoryInitializer;
