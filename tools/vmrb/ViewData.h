#ifndef VMRB_TOOL_VIEWDATA_H
#define VMRB_TOOL_VIEWDATA_H

#include <string>
#include <vector>

#include "Layout.h"

namespace vmr {

class Graph;
class PropertyInterface;

/// What the page of `vmrb view` gets of one graph, made once when the tool
/// starts and then only read, so that any number of requests may share it.
///
/// The graph's nodes and edges are numbered 0, 1, ... in the graph's own
/// order ("indices"); every array below is by index. The bulk goes to the
/// page as little-endian typed arrays, ready to hand to WebGL; what is asked
/// for one element at a time (a node's properties) is JSON.
struct ViewData {
  unsigned int nodeCount = 0;
  unsigned int edgeCount = 0;
  /// Float32 x, y per node, in the graph's own units (y grows upwards).
  std::string positions;
  /// RGBA bytes per node.
  std::string nodeColours;
  /// Float32 diameter per node in the graph's units; 0 where the graph gives
  /// no size (sized is false then for every node).
  std::string nodeSizes;
  bool sized = false;
  /// Uint32 source index, target index per edge.
  std::string edges;
  /// RGBA bytes per edge.
  std::string edgeColours;
  /// Uint32 node id (in the file) per node.
  std::string nodeIds;
  /// The labels: Uint32 offsets, nodeCount + 1 of them, into the UTF-8
  /// bytes that follow them; label i is bytes [offset[i], offset[i+1]).
  std::string labels;
  /// Whether the positions were computed, the graph having none.
  bool layoutComputed = false;
  /// Whether the layout was stopped (the data is then incomplete).
  bool stopped = false;
  double layoutSeconds = 0;
  /// {"title", "graph", "nodes", "edges", "sized", "labelled",
  ///  "layoutComputed", "properties": [{"name", "type", "by"}],
  ///  "subgraphs": [{"id", "parent", "name", "nodes", "edges"}]}
  std::string summary;

  /// The graph served: kept for the per-node and per-subgraph answers.
  const Graph *graph = nullptr;
  /// The node and edge ids of the graph, by index.
  std::vector<unsigned int> nodeIdOf;
  std::vector<unsigned int> edgeIdOf;
  /// The index of each node id of the root (or NO_INDEX), to map members.
  std::vector<unsigned int> nodeIndexOf;
  std::vector<unsigned int> edgeIndexOf;
  /// Every property the graph sees (its own and its ancestors', the nearest
  /// one of a name), by name.
  std::vector<const PropertyInterface *> properties;
};

const unsigned int NO_INDEX = 0xFFFFFFFFu;

/// Makes the page's data of graph (any graph of a hierarchy; view
/// properties are found in it or its ancestors): positions from viewLayout,
/// or a force-directed layout when the graph places no node; sizes from
/// viewSize, colours from viewColor, labels from viewLabel. title names the
/// file as the user gave it. A layout asks progress (when given) whether
/// to go on; a "no" leaves the data with stopped set.
ViewData makeViewData(const Graph &graph, const std::string &title,
                      const LayoutProgress &progress = LayoutProgress());

/// A node's properties as JSON, {"index", "id", "label", "degree",
/// "properties": [{"name", "type", "value"}]}, values in their text form
/// (long ones cut); "" for an index beyond the graph.
std::string nodeDetails(const ViewData &data, unsigned int index);

/// Colouring or sizing by the property named name: for numbers (double,
/// integer) {"kind": "number", "min", "max"} and Float32 values by node; for
/// strings and booleans {"kind": "category", "categories": [{"value",
/// "count"}]} holding the most frequent values and Uint32 codes by node, the
/// code of a value beyond them being the number of categories listed.
/// False for a name the graph has no such property of.
bool propertyValues(const ViewData &data, const std::string &name, std::string &summary,
                    std::string &values);

/// The indices of the nodes (Uint32 by node) or edges of the subgraph of id
/// below the graph served; false when there is no such subgraph.
bool subgraphMembers(const ViewData &data, unsigned int id, bool nodes, std::string &indices);

} // namespace vmr

#endif
