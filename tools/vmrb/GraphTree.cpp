/*
 * Flattens a hierarchy of subgraphs into lists: graphsInTreeOrder walks it, graphsById sorts the
 * result of that walk, and propertyCount sums over a list the caller already holds.
 */
#include "GraphTree.h"

#include <algorithm>

#include <vemra/Graph.h>

namespace vmr {

std::vector<GraphAtDepth> graphsInTreeOrder(const Graph &root) {
  std::vector<GraphAtDepth> ordered;
  std::vector<GraphAtDepth> pending{{&root, 0}};
  while (!pending.empty()) {
    // A copy, since pop_back() and the pushes below would invalidate a reference into pending.
    const GraphAtDepth current = pending.back();
    pending.pop_back();
    ordered.push_back(current);
    const std::vector<Graph *> &children = current.graph->subGraphs();
    // Pushed last to first, so the first child comes off the stack next.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      pending.push_back({*it, current.depth + 1});
  }
  return ordered;
}

std::vector<const Graph *> graphsById(const Graph &root) {
  std::vector<const Graph *> graphs;
  for (const GraphAtDepth &entry : graphsInTreeOrder(root))
    graphs.push_back(entry.graph);
  std::sort(graphs.begin(), graphs.end(),
            [](const Graph *a, const Graph *b) { return a->getId() < b->getId(); });
  return graphs;
}

std::string displayName(const Graph &graph) {
  std::string name;
  // Any string get() accepts wins, even an empty one, so the result may be empty.
  if (graph.getAttributes().get("name", name))
    return name;
  return graph.getName();
}

// Same-named properties local to two graphs count as two.
unsigned long long propertyCount(const std::vector<const Graph *> &graphs) {
  unsigned long long count = 0;
  for (const Graph *graph : graphs)
    count += graph->localPropertyNames().size();
  return count;
}

} // namespace vmr
