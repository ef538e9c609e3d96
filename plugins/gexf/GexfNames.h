#ifndef GEXF_GEXFNAMES_H
#define GEXF_GEXFNAMES_H

// The names both directions agree on: where a document's own ids, edge
// types and times are kept in a graph, and the attributes of our own
// namespace that our writer adds so that our reader restores what GEXF
// cannot say. Other readers ignore attributes and elements of a foreign
// namespace. docs/gexf.md tells the whole mapping.

#include <vemra/ReservedNames.h>

namespace gexf {

/// The namespace of our additions, bound to the prefix "vmr".
constexpr const char *EXTENSION_NAMESPACE = "urn:vemra:gexf";

// Attributes of <attribute> (with the "vmr:" prefix in documents):
/// Our type name of the property ("double", "color", "layout", ...). Every
/// attribute our writer declares carries it; it marks the attribute as ours.
constexpr const char *ATTRIBUTE_TYPE = "type";
/// The graph whose local property the attribute holds, when not the root.
constexpr const char *ATTRIBUTE_GRAPH = "graph";
/// The property's own name, when the title had to differ from it.
constexpr const char *ATTRIBUTE_NAME = "name";
/// "true": the property's values on this side come in GEXF's own form
/// (viz:*, label, weight); the attribute gives the side's default only.
constexpr const char *ATTRIBUTE_NATIVE = "native";
/// A boolean attribute whose true values mark the members of this
/// subgraph ...
constexpr const char *ATTRIBUTE_SUBGRAPH = "subgraph";
/// ... whose parent graph this is (0: the root).
constexpr const char *ATTRIBUTE_PARENT = "parent";
/// <vmr:dataset graph="ID">: the attributes of graph ID as data-set text.
constexpr const char *DATASET_ELEMENT = "dataset";

/// The root's string property whose node values are the document's node ids
/// and whose edge values are its edge ids ("" for an edge without one), the
/// one every text format keeps its names in, so that a node named in GEXF
/// keeps its name in GraphML and CSV. A graph without it has the node ids
/// 0, 1, ... and the edge ids 0, 1, ... in element order.
constexpr const char *ID_PROPERTY = vmr::reserved::ID_PROPERTY;
/// The root's string edge property of the edges' "type" attributes
/// (directed, undirected, mutual); its edge default is the graph's
/// defaultedgetype.
constexpr const char *TYPE_PROPERTY = "gexf::type";
/// The root's string properties of the elements' "start" and "end" times,
/// as the document writes them.
constexpr const char *START_PROPERTY = "gexf::start";
constexpr const char *END_PROPERTY = "gexf::end";

/// Graph attributes (strings) of the <graph> element: its defaultedgetype
/// when it is not "directed" (a document without one is undirected), its
/// mode when "dynamic", its timeformat when given.
constexpr const char *DEFAULT_EDGE_TYPE_ATTRIBUTE = "gexf::defaultedgetype";
constexpr const char *MODE_ATTRIBUTE = "gexf::mode";
constexpr const char *TIME_FORMAT_ATTRIBUTE = "gexf::timeformat";
/// The graph attribute (string) of the <graph> element's name.
constexpr const char *NAME_ATTRIBUTE = "name";

/// A subgraph made from Gephi's hierarchy holds the attribute "gexf::pid",
/// the id of the node whose children it holds, and "name", that node's
/// label (its id when it has none).
constexpr const char *PID_ATTRIBUTE = "gexf::pid";
constexpr const char *SUBGRAPH_NAME_ATTRIBUTE = "name";

/// The view properties that GEXF's own forms carry.
constexpr const char *LAYOUT_PROPERTY = "viewLayout";
constexpr const char *COLOR_PROPERTY = "viewColor";
constexpr const char *SIZE_PROPERTY = "viewSize";
constexpr const char *LABEL_PROPERTY = "viewLabel";
/// The double property of the edges' "weight" attributes; GEXF's weight of
/// an edge that gives none is 1.
constexpr const char *WEIGHT_PROPERTY = "weight";
constexpr double DEFAULT_WEIGHT = 1.0;

} // namespace gexf

#endif
