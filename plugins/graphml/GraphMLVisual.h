#ifndef GRAPHML_GRAPHMLVISUAL_H
#define GRAPHML_GRAPHMLVISUAL_H

// The drawing other tools keep in GraphML, and the host's view properties it
// maps onto, for both directions: yEd's graphics (y:ShapeNode with
// y:Geometry, y:Fill and y:NodeLabel; y:PolyLineEdge with y:Path and
// y:LineStyle) and Gephi's attributes (x, y, z, size, r, g, b, label).
// docs/graphml.md gives the tables.

#include <cstddef>
#include <string_view>

#include <vemra/Color.h>
#include <vemra/ElementId.h>
#include <vemra/Vector.h>

namespace vmr {
class Graph;
class PropertyInterface;
class StringProperty;
} // namespace vmr

namespace graphml {

/// The host's view properties.
constexpr const char *VIEW_LAYOUT = "viewLayout";
constexpr const char *VIEW_SIZE = "viewSize";
constexpr const char *VIEW_COLOR = "viewColor";
constexpr const char *VIEW_LABEL = "viewLabel";

/// yEd's namespace, bound to the prefix "y" in what we write.
constexpr const char *YFILES_NAMESPACE = "http://www.yworks.com/xml/graphml";

/// "#RRGGBB" or "#RRGGBBAA", hexadecimal digits of either case.
bool parseHexColor(std::string_view text, vmr::Color &color);
/// "#RRGGBB", with "AA" added when the colour is not opaque; 10 bytes at
/// most. Returns the length written.
std::size_t formatHexColor(const vmr::Color &color, char *buffer);

/// Gephi's node attributes found in a graph: the root's properties of these
/// names whose class fits (numbers: real or integer; r, g, b: integer;
/// label: string), null where there is none.
struct GephiNodes {
  const vmr::PropertyInterface *x = nullptr, *y = nullptr, *z = nullptr, *size = nullptr;
  const vmr::PropertyInterface *r = nullptr, *g = nullptr, *b = nullptr;
  const vmr::StringProperty *label = nullptr;
};
GephiNodes gephiNodesOf(const vmr::Graph &root);

/// The view values Gephi's attributes give a node; false when they give
/// none (a coordinate that is no finite number, a channel outside 0..255).
/// Both directions use these: the reader to fill the view properties, the
/// writer to tell whether a view property is what the reader would make of
/// the attributes anyway.
bool gephiLayout(const GephiNodes &gephi, vmr::node n, vmr::Coord &c);
/// (size, size, 0).
bool gephiSize(const GephiNodes &gephi, vmr::node n, vmr::Size &s);
/// (r, g, b, 255).
bool gephiColor(const GephiNodes &gephi, vmr::node n, vmr::Color &c);

/// The local part of an element name as expat gives it without namespace
/// processing: "y:Geometry" -> "Geometry".
std::string_view localName(const char *name);

} // namespace graphml

#endif
