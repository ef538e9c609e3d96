#include "JsonDumper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include <vemra/PropertyClasses.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include "GraphTree.h"
#include <vemra/PropertyInterface.h>
#include <vemra/RealText.h>
#include <vemra/RootGraph.h>
#include <vemra/SubGraph.h>
#include <vemra/detail/IdRuns.h>

namespace vmr {

namespace {

// The document is written as it is made rather than built as a json value
// first: a large graph would otherwise take many times its own size in
// memory. Only strings go through the library, for their escapes.

/// Collects the text in a small piece handed to the stream whenever it is
/// full, so that the stream sees few large writes; remembers a failed stream
/// so that the walk over the graph can stop.
class JsonText {
public:
  explicit JsonText(std::ostream &out) : out(out) { piece.reserve(PIECE_BYTES + 256); }
  ~JsonText() { flush(); }
  JsonText(const JsonText &) = delete;
  JsonText &operator=(const JsonText &) = delete;

  JsonText &operator+=(char c) {
    piece += c;
    return afterAppend();
  }
  JsonText &operator+=(const char *text) {
    piece += text;
    return afterAppend();
  }
  JsonText &operator+=(const std::string &text) {
    piece += text;
    return afterAppend();
  }
  JsonText &append(const char *text, std::size_t size) {
    piece.append(text, size);
    return afterAppend();
  }
  /// Whether the stream has failed: nothing more reaches it.
  bool failed() const { return broken; }
  bool flush() {
    if (!broken && !piece.empty()) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      broken = !out;
    }
    piece.clear();
    return !broken;
  }

private:
  static const std::size_t PIECE_BYTES = 1 << 16;
  JsonText &afterAppend() {
    if (piece.size() >= PIECE_BYTES)
      flush();
    return *this;
  }

  std::ostream &out;
  std::string piece;
  bool broken = false;
};

void appendString(JsonText &out, const std::string &text) {
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename Integer>
void appendInteger(JsonText &out, const Integer value) {
  static_assert(std::is_integral<Integer>::value, "only integers are written as such");
  char digits[24];
  const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

void appendNumber(JsonText &out, unsigned long long value) { appendInteger(out, value); }

void appendKey(JsonText &out, const char *key) {
  out += '"';
  out += key;
  out += "\":";
}

template <typename Id>
std::vector<unsigned int> ascendingIds(Iterator<Id> *iterator) {
  std::unique_ptr<Iterator<Id>> owned(iterator);
  std::vector<unsigned int> ids;
  while (owned->hasNext())
    ids.push_back(owned->next().id);
  // Most iterators already give ascending ids (the root's always do).
  if (!std::is_sorted(ids.begin(), ids.end()))
    std::sort(ids.begin(), ids.end());
  return ids;
}

typedef std::function<bool(unsigned int, unsigned int)> RunVisit;

/// Calls visit(first, last) for each run of consecutive ids of ids, while it
/// answers true.
bool forEachRunOf(const std::vector<unsigned int> &ids, const RunVisit &visit) {
  return forEachIdRun(
      [&ids](const auto &take) {
        for (const unsigned int id : ids)
          if (!take(id))
            return false;
        return true;
      },
      visit);
}

// A graph's members are written as they are walked, a run of consecutive ids
// at a time, never gathered first: a header may announce billions of nodes
// that cost the root nothing, and their list must cost the dump nothing
// either. Only a graph class the host does not know is gathered and sorted.
bool forEachNodeRun(const Graph &graph, const RunVisit &visit) {
  if (dynamic_cast<const RootGraph *>(&graph) != nullptr)
    return graph.numberOfNodes() == 0 || visit(0, graph.numberOfNodes() - 1);
  if (const SubGraph *sub = dynamic_cast<const SubGraph *>(&graph))
    return sub->forEachNodeRun(visit);
  return forEachRunOf(ascendingIds(graph.nodeIterator()), visit);
}

bool forEachEdgeRun(const Graph &graph, const RunVisit &visit) {
  if (dynamic_cast<const RootGraph *>(&graph) != nullptr)
    return graph.numberOfEdges() == 0 || visit(0, graph.numberOfEdges() - 1);
  if (const SubGraph *sub = dynamic_cast<const SubGraph *>(&graph))
    return sub->forEachEdgeRun(visit);
  return forEachRunOf(ascendingIds(graph.edgeIterator()), visit);
}

/// The ids of every run that forEachRun gives, as one array.
template <typename ForEachRun>
void appendIdArray(JsonText &out, const Graph &graph, ForEachRun forEachRun) {
  out += '[';
  bool first = true;
  forEachRun(graph, [&](unsigned int from, unsigned int to) {
    for (unsigned long long id = from; id <= to && !out.failed(); ++id) {
      if (!first)
        out += ',';
      first = false;
      appendNumber(out, id);
    }
    return !out.failed();
  });
  out += ']';
}

void appendEnds(JsonText &out, bool &first, const node source, const node target) {
  if (!first)
    out += ',';
  first = false;
  out += '[';
  appendNumber(out, source.id);
  out += ',';
  appendNumber(out, target.id);
  out += ']';
}

void appendEdgeEnds(JsonText &out, const Graph &root) {
  out += '[';
  bool first = true;
  if (const RootGraph *stored = dynamic_cast<const RootGraph *>(&root)) {
    stored->forEachEdgeEndsRun(
        [&](unsigned int, const RootGraph::EdgeEnds *ends, unsigned int count) {
          for (unsigned int i = 0; i < count && !out.failed(); ++i)
            appendEnds(out, first, ends[i].source, ends[i].target);
          return !out.failed();
        });
  } else {
    forEachEdgeRun(root, [&](unsigned int from, unsigned int to) {
      for (unsigned long long id = from; id <= to && !out.failed(); ++id)
        appendEnds(out, first, root.source(edge(id)), root.target(edge(id)));
      return !out.failed();
    });
  }
  out += ']';
}

// Typed values. JSON has no NaN or infinities, so those become the strings
// the text forms use; every other real is the shortest text that reads back
// to the same value, a float as a float (printed as a double it would show
// the digits of its widening, 0.1f as 0.10000000149011612).
template <typename Real>
void appendReal(JsonText &out, const Real value) {
  char text[REAL_TEXT_CAPACITY];
  const std::size_t size = static_cast<std::size_t>(writeShortestText(text, value) - text);
  const bool number = !std::isnan(value) && !std::isinf(value);
  if (!number)
    out += '"';
  out.append(text, size);
  if (!number)
    out += '"';
}

void appendTyped(JsonText &out, bool value) { out += value ? "true" : "false"; }
void appendTyped(JsonText &out, int value) { appendInteger(out, value); }
void appendTyped(JsonText &out, unsigned int value) { appendInteger(out, value); }
void appendTyped(JsonText &out, std::int64_t value) { appendInteger(out, value); }
void appendTyped(JsonText &out, double value) { appendReal(out, value); }
void appendTyped(JsonText &out, float value) { appendReal(out, value); }
void appendTyped(JsonText &out, const std::string &value) { appendString(out, value); }
void appendTyped(JsonText &out, const edge value) { appendInteger(out, value.id); }
/// A graph value is the id of the graph, 0 for none, as in the text form.
void appendTyped(JsonText &out, Graph *const value) { appendInteger(out, GraphType::idOf(value)); }

void appendTyped(JsonText &out, const Color &value) {
  out += '[';
  appendInteger(out, static_cast<unsigned int>(value.getR()));
  out += ',';
  appendInteger(out, static_cast<unsigned int>(value.getG()));
  out += ',';
  appendInteger(out, static_cast<unsigned int>(value.getB()));
  out += ',';
  appendInteger(out, static_cast<unsigned int>(value.getA()));
  out += ']';
}

void appendTyped(JsonText &out, const Coord &value) {
  out += '[';
  appendReal(out, value.getX());
  out += ',';
  appendReal(out, value.getY());
  out += ',';
  appendReal(out, value.getZ());
  out += ']';
}

void appendTyped(JsonText &out, const DataSet::Size &value) { appendTyped(out, value.value); }
void appendTyped(JsonText &out, const DataSet &value);

template <typename Container>
void appendArray(JsonText &out, const Container &values) {
  out += '[';
  bool first = true;
  for (auto it = values.begin(); it != values.end() && !out.failed(); ++it) {
    if (!first)
      out += ',';
    first = false;
    appendTyped(out, *it);
  }
  out += ']';
}

template <typename T>
void appendTyped(JsonText &out, const std::vector<T> &values) { appendArray(out, values); }
template <typename T>
void appendTyped(JsonText &out, const std::set<T> &values) { appendArray(out, values); }

void appendTypedValue(JsonText &out, const DataSet &set, const std::string &key) {
  set.visitValue(key, [&out](const auto &value) { appendTyped(out, value); });
}

enum class Form { TYPED, TEXT };

/// A data set as an object of its keys, each {"type", "value"}; a nested data
/// set is such an object again (as text, the entries' text form).
void appendEntries(JsonText &out, const DataSet &attributes, const Form form) {
  out += '{';
  bool first = true;
  for (const std::string &key : attributes.keys()) {
    if (out.failed())
      return;
    if (!first)
      out += ',';
    first = false;
    appendString(out, key);
    out += ":{";
    appendKey(out, "type");
    appendString(out, attributes.typeName(key));
    out += ',';
    appendKey(out, "value");
    if (form == Form::TYPED)
      appendTypedValue(out, attributes, key);
    else
      appendString(out, attributes.valueText(key));
    out += '}';
  }
  out += '}';
}

void appendTyped(JsonText &out, const DataSet &value) { appendEntries(out, value, Form::TYPED); }

template <typename Id, typename AppendValue>
void appendValues(JsonText &out, Iterator<Id> *nonDefault, AppendValue appendValue) {
  out += '{';
  const std::vector<unsigned int> ids = ascendingIds(nonDefault);
  for (std::size_t i = 0; i < ids.size() && !out.failed(); ++i) {
    if (i > 0)
      out += ',';
    out += '"';
    appendNumber(out, ids[i]);
    out += "\":";
    appendValue(Id(ids[i]));
  }
  out += '}';
}

/// The defaults and the non-default values of a property, each written by
/// values' members nodeDefault, edgeDefault, node(n) and edge(e).
template <typename Values>
void appendValueFields(JsonText &out, const PropertyInterface &property, const Values &values) {
  appendKey(out, "nodeDefault");
  values.nodeDefault(out);
  out += ',';
  appendKey(out, "edgeDefault");
  values.edgeDefault(out);
  out += ',';
  appendKey(out, "nodeValues");
  appendValues(out, property.getNonDefaultValuatedNodes(), [&](node n) { values.node(out, n); });
  out += ',';
  appendKey(out, "edgeValues");
  appendValues(out, property.getNonDefaultValuatedEdges(), [&](edge e) { values.edge(out, e); });
}

/// Values in the property type's text form, whatever its class.
struct TextValues {
  const PropertyInterface &property;
  void nodeDefault(JsonText &out) const { appendString(out, property.getNodeDefaultStringValue()); }
  void edgeDefault(JsonText &out) const { appendString(out, property.getEdgeDefaultStringValue()); }
  void node(JsonText &out, vmr::node n) const { appendString(out, property.getNodeStringValue(n)); }
  void edge(JsonText &out, vmr::edge e) const { appendString(out, property.getEdgeStringValue(e)); }
};

/// Values as JSON values of their type, for the property class P.
template <typename P>
struct TypedValues {
  const P &property;
  void nodeDefault(JsonText &out) const { appendTyped(out, property.getNodeDefaultValue()); }
  void edgeDefault(JsonText &out) const { appendTyped(out, property.getEdgeDefaultValue()); }
  void node(JsonText &out, vmr::node n) const { appendTyped(out, property.getNodeValue(n)); }
  void edge(JsonText &out, vmr::edge e) const { appendTyped(out, property.getEdgeValue(e)); }
};

/// Writes the value fields typed if the property is a P; false otherwise.
template <typename P>
bool appendIfClass(JsonText &out, const PropertyInterface &property) {
  const P *typed = dynamic_cast<const P *>(&property);
  if (typed == nullptr)
    return false;
  appendValueFields(out, property, TypedValues<P>{*typed});
  return true;
}

template <typename... Classes>
bool appendTypedFields(JsonText &out, const PropertyInterface &property,
                       vmr::PropertyClassList<Classes...>) {
  return (appendIfClass<Classes>(out, property) || ...);
}

void appendProperty(JsonText &out, const PropertyInterface &property, const Form form) {
  out += '{';
  appendKey(out, "name");
  appendString(out, property.getName());
  out += ',';
  appendKey(out, "type");
  appendString(out, property.getTypename());
  out += ',';
  // A class the tool does not know (from another plug-in) still has its
  // text form.
  if (form == Form::TEXT ||
      !appendTypedFields(out, property, vmr::PropertyClasses()))
    appendValueFields(out, property, TextValues{property});
  out += '}';
}

void appendGraph(JsonText &out, const Graph &graph, const Form form) {
  out += '{';
  appendKey(out, "id");
  appendNumber(out, graph.getId());
  out += ',';
  appendKey(out, "parent");
  if (graph.getSuperGraph() == &graph)
    out += "null";
  else
    appendNumber(out, graph.getSuperGraph()->getId());
  out += ',';
  appendKey(out, "nodes");
  appendIdArray(out, graph, forEachNodeRun);
  out += ',';
  appendKey(out, "edges");
  appendIdArray(out, graph, forEachEdgeRun);
  out += ',';
  appendKey(out, "attributes");
  appendEntries(out, graph.getAttributes(), form);
  out += ',';
  appendKey(out, "properties");
  out += '[';
  bool first = true;
  for (const std::string &name : graph.localPropertyNames()) {
    const PropertyInterface *property = graph.localProperty(name);
    if (property == nullptr)
      continue;
    if (!first)
      out += ',';
    first = false;
    appendProperty(out, *property, form);
  }
  out += "]}";
}

} // namespace

bool writeJson(std::ostream &stream, const Graph &root, const JsonValues values) {
  const Form form = values == JsonValues::TEXT ? Form::TEXT : Form::TYPED;
  JsonText out(stream);
  out += '{';
  appendKey(out, "nodes");
  appendNumber(out, root.numberOfNodes());
  out += ',';
  appendKey(out, "edges");
  appendEdgeEnds(out, root);
  out += ',';
  appendKey(out, "graphs");
  out += '[';
  bool first = true;
  for (const Graph *graph : graphsById(root)) {
    if (out.failed())
      return false;
    if (!first)
      out += ",\n";
    first = false;
    appendGraph(out, *graph, form);
  }
  out += "]}\n";
  return out.flush();
}

} // namespace vmr
