#ifndef VEMRA_RESERVEDNAMES_H
#define VEMRA_RESERVEDNAMES_H

// The names every reader and writer of a text format (GraphML, GEXF, DOT,
// CSV) keeps a document's own words under, so that they pass from one
// format to another: a node named "Alice" in a table is the GEXF node
// "Alice" and the GraphML node "Alice". They carry GraphML's prefix because
// GraphML came first and stored files (VMRB files made from GraphML) hold
// them under these names.

namespace vmr {
namespace reserved {

/// The root's string property of a document's names: its node values name
/// the nodes, its edge values the edges ("" for an edge without one). A
/// graph without it has the format's own canonical names (n0, n1, ... in
/// GraphML and DOT; 0, 1, ... in GEXF and CSV) in element order.
constexpr const char *ID_PROPERTY = "graphml::id";

/// A graph attribute (string): "undirected" for a graph whose document says
/// its edges have no direction. Without it a graph is directed.
constexpr const char *EDGEDEFAULT_ATTRIBUTE = "graphml::edgedefault";
constexpr const char *UNDIRECTED = "undirected";

} // namespace reserved
} // namespace vmr

#endif
