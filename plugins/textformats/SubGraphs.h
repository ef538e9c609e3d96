#ifndef TEXTFORMATS_SUBGRAPHS_H
#define TEXTFORMATS_SUBGRAPHS_H

#include <vector>

namespace vmr {
class Graph;
} // namespace vmr

namespace textformats {

/// Every subgraph below root, breadth first (a parent always before its
/// children), in the order the hierarchy lists them: the order the writers
/// declare them in, and so the order a reader makes them again.
std::vector<const vmr::Graph *> subGraphsBreadthFirst(const vmr::Graph &root);

} // namespace textformats

#endif
