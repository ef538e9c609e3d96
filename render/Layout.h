#ifndef VEMRA_RENDER_LAYOUT_H
#define VEMRA_RENDER_LAYOUT_H

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vmr {

/// A position in the plane.
struct Point2 {
  double x = 0;
  double y = 0;
};

typedef std::pair<unsigned int, unsigned int> NodePair;

/// Called between the steps of a layout with the share of the work done so
/// far, 0 to 1; answering false stops the layout at once. A step takes a few
/// milliseconds on the largest graphs, so a stop is seen quickly.
typedef std::function<bool(double done)> LayoutProgress;

/// How a layout is computed.
struct LayoutOptions {
  /// The same graph and seed always give the same positions, whatever the
  /// number of threads.
  std::uint64_t seed = 0;
  /// Threads to use; 0 for one a core (at most 16).
  unsigned int threads = 0;
  /// Told how far the layout has come; may stop it. None: runs to the end.
  LayoutProgress progress;
};

/// Positions for the nodes 0 .. nodeCount-1 of a graph with the given edges,
/// an edge about one unit long. Edges naming a node at or beyond nodeCount,
/// loops and repeated edges count once or not at all.
///
/// Each connected component is laid out on its own. One whose distances a
/// plane can show (its diameter not far below that of a grid of its size)
/// gets stress majorisation over the edges and a set of pivot nodes,
/// started from the pivots' classical scaling, which unfolds a graph
/// without the folds a force-directed start leaves; up to 200 nodes, every
/// node is a pivot and the stress the full one. A small world gets the
/// multilevel force-directed layout, whose even spread shows it better (up
/// to 5,000 nodes both are computed and the one closer to a sample of the
/// graph's distances kept). The components are then packed side by side,
/// largest first, and the isolated nodes set in a compact block beside
/// them, which costs nothing but their count. Time follows the edges and
/// the components.
///
/// False, with positions cleared, when progress stopped the layout.
bool computeLayout(unsigned int nodeCount, const std::vector<NodePair> &edges, const LayoutOptions &options,
                   std::vector<Point2> &positions);

} // namespace vmr

#endif
