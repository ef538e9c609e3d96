#ifndef VMRB_TOOL_EXPORTER_H
#define VMRB_TOOL_EXPORTER_H

#include <ostream>
#include <string>

#include <vemra/DataSet.h>

namespace vmr {

class Graph;
class TerminalProgress;

/// What one export gave.
struct ExportResult {
  bool written = false;
  /// Whether the user stopped the export with Ctrl-C.
  bool interrupted = false;
  /// On failure, one line naming the output and the reason.
  std::string failure;
  /// What the exporter wrote to the host's error stream, except the failure
  /// it also reported.
  std::string diagnostics;
};

/// The registered export plug-in that writes files with the extension, or
/// "" when none does.
std::string exporterFor(const std::string &extension);

/// "OUT: no export plug-in writes '.EXT' files".
std::string noExporterLine(const std::string &shownName, const std::string &extension);

/// Writes graph to out with the export plug-in named pluginName, created as
/// a host does with a context holding the graph, a data set of its own
/// (starting as a copy of parameters: the output's name under
/// "file::filename" when it is a file, the options of a format) and the
/// progress reporter. shownName names the output in the failure line.
/// The stream's own failure is not judged here: the caller knows why its
/// writes failed.
ExportResult exportGraph(Graph &graph, const std::string &pluginName, std::ostream &out,
                         const std::string &shownName, TerminalProgress &progress,
                         const DataSet &parameters = DataSet());

} // namespace vmr

#endif
