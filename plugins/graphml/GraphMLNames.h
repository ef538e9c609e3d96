#ifndef GRAPHML_GRAPHMLNAMES_H
#define GRAPHML_GRAPHMLNAMES_H

// The names both directions agree on: where the document's own ids and
// edge directions are kept in a graph, and the extra attributes our writer
// puts on <key> elements so that our reader can restore what GraphML itself
// cannot say. Other readers ignore attributes of a foreign namespace.

#include <vemra/ReservedNames.h>

namespace graphml {

/// The namespace of the key attributes below, bound to the prefix "vmr".
constexpr const char *EXTENSION_NAMESPACE = "urn:vemra:graphml";

// Attributes of <key> (with the "vmr:" prefix in documents):
/// Our type name of a property ("color", "layout", ...) or of a data-set
/// value ("unsigned", "float", "dataset", ...) written as attr.type string.
constexpr const char *KEY_TYPE = "vmr:type";
/// The graph whose local property the key holds, when it is not the root.
constexpr const char *KEY_GRAPH = "vmr:graph";
/// The property's own name, when attr.name had to differ from it.
constexpr const char *KEY_NAME = "vmr:name";
/// A boolean key whose true values mark the members of this subgraph...
constexpr const char *KEY_SUBGRAPH = "vmr:subgraph";
/// ... whose parent graph this is (0: the root).
constexpr const char *KEY_PARENT = "vmr:parent";
/// A graph key whose value is this subgraph's attributes as data-set text.
constexpr const char *KEY_ATTRIBUTES = "vmr:attributes";
/// A key that says a view property in another tool's form (yEd's graphics,
/// Gephi's x, y, size, r, g, b, label); its value names the property. Our
/// reader passes such keys over, as our typed key of the property says the
/// same exactly.
constexpr const char *KEY_VIEW = "vmr:view";

/// The root's string property whose node values are the document's node ids
/// and whose edge values are its edge ids ("" for an edge without one), the
/// one every text format keeps its names in. A graph without it has node
/// ids n0, n1, ... in node order.
constexpr const char *ID_PROPERTY = vmr::reserved::ID_PROPERTY;
/// The root's boolean edge property of the edges whose "directed" attribute
/// was given; its edge default follows the graph's edgedefault.
constexpr const char *DIRECTED_PROPERTY = "graphml::directed";
/// A graph attribute (string): "undirected" for a graph whose edgedefault
/// says so. Without it a graph is directed.
constexpr const char *EDGEDEFAULT_ATTRIBUTE = vmr::reserved::EDGEDEFAULT_ATTRIBUTE;
/// A graph attribute (string): the id of the document's <graph> element.
constexpr const char *GRAPH_ID_ATTRIBUTE = "graphml::id";

} // namespace graphml

#endif
