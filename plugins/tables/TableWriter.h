#ifndef TABLES_TABLEWRITER_H
#define TABLES_TABLEWRITER_H

#include <iosfwd>
#include <string>

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace tables {

struct WriteOptions {
  char delimiter = ',';
  /// Whether each table starts with a header row (typed: "weight:double").
  bool header = true;
};

/// Writes graph's root as a node table to nodes and an edge table to edges,
/// each front to back through a buffer of its own: every node with its id
/// and the value of every property that holds something for nodes, every
/// edge with its ends and the values of every property that holds something
/// for edges, reals in their shortest exact text, and a boolean column of
/// members per subgraph. docs/tables.md gives the mapping.
///
/// nodes null: the edge table alone, refused when the graph holds what only
/// a node table can (node values, nodes without edges).
///
/// False, with the reason, when a stream fails, the reporter cancels, or the
/// graph holds what the tables cannot (a string that is not UTF-8, node ids
/// in graphml::id that are missing or repeated); the streams then hold part of
/// the tables.
bool writeTables(std::ostream *nodes, std::ostream &edges, vmr::Graph &graph, const WriteOptions &options,
                 vmr::ProgressReporter *progress, std::string &reason);

} // namespace tables

#endif
