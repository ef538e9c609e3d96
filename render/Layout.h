#ifndef VEMRA_RENDER_LAYOUT_H
#define VEMRA_RENDER_LAYOUT_H

#include <utility>
#include <vector>

namespace vmr {

/// A position in the plane.
struct Point2 {
  double x = 0;
  double y = 0;
};

/// A force-directed layout of a graph of nodeCount nodes (0 .. nodeCount-1)
/// joined by the given edges: edges pull their ends together, every pair of
/// nodes pushes apart (approximated with a Barnes-Hut quadtree), and the
/// graph is first coarsened by matching neighbours into a stack of smaller
/// graphs that are laid out from the coarsest up, so that large graphs
/// unfold without the many thousand steps a flat method needs. Edges naming
/// a node beyond nodeCount and loops are ignored. The same input always
/// gives the same positions, whatever the number of threads.
std::vector<Point2> forceDirectedLayout(unsigned int nodeCount,
                                        const std::vector<std::pair<unsigned int, unsigned int>> &edges);

} // namespace vmr

#endif
