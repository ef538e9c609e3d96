#include "JsonDumper.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Graph.h"
#include "GraphTree.h"
#include "PropertyInterface.h"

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

void appendNumber(JsonText &out, unsigned long long value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%llu", value);
  out += digits;
}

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

void appendIdArray(JsonText &out, const std::vector<unsigned int> &ids) {
  out += '[';
  for (std::size_t i = 0; i < ids.size() && !out.failed(); ++i) {
    if (i > 0)
      out += ',';
    appendNumber(out, ids[i]);
  }
  out += ']';
}

void appendEdgeEnds(JsonText &out, const Graph &root) {
  out += '[';
  const std::vector<unsigned int> edges = ascendingIds(root.edgeIterator());
  for (std::size_t i = 0; i < edges.size() && !out.failed(); ++i) {
    if (i > 0)
      out += ',';
    out += '[';
    appendNumber(out, root.source(edge(edges[i])).id);
    out += ',';
    appendNumber(out, root.target(edge(edges[i])).id);
    out += ']';
  }
  out += ']';
}

void appendAttributes(JsonText &out, const DataSet &attributes) {
  out += '{';
  bool first = true;
  for (const std::string &key : attributes.keys()) {
    if (!first)
      out += ',';
    first = false;
    appendString(out, key);
    out += ":{";
    appendKey(out, "type");
    appendString(out, attributes.typeName(key));
    out += ',';
    appendKey(out, "value");
    appendString(out, attributes.valueText(key));
    out += '}';
  }
  out += '}';
}

template <typename Id, typename TextOf>
void appendValues(JsonText &out, Iterator<Id> *nonDefault, TextOf textOf) {
  out += '{';
  const std::vector<unsigned int> ids = ascendingIds(nonDefault);
  for (std::size_t i = 0; i < ids.size() && !out.failed(); ++i) {
    if (i > 0)
      out += ',';
    out += '"';
    appendNumber(out, ids[i]);
    out += "\":";
    appendString(out, textOf(Id(ids[i])));
  }
  out += '}';
}

void appendProperty(JsonText &out, const PropertyInterface &property) {
  out += '{';
  appendKey(out, "name");
  appendString(out, property.getName());
  out += ',';
  appendKey(out, "type");
  appendString(out, property.getTypename());
  out += ',';
  appendKey(out, "nodeDefault");
  appendString(out, property.getNodeDefaultStringValue());
  out += ',';
  appendKey(out, "edgeDefault");
  appendString(out, property.getEdgeDefaultStringValue());
  out += ',';
  appendKey(out, "nodeValues");
  appendValues(out, property.getNonDefaultValuatedNodes(),
               [&property](node n) { return property.getNodeStringValue(n); });
  out += ',';
  appendKey(out, "edgeValues");
  appendValues(out, property.getNonDefaultValuatedEdges(),
               [&property](edge e) { return property.getEdgeStringValue(e); });
  out += '}';
}

void appendGraph(JsonText &out, const Graph &graph) {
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
  appendIdArray(out, ascendingIds(graph.nodeIterator()));
  out += ',';
  appendKey(out, "edges");
  appendIdArray(out, ascendingIds(graph.edgeIterator()));
  out += ',';
  appendKey(out, "attributes");
  appendAttributes(out, graph.getAttributes());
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
    appendProperty(out, *property);
  }
  out += "]}";
}

} // namespace

bool writeJson(std::ostream &stream, const Graph &root) {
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
    appendGraph(out, *graph);
  }
  out += "]}\n";
  return out.flush();
}

} // namespace vmr
