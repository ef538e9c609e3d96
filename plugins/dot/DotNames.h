#ifndef DOT_DOTNAMES_H
#define DOT_DOTNAMES_H

// The names both directions agree on: where a graph keeps what DOT says of
// itself beyond nodes, edges and attributes, and the view properties that
// DOT's drawing attributes map onto. docs/dot.md tells the whole mapping.

#include <vemra/ReservedNames.h>

namespace dot {

/// The root's string property of the document's ids: node values are the
/// DOT node names, edge values the edge keys ("" for an edge without one).
/// It is the property every text format keeps its names in, so that names
/// pass between the formats; a graph without it gets the names n0, n1, ...
constexpr const char *ID_PROPERTY = vmr::reserved::ID_PROPERTY;
/// A graph attribute (string): "undirected" for a `graph`, as GraphML keeps
/// its edgedefault. Without it a graph is a `digraph`.
constexpr const char *EDGEDEFAULT_ATTRIBUTE = vmr::reserved::EDGEDEFAULT_ATTRIBUTE;
constexpr const char *UNDIRECTED = vmr::reserved::UNDIRECTED;
/// A root attribute (boolean): true for a `strict` graph.
constexpr const char *STRICT_ATTRIBUTE = "dot::strict";
/// A subgraph attribute (string): the subgraph's DOT ID, "" for an
/// anonymous one. A subgraph without it is written as a cluster.
constexpr const char *SUBGRAPH_ID_ATTRIBUTE = "dot::id";
/// The attribute holding a graph's name: the root's DOT ID, a subgraph's.
constexpr const char *NAME_ATTRIBUTE = "name";

// The view properties and the DOT attributes they map onto.
constexpr const char *VIEW_LAYOUT = "viewLayout"; // pos
constexpr const char *VIEW_COLOR = "viewColor";   // color, fillcolor
constexpr const char *VIEW_LABEL = "viewLabel";   // label
constexpr const char *VIEW_SIZE = "viewSize";     // width, height

/// Points per layout unit: a layout coordinate of 1 is 1 inch, 72 points,
/// and a size of 1 is 1 inch, so that positions and sizes keep their
/// proportions in both worlds.
constexpr double POINTS_PER_UNIT = 72.0;

} // namespace dot

#endif
