#ifndef DOT_DOTREADER_H
#define DOT_DOTREADER_H

#include <string>
#include <vector>

#include "DotScan.h"
#include "TextPosition.h"

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace dot {

/// Where and why a text was refused. Lines and columns count from 1 (0:
/// not known, as for a file that cannot be opened); the offset is the byte.
using ReadFailure = textformats::ReadFailure;

/// What a read cost, for the fuzz target's checks of the scan's bounds.
struct ReadStatistics {
  ScanReport scan;
  /// What cgraph built, and the most memory it held at once.
  unsigned long long nodes = 0, edges = 0, graphs = 0, memberships = 0;
  unsigned long long cgraphPeakBytes = 0;
  /// The bytes of the text.
  unsigned long long textBytes = 0;
};

/// Reads one DOT graph into an empty graph through Graphviz's cgraph: the
/// text is scanned (DotScan.h), handed to cgraph whole, and what cgraph
/// built is copied into the graph: nodes in the order cgraph made them,
/// edges likewise, every subgraph (clusters and others), every attribute as
/// a string property or graph attribute, and pos, color, label, width and
/// height in the view properties. docs/dot.md gives the mapping.
///
/// cgraph is not reentrant; reads take turns on one lock. A text cgraph
/// reports an error on is refused whole, with cgraph's line and reason;
/// what cgraph warns about goes to notes (at most 100 lines and a count of
/// the rest). After a false result the graph holds what was copied before
/// the fault (nothing, for a text cgraph refused) and is for the caller to
/// throw away.
bool readDotText(std::string text, vmr::Graph *graph, vmr::ProgressReporter *progress,
                 ReadFailure &failure, std::vector<std::string> &notes,
                 ReadStatistics *statistics = nullptr);

/// Reads the file at path; a file that cannot be read is refused with the
/// reason "unreadable: PATH: ERROR" and line 0.
bool readDotFile(const std::string &path, vmr::Graph *graph, vmr::ProgressReporter *progress,
                 ReadFailure &failure, std::vector<std::string> &notes,
                 ReadStatistics *statistics = nullptr);

} // namespace dot

#endif
