// The GraphML writer: every key is planned first (which sides, which
// names), then one pass over the root's nodes and edges writes each with a
// value of every key, formatted straight into a buffer that goes to the
// stream a megabyte at a time.

#include "GraphMLWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>

#include <vemra/RealText.h>

#include <vemra/PropertyClasses.h>

#include "ElementSides.h"
#include "GraphMLNames.h"
#include "GraphMLValues.h"
#include "GraphMLVisual.h"
#include "NodeIds.h"
#include "OutputBuffer.h"
#include "SubGraphs.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace graphml {

namespace {

const unsigned int PROGRESS_STEP = 1u << 16;

/// The output, escaped for XML on the way.
using Output = textformats::XmlOutput;

// --- the values of one key --------------------------------------------------------

using textformats::EdgeSide;
using textformats::NodeSide;

// Whether a value is another, exactly: the host compares coordinates within
// a tolerance, but what the document holds must be what the graph holds,
// the sign of a zero included. All NaNs are one value, as they read back as
// one.
inline bool exactlySame(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}
inline bool exactlySame(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}
inline bool exactlySame(const vmr::Coord &a, const vmr::Coord &b) {
  return exactlySame(a[0], b[0]) && exactlySame(a[1], b[1]) && exactlySame(a[2], b[2]);
}
template <typename T>
bool exactlySame(const T &a, const T &b) {
  return a == b;
}
template <typename T>
bool exactlySame(const std::vector<T> &a, const std::vector<T> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!exactlySame(T(a[i]), T(b[i])))
      return false;
  return true;
}

/// The value types whose text the writer formats itself, the same text as
/// their type classes give; the others go through the property's text form.
template <typename T>
struct FormattedHere
    : std::disjunction<std::is_same<T, bool>, std::is_same<T, int>, std::is_same<T, double>,
                       std::is_same<T, std::string>, std::is_same<T, vmr::Color>,
                       std::is_same<T, vmr::Coord>> {};

bool putText(Output &out, bool v) {
  out.put(v ? "true" : "false");
  return true;
}
bool putText(Output &out, int v) {
  out.putNumber(v);
  return true;
}
bool putText(Output &out, double v) {
  out.putReal(v, textformats::XML_SCHEMA_WORDS);
  return true;
}
bool putText(Output &out, const std::string &v) { return out.putEscaped(v, false); }
bool putText(Output &out, const vmr::Color &c) {
  out.put('(');
  const unsigned char channels[4] = {c.r, c.g, c.b, c.a};
  for (int i = 0; i < 4; ++i) {
    if (i > 0)
      out.put(',');
    out.putNumber(channels[i]);
  }
  out.put(')');
  return true;
}
void putFloat(Output &out, float v) { out.putShortest(v); }
bool putText(Output &out, const vmr::Coord &v) {
  out.put('(');
  for (int i = 0; i < 3; ++i) {
    if (i > 0)
      out.put(',');
    putFloat(out, v[i]);
  }
  out.put(')');
  return true;
}

/// GraphML's name for the values of a property class, or null for a class
/// written as strings in its own text form.
template <typename Property>
const char *graphmlTypeOf() {
  if (std::is_same<Property, vmr::BooleanProperty>::value)
    return "boolean";
  if (std::is_same<Property, vmr::IntegerProperty>::value)
    return "int";
  if (std::is_same<Property, vmr::DoubleProperty>::value)
    return "double";
  if (std::is_same<Property, vmr::StringProperty>::value)
    return "string";
  return nullptr;
}

/// One key's values for one kind of element.
class Column {
public:
  virtual ~Column() {}
  /// Writes the element's <data>; false when a string cannot be written.
  virtual bool write(Output &out, unsigned int id) = 0;
  /// The default's text, escaped.
  virtual bool writeDefault(Output &out) = 0;
  /// Whether the default's text is empty.
  virtual bool defaultIsEmpty() const { return false; }
  /// Whether the side holds nothing: no value of its own anywhere and the
  /// class's own default, so that no key is needed.
  virtual bool holdsNothing(unsigned int) const { return false; }
  void setKey(std::string id) {
    keyId = std::move(id);
    dataTag = "<data key=\"" + keyId + "\">";
  }
  std::string keyId;
  /// The start tag of a value of the key.
  std::string dataTag;
  std::string property; // for messages
};

/// The values of one property class for one kind of element, written for
/// every element (readers such as networkx apply no <default>), or for a
/// subgraph's property, for its own elements and the others whose value is
/// not the default.
template <typename Property, typename Side>
class ValueColumn : public Column {
  typedef typename std::decay<decltype(Side::defaultValue(std::declval<const Property &>()))>::type Value;

public:
  ValueColumn(const Property &p, const Graph *subGraph)
      : p(p), fallback(Side::defaultValue(p)), subGraph(subGraph) {}
  bool write(Output &out, unsigned int id) override {
    const auto &v = Side::value(p, id);
    if (subGraph != nullptr && !Side::contains(*subGraph, id) && exactlySame(Value(v), fallback))
      return true;
    // A real that is no number where the default is none either is what a
    // document leaves out (igraph writes no value for its NaNs): the key's
    // <default> says it, and networkx sees no value there, as before.
    if constexpr (std::is_same<Value, double>::value)
      if (std::isnan(v) && std::isnan(fallback))
        return true;
    out.put(dataTag);
    if (!putValue(out, v, id))
      return false;
    out.put("</data>");
    return true;
  }
  bool writeDefault(Output &out) override {
    if constexpr (FormattedHere<Value>::value)
      return putText(out, fallback);
    else
      return out.putEscaped(Side::defaultText(p), false);
  }
  bool defaultIsEmpty() const override {
    if constexpr (std::is_same<Value, std::string>::value)
      return fallback.empty();
    else
      return false;
  }
  bool holdsNothing(unsigned int count) const override {
    const Value classDefault = Side::classDefault(p);
    if (!exactlySame(fallback, classDefault))
      return false;
    // Through the getters, which a class of the host's may override.
    for (unsigned int id = 0; id < count; ++id)
      if (!exactlySame(Value(Side::value(p, id)), fallback))
        return false;
    return true;
  }

private:
  bool putValue(Output &out, const Value &v, unsigned int id) {
    if constexpr (FormattedHere<Value>::value)
      return putText(out, v);
    else
      return out.putEscaped(Side::text(p, id), false);
  }

  const Property &p;
  const Value fallback;
  const Graph *subGraph;
};

/// A property of a class none of the host's: its text forms throughout.
template <typename Side>
class TextColumn : public Column {
public:
  explicit TextColumn(const PropertyInterface &p) : p(p), fallback(Side::defaultText(p)) {}
  bool write(Output &out, unsigned int id) override {
    out.put(dataTag);
    if (!out.putEscaped(Side::text(p, id), false))
      return false;
    out.put("</data>");
    return true;
  }
  bool writeDefault(Output &out) override { return out.putEscaped(fallback, false); }
  bool defaultIsEmpty() const override { return fallback.empty(); }

private:
  const PropertyInterface &p;
  const std::string fallback;
};

/// "true" for the members of a subgraph; nothing for the others, as a
/// membership is a set (the key's default says false).
template <typename Side>
class MemberColumn : public Column {
public:
  explicit MemberColumn(const Graph &subGraph) : subGraph(subGraph) {}
  bool write(Output &out, unsigned int id) override {
    if (!Side::contains(subGraph, id))
      return true;
    out.put(dataTag);
    out.put("true</data>");
    return true;
  }
  bool writeDefault(Output &out) override {
    out.put("false");
    return true;
  }

private:
  const Graph &subGraph;
};

template <typename Property, typename Side>
std::unique_ptr<Column> columnIfOf(const PropertyInterface &p, const Graph *subGraph,
                                   const char *&graphmlType) {
  const Property *typed = dynamic_cast<const Property *>(&p);
  if (typed == nullptr)
    return nullptr;
  graphmlType = graphmlTypeOf<Property>();
  return std::make_unique<ValueColumn<Property, Side>>(*typed, subGraph);
}

/// The column of a property, and the GraphML type it is written as (null:
/// strings in the type's text form).
template <typename Side, typename... Property>
std::unique_ptr<Column> columnOf(const PropertyInterface &p, const Graph *subGraph,
                                 const char *&graphmlType, vmr::PropertyClassList<Property...>) {
  std::unique_ptr<Column> made;
  graphmlType = nullptr;
  (void)((made == nullptr && (made = columnIfOf<Property, Side>(p, subGraph, graphmlType)) != nullptr) ||
         ...);
  if (made == nullptr)
    made = std::make_unique<TextColumn<Side>>(p);
  return made;
}

template <typename Side>
std::unique_ptr<Column> columnFor(const PropertyInterface &p, const Graph *subGraph,
                                  const char *&graphmlType) {
  return columnOf<Side>(p, subGraph, graphmlType, vmr::PropertyClasses());
}

// --- the view properties in other tools' forms ------------------------------------

/// The root's view properties, where they are of the host's classes.
struct ViewProperties {
  const vmr::LayoutProperty *layout = nullptr;
  const vmr::SizeProperty *size = nullptr;
  const vmr::ColorProperty *color = nullptr;
  const vmr::StringProperty *label = nullptr;
};

void putHexColor(Output &out, const vmr::Color &c) {
  char digits[12];
  out.put(std::string_view(digits, formatHexColor(c, digits)));
}

/// yEd's node graphics: the box (centre and size to its top left corner,
/// y pointing down), the fill, the label.
class NodeGraphicsColumn : public Column {
public:
  explicit NodeGraphicsColumn(const ViewProperties &view) : view(view) {}
  bool write(Output &out, unsigned int id) override {
    const vmr::node n(id);
    out.put(dataTag);
    out.put("<y:ShapeNode>");
    if (view.layout != nullptr || view.size != nullptr) {
      const vmr::Coord centre = view.layout != nullptr ? view.layout->getNodeValue(n) : vmr::Coord(0, 0, 0);
      const vmr::Size size = view.size != nullptr ? view.size->getNodeValue(n) : vmr::Size(0, 0, 0);
      // In floats, as the drawing is held: yEd's form is for yEd, ours
      // says the values exactly.
      out.put("<y:Geometry x=\"");
      putFloat(out, centre[0] - size[0] / 2);
      out.put("\" y=\"");
      putFloat(out, -centre[1] - size[1] / 2);
      out.put("\" width=\"");
      putFloat(out, size[0]);
      out.put("\" height=\"");
      putFloat(out, size[1]);
      out.put("\"/>");
    }
    if (view.color != nullptr) {
      const vmr::Color c = view.color->getNodeValue(n);
      out.put("<y:Fill color=\"");
      putHexColor(out, c);
      out.put(c.a == 0 ? "\" transparent=\"true\"/>" : "\" transparent=\"false\"/>");
    }
    if (view.label != nullptr) {
      out.put("<y:NodeLabel>");
      if (!out.putEscaped(view.label->getNodeValue(n), false))
        return false;
      out.put("</y:NodeLabel>");
    }
    out.put("</y:ShapeNode></data>");
    return true;
  }
  bool writeDefault(Output &) override { return true; }

private:
  const ViewProperties &view;
};

/// yEd's edge graphics: the line's colour and its bends, given for the
/// edges whose colour is not the edge default or that have bends; the
/// key's <default> says the rest.
class EdgeGraphicsColumn : public Column {
public:
  explicit EdgeGraphicsColumn(const ViewProperties &view) : view(view) {}
  bool write(Output &out, unsigned int id) override {
    const vmr::edge e(id);
    const std::vector<vmr::Coord> *bends = nullptr;
    if (view.layout != nullptr && !view.layout->getEdgeValue(e).empty())
      bends = &view.layout->getEdgeValue(e);
    const bool ownColor = view.color != nullptr &&
                          !(view.color->getEdgeValue(e) == view.color->getEdgeDefaultValue());
    if (bends == nullptr && !ownColor)
      return true;
    out.put(dataTag);
    writeGraphic(out, bends, view.color != nullptr ? view.color->getEdgeValue(e) : vmr::Color(0, 0, 0, 255));
    out.put("</data>");
    return true;
  }
  bool writeDefault(Output &out) override {
    writeGraphic(out, nullptr, view.color != nullptr ? view.color->getEdgeDefaultValue() : vmr::Color(0, 0, 0, 255));
    return true;
  }

private:
  static void writeGraphic(Output &out, const std::vector<vmr::Coord> *bends, const vmr::Color &c) {
    out.put("<y:PolyLineEdge>");
    if (bends != nullptr) {
      out.put("<y:Path sx=\"0\" sy=\"0\" tx=\"0\" ty=\"0\">");
      for (const vmr::Coord &p : *bends) {
        out.put("<y:Point x=\"");
        putFloat(out, p[0]);
        out.put("\" y=\"");
        putFloat(out, -p[1]);
        out.put("\"/>");
      }
      out.put("</y:Path>");
    }
    out.put("<y:LineStyle color=\"");
    putHexColor(out, c);
    out.put("\"/></y:PolyLineEdge>");
  }
  const ViewProperties &view;
};

/// One of Gephi's node attributes, taken from a view property.
class GephiColumn : public Column {
public:
  enum Part { X, Y, Z, SizeOf, R, G, B, Label };
  GephiColumn(const ViewProperties &view, Part part) : view(view), part(part) {}
  bool write(Output &out, unsigned int id) override {
    const vmr::node n(id);
    out.put(dataTag);
    switch (part) {
    case X: putFloat(out, view.layout->getNodeValue(n)[0]); break;
    case Y: putFloat(out, view.layout->getNodeValue(n)[1]); break;
    case Z: putFloat(out, view.layout->getNodeValue(n)[2]); break;
    case SizeOf: putFloat(out, view.size->getNodeValue(n)[0]); break;
    case R: out.putNumber(view.color->getNodeValue(n).r); break;
    case G: out.putNumber(view.color->getNodeValue(n).g); break;
    case B: out.putNumber(view.color->getNodeValue(n).b); break;
    case Label:
      if (!out.putEscaped(view.label->getNodeValue(n), false))
        return false;
      break;
    }
    out.put("</data>");
    return true;
  }
  bool writeDefault(Output &) override { return true; }

private:
  const ViewProperties &view;
  Part part;
};

// --- the document -------------------------------------------------------------------

/// One key to be written, planned before any is, so that every attr.name
/// is settled first.
struct PlannedKey {
  const char *domain;       // "node", "edge" or "graph"
  std::string name;         // attr.name
  std::string ownName;      // vmr:name, when the property's name is not attr.name
  std::string type;         // attr.type; empty: none (yEd's keys)
  std::string extra;        // further attributes, written as they are
  std::string defaultText;  // written escaped; see hasDefault
  bool hasDefault = false;
  bool rawDefault = false;  // defaultText is markup
  std::unique_ptr<Column> column;
  std::string graphValue;   // a graph key's value
  bool nameSettled = true;  // false: attr.name is a wish, given way when taken
  std::string fallbackName; // the name when the wish is taken
  std::string keyId;        // given when written
};

class Writer {
public:
  Writer(std::ostream &os, Graph &graph, vmr::ProgressReporter *progress)
      : out(os), root(*graph.getRoot()), progress(progress) {}

  bool write(std::string &reason);

private:
  void findViewProperties();
  bool writeHeader();
  void planAttributeKeys();
  void planGraphicsKeys();
  void planSubGraphKeys();
  bool planPropertyKeys(const Graph &owner);
  template <typename Side>
  bool planPropertyKey(const Graph &owner, const PropertyInterface &p, bool alone);
  void planGephiKeys();
  void settleNames();
  bool writeKeys();
  bool writeGraphData();
  bool chooseNodeIds();
  bool chooseDirections();
  bool writeNodeId(unsigned int n);
  bool writeNodes();
  bool writeEdges();
  bool writeColumns(std::vector<Column *> &columns, unsigned int id);
  bool goOn(unsigned long long done, unsigned long long total);
  bool badString(const std::string &where);
  bool gephiCarries(const PropertyInterface *p) const;
  bool gephiSays(const PropertyInterface *p) const;

  Output out;
  Graph &root;
  vmr::ProgressReporter *progress;
  std::string failure;
  /// Every subgraph, parents before their subgraphs.
  std::vector<const Graph *> subGraphs;
  std::vector<PlannedKey> keys;
  std::vector<Column *> nodeColumns, edgeColumns;
  const vmr::StringProperty *ids = nullptr;
  bool useIds = false;
  const vmr::BooleanProperty *directions = nullptr;
  bool useDirections = false;
  bool directed = true;
  ViewProperties view;
  GephiNodes gephi;
  mutable std::map<const PropertyInterface *, bool> carried;
  unsigned long long sinceProgress = 0;
};

bool Writer::badString(const std::string &where) {
  failure = "the string " + shownValue(out.badText()) + " of " + where +
            " is not valid UTF-8 or holds a character XML 1.0 cannot hold";
  return false;
}

bool Writer::goOn(unsigned long long done, unsigned long long total) {
  if (++sinceProgress < PROGRESS_STEP)
    return true;
  sinceProgress = 0;
  if (!out.good()) {
    failure = "the output cannot be written";
    return false;
  }
  if (progress == nullptr || progress->progress(done, total))
    return true;
  failure = "cancelled";
  return false;
}

bool Writer::writeHeader() {
  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\""
          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
          " xmlns:y=\"");
  out.put(YFILES_NAMESPACE);
  out.put("\" xmlns:vmr=\"");
  out.put(EXTENSION_NAMESPACE);
  out.put("\" xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns"
          " http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
  return true;
}

// The root's attributes, one graph key each.
void Writer::planAttributeKeys() {
  const vmr::DataSet &attributes = root.getAttributes();
  for (const std::string &name : attributes.keys()) {
    const std::string kind = attributes.typeName(name);
    // The two that the <graph> element itself says.
    if (kind == "string" && (name == GRAPH_ID_ATTRIBUTE ||
                             (name == EDGEDEFAULT_ATTRIBUTE && attributes.valueText(name) == "undirected")))
      continue;
    PlannedKey key;
    key.domain = "graph";
    key.name = name;
    key.type = "string";
    const char *ours = nullptr;
    key.graphValue = attributes.valueText(name);
    if (kind == "boolean" || kind == "long") {
      key.type = kind;
    } else if (kind == "integer") {
      key.type = "int";
    } else if (kind == "unsigned") {
      key.type = "long";
      ours = "unsigned";
    } else if (kind == "double") {
      double v = 0;
      attributes.get(name, v);
      char digits[40];
      key.graphValue.assign(digits, formatReal(v, digits));
      key.type = "double";
    } else if (kind == "float") {
      float v = 0;
      attributes.get(name, v);
      char digits[40];
      const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
      key.graphValue.assign(digits, std::size_t(r.ptr - digits));
      if (std::isnan(v) || std::isinf(v))
        key.graphValue.assign(digits, formatReal(v, digits));
      key.type = "float";
      ours = "float";
    } else if (kind != "string") {
      ours = kind.c_str();
    }
    if (ours != nullptr)
      key.extra = std::string(" ") + KEY_TYPE + "=\"" + ours + "\"";
    keys.push_back(std::move(key));
  }
}

void Writer::findViewProperties() {
  view.layout = dynamic_cast<const vmr::LayoutProperty *>(root.localProperty(VIEW_LAYOUT));
  view.size = dynamic_cast<const vmr::SizeProperty *>(root.localProperty(VIEW_SIZE));
  view.color = dynamic_cast<const vmr::ColorProperty *>(root.localProperty(VIEW_COLOR));
  view.label = dynamic_cast<const vmr::StringProperty *>(root.localProperty(VIEW_LABEL));
  gephi = gephiNodesOf(root);
}

// yEd's keys carry attr.type and attr.name besides yfiles.type, which yEd
// itself leaves out, as graph-tool reads no key without a type (igraph then
// sees an empty string attribute of that name).
// yEd's graphics come first among a node's and an edge's values: networkx
// reads yEd's geometry and label as attributes x, y, label, which the
// values that follow (Gephi's, the document's own) then say exactly.
// A drawing that Gephi's attributes of the graph say whole gets none: the
// document then says it as it came.
void Writer::planGraphicsKeys() {
  const std::string viewAttribute = std::string(" ") + KEY_VIEW + "=\"yfiles\"";
  const bool said = (view.layout == nullptr || gephiCarries(view.layout)) &&
                    (view.size == nullptr || gephiCarries(view.size)) &&
                    (view.color == nullptr || gephiCarries(view.color)) &&
                    (view.label == nullptr || gephiCarries(view.label));
  if (said)
    return;
  if (view.layout != nullptr || view.size != nullptr || view.color != nullptr || view.label != nullptr) {
    PlannedKey key;
    key.domain = "node";
    key.name = "nodegraphics";
    key.type = "string";
    key.extra = " yfiles.type=\"nodegraphics\"" + viewAttribute;
    key.column = std::make_unique<NodeGraphicsColumn>(view);
    keys.push_back(std::move(key));
  }
  if (view.color != nullptr || view.layout != nullptr) {
    PlannedKey key;
    key.domain = "edge";
    key.name = "edgegraphics";
    key.type = "string";
    key.extra = " yfiles.type=\"edgegraphics\"" + viewAttribute;
    key.column = std::make_unique<EdgeGraphicsColumn>(view);
    key.hasDefault = true;
    key.rawDefault = true;
    keys.push_back(std::move(key));
  }
}

void Writer::planSubGraphKeys() {
  for (const Graph *g : subGraphs) {
    const std::string id = std::to_string(g->getId());
    const std::string parent = std::to_string(g->getSuperGraph()->getId());
    for (int side = 0; side < 2; ++side) {
      PlannedKey key;
      key.domain = side == 0 ? "node" : "edge";
      key.name = "subgraph " + id;
      key.type = "boolean";
      key.extra = std::string(" ") + KEY_SUBGRAPH + "=\"" + id + "\" " + KEY_PARENT + "=\"" + parent + "\"";
      key.hasDefault = true;
      key.defaultText = "false";
      if (side == 0)
        key.column = std::make_unique<MemberColumn<NodeSide>>(*g);
      else
        key.column = std::make_unique<MemberColumn<EdgeSide>>(*g);
      keys.push_back(std::move(key));
    }
    if (g->getAttributes().size() == 0)
      continue;
    PlannedKey key;
    key.domain = "graph";
    key.name = "subgraph " + id + " attributes";
    key.type = "string";
    key.extra = std::string(" ") + KEY_ATTRIBUTES + "=\"" + id + "\"";
    std::ostringstream text;
    vmr::DataSet::write(text, g->getAttributes());
    key.graphValue = text.str();
    keys.push_back(std::move(key));
  }
}

/// Whether Gephi's attributes in the graph give the view property exactly
/// as the reader would make it of them, so that no key of ours is needed.
bool Writer::gephiCarries(const PropertyInterface *p) const {
  if (p == nullptr || gephi.x == nullptr || gephi.y == nullptr)
    return false;
  const auto known = carried.find(p);
  if (known != carried.end())
    return known->second;
  return carried[p] = gephiSays(p);
}

bool Writer::gephiSays(const PropertyInterface *p) const {
  const unsigned int count = root.numberOfNodes();
  if (p == view.layout) {
    if (gephi.x == nullptr || gephi.y == nullptr || !view.layout->getEdgeDefaultValue().empty() ||
        view.layout->numberOfNonDefaultValuatedEdges() != 0 ||
        !exactlySame(view.layout->getNodeDefaultValue(), vmr::Coord(0, 0, 0)))
      return false;
    for (unsigned int n = 0; n < count; ++n) {
      vmr::Coord c(0, 0, 0);
      gephiLayout(gephi, vmr::node(n), c);
      if (!exactlySame(c, view.layout->getNodeValue(vmr::node(n))))
        return false;
    }
    return true;
  }
  if (p == view.size) {
    if (gephi.size == nullptr || view.size->numberOfNonDefaultValuatedEdges() != 0 ||
        !exactlySame(view.size->getEdgeDefaultValue(), vmr::Size(0, 0, 0)) ||
        !exactlySame(view.size->getNodeDefaultValue(), vmr::Size(0, 0, 0)))
      return false;
    for (unsigned int n = 0; n < count; ++n) {
      vmr::Size s(0, 0, 0);
      gephiSize(gephi, vmr::node(n), s);
      if (!exactlySame(s, view.size->getNodeValue(vmr::node(n))))
        return false;
    }
    return true;
  }
  if (p == view.color) {
    const vmr::Color black(0, 0, 0, 255);
    if (gephi.r == nullptr || gephi.g == nullptr || gephi.b == nullptr ||
        view.color->numberOfNonDefaultValuatedEdges() != 0 ||
        !(view.color->getEdgeDefaultValue() == black) || !(view.color->getNodeDefaultValue() == black))
      return false;
    for (unsigned int n = 0; n < count; ++n) {
      vmr::Color c = black;
      gephiColor(gephi, vmr::node(n), c);
      if (!(c == view.color->getNodeValue(vmr::node(n))))
        return false;
    }
    return true;
  }
  if (p == view.label) {
    if (gephi.label == nullptr || view.label->numberOfNonDefaultValuatedEdges() != 0 ||
        !view.label->getEdgeDefaultValue().empty() || !view.label->getNodeDefaultValue().empty())
      return false;
    for (unsigned int n = 0; n < count; ++n)
      if (gephi.label->getNodeValue(vmr::node(n)) != view.label->getNodeValue(vmr::node(n)))
        return false;
    return true;
  }
  return false;
}

template <typename Side>
bool Writer::planPropertyKey(const Graph &owner, const PropertyInterface &p, bool alone) {
  const char *type = nullptr;
  const bool local = owner.getId() != 0;
  std::unique_ptr<Column> column = columnFor<Side>(p, local ? &owner : nullptr, type);
  const unsigned int count = std::is_same<Side, NodeSide>::value ? root.numberOfNodes() : root.numberOfEdges();
  // A side that holds nothing gets no key, unless the property would then
  // have none at all (its node key keeps it).
  if (column->holdsNothing(count) && !(alone && std::is_same<Side, NodeSide>::value))
    return true;
  column->property = p.getName();
  PlannedKey key;
  key.domain = Side::noun();
  key.type = type != nullptr ? type : "string";
  if (type == nullptr)
    key.extra = std::string(" ") + KEY_TYPE + "=\"" + p.getTypename() + "\"";
  const std::string &name = p.getName();
  if (local) {
    key.name = name + " (subgraph " + std::to_string(owner.getId()) + ")";
    key.extra += std::string(" ") + KEY_GRAPH + "=\"" + std::to_string(owner.getId()) + "\"";
    key.ownName = name;
  } else {
    key.name = name;
    // A name the reader settled a clash with, "NAME (node)" on the node
    // side, is written as NAME again where no other key of the side has it.
    const std::string suffix = std::string(" (") + Side::noun() + ")";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      key.name = name.substr(0, name.size() - suffix.size());
      key.ownName = name;
      key.nameSettled = false;
      key.fallbackName = name;
    }
    if (name == ID_PROPERTY || name == DIRECTED_PROPERTY)
      key.ownName = name; // taken as it is, not as the document's ids
  }
  key.hasDefault = !column->defaultIsEmpty();
  key.column = std::move(column);
  keys.push_back(std::move(key));
  return true;
}

bool Writer::planPropertyKeys(const Graph &owner) {
  for (const std::string &name : owner.localPropertyNames()) {
    const PropertyInterface *p = owner.localProperty(name);
    if (p == nullptr)
      continue;
    if (owner.getId() == 0 && ((name == ID_PROPERTY && useIds) || (name == DIRECTED_PROPERTY && useDirections)))
      continue;
    if (owner.getId() == 0 && gephiCarries(p))
      continue;
    const std::size_t before = keys.size();
    if (!planPropertyKey<NodeSide>(owner, *p, false) || !planPropertyKey<EdgeSide>(owner, *p, false))
      return false;
    if (keys.size() == before && !planPropertyKey<NodeSide>(owner, *p, true))
      return false;
  }
  return true;
}

// Gephi finds its own attributes: the view properties of ours, under
// Gephi's names where the graph has no property of that name.
void Writer::planGephiKeys() {
  struct Form {
    const char *name;
    const char *type;
    const void *property;
    GephiColumn::Part part;
    const char *of;
  };
  const Form forms[] = {
      {"x", "float", view.layout, GephiColumn::X, VIEW_LAYOUT},
      {"y", "float", view.layout, GephiColumn::Y, VIEW_LAYOUT},
      {"z", "float", view.layout, GephiColumn::Z, VIEW_LAYOUT},
      {"size", "float", view.size, GephiColumn::SizeOf, VIEW_SIZE},
      {"r", "int", view.color, GephiColumn::R, VIEW_COLOR},
      {"g", "int", view.color, GephiColumn::G, VIEW_COLOR},
      {"b", "int", view.color, GephiColumn::B, VIEW_COLOR},
      {"label", "string", view.label, GephiColumn::Label, VIEW_LABEL},
  };
  for (const Form &form : forms) {
    if (form.property == nullptr || root.localProperty(form.name) != nullptr ||
        gephiCarries(static_cast<const PropertyInterface *>(root.localProperty(form.of))))
      continue;
    if (form.part == GephiColumn::Z) {
      // Only a drawing in three dimensions says z.
      bool flat = true;
      for (unsigned int n = 0; flat && n < root.numberOfNodes(); ++n)
        flat = view.layout->getNodeValue(vmr::node(n))[2] == 0.0f;
      if (flat)
        continue;
    }
    PlannedKey key;
    key.domain = "node";
    key.name = form.name;
    key.type = form.type;
    key.extra = std::string(" ") + KEY_VIEW + "=\"" + form.of + "\"";
    key.nameSettled = false; // given way when taken
    key.fallbackName.clear();
    key.column = std::make_unique<GephiColumn>(view, form.part);
    keys.push_back(std::move(key));
  }
}

// Every attr.name is unique within its domain, so that readers which key
// values by name (networkx, igraph) keep them all: the names that are the
// properties' own come first; a wish (a settled clash's NAME, a Gephi name)
// is granted when still free.
void Writer::settleNames() {
  std::unordered_set<std::string> used[3];
  const auto domainIndex = [](const char *domain) { return domain[0] == 'n' ? 0 : domain[0] == 'e' ? 1 : 2; };
  for (PlannedKey &key : keys)
    if (key.nameSettled && !key.type.empty()) {
      std::unordered_set<std::string> &names = used[domainIndex(key.domain)];
      if (!names.insert(key.name).second) {
        if (key.ownName.empty())
          key.ownName = key.name;
        const std::string base = key.name;
        for (unsigned int k = 2; !names.insert(key.name = base + " (" + std::to_string(k) + ")").second; ++k) {
        }
      }
    }
  for (PlannedKey &key : keys)
    if (!key.nameSettled) {
      std::unordered_set<std::string> &names = used[domainIndex(key.domain)];
      if (names.insert(key.name).second)
        continue;
      key.name = key.fallbackName;
      if (key.name.empty() || !names.insert(key.name).second)
        key.column.reset(); // a Gephi name that is taken: not written
    }
}

bool Writer::writeKeys() {
  unsigned int count = 0;
  for (PlannedKey &key : keys) {
    if (key.column == nullptr && key.domain[0] != 'g')
      continue;
    const std::string id = "d" + std::to_string(count++);
    out.put("<key id=\"");
    out.put(id);
    out.put("\" for=\"");
    out.put(key.domain);
    out.put('"');
    if (!key.type.empty()) {
      out.put(" attr.name=\"");
      if (!out.putEscaped(key.name, true))
        return badString("a key name");
      out.put("\" attr.type=\"");
      out.put(key.type);
      out.put('"');
    }
    out.put(key.extra);
    if (!key.ownName.empty()) {
      out.put(std::string(" ") + KEY_NAME + "=\"");
      if (!out.putEscaped(key.ownName, true))
        return badString("a property name");
      out.put('"');
    }
    key.keyId = id;
    if (key.column != nullptr) {
      key.column->setKey(id);
      (key.domain[0] == 'n' ? nodeColumns : edgeColumns).push_back(key.column.get());
    }
    // An empty string is what every reader gives a value it was not given; an
    // empty <default> would read as no text at all to some.
    if (key.hasDefault && key.column != nullptr) {
      out.put("><default>");
      if (key.rawDefault || key.defaultText.empty()) {
        if (!key.column->writeDefault(out))
          return badString(std::string("the ") + key.domain + " default of property " +
                           shownValue(key.column->property));
      } else {
        out.put(key.defaultText);
      }
      out.put("</default></key>\n");
    } else {
      out.put("/>\n");
    }
  }
  return true;
}

bool Writer::writeGraphData() {
  out.put("<graph");
  std::string graphId;
  if (root.getAttributes().get(GRAPH_ID_ATTRIBUTE, graphId)) {
    out.put(" id=\"");
    if (!out.putEscaped(graphId, true))
      return badString("the graph id");
    out.put('"');
  }
  out.put(directed ? " edgedefault=\"directed\">\n" : " edgedefault=\"undirected\">\n");
  for (const PlannedKey &key : keys) {
    if (key.domain[0] != 'g' || key.column != nullptr)
      continue;
    out.put("<data key=\"");
    out.put(key.keyId);
    out.put("\">");
    if (!out.putEscaped(key.graphValue, false))
      return badString("a graph attribute");
    out.put("</data>\n");
  }
  return true;
}

// The ids kept from a document are written back as the document's ids when
// the reader makes the same property of them again: every node's id is
// distinct, both defaults are empty, and not every id is the canonical one
// (which the reader keeps nothing of). Otherwise every node is n<index> and
// the property is an ordinary key under its own name.
bool Writer::chooseNodeIds() {
  ids = dynamic_cast<const vmr::StringProperty *>(root.localProperty(ID_PROPERTY));
  if (ids == nullptr || !ids->getNodeDefaultValue().empty() || !ids->getEdgeDefaultValue().empty())
    return true;
  const unsigned int count = root.numberOfNodes();
  textformats::NodeIdTable seen;
  bool canonical = true;
  std::string expected;
  for (unsigned int n = 0; n < count; ++n) {
    const std::string &id = ids->getNodeValue(vmr::node(n));
    if (!seen.insert(id, n))
      return true;
    if (canonical) {
      expected = "n" + std::to_string(n);
      canonical = id == expected;
    }
  }
  for (unsigned int e = 0; canonical && e < root.numberOfEdges(); ++e)
    canonical = ids->getEdgeValue(vmr::edge(e)).empty();
  useIds = !canonical;
  return true;
}

// The edge directions kept from a document are written back as directed=
// on every edge when the reader makes the same property of them again:
// nothing on nodes, and the edge default is the graph's direction.
bool Writer::chooseDirections() {
  std::string edgeDefault;
  root.getAttributes().get(EDGEDEFAULT_ATTRIBUTE, edgeDefault);
  directed = edgeDefault != "undirected";
  directions = dynamic_cast<const vmr::BooleanProperty *>(root.localProperty(DIRECTED_PROPERTY));
  if (directions == nullptr || root.numberOfEdges() == 0 || directions->getNodeDefaultValue() ||
      directions->getEdgeDefaultValue() != directed)
    return true;
  for (unsigned int n = 0; n < root.numberOfNodes(); ++n)
    if (directions->getNodeValue(vmr::node(n)))
      return true;
  useDirections = true;
  return true;
}

bool Writer::writeNodeId(unsigned int n) {
  if (!useIds) {
    out.put('n');
    out.putNumber(n);
    return true;
  }
  return out.putEscaped(ids->getNodeValue(vmr::node(n)), true) || badString("a node id");
}

bool Writer::writeColumns(std::vector<Column *> &columns, unsigned int id) {
  for (Column *column : columns)
    if (!column->write(out, id))
      return badString("property " + shownValue(column->property));
  return true;
}

bool Writer::writeNodes() {
  const unsigned int count = root.numberOfNodes();
  const unsigned long long total = count + 0ull + root.numberOfEdges();
  for (unsigned int n = 0; n < count; ++n) {
    out.put("<node id=\"");
    if (!writeNodeId(n))
      return false;
    out.put("\">");
    if (!writeColumns(nodeColumns, n))
      return false;
    out.put("</node>\n");
    if (!goOn(n, total))
      return false;
  }
  return true;
}

bool Writer::writeEdges() {
  const unsigned int count = root.numberOfEdges();
  const unsigned long long total = root.numberOfNodes() + 0ull + count;
  for (unsigned int e = 0; e < count; ++e) {
    const vmr::edge edge(e);
    out.put("<edge");
    if (useIds) {
      const std::string &id = ids->getEdgeValue(edge);
      if (!id.empty()) {
        out.put(" id=\"");
        if (!out.putEscaped(id, true))
          return badString("an edge id");
        out.put('"');
      }
    }
    out.put(" source=\"");
    if (!writeNodeId(root.source(edge).id))
      return false;
    out.put("\" target=\"");
    if (!writeNodeId(root.target(edge).id))
      return false;
    out.put('"');
    if (useDirections)
      out.put(directions->getEdgeValue(edge) ? " directed=\"true\"" : " directed=\"false\"");
    out.put('>');
    if (!writeColumns(edgeColumns, e))
      return false;
    out.put("</edge>\n");
    if (!goOn(root.numberOfNodes() + 0ull + e, total))
      return false;
  }
  return true;
}

bool Writer::write(std::string &reason) {
  subGraphs = textformats::subGraphsBreadthFirst(root);
  findViewProperties();
  chooseNodeIds();
  chooseDirections();
  planAttributeKeys();
  planGraphicsKeys();
  planSubGraphKeys();
  bool written = planPropertyKeys(root);
  for (const Graph *g : subGraphs)
    written = written && planPropertyKeys(*g);
  if (written) {
    planGephiKeys();
    settleNames();
    written = writeHeader() && writeKeys() && writeGraphData() && writeNodes() && writeEdges();
  }
  if (!written) {
    reason = failure;
    return false;
  }
  out.put("</graph>\n</graphml>\n");
  return out.finish(reason);
}

} // namespace

bool writeGraphML(std::ostream &os, vmr::Graph &graph, vmr::ProgressReporter *progress,
                  std::string &reason) {
  Writer writer(os, graph, progress);
  return writer.write(reason);
}

} // namespace graphml
