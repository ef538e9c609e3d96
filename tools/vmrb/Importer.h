#ifndef VMRB_TOOL_IMPORTER_H
#define VMRB_TOOL_IMPORTER_H

#include <memory>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>

namespace vmr {

class InputFile;
class TerminalProgress;

/// What one import gave.
struct ImportResult {
  /// The whole graph; null when the import failed (a partly read graph is
  /// never shown).
  std::unique_ptr<Graph> graph;
  /// On failure, one line naming the file as the user gave it and the
  /// reason: "FILE: byte OFFSET: REASON" when the importer recorded where it
  /// stopped.
  std::string failure;
  /// Whether the user stopped the import with Ctrl-C.
  bool interrupted = false;
  /// What the importer wrote to the host's error stream, except the failure
  /// it also reported (already part of `failure`).
  std::string diagnostics;
  /// What the importer noticed without failing, one "byte N: ..." line each.
  std::vector<std::string> notes;
  /// Where the importer stopped reading, when it says so: bytes beyond it
  /// belong to no record.
  bool endKnown = false;
  unsigned long long endOffset = 0;
  double seconds = 0;
  unsigned long long fileBytes = 0;
};

/// The extension the input named name is read as: the one asked for with
/// --from when given, else the name's own, else "vmrb".
std::string importExtension(const std::string &name, const std::string &asked);

/// Imports the input as a host does: finds the registered import plug-in
/// for the extension, creates it through its factory with a context holding
/// a new graph, a data set naming the file under "file::filename" and the
/// progress reporter, and runs importGraph. The run's data set starts as a
/// copy of parameters (the options of a format, such as csv::delimiter). An
/// extension no plug-in reads fails before any plug-in runs.
ImportResult importFile(const InputFile &input, const std::string &extension,
                        TerminalProgress &progress, const DataSet &parameters = DataSet());

} // namespace vmr

#endif
