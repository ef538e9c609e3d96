// The GraphML reader: expat's callbacks drive a small state machine that
// builds the graph as the elements arrive. Keys become properties (or graph
// attributes) when they are declared, so a <data> is decoded straight into
// its property; nothing of the document is held besides the text of the one
// value being read.

#include "GraphMLReader.h"

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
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
#include "NodeIdTable.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace graphml {

std::string ReadFailure::text() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

namespace {

/// Elements between two questions to the progress reporter.
const unsigned int PROGRESS_STEP = 1u << 14;
/// Bytes handed to expat at once when reading a file.
const std::size_t READ_CHUNK = 1u << 20;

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

/// Yields one element once: how one node or edge joins a subgraph.
template <typename T>
class OneElement : public vmr::Iterator<T> {
public:
  explicit OneElement(T element) : element(element) {}
  T next() override {
    done = true;
    return element;
  }
  bool hasNext() override { return !done; }

private:
  T element;
  bool done = false;
};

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

// --- what a key's values go into ---------------------------------------------

class Reader;

/// The destination of one key's values. Each returns false when the text is
/// no value of the key's type.
class KeyTarget {
public:
  virtual ~KeyTarget() {}
  /// The type values must have, for messages.
  virtual std::string typeName() const = 0;
  virtual bool setNode(unsigned int, std::string_view) { return false; }
  virtual bool setEdge(unsigned int, std::string_view) { return false; }
  virtual bool setNodeDefault(std::string_view) { return false; }
  virtual bool setEdgeDefault(std::string_view) { return false; }
  virtual bool setGraph(Graph &, std::string_view) { return false; }
  /// Called once the document is read; false refuses it (with a reason).
  virtual bool finish(Reader &, std::string &) { return true; }
};

/// Values of a GraphML type, decoded by Text and stored in a Property.
template <typename Property, typename Text>
class PropertyTarget : public KeyTarget {
public:
  explicit PropertyTarget(Property *property) : property(property) {}
  std::string typeName() const override { return Text::name(); }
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

/// The members of a subgraph: "true" adds the element to it.
class MemberTarget : public KeyTarget {
public:
  explicit MemberTarget(Graph *subGraph) : subGraph(subGraph) {}
  std::string typeName() const override { return "boolean"; }
  bool setNode(unsigned int n, std::string_view text) override {
    bool member;
    if (!parseBoolean(text, member))
      return false;
    if (member) {
      OneElement<vmr::node> one{vmr::node(n)};
      subGraph->addNodesFrom(&one);
    }
    return true;
  }
  bool setEdge(unsigned int e, std::string_view text) override {
    bool member;
    if (!parseBoolean(text, member))
      return false;
    if (member) {
      OneElement<vmr::edge> one{vmr::edge(e)};
      subGraph->addEdgesFrom(&one);
    }
    return true;
  }
  bool setNodeDefault(std::string_view text) override {
    bool member;
    return parseBoolean(text, member) && !member;
  }
  bool setEdgeDefault(std::string_view text) override { return setNodeDefault(text); }

private:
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
  AttributeTarget(std::string name, std::string kind) : name(std::move(name)), kind(std::move(kind)) {}
  std::string typeName() const override { return kind; }
  bool setGraph(Graph &graph, std::string_view text) override {
    vmr::DataSet &attributes = graph.mutableAttributes();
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
    if (kind == "double" || kind == "float") {
      double v;
      if (!parseReal(text, v))
        return false;
      if (kind == "float")
        attributes.set(name, static_cast<float>(v));
      else
        attributes.set(name, v);
      return true;
    }
    return setFromDataSetText(attributes, text);
  }

private:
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

// --- the document ---------------------------------------------------------------

enum class Domain { Node, Edge, Graph };

struct Key {
  std::string id;
  std::string name; // the property or attribute it fills
  bool nodes = false, edges = false, graphs = false;
  std::unique_ptr<KeyTarget> target;
  /// The key whose value came after this one's last time.
  Key *next = nullptr;
};

enum class Frame { GraphML, Key, Default, Graph, Node, Edge, Data };

struct Open {
  Frame frame;
  Graph *graph;          // the graph the element belongs to
  unsigned int element;  // the node or edge, for Node and Edge frames
  bool directed;         // the edgedefault, for Graph frames
};

/// The staged values of a "long" key: its class is known only at the end,
/// an integer property when every value fits 32 bits, a real one otherwise.
class LongTarget;

class Reader {
public:
  Reader(Graph *graph, vmr::ProgressReporter *progress, unsigned long long total);
  ~Reader();

  bool feed(const char *bytes, std::size_t size, bool last);
  const ReadFailure &failure() const { return firstFailure; }

  /// The property named name (or, when that is taken, name + " (" + keyId +
  /// ")") of the class, local to owner, for the key's domains.
  PropertyInterface *claimProperty(Graph &owner, const std::string &name, const std::string &keyId,
                                   bool nodes, bool edges, const PropertyClass &propertyClass,
                                   std::string &reason);

private:
  static void XMLCALL onStart(void *self, const char *name, const char **attributes);
  static void XMLCALL onEnd(void *self, const char *name);
  static void XMLCALL onText(void *self, const char *text, int length);

  void start(const char *name, const char **attributes);
  void end();
  bool startInGraphML(const char *name, const char **attributes);
  bool startInKey(const char *name);
  bool startInGraph(const char *name, const char **attributes);
  bool startInNode(const char *name, const char **attributes);
  bool startInEdge(const char *name, const char **attributes);

  bool readKey(const char **attributes);
  bool makeKeyTarget(Key &key, const char **attributes);
  bool makePropertyTarget(Key &key, Graph &owner, const char *type, const char *ourType);
  bool makeSubGraphKey(Key &key, const char *subGraphText, const char **attributes);
  bool readGraph(const char **attributes);
  bool readNestedGraph(const char **attributes);
  bool readEdgeDefault(const char **attributes, bool &directed, Graph &graph);
  bool readNode(const char **attributes);
  bool readEdge(const char **attributes);
  bool readData(const char **attributes, Frame parent);
  Key *keyNamed(const char *id);
  /// Where the value being read starts, for its failure; its text is cleared.
  void markValueStart();
  bool applyData();
  bool applyDefault();

  /// The node of a document id, or NodeIdTable::ABSENT.
  std::uint32_t nodeOf(std::string_view id) const;
  std::uint32_t nodeOf(const char *id) const;
  bool registerNodeId(std::string_view id, std::uint32_t n);
  /// The root's id property, made (with the ids so far) on first need.
  vmr::StringProperty *idProperty();
  vmr::BooleanProperty *directedProperty();
  bool finishDocument();
  bool goOn();

  void skip() { ++skipDepth; }
  bool fail(const std::string &reason);
  bool failAt(unsigned long long line, unsigned long long column, unsigned long long offset,
              const std::string &reason);
  /// Fails at the start of the value being read.
  bool failAtValue(const std::string &reason);
  void failFromParser(bool last);

  XML_Parser parser;
  Graph *const graph;
  vmr::ProgressReporter *const progress;
  const unsigned long long totalBytes;
  unsigned long long fedBytes = 0;
  ReadFailure firstFailure;
  bool failed = false;

  std::vector<Open> stack;
  unsigned int skipDepth = 0;
  /// By id; the views look into the keys' own id strings.
  std::unordered_map<std::string_view, std::unique_ptr<Key>> keys;
  std::vector<Key *> keyOrder;
  /// The key keyNamed found last.
  Key *lastKey = nullptr;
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
  /// Nodes 0 ... canonicalCount - 1 have the ids n0, n1, ...
  std::uint32_t canonicalCount = 0;
  NodeIdTable otherIds;
  vmr::StringProperty *ids = nullptr;
  vmr::BooleanProperty *directions = nullptr;
  std::vector<vmr::node> addedNodes;
  std::vector<std::pair<vmr::node, vmr::node>> edgeEnds;
  std::vector<vmr::edge> addedEdges;
  unsigned int elementsSinceProgress = 0;
};

class LongTarget : public KeyTarget {
public:
  LongTarget(Graph *owner, std::string name, std::string keyId, bool nodes, bool edges)
      : owner(owner), name(std::move(name)), keyId(std::move(keyId)), nodes(nodes), edges(edges) {}
  std::string typeName() const override { return "long"; }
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
        reader.claimProperty(*owner, name, keyId, nodes, edges, *propertyClass, reason);
    Property *property = dynamic_cast<Property *>(made);
    if (property == nullptr) {
      if (reason.empty())
        reason = "malformed: key " + keyId + ": the property " + name + " is of another class";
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
  bool nodes, edges;
  std::int64_t nodeDefault = 0, edgeDefault = 0;
  Values nodeValues, edgeValues;
};

Reader::Reader(Graph *graph, vmr::ProgressReporter *progress, unsigned long long total)
    : parser(XML_ParserCreate("UTF-8")), graph(graph), progress(progress), totalBytes(total) {
  if (parser == nullptr) {
    fail("out of memory");
    return;
  }
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, &Reader::onStart, &Reader::onEnd);
  if (graph == nullptr)
    fail("rejected: no graph to fill");
  else if (graph->numberOfNodes() != 0 || graph->numberOfEdges() != 0)
    fail("rejected: the graph to fill is not empty (" + std::to_string(graph->numberOfNodes()) +
         " nodes, " + std::to_string(graph->numberOfEdges()) + " edges)");
  stack.reserve(64);
  addedNodes.resize(1);
  edgeEnds.resize(1);
  addedEdges.resize(1);
}

Reader::~Reader() {
  if (parser != nullptr)
    XML_ParserFree(parser);
}

bool Reader::failAt(unsigned long long line, unsigned long long column, unsigned long long offset,
                    const std::string &reason) {
  if (!failed) {
    failed = true;
    firstFailure.line = line;
    firstFailure.column = column;
    firstFailure.offset = offset;
    firstFailure.reason = reason;
    if (parser != nullptr)
      XML_StopParser(parser, XML_FALSE);
  }
  return false;
}

bool Reader::fail(const std::string &reason) {
  if (parser == nullptr)
    return failAt(0, 0, 0, reason);
  const XML_Index at = XML_GetCurrentByteIndex(parser);
  return failAt(XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser) + 1,
                at < 0 ? 0 : static_cast<unsigned long long>(at), reason);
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

void Reader::failFromParser(bool last) {
  const XML_Error code = XML_GetErrorCode(parser);
  const bool endsEarly = last && (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                                  code == XML_ERROR_PARTIAL_CHAR ||
                                  code == XML_ERROR_UNCLOSED_CDATA_SECTION);
  if (endsEarly) {
    const std::string inside = stack.empty() ? "before the root element" : std::string("inside ") +
                                                                               frameName(stack.back().frame);
    fail("truncated: the document ends " + inside);
  } else {
    fail(std::string("malformed: ") + XML_ErrorString(code));
  }
}

bool Reader::feed(const char *bytes, std::size_t size, bool last) {
  if (failed)
    return false;
  // expat takes an int length: hand over huge pieces in parts.
  const std::size_t most = 1u << 30;
  while (size > most) {
    if (!feed(bytes, most, false))
      return false;
    bytes += most;
    size -= most;
  }
  fedBytes += size;
  if (XML_Parse(parser, bytes, int(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
    if (!failed)
      failFromParser(last);
    return false;
  }
  if (failed)
    return false;
  return !last || finishDocument();
}

void XMLCALL Reader::onStart(void *self, const char *name, const char **attributes) {
  static_cast<Reader *>(self)->start(name, attributes);
}

void XMLCALL Reader::onEnd(void *self, const char *) { static_cast<Reader *>(self)->end(); }

void XMLCALL Reader::onText(void *self, const char *text, int length) {
  Reader *reader = static_cast<Reader *>(self);
  if (reader->skipDepth == 0 && !reader->stack.empty() &&
      (reader->stack.back().frame == Frame::Data || reader->stack.back().frame == Frame::Default))
    reader->text.append(text, std::size_t(length));
}

void Reader::start(const char *name, const char **attributes) {
  if (failed)
    return;
  if (skipDepth > 0) {
    ++skipDepth;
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

void Reader::end() {
  if (failed)
    return;
  if (skipDepth > 0) {
    --skipDepth;
    return;
  }
  const Open closed = stack.back();
  stack.pop_back();
  if (closed.frame == Frame::Data || closed.frame == Frame::Default)
    XML_SetCharacterDataHandler(parser, nullptr);
  if (closed.frame == Frame::Data)
    applyData();
  else if (closed.frame == Frame::Default)
    applyDefault();
  else if ((closed.frame == Frame::Node || closed.frame == Frame::Edge) &&
           ++elementsSinceProgress >= PROGRESS_STEP)
    goOn();
}

bool Reader::goOn() {
  elementsSinceProgress = 0;
  if (progress == nullptr || progress->progress(fedBytes, totalBytes))
    return true;
  return fail("cancelled");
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

// --- keys -------------------------------------------------------------------------

bool Reader::readKey(const char **attributes) {
  if (rootGraphSeen)
    return fail("malformed: <key> after the <graph>; keys come first");
  const char *id = attributeOf(attributes, "id");
  if (id == nullptr)
    return fail("malformed: <key> without an id");
  if (keys.count(std::string_view(id)) != 0)
    return fail("malformed: key " + quoted(id) + " declared twice");
  std::unique_ptr<Key> key(new Key);
  key->id = id;
  const char *domain = attributeOf(attributes, "for");
  const std::string_view forWhat = domain == nullptr ? "all" : domain;
  if (forWhat == "node")
    key->nodes = true;
  else if (forWhat == "edge")
    key->edges = true;
  else if (forWhat == "all")
    key->nodes = key->edges = true;
  else if (forWhat == "graph" || forWhat == "graphml")
    key->graphs = true;
  else if (forWhat == "hyperedge" || forWhat == "port" || forWhat == "endpoint")
    key->graphs = false; // no element of these kinds is ever read
  else
    return fail("malformed: key " + quoted(id) + " for " + quoted(forWhat) +
                ", not node, edge, graph, graphml or all");
  const char *name = attributeOf(attributes, "attr.name");
  key->name = name != nullptr ? name : id;
  if (!makeKeyTarget(*key, attributes))
    return false;
  stack.push_back({Frame::Key, nullptr, 0, true});
  keyOrder.push_back(key.get());
  dataKey = key.get(); // its <default>, if any
  const std::string_view keyId(key->id);
  keys.emplace(keyId, std::move(key));
  return true;
}

bool Reader::makeKeyTarget(Key &key, const char **attributes) {
  const char *type = attributeOf(attributes, "attr.type");
  if (type == nullptr)
    type = "string";
  const std::string_view t = type;
  if (t != "boolean" && t != "int" && t != "long" && t != "float" && t != "double" && t != "string")
    return fail("malformed: key " + quoted(key.id) + " type " + quoted(t) +
                " is none of boolean, int, long, float, double, string");
  const char *ourType = attributeOf(attributes, KEY_TYPE);
  if (const char *subGraph = attributeOf(attributes, KEY_SUBGRAPH))
    return makeSubGraphKey(key, subGraph, attributes);
  if (key.graphs) {
    if (const char *of = attributeOf(attributes, KEY_ATTRIBUTES)) {
      unsigned int id;
      Graph *owner = parseId(of, id) ? graph->descendantGraph(id) : nullptr;
      if (owner == nullptr)
        return fail("malformed: key " + quoted(key.id) + " holds the attributes of graph " +
                    quoted(of) + ", which no earlier key declares");
      key.target.reset(new AttributesTarget(owner));
      return true;
    }
    std::string kind = t == "int"     ? "integer"
                       : t == "float" ? "double"
                                      : std::string(t);
    if (ourType != nullptr) {
      if (!isDataSetKind(ourType))
        return fail("malformed: key " + quoted(key.id) + " names the unknown attribute type " +
                    quoted(ourType));
      kind = ourType;
    }
    key.target.reset(new AttributeTarget(key.name, kind));
    return true;
  }
  if (!key.nodes && !key.edges)
    return true; // a key of hyperedges or ports: refused when used
  Graph *owner = graph;
  if (const char *of = attributeOf(attributes, KEY_GRAPH)) {
    unsigned int id;
    owner = parseId(of, id) ? (id == 0 ? graph : graph->descendantGraph(id)) : nullptr;
    if (owner == nullptr)
      return fail("malformed: key " + quoted(key.id) + " belongs to graph " + quoted(of) +
                  ", which no earlier key declares");
  }
  if (const char *ownName = attributeOf(attributes, KEY_NAME))
    key.name = ownName;
  return makePropertyTarget(key, *owner, type, ourType);
}

bool Reader::makePropertyTarget(Key &key, Graph &owner, const char *type, const char *ourType) {
  const std::string_view t = type;
  std::string reason;
  const auto claim = [&](const std::string &typeName) {
    return claimProperty(owner, key.name, key.id, key.nodes, key.edges,
                         *propertyClassNamed(typeName), reason);
  };
  if (ourType != nullptr) {
    const PropertyClass *propertyClass = propertyClassNamed(ourType);
    if (propertyClass == nullptr)
      return fail("malformed: key " + quoted(key.id) + " names the unknown property type " +
                  quoted(ourType));
    PropertyInterface *p = claim(ourType);
    if (p == nullptr)
      return fail(reason);
    key.target = ownTypeTarget(p);
    return true;
  }
  if (t == "long") {
    // The class is chosen once every value is known; the name is taken now.
    key.target.reset(new LongTarget(&owner, key.name, key.id, key.nodes, key.edges));
    return true;
  }
  PropertyInterface *p = nullptr;
  if (t == "boolean") {
    if ((p = claim(vmr::BooleanProperty::propertyTypename)) != nullptr)
      key.target.reset(new PropertyTarget<vmr::BooleanProperty, BooleanText>(
          static_cast<vmr::BooleanProperty *>(p)));
  } else if (t == "int") {
    if ((p = claim(vmr::IntegerProperty::propertyTypename)) != nullptr)
      key.target.reset(new PropertyTarget<vmr::IntegerProperty, IntText>(
          static_cast<vmr::IntegerProperty *>(p)));
  } else if (t == "float" || t == "double") {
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
  } else {
    if ((p = claim(vmr::StringProperty::propertyTypename)) != nullptr)
      key.target.reset(new PropertyTarget<vmr::StringProperty, PlainText>(
          static_cast<vmr::StringProperty *>(p)));
  }
  return p != nullptr || fail(reason);
}

PropertyInterface *Reader::claimProperty(Graph &owner, const std::string &name,
                                         const std::string &keyId, bool nodes, bool edges,
                                         const PropertyClass &propertyClass, std::string &reason) {
  const bool reserved = owner.getId() == 0 && (name == ID_PROPERTY || name == DIRECTED_PROPERTY);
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
    chosen = name + " (" + keyId + ")";
    if (owner.localProperty(chosen) != nullptr) {
      reason = "malformed: key " + quoted(keyId) + ": the properties " + quoted(name) + " and " +
               quoted(chosen) + " both exist";
      return nullptr;
    }
  }
  PropertyInterface *made = propertyClass.create(owner, chosen);
  if (made == nullptr) {
    reason = "malformed: key " + quoted(keyId) + ": no property " + quoted(chosen) + " can be made";
    return nullptr;
  }
  claims[{owner.getId(), chosen}] = {nodes, edges};
  return made;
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
      return fail("malformed: key " + quoted(key.id) + ": subgraph " + std::to_string(id) +
                  " cannot be made");
    if (id >= nextSubGraphId)
      nextSubGraphId = id + 1;
  }
  key.target.reset(new MemberTarget(subGraph));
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
  stack.push_back({Frame::Graph, graph, 0, rootDirected});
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
    return fail("malformed: no subgraph can be made for this <graph>");
  bool directed = stack.back().directed;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (it->frame == Frame::Graph) {
      directed = it->directed;
      break;
    }
  if (!readEdgeDefault(attributes, directed, *subGraph))
    return false;
  stack.push_back({Frame::Graph, subGraph, 0, directed});
  return true;
}

std::uint32_t Reader::nodeOf(std::string_view id) const {
  // n<k>, k written without leading zeros, below the canonical count.
  if (id.size() >= 2 && id.size() <= 11 && id[0] == 'n' && (id[1] != '0' || id.size() == 2)) {
    std::uint64_t k = 0;
    std::size_t i = 1;
    for (; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i)
      k = k * 10 + std::uint64_t(id[i] - '0');
    if (i == id.size() && k < canonicalCount)
      return std::uint32_t(k);
  }
  return otherIds.find(id);
}

// The canonical form is recognised while it is scanned, so that the common
// id costs no length count.
std::uint32_t Reader::nodeOf(const char *id) const {
  if (id[0] == 'n' && id[1] >= '0' && id[1] <= '9' && (id[1] != '0' || id[2] == '\0')) {
    std::uint64_t k = 0;
    int i = 1;
    for (; i <= 10 && id[i] >= '0' && id[i] <= '9'; ++i)
      k = k * 10 + std::uint64_t(id[i] - '0');
    if (id[i] == '\0' && k < canonicalCount)
      return std::uint32_t(k);
  }
  return otherIds.find(id);
}

bool Reader::registerNodeId(std::string_view id, std::uint32_t n) {
  if (nodeOf(id) != NodeIdTable::ABSENT)
    return false;
  if (canonicalCount == n && ids == nullptr) {
    char expected[16];
    expected[0] = 'n';
    const std::to_chars_result r = std::to_chars(expected + 1, expected + sizeof expected, n);
    if (id == std::string_view(expected, std::size_t(r.ptr - expected))) {
      ++canonicalCount;
      return true;
    }
  }
  otherIds.insert(id, n);
  return true;
}

vmr::StringProperty *Reader::idProperty() {
  if (ids != nullptr)
    return ids;
  ids = graph->getLocalProperty<vmr::StringProperty>(ID_PROPERTY);
  if (ids == nullptr)
    return nullptr;
  claims[{0, ID_PROPERTY}] = {true, true};
  // The nodes so far had their canonical ids, which now need saying.
  std::string id;
  for (std::uint32_t n = 0; n < canonicalCount; ++n) {
    id = "n" + std::to_string(n);
    ids->setNodeValue(vmr::node(n), id);
  }
  return ids;
}

vmr::BooleanProperty *Reader::directedProperty() {
  if (directions != nullptr)
    return directions;
  directions = graph->getLocalProperty<vmr::BooleanProperty>(DIRECTED_PROPERTY);
  if (directions != nullptr) {
    claims[{0, DIRECTED_PROPERTY}] = {true, true};
    directions->setAllEdgeValue(rootDirected);
  }
  return directions;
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
  if (owner != graph) {
    OneElement<vmr::node> one{vmr::node(n)};
    owner->addNodesFrom(&one);
  }
  if (ids == nullptr && canonicalCount != nodeCount && idProperty() == nullptr)
    return fail("malformed: the property " + quoted(ID_PROPERTY) + " cannot be made");
  if (ids != nullptr)
    ids->setNodeValue(vmr::node(n), std::string(id));
  stack.push_back({Frame::Node, owner, n, true});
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
  const std::uint32_t s = nodeOf(source);
  const std::uint32_t t = nodeOf(target);
  if (s == NodeIdTable::ABSENT || t == NodeIdTable::ABSENT)
    return fail("malformed: edge " + std::string(s == NodeIdTable::ABSENT ? "source " : "target ") +
                quoted(s == NodeIdTable::ABSENT ? source : target) + " names no node declared before it");
  if (edgeCount == 0xFFFFFFFEu)
    return fail("rejected: more than 4294967294 edges");
  bool isDirected = stack.back().directed;
  if (directed != nullptr) {
    if (std::strcmp(directed, "true") != 0 && std::strcmp(directed, "false") != 0)
      return fail("malformed: directed " + quoted(directed) + ", not true or false");
    isDirected = directed[0] == 't';
  }
  edgeEnds[0] = {vmr::node(s), vmr::node(t)};
  graph->createEdges(edgeEnds, addedEdges);
  if (addedEdges[0].id != edgeCount)
    return fail("rejected: the graph holds no more edges");
  const std::uint32_t e = edgeCount++;
  Graph *owner = stack.back().graph;
  if (owner != graph) {
    OneElement<vmr::edge> one{vmr::edge(e)};
    owner->addEdgesFrom(&one);
  }
  if (id != nullptr) {
    if (idProperty() == nullptr)
      return fail("malformed: the property " + quoted(ID_PROPERTY) + " cannot be made");
    ids->setEdgeValue(vmr::edge(e), std::string(id));
  }
  if (directed != nullptr || isDirected != rootDirected) {
    if (directedProperty() == nullptr)
      return fail("malformed: the property " + quoted(DIRECTED_PROPERTY) + " cannot be made");
    directions->setEdgeValue(vmr::edge(e), isDirected);
  }
  stack.push_back({Frame::Edge, owner, e, true});
  return true;
}

// --- values -------------------------------------------------------------------------

// Every value looks its key up: a few keys are found fastest one by one.
// Writers give every element's values in one order of their keys, so the
// key that followed the last one found is tried first.
Key *Reader::keyNamed(const char *id) {
  Key *const expected = lastKey == nullptr ? nullptr : lastKey->next;
  if (expected != nullptr && sameText(expected->id.c_str(), id))
    return lastKey = expected;
  Key *found = nullptr;
  if (keyOrder.size() <= 32) {
    for (Key *key : keyOrder)
      if (sameText(key->id.c_str(), id)) {
        found = key;
        break;
      }
  } else {
    const auto at = keys.find(std::string_view(id));
    found = at == keys.end() ? nullptr : at->second.get();
  }
  if (found != nullptr) {
    if (lastKey != nullptr)
      lastKey->next = found;
    lastKey = found;
  }
  return found;
}

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The characters of [first, last) as expat counts columns: UTF-8 sequences.
unsigned long long charactersIn(const char *first, const char *last) {
  unsigned long long count = 0;
  for (; first != last; ++first)
    count += isContinuationByte(*first) ? 0 : 1;
  return count;
}

/// The line breaks of [first, last): "\n", "\r\n" and a lone "\r".
unsigned long long lineBreaksIn(const char *first, const char *last) {
  unsigned long long count = 0;
  for (const char *c = first; c != last; ++c)
    if (*c == '\n' || (*c == '\r' && (c + 1 == last || c[1] != '\n')))
      ++count;
  return count;
}

} // namespace

// Where a value starts is worked out only when it fails, as asking expat for
// lines and columns at every value would cost it a second pass over the
// text: from the parser's place (the value's end tag) back over the bytes in
// between, which are still in expat's buffer. Where they are not, the end
// tag's place is told.
bool Reader::failAtValue(const std::string &reason) {
  const XML_Index now = XML_GetCurrentByteIndex(parser);
  const unsigned long long endLine = XML_GetCurrentLineNumber(parser);
  const unsigned long long endColumn = XML_GetCurrentColumnNumber(parser) + 1;
  int offset = 0, size = 0;
  const char *context = XML_GetInputContext(parser, &offset, &size);
  const long long back = now < 0 ? -1 : now - static_cast<long long>(dataOffset);
  if (context == nullptr || back < 0 || back > offset)
    return failAt(endLine, endColumn, now < 0 ? dataOffset : static_cast<unsigned long long>(now), reason);
  const char *start = context + offset - back;
  const char *end = context + offset;
  const unsigned long long breaks = lineBreaksIn(start, end);
  if (breaks == 0)
    return failAt(endLine, endColumn - charactersIn(start, end), dataOffset, reason);
  const char *lineStart = start;
  while (lineStart != context && lineStart[-1] != '\n' && lineStart[-1] != '\r')
    --lineStart;
  if (lineStart == context)
    return failAt(endLine, endColumn, static_cast<unsigned long long>(now), reason);
  return failAt(endLine - breaks, 1 + charactersIn(lineStart, start), dataOffset, reason);
}

// Text matters only inside values: outside them expat is not asked to hand
// over the white space between elements.
void Reader::markValueStart() {
  XML_SetCharacterDataHandler(parser, &Reader::onText);
  text.clear();
  const XML_Index at = XML_GetCurrentByteIndex(parser);
  dataOffset = at < 0 ? 0 : static_cast<unsigned long long>(at);
}

bool Reader::readData(const char **attributes, Frame parent) {
  const char *keyId = attributeOf(attributes, "key");
  if (keyId == nullptr)
    return fail("malformed: <data> without a key");
  Key *const known = keyNamed(keyId);
  if (known == nullptr)
    return fail("malformed: <data> for the undeclared key " + quoted(keyId));
  Key &key = *known;
  const bool fits = parent == Frame::Node   ? key.nodes
                    : parent == Frame::Edge ? key.edges
                                            : key.graphs;
  if (!fits)
    return fail("malformed: key " + quoted(keyId) + " is not for " +
                (parent == Frame::Node ? "nodes" : parent == Frame::Edge ? "edges" : "graphs"));
  dataKey = &key;
  markValueStart();
  const Open &owner = stack.back();
  stack.push_back({Frame::Data, owner.graph, owner.element, true});
  return true;
}

bool Reader::applyData() {
  const Open &owner = stack.back();
  KeyTarget &target = *dataKey->target;
  bool set;
  if (owner.frame == Frame::Node)
    set = target.setNode(owner.element, text);
  else if (owner.frame == Frame::Edge)
    set = target.setEdge(owner.element, text);
  else
    set = target.setGraph(*owner.graph, text);
  if (set)
    return true;
  return failAtValue(
                "malformed: value " + shownValue(text) + " of key " + quoted(dataKey->id) +
                    " is not of type " + target.typeName());
}

bool Reader::applyDefault() {
  Key &key = *dataKey;
  if (key.target == nullptr)
    return true;
  bool set = true;
  if (key.nodes)
    set = key.target->setNodeDefault(text);
  if (set && key.edges)
    set = key.target->setEdgeDefault(text);
  if (set && key.graphs)
    set = key.target->setGraph(*graph, text);
  return set || failAtValue("malformed: default " + shownValue(text) + " of key " + quoted(key.id) +
                         " is not of type " + key.target->typeName());
}

bool Reader::finishDocument() {
  if (!rootGraphSeen)
    return fail("malformed: the document holds no <graph>");
  std::string reason;
  for (Key *key : keyOrder)
    if (key->target != nullptr && !key->target->finish(*this, reason))
      return fail(reason);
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

bool readGraphMLBytes(const char *bytes, std::size_t size, vmr::Graph *graph, ReadFailure &failure) {
  GraphMLReader reader(graph, nullptr, size);
  const bool read = reader.feed(bytes, size, true);
  if (!read)
    failure = reader.failure();
  return read;
}

bool readGraphMLFile(const std::string &path, vmr::Graph *graph, vmr::ProgressReporter *progress,
                     ReadFailure &failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failure = ReadFailure();
    failure.reason = "unreadable: " + path + ": " + std::strerror(errno);
    return false;
  }
  off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  GraphMLReader reader(graph, progress, size < 0 ? 0 : static_cast<unsigned long long>(size));
  std::vector<char> chunk(READ_CHUNK);
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR)
        continue;
      failure = reader.failure();
      failure.reason = "unreadable: " + path + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (!reader.feed(chunk.data(), std::size_t(got), got == 0)) {
      failure = reader.failure();
      ok = false;
      break;
    }
    if (got == 0)
      break;
  }
  ::close(fd);
  return ok;
}

} // namespace graphml
