#ifndef TABLES_TABLEREADER_H
#define TABLES_TABLEREADER_H

// Reads a node table (optional) and an edge table into an empty graph.
// docs/tables.md gives the mapping.

#include <string>
#include <string_view>
#include <vector>

#include "CsvRecords.h"

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace tables {

struct ReadOptions {
  char delimiter = ',';
  /// Whether the first row of each table names its columns.
  bool header = true;
};

/// Where and why the tables were refused.
struct ReadFailure {
  /// The node table's name when the problem is there; empty for the edge
  /// table.
  std::string nodeTable;
  /// line 0: no place in the text (a file that cannot be read).
  TextPosition at;
  std::string reason;
  /// "line L, column C: REASON", after "node table NAME: " for the node
  /// table; the reason alone without a place.
  std::string text() const;
};

/// Reads the tables through their record readers: every node of the node
/// table in its order (when there is one), then every edge, with the nodes
/// that only the edge table names made as they come. Untyped columns are
/// held as text until both tables are read and their types known.
///
/// False with the failure on the first problem; the graph then holds part
/// of the tables and is for the caller to throw away. progress (may be
/// null) is asked to go on every few thousand rows with the bytes read of
/// totalBytes. notes (may be null) receives what is legal but worth saying.
bool readTables(vmr::Graph *graph, RecordReader *nodes, const std::string &nodeTableName,
                RecordReader &edges, const ReadOptions &options, vmr::ProgressReporter *progress,
                unsigned long long totalBytes, ReadFailure &failure,
                std::vector<std::string> *notes = nullptr);

/// Reads the table files; nodePath empty: no node table. A file that
/// cannot be opened or read fails with line 0 and "unreadable: PATH: ...".
bool readTableFiles(const std::string &edgePath, const std::string &nodePath,
                    const ReadOptions &options, vmr::Graph *graph, vmr::ProgressReporter *progress,
                    ReadFailure &failure, std::vector<std::string> *notes = nullptr);

/// Reads tables held in memory; nodes null: no node table.
bool readTableBytes(std::string_view edges, const std::string_view *nodes, const ReadOptions &options,
                    vmr::Graph *graph, ReadFailure &failure);

} // namespace tables

#endif
