#ifndef VMRB_TOOL_GRAPHTREE_H
#define VMRB_TOOL_GRAPHTREE_H

#include <string>
#include <vector>

namespace vmr {

class Graph;

/// A graph of a hierarchy with its depth below the root (0 for the root).
struct GraphAtDepth {
  const Graph *graph;
  unsigned int depth;
};

/// Every graph of the hierarchy, the root first, each followed by its
/// subgraphs in creation order (depth first). Walks with its own stack, so a
/// chain of a million nested subgraphs is as safe as a flat hierarchy.
std::vector<GraphAtDepth> graphsInTreeOrder(const Graph &root);

/// Every graph of the hierarchy, ordered by id (the root, id 0, first).
std::vector<const Graph *> graphsById(const Graph &root);

/// The graph's "name" attribute when it has a string one, else its own name.
std::string displayName(const Graph &graph);

/// The number of local properties over the whole hierarchy.
unsigned long long propertyCount(const std::vector<const Graph *> &graphs);

} // namespace vmr

#endif
