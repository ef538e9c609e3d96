// The GraphML reader: expat's callbacks drive a small state machine that
// builds the graph as the elements arrive. Keys become properties (or graph
// attributes) when they are declared, so a <data> is decoded straight into
// its property; nothing of the document is held besides the text of the one
// value being read and the edges that name a node not declared yet, which
// wait for the end of their graph.

#include "GraphMLReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/ProgressReporter.h>

#include <vemra/PropertyClasses.h>

#include "GraphMLNames.h"
#include "GraphMLValues.h"
#include "GraphMLVisual.h"
#include "DocumentFile.h"
#include "ExpatReader.h"
#include "NodeIds.h"
#include "OneElement.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace graphml {

namespace {

using textformats::DocumentNodeIds;
using textformats::OneElement;
/// Memberships of subgraphs a document may make: this many for each of its
/// bytes, and at least MEMBERSHIP_FLOOR. Each costs the graph a few bytes,
/// and a nested <graph> makes one for every enclosing graph of each element
/// in it, so that depth alone would make the cost grow with its square.
const std::uint64_t MEMBERSHIPS_PER_BYTE = 4;
const std::uint64_t MEMBERSHIP_FLOOR = std::uint64_t(1) << 20;
/// Notes kept; later ones are counted.
const std::size_t NOTE_LIMIT = 100;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

/// Whether two C strings are equal; inline, for the short names and ids
/// compared once per element.
inline bool sameText(const char *a, const char *b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0')
      return true;
  return false;
}

/// The value of the attribute name among expat's name, value pairs, or null.
const char *attributeOf(const char **attributes, const char *name) {
  for (; attributes[0] != nullptr; attributes += 2)
    if (sameText(attributes[0], name))
      return attributes[1];
  return nullptr;
}

bool parseId(std::string_view text, unsigned int &id) {
  std::int64_t value;
  if (!parseInt64(text, value) || value < 0 || value > std::int64_t(0xFFFFFFFEu))
    return false;
  id = static_cast<unsigned int>(value);
  return true;
}

/// Where something stands in the document.
typedef textformats::TextPosition Position;

// --- GraphML's types and graph-tool's ------------------------------------------

/// The value classes a key's attr.type names.
enum class ValueKind { Boolean, Int, Long, Real, String, BooleanList, IntList, RealList, StringList, Unknown };

/// attr.type as GraphML, graph-tool and the C type names that graph-tool
/// writes for its own value types give it.
ValueKind valueKindOf(std::string_view t) {
  if (t == "boolean" || t == "bool")
    return ValueKind::Boolean;
  if (t == "int" || t == "short" || t == "int8_t" || t == "int16_t" || t == "int32_t" ||
      t == "uint8_t" || t == "uint16_t")
    return ValueKind::Int;
  if (t == "long" || t == "int64_t" || t == "uint32_t")
    return ValueKind::Long;
  if (t == "float" || t == "double" || t == "long double" || t == "long_double")
    return ValueKind::Real;
  if (t == "string")
    return ValueKind::String;
  if (t == "vector_boolean" || t == "vector_bool")
    return ValueKind::BooleanList;
  if (t == "vector_short" || t == "vector_int" || t == "vector_long" || t == "vector_int16_t" ||
      t == "vector_int32_t" || t == "vector_int64_t")
    return ValueKind::IntList;
  if (t == "vector_float" || t == "vector_double" || t == "vector_long_double")
    return ValueKind::RealList;
  if (t == "vector_string")
    return ValueKind::StringList;
  return ValueKind::Unknown;
}

// --- the text of values, per GraphML type ------------------------------------

struct BooleanText {
  typedef bool Value;
  static const char *name() { return "boolean"; }
  static bool parse(std::string_view text, bool &v) { return parseBoolean(text, v); }
};

struct IntText {
  typedef int Value;
  static const char *name() { return "int"; }
  static bool parse(std::string_view text, int &v) { return parseInt32(text, v); }
};

struct RealText {
  typedef double Value;
  static const char *name() { return "double"; }
  static bool parse(std::string_view text, double &v) { return parseReal(text, v); }
};

struct PlainText {
  typedef std::string Value;
  static const char *name() { return "string"; }
  static bool parse(std::string_view text, std::string &v) {
    v.assign(text.data(), text.size());
    return true;
  }
};

/// graph-tool's lists: the elements joined by ", ", the empty text for the
/// empty list. Strings are split at every ", ", as graph-tool reads them.
template <typename Element, bool (*parseElement)(std::string_view, Element &), const char *Name()>
struct ListText {
  typedef std::vector<Element> Value;
  static const char *name() { return Name(); }
  static bool parse(std::string_view text, Value &v) {
    v.clear();
    if (trimmed(text).empty() && !std::is_same<Element, std::string>::value)
      return true;
    if (text.empty())
      return true;
    for (;;) {
      const std::size_t comma = std::is_same<Element, std::string>::value ? text.find(", ") : text.find(',');
      Element e{};
      if (!parseElement(text.substr(0, comma), e))
        return false;
      v.push_back(e);
      if (comma == std::string_view::npos)
        return true;
      text.remove_prefix(comma + (std::is_same<Element, std::string>::value ? 2 : 1));
    }
  }
};

bool parseStringElement(std::string_view text, std::string &v) {
  v.assign(text.data(), text.size());
  return true;
}
bool parseBoolElement(std::string_view text, bool &v) { return parseBoolean(text, v); }
bool parseIntElement(std::string_view text, int &v) { return parseInt32(text, v); }
bool parseRealElement(std::string_view text, double &v) { return parseReal(text, v); }
const char *boolListName() { return "vector_boolean"; }
const char *intListName() { return "vector_int"; }
const char *realListName() { return "vector_double"; }
const char *stringListName() { return "vector_string"; }

typedef ListText<bool, parseBoolElement, boolListName> BooleanListText;
typedef ListText<int, parseIntElement, intListName> IntListText;
typedef ListText<double, parseRealElement, realListName> RealListText;
typedef ListText<std::string, parseStringElement, stringListName> StringListText;

// --- what a key's values go into ---------------------------------------------

class Reader;

/// The destination of one key's values. Each returns false when the text is
/// no value of the key's type.
class KeyTarget {
public:
  virtual ~KeyTarget() {}
  /// The type values must have, for messages.
  virtual std::string typeName() const = 0;
  /// Whether a value of nothing but white space stands for no value, as it
  /// does for numbers and booleans (networkx and igraph read it so).
  virtual bool emptyIsNoValue() const { return false; }
  virtual bool setNode(unsigned int, std::string_view) { return false; }
  virtual bool setEdge(unsigned int, std::string_view) { return false; }
  virtual bool setNodeDefault(std::string_view) { return false; }
  virtual bool setEdgeDefault(std::string_view) { return false; }
  virtual bool setGraph(Graph &, std::string_view) { return false; }
  /// Called once the document is read; false refuses it (with a reason).
  virtual bool finish(Reader &, std::string &) { return true; }
  /// What a <default> must be, for messages.
  virtual std::string defaultTypeName() const { return "of type " + typeName(); }
};

template <typename T>
struct IsNumericText : std::disjunction<std::is_same<T, BooleanText>, std::is_same<T, IntText>,
                                        std::is_same<T, RealText>> {};

/// Values of a GraphML type, decoded by Text and stored in a Property.
template <typename Property, typename Text>
class PropertyTarget : public KeyTarget {
public:
  explicit PropertyTarget(Property *property) : property(property) {}
  std::string typeName() const override { return Text::name(); }
  bool emptyIsNoValue() const override { return IsNumericText<Text>::value; }
  bool setNode(unsigned int n, std::string_view text) override {
    if (!Text::parse(text, scratch))
      return false;
    property->setNodeValue(vmr::node(n), scratch);
    return true;
  }
  bool setEdge(unsigned int e, std::string_view text) override {
    if (!Text::parse(text, scratch))
      return false;
    property->setEdgeValue(vmr::edge(e), scratch);
    return true;
  }
  bool setNodeDefault(std::string_view text) override {
    if (!Text::parse(text, scratch))
      return false;
    property->setAllNodeValue(scratch);
    return true;
  }
  bool setEdgeDefault(std::string_view text) override {
    if (!Text::parse(text, scratch))
      return false;
    property->setAllEdgeValue(scratch);
    return true;
  }

private:
  Property *property;
  typename Text::Value scratch{};
};

/// Values of our own types, in their text forms.
class TextTarget : public KeyTarget {
public:
  explicit TextTarget(PropertyInterface *property) : property(property) {}
  std::string typeName() const override { return property->getTypename(); }
  bool setNode(unsigned int n, std::string_view text) override {
    return property->setNodeStringValue(vmr::node(n), std::string(text));
  }
  bool setEdge(unsigned int e, std::string_view text) override {
    return property->setEdgeStringValue(vmr::edge(e), std::string(text));
  }
  bool setNodeDefault(std::string_view text) override {
    return property->setAllNodeStringValue(std::string(text));
  }
  bool setEdgeDefault(std::string_view text) override {
    return property->setAllEdgeStringValue(std::string(text));
  }

private:
  PropertyInterface *property;
};

/// The text forms the reader decodes itself when they come in their plain
/// shape, "(r,g,b,a)" and "(x,y,z)" without white space; anything else goes
/// to the type's own reader, which has the last word.
struct ColorText {
  typedef vmr::Color Value;
  static bool parse(std::string_view text, vmr::Color &v) {
    unsigned char channels[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= text.size() || text[at] != (i == 0 ? '(' : ','))
        return slowly(text, v);
      const char *first = text.data() + at + 1;
      const char *last = text.data() + text.size();
      const char *end = first;
      unsigned int channel = 0;
      while (end != last && *end >= '0' && *end <= '9' && end - first < 3)
        channel = channel * 10 + unsigned(*end++ - '0');
      if (end == first || channel > 255)
        return slowly(text, v);
      channels[i] = static_cast<unsigned char>(channel);
      at = std::size_t(end - text.data());
    }
    if (at + 1 != text.size() || text[at] != ')')
      return slowly(text, v);
    v = vmr::Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
  }
  static bool slowly(std::string_view text, vmr::Color &v) {
    return vmr::ColorType::fromString(v, std::string(text));
  }
};

struct CoordText {
  typedef vmr::Coord Value;
  static bool parse(std::string_view text, vmr::Coord &v) {
    float parts[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      if (at >= text.size() || text[at] != (i == 0 ? '(' : ','))
        return slowly(text, v);
      const std::size_t first = at + 1;
      std::size_t end = first;
      while (end < text.size() && isPlainRealChar(text[end]))
        ++end;
      const std::from_chars_result r =
          std::from_chars(text.data() + first, text.data() + end, parts[i]);
      if (end == first || r.ec != std::errc() || r.ptr != text.data() + end)
        return slowly(text, v);
      at = end;
    }
    if (at + 1 != text.size() || text[at] != ')')
      return slowly(text, v);
    v = vmr::Coord(parts[0], parts[1], parts[2]);
    return true;
  }
  static bool isPlainRealChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E';
  }
  static bool slowly(std::string_view text, vmr::Coord &v) {
    return vmr::PointType::fromString(v, std::string(text));
  }
};

/// Our own types in their text forms, with the values of a plain shape
/// decoded here (NodeText, EdgeText; void: by the property's text form).
template <typename Property, typename NodeText, typename EdgeText>
class OwnTypeTarget : public TextTarget {
public:
  explicit OwnTypeTarget(Property *property) : TextTarget(property), property(property) {}
  bool setNode(unsigned int n, std::string_view text) override {
    if constexpr (std::is_void<NodeText>::value) {
      return TextTarget::setNode(n, text);
    } else {
      typename NodeText::Value v;
      if (!NodeText::parse(text, v))
        return false;
      property->setNodeValue(vmr::node(n), v);
      return true;
    }
  }
  bool setEdge(unsigned int e, std::string_view text) override {
    if constexpr (std::is_void<EdgeText>::value) {
      return TextTarget::setEdge(e, text);
    } else {
      typename EdgeText::Value v;
      if (!EdgeText::parse(text, v))
        return false;
      property->setEdgeValue(vmr::edge(e), v);
      return true;
    }
  }

private:
  Property *property;
};

/// The target of a property of one of our own types.
std::unique_ptr<KeyTarget> ownTypeTarget(PropertyInterface *p) {
  if (auto *color = dynamic_cast<vmr::ColorProperty *>(p))
    return std::make_unique<OwnTypeTarget<vmr::ColorProperty, ColorText, ColorText>>(color);
  if (auto *layout = dynamic_cast<vmr::LayoutProperty *>(p))
    return std::make_unique<OwnTypeTarget<vmr::LayoutProperty, CoordText, void>>(layout);
  if (auto *size = dynamic_cast<vmr::SizeProperty *>(p))
    return std::make_unique<OwnTypeTarget<vmr::SizeProperty, CoordText, CoordText>>(size);
  return std::make_unique<TextTarget>(p);
}

/// The members of a subgraph: "true" adds the element to it (and to every
/// graph above it), within the reader's budget of memberships.
class MemberTarget : public KeyTarget {
public:
  MemberTarget(Reader &reader, Graph *subGraph) : reader(reader), subGraph(subGraph) {}
  std::string typeName() const override { return "boolean"; }
  bool emptyIsNoValue() const override { return true; }
  bool setNode(unsigned int n, std::string_view text) override;
  bool setEdge(unsigned int e, std::string_view text) override;
  bool setNodeDefault(std::string_view text) override {
    bool member;
    return parseBoolean(text, member) && !member;
  }
  bool setEdgeDefault(std::string_view text) override { return setNodeDefault(text); }
  std::string defaultTypeName() const override {
    return "false, as a subgraph holds no element but those its values name";
  }

private:
  Reader &reader;
  Graph *subGraph;
};

/// A subgraph's whole attribute set as data-set text.
class AttributesTarget : public KeyTarget {
public:
  explicit AttributesTarget(Graph *subGraph) : subGraph(subGraph) {}
  std::string typeName() const override { return "data-set text"; }
  bool setGraph(Graph &, std::string_view text) override {
    std::istringstream in(std::string(text) + ")");
    vmr::DataSet read;
    if (!vmr::DataSet::read(in, read) || in.get() != ')' || in.peek() != EOF)
      return false;
    subGraph->mutableAttributes() = read;
    return true;
  }

private:
  Graph *subGraph;
};

/// Copies key's value from one data set to another, whatever its kind.
template <typename... T>
bool copyEntry(const vmr::DataSet &from, vmr::DataSet &to, const std::string &key) {
  const auto copyAs = [&](auto sample) {
    decltype(sample) value;
    if (!from.get(key, value))
      return false;
    to.set(key, value);
    return true;
  };
  return (copyAs(T()) || ...);
}

/// One graph attribute: a GraphML type, or one of the data set's own kinds
/// (the key's extra type attribute), read in the data set's text form.
class AttributeTarget : public KeyTarget {
public:
  /// kind: a data set's type name; graphToolList: a list kind whose values
  /// come in graph-tool's text ("1, 2"), not in the data set's.
  AttributeTarget(std::string name, std::string kind, bool graphToolList = false)
      : name(std::move(name)), kind(std::move(kind)), graphToolList(graphToolList) {}
  std::string typeName() const override { return kind; }
  bool emptyIsNoValue() const override {
    return kind == "boolean" || kind == "integer" || kind == "long" || kind == "unsigned" ||
           kind == "double" || kind == "float";
  }
  bool setGraph(Graph &graph, std::string_view text) override {
    vmr::DataSet &attributes = graph.mutableAttributes();
    if (graphToolList)
      return setFromGraphToolList(attributes, text);
    if (kind == "string") {
      attributes.set(name, std::string(text));
      return true;
    }
    if (kind == "boolean") {
      bool v;
      return parseBoolean(text, v) && (attributes.set(name, v), true);
    }
    if (kind == "integer") {
      int v;
      return parseInt32(text, v) && (attributes.set(name, v), true);
    }
    if (kind == "long") {
      std::int64_t v;
      return parseInt64(text, v) && (attributes.set(name, v), true);
    }
    if (kind == "unsigned") {
      std::int64_t v;
      if (!parseInt64(text, v) || v < 0 || v > std::int64_t(std::numeric_limits<unsigned>::max()))
        return false;
      attributes.set(name, static_cast<unsigned int>(v));
      return true;
    }
    if (kind == "double") {
      double v;
      return parseReal(text, v) && (attributes.set(name, v), true);
    }
    if (kind == "float") {
      float v;
      return parseFloat(text, v) && (attributes.set(name, v), true);
    }
    return setFromDataSetText(attributes, text);
  }

private:
  bool setFromGraphToolList(vmr::DataSet &attributes, std::string_view text) {
    if (kind == "integer-list") {
      IntListText::Value v;
      return IntListText::parse(text, v) && (attributes.set(name, v), true);
    }
    if (kind == "double-list") {
      RealListText::Value v;
      return RealListText::parse(text, v) && (attributes.set(name, v), true);
    }
    StringListText::Value v;
    return StringListText::parse(text, v) && (attributes.set(name, v), true);
  }

  // The entry is read on its own, so that a value holding ")(" cannot add
  // entries of its own making.
  bool setFromDataSetText(vmr::DataSet &attributes, std::string_view text) {
    std::ostringstream entry;
    entry << "(" << kind << " ";
    vmr::StringType::write(entry, name);
    entry << " " << text << "))";
    std::istringstream in(entry.str());
    vmr::DataSet read;
    if (!vmr::DataSet::read(in, read) || in.get() != ')' || in.peek() != EOF ||
        read.size() != 1 || read.typeName(name) != kind)
      return false;
    return copyEntry<vmr::Color, vmr::Coord, vmr::DataSet::Size, std::vector<std::string>,
                     std::vector<int>, std::vector<double>, vmr::DataSet>(read, attributes, name);
  }

  std::string name;
  std::string kind;
  bool graphToolList;
};


/// A list property of graph-tool's lists.
template <typename Property, typename Text>
class ListTarget : public PropertyTarget<Property, Text> {
public:
  using PropertyTarget<Property, Text>::PropertyTarget;
};

// --- property classes -----------------------------------------------------------

/// One property class: its type name, and how a graph's local property of
/// that class is made.
struct PropertyClass {
  const std::string *typeName;
  PropertyInterface *(*create)(Graph &graph, const std::string &name);
};

template <typename P>
PropertyInterface *createLocal(Graph &graph, const std::string &name) {
  return graph.getLocalProperty<P>(name);
}

template <typename... P>
std::array<PropertyClass, sizeof...(P)> propertyClassTable(vmr::PropertyClassList<P...>) {
  return {{{&P::propertyTypename, &createLocal<P>}...}};
}

const PropertyClass *propertyClassNamed(std::string_view typeName) {
  static const auto table = propertyClassTable(vmr::PropertyClasses());
  for (const PropertyClass &c : table)
    if (*c.typeName == typeName)
      return &c;
  return nullptr;
}

bool isDataSetKind(std::string_view kind) { return vmr::DataSet::isKindName(std::string(kind)); }

// --- yEd's graphics -----------------------------------------------------------------

/// What a <data> of yEd's node or edge graphics says that the view
/// properties can hold. Only the first of each is taken (a group node has
/// several realizers; the first is the one shown).
struct Graphic {
  bool geometry = false;
  double x = 0, y = 0, width = 0, height = 0;
  bool fill = false;
  vmr::Color fillColor;
  bool label = false;
  std::string labelText;
  bool line = false;
  vmr::Color lineColor;
  bool path = false;
  std::vector<vmr::Coord> bends;
};

enum class Graphics { None, Node, Edge };

// --- the document ---------------------------------------------------------------

/// What a key's for attribute says.
enum class Domain { Node, Edge, All, Graph, GraphML, Other };

struct Key {
  std::string id;
  std::string name; // the property or attribute it fills
  Domain domain = Domain::All;
  bool nodes = false, edges = false, graphs = false;
  std::unique_ptr<KeyTarget> target;
  /// A for="all" key's values on graphs, as attributes.
  std::unique_ptr<KeyTarget> graphTarget;
  Graphics graphics = Graphics::None;
  /// A key whose values nobody reads (yEd's resources, our own forms of the
  /// view properties for other tools).
  bool ignored = false;
};

/// The keys of one id, one per domain: ids are unique per domain only.
struct KeyGroup {
  std::string id;
  Key *node = nullptr, *edge = nullptr, *all = nullptr, *graph = nullptr, *graphml = nullptr,
      *other = nullptr;
  /// The group whose value came after this one's last time.
  KeyGroup *next = nullptr;
  Key *&slot(Domain d) {
    switch (d) {
    case Domain::Node: return node;
    case Domain::Edge: return edge;
    case Domain::All: return all;
    case Domain::Graph: return graph;
    case Domain::GraphML: return graphml;
    case Domain::Other: break;
    }
    return other;
  }
};

enum class Frame { GraphML, Key, Default, Graph, Node, Edge, Data };

/// The element of an edge frame whose edge waits for a node.
const unsigned int WAITING = 0xFFFFFFFFu;

struct Open {
  Frame frame;
  Graph *graph;          // the graph the element belongs to
  unsigned int element;  // the node or edge, for Node and Edge frames (WAITING: see waiting)
  bool directed;         // the edgedefault, for Graph frames
  /// Graph frames: the first waiting edge declared in this graph; waiting
  /// edge frames: the edge's index among them.
  std::size_t waiting = 0;
};

/// A value of an edge that waits for a node: applied once the edge is made.
struct WaitingValue {
  Key *key;
  std::string text;
  Position at;
  std::unique_ptr<Graphic> graphic;
};

/// An edge that names a node not declared (yet): it waits for the end of
/// its graph, then of each enclosing graph, and is made as soon as both of
/// its ends are known. Its cost is this record with the text of its ids and
/// values.
struct WaitingEdge {
  std::string source, target, id;
  bool hasId = false, directedGiven = false, directed = true;
  Graph *owner = nullptr;
  Position at;
  std::vector<WaitingValue> values;
};

/// The staged values of a "long" key: its class is known only at the end,
/// an integer property when every value fits 32 bits, a real one otherwise.
class LongTarget;

class Reader : public textformats::ExpatReader {
public:
  Reader(Graph *graph, vmr::ProgressReporter *progress, unsigned long long total);

  const std::vector<std::string> &notes() const { return noteLines; }

  /// The property named name (or, when that is taken, another name, see
  /// settledName) of the class, local to owner, for the key's domains.
  /// literal: the name is our writer's own and is taken as it is, a
  /// reserved one included.
  PropertyInterface *claimProperty(Graph &owner, const std::string &name, const std::string &keyId,
                                   bool nodes, bool edges, const PropertyClass &propertyClass,
                                   bool literal, std::string &reason);

  /// Add the element to the subgraph and those above it; false (failed)
  /// when that passes the budget of memberships.
  bool joinNode(Graph *subGraph, vmr::node n);
  bool joinEdge(Graph *subGraph, vmr::edge e);

private:
  void startElement(const char *name, const char **attributes) override;
  void endElement() override;
  void characters(const char *text, int length) override;
  bool finishDocument() override;
  const char *openElement() const override;

  bool startInGraphML(const char *name, const char **attributes);
  bool startInKey(const char *name);
  bool startInGraph(const char *name, const char **attributes);
  bool startInNode(const char *name, const char **attributes);
  bool startInEdge(const char *name, const char **attributes);
  void startInGraphic(const char *name, const char **attributes);
  void endInGraphic();

  bool readKey(const char **attributes);
  bool makeKeyTarget(Key &key, const char **attributes);
  bool makeGraphTarget(Key &key, std::string_view type, const char *ourType);
  bool makePropertyTarget(Key &key, Graph &owner, std::string_view type, const char *ourType,
                          bool literal);
  bool makeSubGraphKey(Key &key, const char *subGraphText, const char **attributes);
  bool readGraph(const char **attributes);
  bool readNestedGraph(const char **attributes);
  bool readEdgeDefault(const char **attributes, bool &directed, Graph &graph);
  bool readNode(const char **attributes);
  bool readEdge(const char **attributes);
  /// Makes the edge between known nodes and gives it its id and direction.
  bool makeEdge(std::uint32_t s, std::uint32_t t, Graph *owner, const char *id, bool directedGiven,
                bool isDirected, std::uint32_t &e);
  /// At the end of a graph: makes the waiting edges whose ends are known
  /// now; the others wait for the enclosing graph, or refuse the document
  /// at the end of the root.
  bool resolveWaitingEdges(const Open &graphFrame);
  bool readData(const char **attributes, Frame parent);
  Key *keyFor(const char *id, Frame where, KeyGroup *&group);
  /// Where the value being read starts, for its failure; its text is cleared.
  void markValueStart();
  Position valuePosition();
  bool applyData();
  bool applyValue(Key &key, const Open &owner, std::string_view value, const Position &at);
  bool applyDefault();
  void applyGraphic(const Graphic &g, Frame where, unsigned int element);
  void applyGraphicDefault(const Graphic &g, Frame where);
  /// After the document: Gephi's attributes in the view properties.
  void deriveGephiView();

  /// The node of a document id, or DocumentNodeIds::ABSENT.
  std::uint32_t nodeOf(std::string_view id) const;
  std::uint32_t nodeOf(const char *id) const;
  bool registerNodeId(std::string_view id, std::uint32_t n);
  /// The root's id property, made (with the ids so far) on first need.
  vmr::StringProperty *idProperty();
  vmr::BooleanProperty *directedProperty();
  /// Whether a key of the document holds the root's property name on that side.
  bool claimedByKey(const char *name, bool nodes) const;
  std::uint64_t membershipBudget() const;
  bool countMemberships(std::uint64_t added);

  void skip() { ++skipDepth; }
  void note(const std::string &text);
  /// Fails at the start of the value being read.
  bool failAtValue(const std::string &reason) { return failAt(valuePosition(), reason); }

  Graph *const graph;
  std::vector<std::string> noteLines;
  std::size_t notesLeftOut = 0;

  /// The place of the value being read, when the document is not in UTF-8:
  /// then it is asked of expat at the start of every value, as it cannot
  /// be worked out from the bytes before the parser's place.
  Position valueStart;

  std::vector<Open> stack;
  unsigned int skipDepth = 0;
  /// By id; the views look into the groups' own id strings.
  std::unordered_map<std::string_view, std::unique_ptr<KeyGroup>, textformats::KeyedHash> groups;
  std::vector<std::unique_ptr<Key>> keyOrder;
  /// The group keyFor found last.
  KeyGroup *lastGroup = nullptr;
  /// (graph id, name) of every property a key holds, with the domains taken.
  std::map<std::pair<unsigned int, std::string>, std::pair<bool, bool>> claims;
  Key *dataKey = nullptr;
  std::string text;
  /// The byte where the value being read starts.
  unsigned long long dataOffset = 0;
  bool rootGraphSeen = false;
  bool rootDirected = true;
  unsigned int nextSubGraphId = 1;

  std::uint32_t nodeCount = 0;
  std::uint32_t edgeCount = 0;
  /// The nodes' ids; the canonical ones are n0, n1, ...
  DocumentNodeIds nodeIds{"n"};
  vmr::StringProperty *ids = nullptr;
  vmr::BooleanProperty *directions = nullptr;
  std::vector<vmr::node> addedNodes;
  std::vector<std::pair<vmr::node, vmr::node>> edgeEnds;
  std::vector<vmr::edge> addedEdges;
  std::vector<WaitingEdge> waiting;
  std::uint64_t memberships = 0;

  /// The graphic of the <data> or <default> being read, and how deep in it
  /// the parser is.
  Graphic graphic;
  unsigned int graphicDepth = 0;
  unsigned int labelDepth = 0;
  unsigned int pathDepth = 0;
  bool labelTextDone = false;
  /// Whether the view properties were made by yEd's graphics.
  bool viewFromGraphics = false;
  std::unique_ptr<Graphic> nodeGraphicDefault, edgeGraphicDefault;
};

bool MemberTarget::setNode(unsigned int n, std::string_view text) {
  bool member;
  if (!parseBoolean(text, member))
    return false;
  return !member || reader.joinNode(subGraph, vmr::node(n));
}

bool MemberTarget::setEdge(unsigned int e, std::string_view text) {
  bool member;
  if (!parseBoolean(text, member))
    return false;
  return !member || reader.joinEdge(subGraph, vmr::edge(e));
}

class LongTarget : public KeyTarget {
public:
  LongTarget(Graph *owner, std::string name, std::string keyId, bool nodes, bool edges, bool literal)
      : owner(owner), name(std::move(name)), keyId(std::move(keyId)), nodes(nodes), edges(edges),
        literal(literal) {}
  std::string typeName() const override { return "long"; }
  bool emptyIsNoValue() const override { return true; }
  bool setNode(unsigned int n, std::string_view text) override { return stage(nodeValues, n, text); }
  bool setEdge(unsigned int e, std::string_view text) override { return stage(edgeValues, e, text); }
  bool setNodeDefault(std::string_view text) override { return parseInt64(text, nodeDefault); }
  bool setEdgeDefault(std::string_view text) override { return parseInt64(text, edgeDefault); }

  bool finish(Reader &reader, std::string &reason) override {
    if (fitsInt())
      return build<vmr::IntegerProperty, int>(reader, reason);
    return build<vmr::DoubleProperty, double>(reader, reason);
  }

private:
  typedef std::vector<std::pair<unsigned int, std::int64_t>> Values;

  static bool fits(std::int64_t v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
  }
  bool fitsInt() const {
    if (!fits(nodeDefault) || !fits(edgeDefault))
      return false;
    for (const Values *values : {&nodeValues, &edgeValues})
      for (const auto &v : *values)
        if (!fits(v.second))
          return false;
    return true;
  }
  static bool stage(Values &values, unsigned int id, std::string_view text) {
    std::int64_t v;
    if (!parseInt64(text, v))
      return false;
    values.emplace_back(id, v);
    return true;
  }
  template <typename Property, typename T>
  bool build(Reader &reader, std::string &reason) {
    const PropertyClass *propertyClass = propertyClassNamed(Property::propertyTypename);
    PropertyInterface *made =
        reader.claimProperty(*owner, name, keyId, nodes, edges, *propertyClass, literal, reason);
    Property *property = dynamic_cast<Property *>(made);
    if (property == nullptr) {
      if (reason.empty())
        reason = "unsupported: key " + quoted(keyId) + ": the property " + quoted(name) +
                 " is of another class";
      return false;
    }
    if (nodes)
      property->setAllNodeValue(T(nodeDefault));
    if (edges)
      property->setAllEdgeValue(T(edgeDefault));
    for (const auto &v : nodeValues)
      property->setNodeValue(vmr::node(v.first), T(v.second));
    for (const auto &v : edgeValues)
      property->setEdgeValue(vmr::edge(v.first), T(v.second));
    Values().swap(nodeValues);
    Values().swap(edgeValues);
    return true;
  }

  Graph *owner;
  std::string name, keyId;
  bool nodes, edges, literal;
  std::int64_t nodeDefault = 0, edgeDefault = 0;
  Values nodeValues, edgeValues;
};

Reader::Reader(Graph *graph, vmr::ProgressReporter *progress, unsigned long long total)
    : ExpatReader(progress, total, 0), graph(graph) {
  const std::string refusal = textformats::unfillable(graph);
  if (!refusal.empty())
    fail(refusal);
  stack.reserve(64);
  addedNodes.resize(1);
  edgeEnds.resize(1);
  addedEdges.resize(1);
}

void Reader::note(const std::string &line) {
  if (noteLines.size() < NOTE_LIMIT)
    noteLines.push_back(placeText() + line);
  else
    ++notesLeftOut;
}

const char *frameName(Frame frame) {
  switch (frame) {
  case Frame::GraphML: return "<graphml>";
  case Frame::Key: return "<key>";
  case Frame::Default: return "<default>";
  case Frame::Graph: return "<graph>";
  case Frame::Node: return "<node>";
  case Frame::Edge: return "<edge>";
  case Frame::Data: return "<data>";
  }
  return "";
}

const char *Reader::openElement() const { return stack.empty() ? nullptr : frameName(stack.back().frame); }

void Reader::characters(const char *text, int length) {
  if (skipDepth != 0 || stack.empty())
    return;
  if (graphicDepth > 0) {
    // A label's text is what stands before its first child element, as
    // networkx reads it too.
    if (labelDepth == graphicDepth && !labelTextDone)
      graphic.labelText.append(text, std::size_t(length));
    return;
  }
  const Frame frame = stack.back().frame;
  if (frame == Frame::Data || frame == Frame::Default)
    this->text.append(text, std::size_t(length));
}

void Reader::startElement(const char *name, const char **attributes) {
  if (skipDepth > 0) {
    ++skipDepth;
    return;
  }
  if (graphicDepth > 0) {
    startInGraphic(name, attributes);
    return;
  }
  if (stack.empty()) {
    if (std::strcmp(name, "graphml") != 0) {
      fail(std::string("malformed: the root element is <") + name + ">, not <graphml>");
      return;
    }
    stack.push_back({Frame::GraphML, graph, 0, true});
    return;
  }
  switch (stack.back().frame) {
  case Frame::GraphML: startInGraphML(name, attributes); break;
  case Frame::Key: startInKey(name); break;
  case Frame::Graph: startInGraph(name, attributes); break;
  case Frame::Node: startInNode(name, attributes); break;
  case Frame::Edge: startInEdge(name, attributes); break;
  case Frame::Default:
  case Frame::Data: skip(); break; // markup inside a value (yEd's, for one) is not ours
  }
}

void Reader::endElement() {
  if (skipDepth > 0) {
    --skipDepth;
    return;
  }
  // Depth 1 is the <data> or <default> of the graphic itself.
  if (graphicDepth > 1) {
    endInGraphic();
    return;
  }
  graphicDepth = 0;
  const Open closed = stack.back();
  stack.pop_back();
  if (closed.frame == Frame::Data || closed.frame == Frame::Default)
    receiveText(false);
  if (closed.frame == Frame::Data)
    applyData();
  else if (closed.frame == Frame::Default)
    applyDefault();
  else if (closed.frame == Frame::Graph)
    resolveWaitingEdges(closed);
  else if (closed.frame == Frame::Node || closed.frame == Frame::Edge)
    countElement();
}

bool Reader::startInGraphML(const char *name, const char **attributes) {
  if (sameText(name, "key"))
    return readKey(attributes);
  if (sameText(name, "graph"))
    return readGraph(attributes);
  if (sameText(name, "data"))
    return readData(attributes, Frame::GraphML);
  if (sameText(name, "node") || sameText(name, "edge") ||
      sameText(name, "hyperedge"))
    return fail(std::string("malformed: <") + name + "> outside a <graph>");
  skip(); // <desc> and elements of other vocabularies
  return true;
}

bool Reader::startInKey(const char *name) {
  if (sameText(name, "default")) {
    markValueStart();
    stack.push_back({Frame::Default, nullptr, 0, true});
    if (dataKey != nullptr && dataKey->graphics != Graphics::None) {
      graphic = Graphic();
      graphicDepth = 1;
    }
    return true;
  }
  skip();
  return true;
}

bool Reader::startInGraph(const char *name, const char **attributes) {
  if (sameText(name, "node"))
    return readNode(attributes);
  if (sameText(name, "edge"))
    return readEdge(attributes);
  if (sameText(name, "data"))
    return readData(attributes, Frame::Graph);
  if (sameText(name, "hyperedge"))
    return fail("unsupported: hyperedges");
  if (sameText(name, "locator"))
    return fail("unsupported: <locator> (a graph kept in another document)");
  if (sameText(name, "key"))
    return fail("malformed: <key> inside a <graph>");
  if (sameText(name, "graph"))
    return fail("malformed: <graph> directly inside a <graph>");
  skip();
  return true;
}

bool Reader::startInNode(const char *name, const char **attributes) {
  if (sameText(name, "data"))
    return readData(attributes, Frame::Node);
  if (sameText(name, "graph"))
    return readNestedGraph(attributes);
  if (sameText(name, "port"))
    return fail("unsupported: ports");
  if (sameText(name, "locator"))
    return fail("unsupported: <locator> (a graph kept in another document)");
  skip();
  return true;
}

bool Reader::startInEdge(const char *name, const char **attributes) {
  if (sameText(name, "data"))
    return readData(attributes, Frame::Edge);
  if (sameText(name, "graph"))
    return fail("unsupported: a <graph> inside an <edge>");
  skip();
  return true;
}

// --- yEd's graphics ---------------------------------------------------------------

namespace {

double realAttribute(const char **attributes, const char *name) {
  double v = 0;
  const char *text = attributeOf(attributes, name);
  if (text == nullptr || !parseReal(text, v) || !std::isfinite(v))
    return 0;
  return v;
}

bool colorAttribute(const char **attributes, vmr::Color &color) {
  const char *text = attributeOf(attributes, "color");
  if (text == nullptr || !parseHexColor(text, color))
    return false;
  const char *transparent = attributeOf(attributes, "transparent");
  if (transparent != nullptr && std::strcmp(transparent, "true") == 0)
    color.a = 0;
  return true;
}

} // namespace

// Inside a <data> (or <default>) of yEd's graphics every element is looked
// at by its local name, whatever the prefix; what the view properties cannot
// hold is passed over.
void Reader::startInGraphic(const char *name, const char **attributes) {
  if (labelDepth != 0)
    labelTextDone = true;
  ++graphicDepth;
  const std::string_view local = localName(name);
  if (local == "Geometry" && !graphic.geometry) {
    graphic.geometry = true;
    graphic.x = realAttribute(attributes, "x");
    graphic.y = realAttribute(attributes, "y");
    graphic.width = realAttribute(attributes, "width");
    graphic.height = realAttribute(attributes, "height");
  } else if (local == "Fill" && !graphic.fill) {
    graphic.fill = colorAttribute(attributes, graphic.fillColor);
  } else if ((local == "NodeLabel" || local == "EdgeLabel") && !graphic.label && labelDepth == 0) {
    labelDepth = graphicDepth;
    labelTextDone = false;
    graphic.labelText.clear();
  } else if (local == "LineStyle" && !graphic.line) {
    graphic.line = colorAttribute(attributes, graphic.lineColor);
  } else if (local == "Path" && !graphic.path && pathDepth == 0) {
    pathDepth = graphicDepth;
  } else if (local == "Point" && pathDepth != 0) {
    // yEd's y axis points down, ours up.
    graphic.bends.emplace_back(float(realAttribute(attributes, "x")),
                               float(-realAttribute(attributes, "y")), 0.0f);
  }
}

void Reader::endInGraphic() {
  if (labelDepth == graphicDepth) {
    labelDepth = 0;
    graphic.label = true;
  }
  if (pathDepth == graphicDepth) {
    pathDepth = 0;
    graphic.path = true;
  }
  --graphicDepth;
}

// --- keys -------------------------------------------------------------------------

namespace {

const char *domainWord(Domain d) {
  switch (d) {
  case Domain::Node: return "nodes";
  case Domain::Edge: return "edges";
  case Domain::All: return "all";
  case Domain::Graph: return "graphs";
  case Domain::GraphML: return "graphml";
  case Domain::Other: break;
  }
  return "other elements";
}

} // namespace

bool Reader::readKey(const char **attributes) {
  if (rootGraphSeen)
    return fail("malformed: <key> after the <graph>; keys come first");
  const char *id = attributeOf(attributes, "id");
  if (id == nullptr)
    return fail("malformed: <key> without an id");
  std::unique_ptr<Key> key(new Key);
  key->id = id;
  const char *domain = attributeOf(attributes, "for");
  const std::string_view forWhat = domain == nullptr ? "all" : domain;
  if (forWhat == "node") {
    key->domain = Domain::Node;
    key->nodes = true;
  } else if (forWhat == "edge") {
    key->domain = Domain::Edge;
    key->edges = true;
  } else if (forWhat == "all") {
    key->domain = Domain::All;
    key->nodes = key->edges = key->graphs = true;
  } else if (forWhat == "graph" || forWhat == "graphml") {
    key->domain = forWhat == "graph" ? Domain::Graph : Domain::GraphML;
    key->graphs = true;
  } else if (forWhat == "hyperedge" || forWhat == "port" || forWhat == "endpoint") {
    key->domain = Domain::Other; // no element of these kinds is ever read
  } else {
    return fail("malformed: key " + quoted(id) + " for " + quoted(forWhat) +
                ", not node, edge, graph, graphml or all");
  }
  auto found = groups.find(std::string_view(id));
  if (found == groups.end()) {
    std::unique_ptr<KeyGroup> made(new KeyGroup);
    made->id = id;
    // The map's view looks into the group's own copy of the id.
    const std::string_view view(made->id);
    found = groups.emplace(view, std::move(made)).first;
  }
  KeyGroup &owner = *found->second;
  Key *&slot = owner.slot(key->domain);
  if (slot != nullptr && key->domain != Domain::Other)
    return fail("malformed: key " + quoted(id) + " for " + domainWord(key->domain) + " declared twice");
  const char *name = attributeOf(attributes, "attr.name");
  key->name = name != nullptr ? name : id;
  if (!makeKeyTarget(*key, attributes))
    return false;
  stack.push_back({Frame::Key, nullptr, 0, true});
  slot = key.get();
  dataKey = key.get(); // its <default>, if any
  keyOrder.push_back(std::move(key));
  return true;
}

bool Reader::makeKeyTarget(Key &key, const char **attributes) {
  // yEd's keys: its graphics go to the view properties, the rest is passed
  // over. Our own forms of the view properties for other tools are passed
  // over as well, as our typed keys say the same exactly.
  if (attributeOf(attributes, KEY_VIEW) != nullptr) {
    key.ignored = true;
    return true;
  }
  if (const char *yfiles = attributeOf(attributes, "yfiles.type")) {
    if (std::strcmp(yfiles, "nodegraphics") == 0 && key.nodes)
      key.graphics = Graphics::Node;
    else if (std::strcmp(yfiles, "edgegraphics") == 0 && key.edges)
      key.graphics = Graphics::Edge;
    else
      key.ignored = true;
    return true;
  }
  const char *type = attributeOf(attributes, "attr.type");
  const std::string_view t = type == nullptr ? "string" : type;
  const char *ourType = attributeOf(attributes, KEY_TYPE);
  if (const char *subGraph = attributeOf(attributes, KEY_SUBGRAPH))
    return makeSubGraphKey(key, subGraph, attributes);
  if (key.domain == Domain::Graph || key.domain == Domain::GraphML) {
    if (const char *of = attributeOf(attributes, KEY_ATTRIBUTES)) {
      unsigned int id;
      Graph *owner = parseId(of, id) ? graph->descendantGraph(id) : nullptr;
      if (owner == nullptr)
        return fail("malformed: key " + quoted(key.id) + " holds the attributes of graph " +
                    quoted(of) + ", which no earlier key declares");
      key.target.reset(new AttributesTarget(owner));
      return true;
    }
    return makeGraphTarget(key, t, ourType);
  }
  if (key.domain == Domain::Other)
    return true; // a key of hyperedges or ports: refused when used
  Graph *owner = graph;
  if (const char *of = attributeOf(attributes, KEY_GRAPH)) {
    unsigned int id;
    owner = parseId(of, id) ? (id == 0 ? graph : graph->descendantGraph(id)) : nullptr;
    if (owner == nullptr)
      return fail("malformed: key " + quoted(key.id) + " belongs to graph " + quoted(of) +
                  ", which no earlier key declares");
  }
  bool literal = false;
  if (const char *ownName = attributeOf(attributes, KEY_NAME)) {
    key.name = ownName;
    literal = true;
  }
  if (!makePropertyTarget(key, *owner, t, ourType, literal))
    return false;
  // A for="all" key's values on graphs are the graph's attributes.
  if (key.domain == Domain::All) {
    Key attributeKey;
    attributeKey.id = key.id;
    attributeKey.name = key.name;
    const bool kindKnown = ourType != nullptr && isDataSetKind(ourType);
    if (!makeGraphTarget(attributeKey, ourType != nullptr ? "string" : t, kindKnown ? ourType : nullptr))
      return false;
    key.graphTarget = std::move(attributeKey.target);
  }
  return true;
}

// Graph keys hold attributes of the data set's kinds.
bool Reader::makeGraphTarget(Key &key, std::string_view t, const char *ourType) {
  if (ourType != nullptr) {
    if (isDataSetKind(ourType)) {
      key.target.reset(new AttributeTarget(key.name, ourType));
      return true;
    }
    note("key " + quoted(key.id) + " names the attribute type " + quoted(ourType) +
         ", which this reader does not know: its values are read as strings");
    key.target.reset(new AttributeTarget(key.name, "string"));
    return true;
  }
  const ValueKind kind = valueKindOf(t);
  switch (kind) {
  case ValueKind::Boolean: key.target.reset(new AttributeTarget(key.name, "boolean")); break;
  case ValueKind::Int: key.target.reset(new AttributeTarget(key.name, "integer")); break;
  case ValueKind::Long: key.target.reset(new AttributeTarget(key.name, "long")); break;
  case ValueKind::Real: key.target.reset(new AttributeTarget(key.name, "double")); break;
  case ValueKind::String: key.target.reset(new AttributeTarget(key.name, "string")); break;
  case ValueKind::IntList: key.target.reset(new AttributeTarget(key.name, "integer-list", true)); break;
  case ValueKind::RealList: key.target.reset(new AttributeTarget(key.name, "double-list", true)); break;
  case ValueKind::StringList: key.target.reset(new AttributeTarget(key.name, "string-list", true)); break;
  case ValueKind::BooleanList:
  case ValueKind::Unknown:
    note("key " + quoted(key.id) + " has the type " + quoted(t) +
         ", which this reader does not know: its values are read as strings");
    key.target.reset(new AttributeTarget(key.name, "string"));
    break;
  }
  return true;
}

bool Reader::makePropertyTarget(Key &key, Graph &owner, std::string_view t, const char *ourType,
                                bool literal) {
  std::string reason;
  const auto claim = [&](const std::string &typeName) {
    return claimProperty(owner, key.name, key.id, key.nodes, key.edges,
                         *propertyClassNamed(typeName), literal, reason);
  };
  if (ourType != nullptr) {
    if (const PropertyClass *propertyClass = propertyClassNamed(ourType)) {
      PropertyInterface *p = claim(*propertyClass->typeName);
      if (p == nullptr)
        return fail(reason);
      key.target = ownTypeTarget(p);
      return true;
    }
    note("key " + quoted(key.id) + " names the property type " + quoted(ourType) +
         ", which this reader does not know: its values are read as strings");
    t = "string";
  }
  ValueKind kind = valueKindOf(t);
  if (kind == ValueKind::Unknown) {
    note("key " + quoted(key.id) + " has the type " + quoted(t) +
         ", which this reader does not know: its values are read as strings");
    kind = ValueKind::String;
  }
  if (kind == ValueKind::Long) {
    // The class is chosen once every value is known.
    key.target.reset(new LongTarget(&owner, key.name, key.id, key.nodes, key.edges, literal));
    return true;
  }
  PropertyInterface *p = nullptr;
  switch (kind) {
  case ValueKind::Boolean:
    if ((p = claim(vmr::BooleanProperty::propertyTypename)) != nullptr)
      key.target.reset(new PropertyTarget<vmr::BooleanProperty, BooleanText>(
          static_cast<vmr::BooleanProperty *>(p)));
    break;
  case ValueKind::Int:
    if ((p = claim(vmr::IntegerProperty::propertyTypename)) != nullptr)
      key.target.reset(new PropertyTarget<vmr::IntegerProperty, IntText>(
          static_cast<vmr::IntegerProperty *>(p)));
    break;
  case ValueKind::Real:
    if ((p = claim(vmr::DoubleProperty::propertyTypename)) != nullptr) {
      auto *reals = static_cast<vmr::DoubleProperty *>(p);
      // A real the document does not give is no number, as igraph and most
      // numeric tools take it; a <default> that follows says otherwise.
      const double none = std::numeric_limits<double>::quiet_NaN();
      if (key.nodes)
        reals->setAllNodeValue(none);
      if (key.edges)
        reals->setAllEdgeValue(none);
      key.target.reset(new PropertyTarget<vmr::DoubleProperty, RealText>(reals));
    }
    break;
  case ValueKind::BooleanList:
    if ((p = claim(vmr::BooleanVectorProperty::propertyTypename)) != nullptr)
      key.target.reset(new ListTarget<vmr::BooleanVectorProperty, BooleanListText>(
          static_cast<vmr::BooleanVectorProperty *>(p)));
    break;
  case ValueKind::IntList:
    if ((p = claim(vmr::IntegerVectorProperty::propertyTypename)) != nullptr)
      key.target.reset(new ListTarget<vmr::IntegerVectorProperty, IntListText>(
          static_cast<vmr::IntegerVectorProperty *>(p)));
    break;
  case ValueKind::RealList:
    if ((p = claim(vmr::DoubleVectorProperty::propertyTypename)) != nullptr)
      key.target.reset(new ListTarget<vmr::DoubleVectorProperty, RealListText>(
          static_cast<vmr::DoubleVectorProperty *>(p)));
    break;
  case ValueKind::StringList:
    if ((p = claim(vmr::StringVectorProperty::propertyTypename)) != nullptr)
      key.target.reset(new ListTarget<vmr::StringVectorProperty, StringListText>(
          static_cast<vmr::StringVectorProperty *>(p)));
    break;
  default:
    if ((p = claim(vmr::StringProperty::propertyTypename)) != nullptr)
      key.target.reset(new PropertyTarget<vmr::StringProperty, PlainText>(
          static_cast<vmr::StringProperty *>(p)));
    break;
  }
  return p != nullptr || fail(reason);
}

// A name already held by a property of another class, or on the same side,
// is settled so that the export can give the document's own name back: a
// node-only or edge-only key gets "NAME (node)" or "NAME (edge)", which the
// writer writes as attr.name NAME again on that side; any other clash gets
// "NAME (KEYID)".
PropertyInterface *Reader::claimProperty(Graph &owner, const std::string &name,
                                         const std::string &keyId, bool nodes, bool edges,
                                         const PropertyClass &propertyClass, bool literal,
                                         std::string &reason) {
  const bool reserved =
      !literal && owner.getId() == 0 && (name == ID_PROPERTY || name == DIRECTED_PROPERTY);
  auto claimed = claims.find({owner.getId(), name});
  PropertyInterface *existing = owner.localProperty(name);
  const bool shareable = !reserved && existing != nullptr && claimed != claims.end() &&
                         existing->getTypename() == *propertyClass.typeName &&
                         !(nodes && claimed->second.first) && !(edges && claimed->second.second);
  std::string chosen = name;
  if (shareable) {
    claimed->second.first |= nodes;
    claimed->second.second |= edges;
    return existing;
  }
  if (reserved || existing != nullptr) {
    if (literal) {
      reason = "malformed: key " + quoted(keyId) + ": the property " + quoted(name) +
               " is declared twice";
      return nullptr;
    }
    chosen = nodes != edges ? name + (nodes ? " (node)" : " (edge)") : name + " (" + keyId + ")";
    if (owner.localProperty(chosen) != nullptr)
      chosen = name + " (" + keyId + ")";
    if (owner.localProperty(chosen) != nullptr) {
      reason = "malformed: key " + quoted(keyId) + ": the properties " + quoted(name) + " and " +
               quoted(chosen) + " both exist";
      return nullptr;
    }
  }
  PropertyInterface *made = propertyClass.create(owner, chosen);
  if (made == nullptr) {
    reason = "unsupported: key " + quoted(keyId) + ": no property " + quoted(chosen) + " can be made";
    return nullptr;
  }
  claims[{owner.getId(), chosen}] = {nodes, edges};
  return made;
}

bool Reader::claimedByKey(const char *name, bool nodes) const {
  const auto claimed = claims.find({0u, std::string(name)});
  return claimed != claims.end() && (nodes ? claimed->second.first : claimed->second.second);
}

bool Reader::makeSubGraphKey(Key &key, const char *subGraphText, const char **attributes) {
  const char *parentText = attributeOf(attributes, KEY_PARENT);
  unsigned int id, parentId = 0;
  if (!parseId(subGraphText, id) || id == 0 ||
      (parentText != nullptr && !parseId(parentText, parentId)))
    return fail("malformed: key " + quoted(key.id) + " declares the subgraph " +
                quoted(subGraphText) + " under " + quoted(parentText ? parentText : "0"));
  if (key.graphs)
    return fail("malformed: the subgraph key " + quoted(key.id) + " is for graphs");
  Graph *parent = parentId == 0 ? graph : graph->descendantGraph(parentId);
  if (parent == nullptr)
    return fail("malformed: key " + quoted(key.id) + ": subgraph " + std::to_string(id) +
                " has the parent " + std::to_string(parentId) + ", which no earlier key declares");
  Graph *subGraph = graph->descendantGraph(id);
  if (subGraph != nullptr && subGraph->getSuperGraph() != parent)
    return fail("malformed: key " + quoted(key.id) + ": subgraph " + std::to_string(id) +
                " is declared with two parents");
  if (subGraph == nullptr) {
    vmr::GraphAbstract *hierarchy = dynamic_cast<vmr::GraphAbstract *>(parent);
    subGraph = hierarchy == nullptr ? nullptr : hierarchy->addSubGraph(id, nullptr, "");
    if (subGraph == nullptr)
      return fail("unsupported: key " + quoted(key.id) + ": subgraph " + std::to_string(id) +
                  " cannot be made");
    if (id >= nextSubGraphId)
      nextSubGraphId = id + 1;
  }
  key.target.reset(new MemberTarget(*this, subGraph));
  return true;
}

// --- graphs, nodes, edges --------------------------------------------------------

bool Reader::readEdgeDefault(const char **attributes, bool &directed, Graph &target) {
  if (const char *id = attributeOf(attributes, "id"))
    target.mutableAttributes().set(GRAPH_ID_ATTRIBUTE, std::string(id));
  const char *edgeDefault = attributeOf(attributes, "edgedefault");
  if (edgeDefault == nullptr)
    return true;
  if (std::strcmp(edgeDefault, "directed") != 0 && std::strcmp(edgeDefault, "undirected") != 0)
    return fail("malformed: edgedefault " + quoted(edgeDefault) + ", not directed or undirected");
  directed = edgeDefault[0] == 'd';
  // Our graphs are directed: only the other kind needs saying.
  if (!directed)
    target.mutableAttributes().set(EDGEDEFAULT_ATTRIBUTE, std::string(edgeDefault));
  return true;
}

bool Reader::readGraph(const char **attributes) {
  if (rootGraphSeen)
    return fail("unsupported: a second top-level <graph>; a document holds one graph here");
  rootGraphSeen = true;
  if (!readEdgeDefault(attributes, rootDirected, *graph))
    return false;
  if (nodeGraphicDefault != nullptr)
    applyGraphicDefault(*nodeGraphicDefault, Frame::Node);
  if (edgeGraphicDefault != nullptr)
    applyGraphicDefault(*edgeGraphicDefault, Frame::Edge);
  stack.push_back({Frame::Graph, graph, 0, rootDirected, waiting.size()});
  return true;
}

// A <graph> inside a <node> becomes a subgraph of the node's graph, with
// every element declared inside it.
bool Reader::readNestedGraph(const char **attributes) {
  vmr::GraphAbstract *parent = dynamic_cast<vmr::GraphAbstract *>(stack.back().graph);
  while (graph->descendantGraph(nextSubGraphId) != nullptr)
    ++nextSubGraphId;
  Graph *subGraph = parent == nullptr ? nullptr : parent->addSubGraph(nextSubGraphId++, nullptr, "");
  if (subGraph == nullptr)
    return fail("unsupported: no subgraph can be made for this <graph>");
  // Without an edgedefault of its own, a nested graph has its parent's.
  bool directed = rootDirected;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (it->frame == Frame::Graph) {
      directed = it->directed;
      break;
    }
  if (!readEdgeDefault(attributes, directed, *subGraph))
    return false;
  stack.push_back({Frame::Graph, subGraph, 0, directed, waiting.size()});
  return true;
}

std::uint32_t Reader::nodeOf(std::string_view id) const { return nodeIds.find(id); }

std::uint32_t Reader::nodeOf(const char *id) const { return nodeIds.find(id); }

bool Reader::registerNodeId(std::string_view id, std::uint32_t n) { return nodeIds.add(id, n, ids == nullptr); }

vmr::StringProperty *Reader::idProperty() {
  if (ids != nullptr)
    return ids;
  // A key of our own writer may hold the name already, for a property of
  // that name it could not write as the document's ids.
  if (graph->localProperty(ID_PROPERTY) != nullptr) {
    fail("unsupported: the document's node or edge ids and its key of the property " +
         quoted(ID_PROPERTY) + " would both be kept under that name");
    return nullptr;
  }
  ids = graph->getLocalProperty<vmr::StringProperty>(ID_PROPERTY);
  if (ids == nullptr)
    return nullptr;
  claims[{0, ID_PROPERTY}] = {true, true};
  // The nodes so far had their canonical ids, which now need saying.
  std::string id;
  for (std::uint32_t n = 0; n < nodeIds.canonicalCount(); ++n)
    ids->setNodeValue(vmr::node(n), nodeIds.canonicalName(n));
  return ids;
}

vmr::BooleanProperty *Reader::directedProperty() {
  if (directions != nullptr)
    return directions;
  if (graph->localProperty(DIRECTED_PROPERTY) != nullptr) {
    fail("unsupported: the document's edge directions and its key of the property " +
         quoted(DIRECTED_PROPERTY) + " would both be kept under that name");
    return nullptr;
  }
  directions = graph->getLocalProperty<vmr::BooleanProperty>(DIRECTED_PROPERTY);
  if (directions != nullptr) {
    claims[{0, DIRECTED_PROPERTY}] = {true, true};
    directions->setAllEdgeValue(rootDirected);
  }
  return directions;
}

std::uint64_t Reader::membershipBudget() const {
  const std::uint64_t bytes = std::max<std::uint64_t>(documentBytes(), bytesFed());
  return std::max<std::uint64_t>(MEMBERSHIP_FLOOR, MEMBERSHIPS_PER_BYTE * bytes);
}

bool Reader::countMemberships(std::uint64_t added) {
  memberships += added;
  if (memberships <= membershipBudget())
    return true;
  return fail("rejected: the nested graphs and subgraph keys make more than " +
              std::to_string(membershipBudget()) + " memberships of subgraphs (" +
              std::to_string(MEMBERSHIPS_PER_BYTE) + " for each byte of the document)");
}

namespace {

/// The graphs from g up (below the root) that lack the node: each gains it.
std::uint64_t newNodeMemberships(Graph *g, vmr::node n) {
  std::uint64_t count = 0;
  for (; g != nullptr && g->getId() != 0 && !g->containsNode(n); g = g->getSuperGraph())
    ++count;
  return count;
}

std::uint64_t newEdgeMemberships(Graph *g, vmr::edge e) {
  std::uint64_t count = 0;
  for (; g != nullptr && g->getId() != 0 && !g->containsEdge(e); g = g->getSuperGraph())
    ++count;
  return count;
}

} // namespace

bool Reader::joinNode(Graph *subGraph, vmr::node n) {
  if (!countMemberships(newNodeMemberships(subGraph, n)))
    return false;
  OneElement<vmr::node> one{n};
  subGraph->addNodesFrom(&one);
  return true;
}

bool Reader::joinEdge(Graph *subGraph, vmr::edge e) {
  if (!countMemberships(newEdgeMemberships(subGraph, e) +
                        newNodeMemberships(subGraph, graph->source(e)) +
                        newNodeMemberships(subGraph, graph->target(e))))
    return false;
  OneElement<vmr::edge> one{e};
  subGraph->addEdgesFrom(&one);
  return true;
}

bool Reader::readNode(const char **attributes) {
  const char *id = attributeOf(attributes, "id");
  if (id == nullptr)
    return fail("malformed: <node> without an id");
  if (nodeCount == 0xFFFFFFFEu)
    return fail("rejected: more than 4294967294 nodes");
  const std::uint32_t n = nodeCount;
  if (!registerNodeId(id, n))
    return fail("malformed: node id " + quoted(id) + " used twice");
  graph->createNodes(1, addedNodes);
  if (addedNodes[0].id != n)
    return fail("rejected: the graph holds no more nodes");
  ++nodeCount;
  Graph *owner = stack.back().graph;
  if (owner != graph && !joinNode(owner, vmr::node(n)))
    return false;
  if (ids == nullptr && nodeIds.canonicalCount() != nodeCount && idProperty() == nullptr)
    return fail("unsupported: the property " + quoted(ID_PROPERTY) + " cannot be made");
  if (ids != nullptr)
    ids->setNodeValue(vmr::node(n), std::string(id));
  stack.push_back({Frame::Node, owner, n, true});
  return true;
}

bool Reader::makeEdge(std::uint32_t s, std::uint32_t t, Graph *owner, const char *id,
                      bool directedGiven, bool isDirected, std::uint32_t &e) {
  if (edgeCount == 0xFFFFFFFEu)
    return fail("rejected: more than 4294967294 edges");
  edgeEnds[0] = {vmr::node(s), vmr::node(t)};
  graph->createEdges(edgeEnds, addedEdges);
  if (addedEdges[0].id != edgeCount)
    return fail("rejected: the graph holds no more edges");
  e = edgeCount++;
  if (owner != graph && !joinEdge(owner, vmr::edge(e)))
    return false;
  if (id != nullptr) {
    if (idProperty() == nullptr)
      return fail("unsupported: the property " + quoted(ID_PROPERTY) + " cannot be made");
    ids->setEdgeValue(vmr::edge(e), std::string(id));
  }
  if (directedGiven || isDirected != rootDirected) {
    if (directedProperty() == nullptr)
      return fail("unsupported: the property " + quoted(DIRECTED_PROPERTY) + " cannot be made");
    directions->setEdgeValue(vmr::edge(e), isDirected);
  }
  return true;
}

bool Reader::readEdge(const char **attributes) {
  const char *source = nullptr, *target = nullptr, *id = nullptr, *directed = nullptr;
  for (const char **a = attributes; a[0] != nullptr; a += 2) {
    const char *name = a[0];
    if (sameText(name, "source"))
      source = a[1];
    else if (sameText(name, "target"))
      target = a[1];
    else if (sameText(name, "id"))
      id = a[1];
    else if (sameText(name, "directed"))
      directed = a[1];
    else if (sameText(name, "sourceport") || sameText(name, "targetport"))
      return fail("unsupported: ports");
  }
  if (source == nullptr || target == nullptr)
    return fail(std::string("malformed: <edge> without a ") + (source == nullptr ? "source" : "target"));
  bool isDirected = stack.back().directed;
  if (directed != nullptr) {
    if (std::strcmp(directed, "true") != 0 && std::strcmp(directed, "false") != 0)
      return fail("malformed: directed " + quoted(directed) + ", not true or false");
    isDirected = directed[0] == 't';
  }
  Graph *owner = stack.back().graph;
  const std::uint32_t s = nodeOf(source);
  const std::uint32_t t = nodeOf(target);
  if (s == DocumentNodeIds::ABSENT || t == DocumentNodeIds::ABSENT) {
    // GraphML's order is free: the edge waits for the end of its graph.
    WaitingEdge w;
    w.source = source;
    w.target = target;
    w.hasId = id != nullptr;
    if (id != nullptr)
      w.id = id;
    w.directedGiven = directed != nullptr;
    w.directed = isDirected;
    w.owner = owner;
    w.at = here();
    waiting.push_back(std::move(w));
    stack.push_back({Frame::Edge, owner, WAITING, true, waiting.size() - 1});
    return true;
  }
  std::uint32_t e;
  if (!makeEdge(s, t, owner, id, directed != nullptr, isDirected, e))
    return false;
  stack.push_back({Frame::Edge, owner, e, true});
  return true;
}

bool Reader::resolveWaitingEdges(const Open &graphFrame) {
  const bool root = graphFrame.graph == graph;
  std::size_t kept = graphFrame.waiting;
  for (std::size_t i = graphFrame.waiting; i < waiting.size(); ++i) {
    WaitingEdge &w = waiting[i];
    const std::uint32_t s = nodeOf(std::string_view(w.source));
    const std::uint32_t t = nodeOf(std::string_view(w.target));
    if (s == DocumentNodeIds::ABSENT || t == DocumentNodeIds::ABSENT) {
      if (root) {
        const bool noSource = s == DocumentNodeIds::ABSENT;
        return failAt(w.at, "malformed: edge " + std::string(noSource ? "source " : "target ") +
                                quoted(noSource ? w.source : w.target) + " names no node of the document");
      }
      if (kept != i)
        waiting[kept] = std::move(w);
      ++kept; // for the enclosing graph
      continue;
    }
    std::uint32_t e;
    if (!makeEdge(s, t, w.owner, w.hasId ? w.id.c_str() : nullptr, w.directedGiven, w.directed, e))
      return false;
    const Open edgeFrame{Frame::Edge, w.owner, e, true};
    for (WaitingValue &v : w.values) {
      if (v.graphic != nullptr)
        applyGraphic(*v.graphic, Frame::Edge, e);
      else if (!applyValue(*v.key, edgeFrame, v.text, v.at))
        return false;
    }
    if (!countElement())
      return false;
  }
  waiting.erase(waiting.begin() + std::ptrdiff_t(kept), waiting.end());
  if (waiting.empty())
    std::vector<WaitingEdge>().swap(waiting);
  return true;
}

// --- values -------------------------------------------------------------------------

// Every value looks its key up: a few keys are found fastest one by one.
// Writers give every element's values in one order of their keys, so the
// key that followed the last one found is tried first.
Key *Reader::keyFor(const char *id, Frame where, KeyGroup *&group) {
  KeyGroup *const expected = lastGroup == nullptr ? nullptr : lastGroup->next;
  if (expected != nullptr && sameText(expected->id.c_str(), id)) {
    group = expected;
  } else {
    const auto at = groups.find(std::string_view(id));
    group = at == groups.end() ? nullptr : at->second.get();
    if (group == nullptr)
      return nullptr;
    if (lastGroup != nullptr)
      lastGroup->next = group;
  }
  lastGroup = group;
  switch (where) {
  case Frame::Node: return group->node != nullptr ? group->node : group->all;
  case Frame::Edge: return group->edge != nullptr ? group->edge : group->all;
  case Frame::Graph:
    return group->graph != nullptr ? group->graph : group->graphml != nullptr ? group->graphml : group->all;
  case Frame::GraphML:
    return group->graphml != nullptr ? group->graphml : group->graph != nullptr ? group->graph : group->all;
  default: return nullptr;
  }
}

namespace {

using textformats::charactersIn;
using textformats::lineBreaksIn;

} // namespace

// Where a value starts is worked out only when it is needed, as asking
// expat for lines and columns at every value would cost it a second pass
// over the text: from the parser's place (the value's end tag) back over the
// bytes in between, which are still in expat's buffer. Where they are not,
// the end tag's place is told. A document in another encoding than UTF-8
// has the place asked at the value's start instead.
Position Reader::valuePosition() {
  if (!inUtf8())
    return valueStart;
  const XML_Index now = XML_GetCurrentByteIndex(parser);
  Position at;
  at.line = XML_GetCurrentLineNumber(parser);
  at.column = XML_GetCurrentColumnNumber(parser) + 1;
  at.offset = now < 0 ? dataOffset : static_cast<unsigned long long>(now);
  int offset = 0, size = 0;
  const char *context = XML_GetInputContext(parser, &offset, &size);
  const long long back = now < 0 ? -1 : now - static_cast<long long>(dataOffset);
  if (context == nullptr || back < 0 || back > offset)
    return at;
  const char *start = context + offset - back;
  const char *end = context + offset;
  const unsigned long long breaks = lineBreaksIn(start, end);
  if (breaks == 0) {
    at.column -= charactersIn(start, end);
    at.offset = dataOffset;
    return at;
  }
  const char *lineStart = start;
  while (lineStart != context && lineStart[-1] != '\n' && lineStart[-1] != '\r')
    --lineStart;
  if (lineStart == context)
    return at;
  at.line -= breaks;
  at.column = 1 + charactersIn(lineStart, start);
  at.offset = dataOffset;
  return at;
}

// Text matters only inside values: outside them expat is not asked to hand
// over the white space between elements.
void Reader::markValueStart() {
  receiveText(true);
  text.clear();
  dataOffset = byteIndex();
  if (!inUtf8())
    valueStart = here();
}

bool Reader::readData(const char **attributes, Frame parent) {
  const char *keyId = attributeOf(attributes, "key");
  if (keyId == nullptr)
    return fail("malformed: <data> without a key");
  KeyGroup *group = nullptr;
  Key *const known = keyFor(keyId, parent, group);
  if (group == nullptr)
    return fail("malformed: <data> for the undeclared key " + quoted(keyId));
  if (known == nullptr)
    return fail("malformed: key " + quoted(keyId) + " is not for " +
                (parent == Frame::Node ? "nodes" : parent == Frame::Edge ? "edges" : "graphs"));
  dataKey = known;
  markValueStart();
  const Open &owner = stack.back();
  stack.push_back({Frame::Data, owner.graph, owner.element, true, owner.waiting});
  if (known->graphics != Graphics::None) {
    graphic = Graphic();
    graphicDepth = 1;
  }
  return true;
}

bool Reader::applyData() {
  Key &key = *dataKey;
  const Open &owner = stack.back();
  if (key.ignored)
    return true;
  const bool waits = owner.frame == Frame::Edge && owner.element == WAITING;
  if (key.graphics != Graphics::None) {
    const bool fits = (key.graphics == Graphics::Node) == (owner.frame == Frame::Node);
    if (!fits)
      return true; // graphics of the other kind of element: nothing to draw
    if (waits)
      waiting[owner.waiting].values.push_back({&key, std::string(), Position(), std::make_unique<Graphic>(graphic)});
    else
      applyGraphic(graphic, owner.frame, owner.element);
    return true;
  }
  if (waits) {
    waiting[owner.waiting].values.push_back({&key, text, valuePosition(), nullptr});
    return true;
  }
  // The parser's place is asked for only when the value fails.
  Position unknown;
  unknown.line = 0;
  return applyValue(key, owner, text, unknown);
}

bool Reader::applyValue(Key &key, const Open &owner, std::string_view value, const Position &at) {
  KeyTarget *target = owner.frame == Frame::Node || owner.frame == Frame::Edge
                          ? key.target.get()
                          : (key.graphTarget != nullptr ? key.graphTarget.get() : key.target.get());
  if (target == nullptr)
    return true;
  if (target->emptyIsNoValue() && trimmed(value).empty())
    return true;
  bool set;
  if (owner.frame == Frame::Node)
    set = target->setNode(owner.element, value);
  else if (owner.frame == Frame::Edge)
    set = target->setEdge(owner.element, value);
  else
    set = target->setGraph(*owner.graph, value);
  if (set || hasFailed())
    return !hasFailed();
  const std::string reason = "malformed: value " + shownValue(value) + " of key " + quoted(key.id) +
                             " is not of type " + target->typeName();
  return at.line == 0 ? failAtValue(reason) : failAt(at, reason);
}

bool Reader::applyDefault() {
  Key &key = *dataKey;
  if (key.graphics != Graphics::None) {
    // Applied once every key is known, as a typed key of ours that follows
    // wins.
    (key.graphics == Graphics::Node ? nodeGraphicDefault : edgeGraphicDefault) =
        std::make_unique<Graphic>(graphic);
    return true;
  }
  if (key.target == nullptr || key.ignored)
    return true;
  if (key.target->emptyIsNoValue() && trimmed(text).empty())
    return true;
  bool set = true;
  if (key.nodes)
    set = key.target->setNodeDefault(text);
  if (set && key.edges)
    set = key.target->setEdgeDefault(text);
  if (set && (key.domain == Domain::Graph || key.domain == Domain::GraphML))
    set = key.target->setGraph(*graph, text);
  return set || failAtValue("malformed: default " + shownValue(text) + " of key " + quoted(key.id) +
                         " is not " + key.target->defaultTypeName());
}

// --- the view properties ---------------------------------------------------------

// yEd's geometry is the box's top left corner, its y axis points down; ours
// are the centre and up.
void Reader::applyGraphic(const Graphic &g, Frame where, unsigned int element) {
  const bool nodes = where == Frame::Node;
  viewFromGraphics = true;
  if (nodes && g.geometry) {
    if (!claimedByKey(VIEW_LAYOUT, true))
      if (auto *layout = graph->getLocalProperty<vmr::LayoutProperty>(VIEW_LAYOUT))
        layout->setNodeValue(vmr::node(element),
                             vmr::Coord(float(g.x + g.width / 2), float(-(g.y + g.height / 2)), 0.0f));
    if (!claimedByKey(VIEW_SIZE, true))
      if (auto *size = graph->getLocalProperty<vmr::SizeProperty>(VIEW_SIZE))
        size->setNodeValue(vmr::node(element), vmr::Size(float(g.width), float(g.height), 0.0f));
  }
  const bool hasColor = nodes ? g.fill : g.line;
  if (hasColor && !claimedByKey(VIEW_COLOR, nodes))
    if (auto *color = graph->getLocalProperty<vmr::ColorProperty>(VIEW_COLOR)) {
      if (nodes)
        color->setNodeValue(vmr::node(element), g.fillColor);
      else
        color->setEdgeValue(vmr::edge(element), g.lineColor);
    }
  if (g.label && !claimedByKey(VIEW_LABEL, nodes))
    if (auto *label = graph->getLocalProperty<vmr::StringProperty>(VIEW_LABEL)) {
      if (nodes)
        label->setNodeValue(vmr::node(element), g.labelText);
      else
        label->setEdgeValue(vmr::edge(element), g.labelText);
    }
  if (!nodes && g.path && !g.bends.empty() && !claimedByKey(VIEW_LAYOUT, false))
    if (auto *layout = graph->getLocalProperty<vmr::LayoutProperty>(VIEW_LAYOUT))
      layout->setEdgeValue(vmr::edge(element), g.bends);
}

void Reader::applyGraphicDefault(const Graphic &g, Frame where) {
  const bool nodes = where == Frame::Node;
  viewFromGraphics = true;
  const bool hasColor = nodes ? g.fill : g.line;
  if (hasColor && !claimedByKey(VIEW_COLOR, nodes))
    if (auto *color = graph->getLocalProperty<vmr::ColorProperty>(VIEW_COLOR)) {
      if (nodes)
        color->setAllNodeValue(g.fillColor);
      else
        color->setAllEdgeValue(g.lineColor);
    }
  if (nodes && g.geometry && !claimedByKey(VIEW_SIZE, true))
    if (auto *size = graph->getLocalProperty<vmr::SizeProperty>(VIEW_SIZE))
      size->setAllNodeValue(vmr::Size(float(g.width), float(g.height), 0.0f));
}

void Reader::deriveGephiView() {
  // A document is taken as Gephi's when its nodes have numbers x and y;
  // a "label" or "size" alone says nothing of a drawing.
  const GephiNodes gephi = gephiNodesOf(*graph);
  if (viewFromGraphics || gephi.x == nullptr || gephi.y == nullptr)
    return;
  const unsigned int count = graph->numberOfNodes();
  if (gephi.x != nullptr && gephi.y != nullptr && graph->localProperty(VIEW_LAYOUT) == nullptr)
    if (auto *layout = graph->getLocalProperty<vmr::LayoutProperty>(VIEW_LAYOUT))
      for (unsigned int n = 0; n < count; ++n) {
        vmr::Coord c;
        if (gephiLayout(gephi, vmr::node(n), c))
          layout->setNodeValue(vmr::node(n), c);
      }
  if (gephi.size != nullptr && graph->localProperty(VIEW_SIZE) == nullptr)
    if (auto *size = graph->getLocalProperty<vmr::SizeProperty>(VIEW_SIZE))
      for (unsigned int n = 0; n < count; ++n) {
        vmr::Size s;
        if (gephiSize(gephi, vmr::node(n), s))
          size->setNodeValue(vmr::node(n), s);
      }
  if (gephi.r != nullptr && gephi.g != nullptr && gephi.b != nullptr &&
      graph->localProperty(VIEW_COLOR) == nullptr)
    if (auto *color = graph->getLocalProperty<vmr::ColorProperty>(VIEW_COLOR))
      for (unsigned int n = 0; n < count; ++n) {
        vmr::Color c;
        if (gephiColor(gephi, vmr::node(n), c))
          color->setNodeValue(vmr::node(n), c);
      }
  if (gephi.label != nullptr && graph->localProperty(VIEW_LABEL) == nullptr)
    if (auto *label = graph->getLocalProperty<vmr::StringProperty>(VIEW_LABEL))
      for (unsigned int n = 0; n < count; ++n)
        label->setNodeValue(vmr::node(n), gephi.label->getNodeValue(vmr::node(n)));
}

bool Reader::finishDocument() {
  if (!rootGraphSeen)
    return fail("malformed: the document holds no <graph>");
  std::string reason;
  for (const std::unique_ptr<Key> &key : keyOrder)
    if (key->target != nullptr && !key->target->finish(*this, reason))
      return fail(reason);
  deriveGephiView();
  if (notesLeftOut > 0)
    noteLines.push_back("and " + std::to_string(notesLeftOut) + " more notes");
  return true;
}

} // namespace

class GraphMLReader::State : public Reader {
public:
  using Reader::Reader;
};

GraphMLReader::GraphMLReader(vmr::Graph *graph, vmr::ProgressReporter *progress,
                             unsigned long long totalBytes)
    : state(new State(graph, progress, totalBytes)) {}

GraphMLReader::~GraphMLReader() {}

bool GraphMLReader::feed(const char *bytes, std::size_t size, bool last) {
  return state->feed(bytes, size, last);
}

const ReadFailure &GraphMLReader::failure() const { return state->failure(); }

const std::vector<std::string> &GraphMLReader::notes() const { return state->notes(); }

bool readGraphMLBytes(const char *bytes, std::size_t size, vmr::Graph *graph, ReadFailure &failure,
                      std::vector<std::string> *notes) {
  return textformats::readDocumentBytes<GraphMLReader>(bytes, size, graph, failure, notes);
}

bool readGraphMLFile(const std::string &path, vmr::Graph *graph, vmr::ProgressReporter *progress,
                     ReadFailure &failure, std::vector<std::string> *notes) {
  return textformats::readDocumentFile<GraphMLReader>(path, graph, progress, failure, notes);
}

} // namespace graphml
