#ifndef VEMRA_RENDER_LAYOUTSTEPS_H
#define VEMRA_RENDER_LAYOUTSTEPS_H

// The parts computeLayout is made of, for the layout's own sources and its
// tests: the compact graph it works on and the layout of one connected
// component.

#include <cstdint>
#include <vector>

#include "Layout.h"

namespace vmr {

/// An undirected graph in compressed rows: the neighbours of node i are
/// neighbours[rowStart[i] .. rowStart[i+1]), ascending, each once, no loops.
struct CompactGraph {
  unsigned int nodeCount = 0;
  std::vector<unsigned int> rowStart;
  std::vector<unsigned int> neighbours;

  unsigned int degree(unsigned int i) const { return rowStart[i + 1] - rowStart[i]; }
  std::size_t edgeCount() const { return neighbours.size() / 2; }
};

/// The compact form of nodeCount nodes and the edges among them; edges
/// naming a node beyond the count are left out.
CompactGraph compactGraph(unsigned int nodeCount, const std::vector<NodePair> &edges);

/// Counts the work of a layout and tells the caller's progress of it.
class LayoutWork {
public:
  LayoutWork(const LayoutProgress &progress, double totalUnits);
  /// Adds units of work done; false once the caller asked to stop (then
  /// for good).
  bool advance(double units);
  bool stopped() const { return halted; }

private:
  const LayoutProgress &progress;
  double total;
  double done = 0;
  bool halted = false;
};

/// The units of work the layout of a connected component of n nodes and m
/// edges is counted as, for the share done.
double componentWorkUnits(unsigned int n, std::size_t m);

/// A mixing function: the same key gives the same 64 bits everywhere.
std::uint64_t mixBits(std::uint64_t key);

/// Positions for a connected graph of at least two nodes, an edge about one
/// unit long: stress majorisation over the edges and the pivots or, for a
/// graph too small-worldly for a plane to show its distances, the
/// force-directed layout when that shows them better. False when the work
/// was stopped.
bool layoutConnected(const CompactGraph &graph, std::uint64_t seed, unsigned int threads, LayoutWork &work,
                     std::vector<Point2> &positions);

/// The multilevel force-directed layout of a connected graph, an edge about
/// one unit long; false when the work was stopped.
bool forceLayout(const CompactGraph &graph, std::uint64_t seed, unsigned int threads, LayoutWork &work,
                 std::vector<Point2> &positions);
double forceWorkUnits(unsigned int n, std::size_t m);

} // namespace vmr

#endif
