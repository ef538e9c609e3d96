// The GraphML writer: one pass over the root's nodes and edges, each with
// the values of every key that differ from the key's default, formatted
// straight into a buffer that goes to the stream a megabyte at a time.

#include "GraphMLWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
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

#include "GraphMLNames.h"
#include "GraphMLValues.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace graphml {

namespace {

const unsigned int PROGRESS_STEP = 1u << 16;

/// The output: a buffer flushed to the stream when full. Text is escaped
/// for XML on the way; a string XML 1.0 cannot hold fails the writer.
class Output {
public:
  explicit Output(std::ostream &os) : os(os), buffer(1u << 20) {}

  void put(std::string_view text) {
    if (buffer.size() - used < text.size())
      flush();
    if (text.size() > buffer.size()) {
      os.write(text.data(), std::streamsize(text.size()));
      return;
    }
    std::memcpy(buffer.data() + used, text.data(), text.size());
    used += text.size();
  }
  void put(char c) {
    if (used == buffer.size())
      flush();
    buffer[used++] = c;
  }
  void putNumber(long long v) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    put(std::string_view(digits, std::size_t(r.ptr - digits)));
  }
  void putReal(double v) {
    char digits[40];
    put(std::string_view(digits, formatReal(v, digits)));
  }
  /// Character data or an attribute value (between double quotes). Tab, line
  /// feed and carriage return go as references where a parser would
  /// otherwise change them.
  bool putEscaped(std::string_view text, bool inAttribute);

  void flush() {
    os.write(buffer.data(), std::streamsize(used));
    used = 0;
  }
  bool good() const { return bool(os); }
  const std::string &badText() const { return problem; }

private:
  /// The length of the UTF-8 sequence at text[i] that XML 1.0 allows, or 0.
  static std::size_t validSequence(std::string_view text, std::size_t i);

  std::ostream &os;
  std::vector<char> buffer;
  std::size_t used = 0;
  std::string problem;
};

std::size_t Output::validSequence(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  std::size_t length;
  std::uint32_t code;
  if (c < 0x80)
    return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length)
    return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80)
      return 0;
    code = code << 6 | (next & 0x3F);
  }
  const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
      code == 0xFFFE || code == 0xFFFF)
    return 0;
  return length;
}

bool Output::putEscaped(std::string_view text, bool inAttribute) {
  std::size_t plain = 0; // start of the run not yet written
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char *reference = nullptr;
    switch (c) {
    case '&': reference = "&amp;"; break;
    case '<': reference = "&lt;"; break;
    case '>': reference = "&gt;"; break;
    case '"': reference = inAttribute ? "&quot;" : nullptr; break;
    case '\r': reference = "&#13;"; break;
    case '\n': reference = inAttribute ? "&#10;" : nullptr; break;
    case '\t': reference = inAttribute ? "&#9;" : nullptr; break;
    default: break;
    }
    if (reference != nullptr) {
      put(text.substr(plain, i - plain));
      put(reference);
      plain = ++i;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = validSequence(text, i);
    if (length == 0) {
      problem = std::string(text);
      return false;
    }
    i += length;
  }
  put(text.substr(plain));
  return true;
}

// --- the values of one key --------------------------------------------------------

struct NodeSide {
  typedef vmr::node Element;
  static const char *domain() { return "node"; }
  template <typename P>
  static auto value(const P &p, unsigned int id) { return p.getNodeValue(vmr::node(id)); }
  template <typename P>
  static auto defaultValue(const P &p) { return p.getNodeDefaultValue(); }
  static std::string text(const PropertyInterface &p, unsigned int id) {
    return p.getNodeStringValue(vmr::node(id));
  }
  static std::string defaultText(const PropertyInterface &p) { return p.getNodeDefaultStringValue(); }
};

struct EdgeSide {
  typedef vmr::edge Element;
  static const char *domain() { return "edge"; }
  template <typename P>
  static auto value(const P &p, unsigned int id) { return p.getEdgeValue(vmr::edge(id)); }
  template <typename P>
  static auto defaultValue(const P &p) { return p.getEdgeDefaultValue(); }
  static std::string text(const PropertyInterface &p, unsigned int id) {
    return p.getEdgeStringValue(vmr::edge(id));
  }
  static std::string defaultText(const PropertyInterface &p) { return p.getEdgeDefaultStringValue(); }
};

/// One key's values for one kind of element.
class Column {
public:
  virtual ~Column() {}
  /// Writes <data> for the element when its value is not the default;
  /// false when a string cannot be written.
  virtual bool write(Output &out, unsigned int id) = 0;
  /// The default's text, escaped.
  virtual bool writeDefault(Output &out) = 0;
  /// Whether the default's text is empty.
  virtual bool defaultIsEmpty() const { return false; }
  void setKey(std::string id) {
    keyId = std::move(id);
    dataTag = "<data key=\"" + keyId + "\">";
  }
  std::string keyId;
  /// The start tag of a value of the key.
  std::string dataTag;
  std::string property; // for messages
};

// Whether a value is its key's default, exactly: the host compares
// coordinates within a tolerance, but what the document holds must be what
// the graph holds. All NaNs are one value, as they read back as one.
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
  out.putReal(v);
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
bool putText(Output &out, const vmr::Coord &v) {
  out.put('(');
  char digits[vmr::REAL_TEXT_CAPACITY];
  for (int i = 0; i < 3; ++i) {
    if (i > 0)
      out.put(',');
    out.put(std::string_view(digits, std::size_t(vmr::writeShortestText(digits, float(v[i])) - digits)));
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

/// The values of one property class for one kind of element, compared with
/// the default as values and turned into text only when written.
template <typename Property, typename Side>
class ValueColumn : public Column {
  typedef typename std::decay<decltype(Side::defaultValue(std::declval<const Property &>()))>::type Value;

public:
  explicit ValueColumn(const Property &p) : p(p), fallback(Side::defaultValue(p)) {}
  bool write(Output &out, unsigned int id) override {
    const auto &v = Side::value(p, id);
    if (exactlySame(v, fallback))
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

private:
  bool putValue(Output &out, const Value &v, unsigned int id) {
    if constexpr (FormattedHere<Value>::value)
      return putText(out, v);
    else
      return out.putEscaped(Side::text(p, id), false);
  }

  const Property &p;
  const Value fallback;
};

/// A property of a class none of the host's: its text forms throughout.
template <typename Side>
class TextColumn : public Column {
public:
  explicit TextColumn(const PropertyInterface &p) : p(p), fallback(Side::defaultText(p)) {}
  bool write(Output &out, unsigned int id) override {
    const std::string v = Side::text(p, id);
    if (v == fallback)
      return true;
    out.put(dataTag);
    if (!out.putEscaped(v, false))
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

/// "true" for the members of a subgraph.
template <typename Side>
class MemberColumn : public Column {
public:
  explicit MemberColumn(const Graph &subGraph) : subGraph(subGraph) {}
  bool write(Output &out, unsigned int id) override {
    if (!contains(id))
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
  bool contains(unsigned int id) const {
    return std::is_same<Side, NodeSide>::value ? subGraph.containsNode(vmr::node(id))
                                               : subGraph.containsEdge(vmr::edge(id));
  }
  const Graph &subGraph;
};

template <typename Property, typename Side>
std::unique_ptr<Column> columnIfOf(const PropertyInterface &p, const char *&graphmlType) {
  const Property *typed = dynamic_cast<const Property *>(&p);
  if (typed == nullptr)
    return nullptr;
  graphmlType = graphmlTypeOf<Property>();
  return std::make_unique<ValueColumn<Property, Side>>(*typed);
}

/// The column of a property, and the GraphML type it is written as (null:
/// strings in the type's text form).
template <typename Side, typename... Property>
std::unique_ptr<Column> columnOf(const PropertyInterface &p, const char *&graphmlType,
                                 vmr::PropertyClassList<Property...>) {
  std::unique_ptr<Column> made;
  graphmlType = nullptr;
  (void)((made == nullptr && (made = columnIfOf<Property, Side>(p, graphmlType)) != nullptr) || ...);
  if (made == nullptr)
    made = std::make_unique<TextColumn<Side>>(p);
  return made;
}

template <typename Side>
std::unique_ptr<Column> columnFor(const PropertyInterface &p, const char *&graphmlType) {
  return columnOf<Side>(p, graphmlType, vmr::PropertyClasses());
}

// --- the document -------------------------------------------------------------------

class Writer {
public:
  Writer(std::ostream &os, Graph &graph, vmr::ProgressReporter *progress)
      : out(os), root(*graph.getRoot()), progress(progress) {}

  bool write(std::string &reason);

private:
  void collectGraphs();
  bool writeHeader();
  bool writeAttributeKeys();
  bool writeSubGraphKeys();
  bool writePropertyKeys(const Graph &owner);
  template <typename Side>
  bool writePropertyKey(const Graph &owner, const PropertyInterface &p);
  bool writeKeyStart(const std::string &id, const char *domain, const std::string &name,
                     const char *type);
  bool writeGraphData();
  bool chooseNodeIds();
  bool writeNodeId(unsigned int n);
  bool writeNodes();
  bool writeEdges();
  bool writeColumns(std::vector<std::unique_ptr<Column>> &columns, unsigned int id);
  bool goOn(unsigned long long done, unsigned long long total);
  std::string nextKeyId() { return "d" + std::to_string(keyCount++); }
  bool badString(const std::string &where);

  Output out;
  Graph &root;
  vmr::ProgressReporter *progress;
  std::string failure;
  unsigned int keyCount = 0;
  /// Every subgraph, parents before their subgraphs.
  std::vector<const Graph *> subGraphs;
  std::vector<std::unique_ptr<Column>> nodeColumns, edgeColumns;
  /// The graph keys, with the text of their values.
  std::vector<std::pair<std::string, std::string>> graphData;
  const vmr::StringProperty *ids = nullptr;
  bool useIds = false;
  const vmr::BooleanProperty *directions = nullptr;
  bool directed = true;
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

void Writer::collectGraphs() {
  std::deque<const Graph *> pending(root.subGraphs().begin(), root.subGraphs().end());
  while (!pending.empty()) {
    const Graph *g = pending.front();
    pending.pop_front();
    subGraphs.push_back(g);
    pending.insert(pending.end(), g->subGraphs().begin(), g->subGraphs().end());
  }
}

bool Writer::writeHeader() {
  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\""
          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
          " xmlns:vmr=\"");
  out.put(EXTENSION_NAMESPACE);
  out.put("\" xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns"
          " http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
  return true;
}

bool Writer::writeKeyStart(const std::string &id, const char *domain, const std::string &name,
                           const char *type) {
  out.put("<key id=\"");
  out.put(id);
  out.put("\" for=\"");
  out.put(domain);
  out.put("\" attr.name=\"");
  if (!out.putEscaped(name, true))
    return badString("a key name");
  out.put("\" attr.type=\"");
  out.put(type);
  out.put('"');
  return true;
}

// The root's attributes, one graph key each.
bool Writer::writeAttributeKeys() {
  const vmr::DataSet &attributes = root.getAttributes();
  for (const std::string &name : attributes.keys()) {
    const std::string kind = attributes.typeName(name);
    // The two that the <graph> element itself says.
    if (kind == "string" && (name == GRAPH_ID_ATTRIBUTE ||
                             (name == EDGEDEFAULT_ATTRIBUTE && attributes.valueText(name) == "undirected")))
      continue;
    const char *type = "string";
    const char *ours = nullptr;
    std::string value = attributes.valueText(name);
    if (kind == "boolean" || kind == "long") {
      type = kind == "boolean" ? "boolean" : "long";
    } else if (kind == "integer") {
      type = "int";
    } else if (kind == "unsigned") {
      type = "long";
      ours = "unsigned";
    } else if (kind == "double") {
      double v = 0;
      attributes.get(name, v);
      char digits[40];
      value.assign(digits, formatReal(v, digits));
      type = "double";
    } else if (kind == "float") {
      float v = 0;
      attributes.get(name, v);
      char digits[40];
      const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
      value.assign(digits, std::size_t(r.ptr - digits));
      if (std::isnan(v) || std::isinf(v))
        value.assign(digits, formatReal(v, digits));
      type = "float";
      ours = "float";
    } else if (kind != "string") {
      ours = kind.c_str();
    }
    const std::string id = nextKeyId();
    if (!writeKeyStart(id, "graph", name, type))
      return false;
    if (ours != nullptr) {
      out.put(" vmr:type=\"");
      out.put(ours);
      out.put('"');
    }
    out.put("/>\n");
    graphData.emplace_back(id, value);
  }
  return true;
}

bool Writer::writeSubGraphKeys() {
  for (const Graph *g : subGraphs) {
    const std::string id = std::to_string(g->getId());
    const std::string parent = std::to_string(g->getSuperGraph()->getId());
    for (int side = 0; side < 2; ++side) {
      const std::string key = nextKeyId();
      if (!writeKeyStart(key, side == 0 ? "node" : "edge", "subgraph " + id, "boolean"))
        return false;
      out.put(" vmr:subgraph=\"" + id + "\" vmr:parent=\"" + parent +
              "\"><default>false</default></key>\n");
      std::unique_ptr<Column> column;
      if (side == 0)
        column = std::make_unique<MemberColumn<NodeSide>>(*g);
      else
        column = std::make_unique<MemberColumn<EdgeSide>>(*g);
      column->setKey(key);
      (side == 0 ? nodeColumns : edgeColumns).push_back(std::move(column));
    }
    if (g->getAttributes().size() == 0)
      continue;
    const std::string key = nextKeyId();
    if (!writeKeyStart(key, "graph", "subgraph " + id + " attributes", "string"))
      return false;
    out.put(" vmr:attributes=\"" + id + "\"/>\n");
    std::ostringstream text;
    vmr::DataSet::write(text, g->getAttributes());
    graphData.emplace_back(key, text.str());
  }
  return true;
}

template <typename Side>
bool Writer::writePropertyKey(const Graph &owner, const PropertyInterface &p) {
  const char *type = nullptr;
  std::unique_ptr<Column> column = columnFor<Side>(p, type);
  column->setKey(nextKeyId());
  column->property = p.getName();
  const bool local = owner.getId() != 0;
  const std::string name =
      local ? p.getName() + " (subgraph " + std::to_string(owner.getId()) + ")" : p.getName();
  if (!writeKeyStart(column->keyId, Side::domain(), name, type != nullptr ? type : "string"))
    return false;
  if (type == nullptr) {
    out.put(" vmr:type=\"");
    out.put(p.getTypename());
    out.put('"');
  }
  if (local) {
    out.put(" vmr:graph=\"" + std::to_string(owner.getId()) + "\" vmr:name=\"");
    if (!out.putEscaped(p.getName(), true))
      return badString("a property name");
    out.put('"');
  }
  // An empty string is what every reader gives a value it was not given; an
  // empty <default> would read as no text at all to some.
  if (column->defaultIsEmpty()) {
    out.put("/>\n");
  } else {
    out.put("><default>");
    if (!column->writeDefault(out))
      return badString(std::string("the ") + Side::domain() + " default of property " +
                       shownValue(p.getName()));
    out.put("</default></key>\n");
  }
  (std::is_same<Side, NodeSide>::value ? nodeColumns : edgeColumns).push_back(std::move(column));
  return true;
}

bool Writer::writePropertyKeys(const Graph &owner) {
  for (const std::string &name : owner.localPropertyNames()) {
    const PropertyInterface *p = owner.localProperty(name);
    if (p == nullptr)
      continue;
    if (owner.getId() == 0 && ((name == ID_PROPERTY && p == ids) ||
                               (name == DIRECTED_PROPERTY && p == directions)))
      continue;
    if (!writePropertyKey<NodeSide>(owner, *p) || !writePropertyKey<EdgeSide>(owner, *p))
      return false;
  }
  return true;
}

bool Writer::writeGraphData() {
  std::string edgeDefault;
  root.getAttributes().get(EDGEDEFAULT_ATTRIBUTE, edgeDefault);
  directed = edgeDefault != "undirected";
  out.put("<graph");
  std::string graphId;
  if (root.getAttributes().get(GRAPH_ID_ATTRIBUTE, graphId)) {
    out.put(" id=\"");
    if (!out.putEscaped(graphId, true))
      return badString("the graph id");
    out.put('"');
  }
  out.put(directed ? " edgedefault=\"directed\">\n" : " edgedefault=\"undirected\">\n");
  for (const auto &data : graphData) {
    out.put("<data key=\"");
    out.put(data.first);
    out.put("\">");
    if (!out.putEscaped(data.second, false))
      return badString("a graph attribute");
    out.put("</data>\n");
  }
  return true;
}

// The ids kept from a document are written back when every node has one and
// no two are the same; otherwise every node is n<index>.
bool Writer::chooseNodeIds() {
  ids = dynamic_cast<const vmr::StringProperty *>(root.localProperty(ID_PROPERTY));
  directions = dynamic_cast<const vmr::BooleanProperty *>(root.localProperty(DIRECTED_PROPERTY));
  if (ids == nullptr)
    return true;
  const unsigned int count = root.numberOfNodes();
  std::unordered_set<std::string_view> seen;
  seen.reserve(count);
  for (unsigned int n = 0; n < count; ++n) {
    const std::string &id = ids->getNodeValue(vmr::node(n));
    if (id.empty() || !seen.insert(id).second)
      return true;
  }
  useIds = true;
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

bool Writer::writeColumns(std::vector<std::unique_ptr<Column>> &columns, unsigned int id) {
  for (const std::unique_ptr<Column> &column : columns)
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
    if (ids != nullptr) {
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
    if (directions != nullptr && directions->getEdgeValue(edge) != directed)
      out.put(directed ? " directed=\"false\"" : " directed=\"true\"");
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
  collectGraphs();
  const bool written = chooseNodeIds() && writeHeader() && writeAttributeKeys() &&
                       writeSubGraphKeys() && writePropertyKeys(root) &&
                       [&] {
                         for (const Graph *g : subGraphs)
                           if (!writePropertyKeys(*g))
                             return false;
                         return true;
                       }() &&
                       writeGraphData() && writeNodes() && writeEdges();
  if (!written) {
    reason = failure;
    return false;
  }
  out.put("</graph>\n</graphml>\n");
  out.flush();
  if (!out.good()) {
    reason = "the output cannot be written";
    return false;
  }
  return true;
}

} // namespace

bool writeGraphML(std::ostream &os, vmr::Graph &graph, vmr::ProgressReporter *progress,
                  std::string &reason) {
  Writer writer(os, graph, progress);
  return writer.write(reason);
}

} // namespace graphml
