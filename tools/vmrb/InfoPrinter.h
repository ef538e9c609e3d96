#ifndef VMRB_TOOL_INFOPRINTER_H
#define VMRB_TOOL_INFOPRINTER_H

#include <ostream>
#include <string>

namespace vmr {

class Graph;
struct RunResult;

/// "34 nodes, 78 edges, 2 subgraphs, 9 properties": the size of the whole
/// hierarchy, properties counted over every graph.
std::string countsText(const Graph &root);

/// Writes the summary `vmrb info` prints for a graph imported from the file
/// named name, of fileBytes bytes: counts, time and throughput, the
/// importer's notes, the subgraph tree with node and edge counts, then each
/// graph's properties (name, type, non-default node and edge counts) and
/// attributes, as it goes. False when the stream failed.
bool writeInfo(std::ostream &out, const std::string &name, const RunResult &imported,
               unsigned long long fileBytes);

} // namespace vmr

#endif
