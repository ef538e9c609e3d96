/*
 * Lists the subgraphs below a root with a queue: each one taken from the front is recorded and its
 * own children join the back; the root is left out.
 */
#include "SubGraphs.h"

#include <deque>

#include <vemra/Graph.h>

namespace textformats {

std::vector<const vmr::Graph *> subGraphsBreadthFirst(const vmr::Graph &root) {
  std::vector<const vmr::Graph *> found;
  std::deque<const vmr::Graph *> pending(root.subGraphs().begin(), root.subGraphs().end());
  while (!pending.empty()) {
    const vmr::Graph *g = pending.front();
    pending.pop_front();
    found.push_back(g);
    pending.insert(pending.end(), g->subGraphs().begin(), g->subGraphs().end());
  }
  return found;
}

} // namespace textformats
