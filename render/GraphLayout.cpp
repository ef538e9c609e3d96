/*
 * Gives a graph positions in its viewLayout, split into a reading half and a writing half so that
 * the long computation leaves the graph untouched. planLayout checks the view properties, turns
 * the graph into a skeleton of dense indices, has computeLayout place those and scales the result
 * to the node sizes; applyLayout writes the plan back, and storeLayout runs both in one go. A
 * caller that lets the graph change in between has to ask stillPlanned before applyLayout.
 * computeGraphLayout serves callers that want scaled positions without storing them. The
 * skeleton's order ties the halves together: position i belongs to node i.
 */
#include "GraphLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <vemra/Graph.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>

namespace vmr {

namespace {

const char *const LAYOUT_PROPERTY = "viewLayout";
const char *const SIZE_PROPERTY = "viewSize";

// What a new viewSize gives every node and edge: the sizes the application
// draws by default.
const float NEW_NODE_SIDE = 1.0f;
const float NEW_EDGE_WIDTH = 0.125f;
const float NEW_EDGE_DEPTH = 0.5f;

/// An edge is this many median node widths long.
const double EDGE_PER_NODE_WIDTH = 2.5;


/// The median of the nodes' widths (the larger of x and y), 0 when no node
/// has a size.
double medianWidth(const SizeProperty &sizes, const std::vector<node> &nodes) {
  std::vector<double> widths;
  widths.reserve(nodes.size());
  for (const node n : nodes) {
    const Size s = sizes.getNodeValue(n);
    const double w = std::max(static_cast<double>(s[0]), static_cast<double>(s[1]));
    // Infinite, NaN, zero and negative widths are left out, so they cannot pull the spacing to
    // nothing or to infinity.
    if (std::isfinite(w) && w > 0)
      widths.push_back(w);
  }
  if (widths.empty())
    return 0;
  // Only the middle element has to be in its place, which spares a full sort. An even count takes
  // the upper of the two middle values: widths 4, 1, 3, 2 give index 2, so 3.
  std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
  return widths[widths.size() / 2];
}

/// The bends of the graph's edges go: they belonged to the old positions.
void clearBends(LayoutProperty &layout, const std::vector<edge> &edges) {
  for (const edge e : edges)
    if (!layout.getEdgeValue(e).empty())
      layout.setEdgeValue(e, std::vector<Coord>());
}

} // namespace

GraphSkeleton skeletonOf(const Graph &graph) {
  GraphSkeleton skeleton;
  skeleton.nodes = collectAll(graph.nodeIterator());
  skeleton.edges = collectAll(graph.edgeIterator());
  unsigned int highest = 0;
  for (const node n : skeleton.nodes)
    highest = std::max(highest, n.id);
  // Ids may have gaps, so this table turns an id into its index in nodes: ids 4 and 9 make ten
  // entries, with 0 stored at 4 and 1 at 9. Its memory follows the highest id, not the node count.
  std::vector<unsigned int> local(skeleton.nodes.empty() ? 0 : static_cast<std::size_t>(highest) + 1, 0);
  for (unsigned int i = 0; i < skeleton.nodes.size(); ++i)
    local[skeleton.nodes[i].id] = i;
  skeleton.ends.reserve(skeleton.edges.size());
  for (const edge e : skeleton.edges)
    skeleton.ends.emplace_back(local[graph.source(e).id], local[graph.target(e).id]);
  return skeleton;
}

bool hasLayout(const Graph &graph) {
  const auto *layout = dynamic_cast<const LayoutProperty *>(graph.findProperty(LAYOUT_PROPERTY));
  if (layout == nullptr)
    return false;
  std::unique_ptr<Iterator<node>> nodes(graph.nodeIterator());
  if (!nodes->hasNext())
    return false;
  const Coord first = layout->getNodeValue(nodes->next());
  while (nodes->hasNext()) {
    const Coord c = layout->getNodeValue(nodes->next());
    // Compared exactly and without z. A NaN differs even from itself, so with two nodes or more it
    // counts as a layout.
    if (c[0] != first[0] || c[1] != first[1])
      return true;
  }
  return false;
}

double layoutSpacing(const Graph &graph, const std::vector<node> &nodes) {
  const auto *sizes = dynamic_cast<const SizeProperty *>(graph.findProperty(SIZE_PROPERTY));
  const double width = sizes == nullptr ? 0 : medianWidth(*sizes, nodes);
  return width > 0 ? EDGE_PER_NODE_WIDTH * width : 1.0;
}

bool computeGraphLayout(const Graph &graph, const GraphSkeleton &skeleton, const LayoutOptions &options,
                        std::vector<Point2> &positions) {
  if (!computeLayout(static_cast<unsigned int>(skeleton.nodes.size()), skeleton.ends, options, positions))
    return false;
  // computeLayout makes an edge about one unit long, so a median width of 2 stretches it to about
  // 5.
  const double spacing = layoutSpacing(graph, skeleton.nodes);
  for (Point2 &p : positions) {
    p.x *= spacing;
    p.y *= spacing;
  }
  return true;
}

LayoutStored planLayout(const Graph &graph, const LayoutOptions &options, bool force, PlannedLayout &planned,
                        std::string &failure) {
  const PropertyInterface *found = graph.findProperty(LAYOUT_PROPERTY);
  // A wrong type has to be caught here: hasLayout takes it for no layout at all and would let the
  // computation start.
  if (found != nullptr && dynamic_cast<const LayoutProperty *>(found) == nullptr) {
    failure = std::string("the property viewLayout is of type ") + found->getTypename() + ", not layout";
    return LayoutStored::Failed;
  }
  const PropertyInterface *foundSizes = graph.findProperty(SIZE_PROPERTY);
  if (foundSizes != nullptr && dynamic_cast<const SizeProperty *>(foundSizes) == nullptr) {
    failure = std::string("the property viewSize is of type ") + foundSizes->getTypename() + ", not size";
    return LayoutStored::Failed;
  }
  if (!force && hasLayout(graph))
    return LayoutStored::Kept;
  planned.skeleton = skeletonOf(graph);
  planned.newSizes = foundSizes == nullptr;
  // computeGraphLayout would not do here: while viewSize is missing, layoutSpacing answers 1, and
  // nodes one wide would stand edge to edge. The factor below is 2.5 instead.
  if (!computeLayout(static_cast<unsigned int>(planned.skeleton.nodes.size()), planned.skeleton.ends, options,
                     planned.positions))
    return LayoutStored::Stopped;
  // Nodes without sizes get the new viewSize's, and are spaced for them.
  const double spacing = planned.newSizes ? EDGE_PER_NODE_WIDTH * NEW_NODE_SIDE
                                          : layoutSpacing(graph, planned.skeleton.nodes);
  for (Point2 &p : planned.positions) {
    p.x *= spacing;
    p.y *= spacing;
  }
  return LayoutStored::Computed;
}

bool stillPlanned(const Graph &graph, const PlannedLayout &planned) {
  // Equal counts are needed as well as the membership checks below, which alone would miss added
  // nodes and edges.
  if (graph.numberOfNodes() != planned.skeleton.nodes.size() ||
      graph.numberOfEdges() != planned.skeleton.edges.size())
    return false;
  for (const node n : planned.skeleton.nodes)
    if (!graph.containsNode(n))
      return false;
  for (const edge e : planned.skeleton.edges)
    if (!graph.containsEdge(e))
      return false;
  const PropertyInterface *layout = graph.findProperty(LAYOUT_PROPERTY);
  const PropertyInterface *sizes = graph.findProperty(SIZE_PROPERTY);
  // A viewSize that has appeared since would be overwritten by applyLayout, and one that has gone
  // leaves positions spaced for sizes no longer there, so both void the plan.
  return (layout == nullptr || dynamic_cast<const LayoutProperty *>(layout) != nullptr) &&
         (sizes == nullptr ? planned.newSizes : !planned.newSizes && dynamic_cast<const SizeProperty *>(sizes) != nullptr);
}

void applyLayout(Graph &graph, const PlannedLayout &planned) {
  if (planned.newSizes) {
    SizeProperty *sizes = graph.getRoot()->getLocalProperty<SizeProperty>(SIZE_PROPERTY);
    if (sizes != nullptr) {
      sizes->setAllNodeValue(Size(NEW_NODE_SIDE, NEW_NODE_SIDE, NEW_NODE_SIDE));
      sizes->setAllEdgeValue(Size(NEW_EDGE_WIDTH, NEW_EDGE_WIDTH, NEW_EDGE_DEPTH));
    }
  }
  auto *layout = dynamic_cast<LayoutProperty *>(graph.findProperty(LAYOUT_PROPERTY));
  if (layout == nullptr)
    layout = graph.getRoot()->getLocalProperty<LayoutProperty>(LAYOUT_PROPERTY);
  if (layout == nullptr)
    return; // the root's viewLayout is of another type, which planLayout refused
  const std::vector<node> &nodes = planned.skeleton.nodes;
  // Needs one position for each node, as a Computed plan has; a Stopped one has its positions
  // cleared.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    layout->setNodeValue(nodes[i], Coord(static_cast<float>(planned.positions[i].x),
                                         static_cast<float>(planned.positions[i].y), 0));
  clearBends(*layout, planned.skeleton.edges);
}

LayoutStored storeLayout(Graph &graph, const LayoutOptions &options, bool force, std::string &failure) {
  PlannedLayout planned;
  const LayoutStored outcome = planLayout(graph, options, force, planned, failure);
  if (outcome == LayoutStored::Computed)
    applyLayout(graph, planned);
  return outcome;
}

double bytesToDraw(double nodes, double edges, bool layoutComputed) {
  // The scene and its model: ids, centres, radii, colours, labels; each
  // edge's ends, points, colour and width.
  double bytes = 200 * nodes + 100 * edges;
  if (layoutComputed) {
    // Compressed rows and their copies, the distances to the pivots (up to
    // a hundred a node, fewer for large graphs: a table of 2^26) and the
    // scaling of fifty of them.
    const double pivots = nodes <= 0 ? 0 : std::min(100.0, std::max(16.0, 67108864.0 / nodes));
    // The guard on pivots avoids dividing by zero. A million nodes get about 67 pivots, so with
    // two million edges this adds some 748 MB to the 400 MB of the scene.
    bytes += (400 + 4 * pivots) * nodes + 40 * edges;
  }
  return bytes;
}

} // namespace vmr
