#ifndef VMRB_TOOL_IMPORTER_H
#define VMRB_TOOL_IMPORTER_H

#include <memory>
#include <string>

#include "Graph.h"

namespace vmr {

class TerminalProgress;

/// What one import gave.
struct ImportResult {
  /// The whole graph; null when the import failed (a partly read graph is
  /// never shown).
  std::unique_ptr<Graph> graph;
  /// On failure, one line naming the file and the reason:
  /// "FILE: byte OFFSET: REASON" when the importer recorded where it stopped.
  std::string failure;
  /// Whether the user stopped the import with Ctrl-C.
  bool interrupted = false;
  /// What the importer wrote to the host's error stream, except the failure
  /// it also reported (already part of `failure`).
  std::string diagnostics;
  double seconds = 0;
  unsigned long long fileBytes = 0;
};

/// Imports the file at path as a host does: finds the registered import
/// plug-in for the file's extension, creates it through its factory with a
/// context holding a new graph, a data set naming the file under
/// "file::filename" and the progress reporter, and runs importGraph. A
/// missing file, a directory or an extension no plug-in reads fail before
/// any plug-in runs.
ImportResult importFile(const std::string &path, TerminalProgress &progress);

} // namespace vmr

#endif
