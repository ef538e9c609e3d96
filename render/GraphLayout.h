#ifndef VEMRA_RENDER_GRAPHLAYOUT_H
#define VEMRA_RENDER_GRAPHLAYOUT_H

#include <cstddef>
#include <string>
#include <vector>

#include <vemra/ElementId.h>
#include "Layout.h"

namespace vmr {

class Graph;

/// The nodes and edges of a graph as the layout and the drawing see them:
/// nodes in the graph's order, and each edge's ends as indices into it.
struct GraphSkeleton {
  std::vector<node> nodes;
  std::vector<edge> edges;
  std::vector<NodePair> ends;
};
GraphSkeleton skeletonOf(const Graph &graph);

/// Whether the graph's viewLayout (its own or an ancestor's) places its
/// nodes: a graph without one, or with every node on one spot, has none.
bool hasLayout(const Graph &graph);

/// How far apart nodes of the graph's sizes are put: an edge is two and a
/// half times the median node's width (viewSize), one unit without sizes.
double layoutSpacing(const Graph &graph, const std::vector<node> &nodes);

/// Positions for the nodes of skeleton (of graph), spaced by layoutSpacing.
/// False, positions cleared, when options.progress stopped it.
bool computeGraphLayout(const Graph &graph, const GraphSkeleton &skeleton, const LayoutOptions &options,
                        std::vector<Point2> &positions);

/// What storeLayout did.
enum class LayoutStored {
  Computed,  // a new layout is in viewLayout
  Kept,      // the graph had a layout and force was not set
  Stopped,   // options.progress stopped it; the graph is as it was
  Failed     // the graph has a viewLayout or viewSize of another type
};

/// A layout computed from a graph by planLayout, not yet stored.
struct PlannedLayout {
  GraphSkeleton skeleton;
  /// Spaced for the graph's sizes, or for the new viewSize's.
  std::vector<Point2> positions;
  /// Whether the graph has no viewSize, which applyLayout then makes.
  bool newSizes = false;
};

/// The reading half of storeLayout: checks the graph's view properties and
/// computes its layout into planned, changing nothing. Computed, Kept,
/// Stopped or Failed as storeLayout says.
LayoutStored planLayout(const Graph &graph, const LayoutOptions &options, bool force, PlannedLayout &planned,
                        std::string &failure);

/// Whether graph still has exactly the nodes and edges planned was computed
/// for (a caller that let others change the graph in between asks).
bool stillPlanned(const Graph &graph, const PlannedLayout &planned);

/// The writing half of storeLayout: stores planned into the graph it was
/// planned from, which must still be as it was (see stillPlanned).
void applyLayout(Graph &graph, const PlannedLayout &planned);

/// Lays the graph out and writes the positions into its viewLayout (found
/// in the graph or its ancestors, else made at the root), the edges' bends
/// cleared, z 0; a graph without viewSize gets one at the root whose nodes
/// are 1 wide and edges an eighth. An existing layout is kept unless force.
/// failure says why it Failed.
LayoutStored storeLayout(Graph &graph, const LayoutOptions &options, bool force, std::string &failure);

/// Roughly the bytes that laying out and drawing a graph of so many nodes
/// and edges needs at its peak, for refusing graphs no memory could hold
/// before trying.
double bytesToDraw(double nodes, double edges, bool layoutComputed);

} // namespace vmr

#endif
