#ifndef VMRB_TOOL_INFOPRINTER_H
#define VMRB_TOOL_INFOPRINTER_H

#include <string>

namespace vmr {

class Graph;
struct ImportResult;

/// "34 nodes, 78 edges, 2 subgraphs, 9 properties": the size of the whole
/// hierarchy, properties counted over every graph.
std::string countsText(const Graph &root);

/// The summary `vmrb info` prints for a graph imported from path: counts,
/// time and throughput, the subgraph tree with node and edge counts, then
/// each graph's properties (name, type, non-default node and edge counts)
/// and attributes.
std::string infoText(const std::string &path, const ImportResult &imported);

} // namespace vmr

#endif
