/*
 * Turns a graph into packed byte strings and JSON texts for display, and answers later questions
 * about its nodes, properties and subgraphs. makeViewData numbers nodes and edges in iteration
 * order, and the arrays of positions, sizes, colours, labels and edge ends follow that numbering.
 * The index tables come first, since the layout and the edge ends are looked up in them.
 * nodeDetails, propertyValues and subgraphMembers then work from the finished ViewData, which
 * keeps only a pointer to the graph, so the graph must outlive it.
 */
#include "ViewData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include <vemra/BooleanProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include <vemra/IntegerProperty.h>
#include <vemra/LayoutProperty.h>
#include <vemra/PropertyInterface.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringProperty.h>
#include "Layout.h"

namespace vmr {

namespace {

// The colours a graph without viewColor is drawn in: those of vmrb render.
const Color DEFAULT_NODE_COLOUR(52, 101, 164, 255);
const Color DEFAULT_EDGE_COLOUR(136, 138, 133, 255);
/// A value longer than this is cut in the per-node answer: it is shown on
/// hover, where a whole list of a million ids helps nobody.
const std::size_t SHOWN_VALUE_BYTES = 2000;
/// The most frequent values a category legend lists; the rest are "other".
const std::size_t LISTED_CATEGORIES = 12;

// Writes the low byte first whatever the byte order of the machine: 0x01020304 goes out as 04 03
// 02 01.
void appendU32(std::string &out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.append(bytes, 4);
}

void appendF32(std::string &out, float f) {
  std::uint32_t bits;
  // The bits are copied because reading a float through an integer pointer is undefined in C++.
  // 1.0f has the bits 0x3F800000 and goes out as 00 00 80 3F.
  std::memcpy(&bits, &f, sizeof bits);
  appendU32(out, bits);
}

void appendColour(std::string &out, const Color &c) {
  const char bytes[4] = {static_cast<char>(c.getR()), static_cast<char>(c.getG()),
                         static_cast<char>(c.getB()), static_cast<char>(c.getA())};
  out.append(bytes, 4);
}

// Text from a graph file need not be valid UTF-8. The replace handler puts U+FFFD where bytes are
// bad; the default one would throw and lose the whole answer.
std::string jsonText(const nlohmann::json &value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename T>
std::vector<T> collect(Iterator<T> *it) {
  // Ownership of the iterator passes to this function, so it is deleted even when push_back
  // throws.
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<T> all;
  while (owned->hasNext())
    all.push_back(owned->next());
  return all;
}

// Gives null for a property of another type as well as for a missing one, so a viewColor that
// holds no colours falls back to the defaults.
template <typename P>
const P *viewProperty(const Graph &graph, const std::string &name) {
  return dynamic_cast<const P *>(graph.findProperty(name));
}

/// Every property name the graph sees, each found as findProperty finds it.
std::vector<const PropertyInterface *> visibleProperties(const Graph &graph) {
  // A set, because the same name may be defined on several levels of the hierarchy and must be
  // listed once. It also gives the list a fixed byte order.
  std::set<std::string> names;
  // The walk ends at a graph that is its own super-graph as well as at a null one; otherwise such
  // a root would keep it going forever.
  for (const Graph *g = &graph; g != nullptr; g = g->getSuperGraph() == g ? nullptr : g->getSuperGraph())
    for (const std::string &name : g->localPropertyNames())
      names.insert(name);
  std::vector<const PropertyInterface *> found;
  for (const std::string &name : names)
    if (const PropertyInterface *p = graph.findProperty(name))
      found.push_back(p);
  return found;
}

/// Whether the layout places the nodes anywhere: a missing layout, or one
/// with every node on one spot, says nothing.
bool layoutPlacesNodes(const LayoutProperty *layout, const std::vector<node> &nodes) {
  if (layout == nullptr || nodes.empty())
    return false;
  const Coord first = layout->getNodeValue(nodes.front());
  for (const node n : nodes) {
    const Coord c = layout->getNodeValue(n);
    // Only x and y count, as only these are sent: nodes that differ in z alone are taken as not
    // placed.
    if (c[0] != first[0] || c[1] != first[1])
      return true;
  }
  return false;
}

void indexElements(const Graph &graph, const std::vector<node> &nodes, const std::vector<edge> &edges,
                   ViewData &data) {
  const Graph &root = *graph.getRoot();
  // The tables are indexed by id and sized by the root's counts, while the index counts only this
  // graph's elements. For a subgraph with nodes 2 and 5, in that order, of a root with six nodes,
  // entry 2 holds 0, entry 5 holds 1 and the other four stay NO_INDEX.
  data.nodeIndexOf.assign(root.numberOfNodes(), NO_INDEX);
  data.edgeIndexOf.assign(root.numberOfEdges(), NO_INDEX);
  data.nodeIdOf.reserve(nodes.size());
  for (unsigned int i = 0; i < nodes.size(); ++i) {
    data.nodeIdOf.push_back(nodes[i].id);
    if (nodes[i].id < data.nodeIndexOf.size())
      data.nodeIndexOf[nodes[i].id] = i;
  }
  data.edgeIdOf.reserve(edges.size());
  for (unsigned int i = 0; i < edges.size(); ++i) {
    data.edgeIdOf.push_back(edges[i].id);
    if (edges[i].id < data.edgeIndexOf.size())
      data.edgeIndexOf[edges[i].id] = i;
  }
}

/// The positions: the graph's own, or a layout computed for it, spaced so
/// that nodes of the median size stay apart.
void placeNodes(const Graph &graph, const std::vector<node> &nodes, const std::vector<edge> &edges,
                const LayoutProgress &progress, ViewData &data) {
  const LayoutProperty *layout = viewProperty<LayoutProperty>(graph, "viewLayout");
  // Eight bytes a node: x, then y, as 32-bit floats.
  data.positions.reserve(8 * nodes.size());
  if (layoutPlacesNodes(layout, nodes)) {
    for (const node n : nodes) {
      const Coord c = layout->getNodeValue(n);
      appendF32(data.positions, c[0]);
      appendF32(data.positions, c[1]);
    }
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<NodePair> ends;
  ends.reserve(edges.size());
  // The layout knows nodes by their index from 0, not by id, so that its results come back in the
  // order of nodes and can be appended as they are.
  for (const edge e : edges)
    ends.emplace_back(data.nodeIndexOf[graph.source(e).id], data.nodeIndexOf[graph.target(e).id]);
  std::vector<Point2> computed;
  LayoutOptions options;
  options.progress = progress;
  if (!computeLayout(static_cast<unsigned int>(nodes.size()), ends, options, computed)) {
    // No positions have been appended at this point. makeViewData sees the flag and returns at
    // once, leaving the later arrays and the summary empty.
    data.stopped = true;
    return;
  }
  for (const Point2 &p : computed) {
    appendF32(data.positions, static_cast<float>(p.x));
    appendF32(data.positions, static_cast<float>(p.y));
  }
  data.layoutComputed = true;
  data.layoutSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void sizeAndColourNodes(const Graph &graph, const std::vector<node> &nodes, ViewData &data) {
  const SizeProperty *sizes = viewProperty<SizeProperty>(graph, "viewSize");
  const ColorProperty *colours = viewProperty<ColorProperty>(graph, "viewColor");
  data.sized = sizes != nullptr;
  data.nodeSizes.reserve(4 * nodes.size());
  data.nodeColours.reserve(4 * nodes.size());
  for (const node n : nodes) {
    float diameter = 0;
    if (sizes != nullptr) {
      const Size s = sizes->getNodeValue(n);
      // One diameter is sent for each node, so the larger of width and height is taken: 3 by 5
      // gives 5. Negative sizes become 0, and the check below turns an infinite one into 0 too.
      diameter = std::max(0.0f, std::max(s[0], s[1]));
      if (!std::isfinite(diameter))
        diameter = 0;
    }
    appendF32(data.nodeSizes, diameter);
    appendColour(data.nodeColours, colours != nullptr ? colours->getNodeValue(n) : DEFAULT_NODE_COLOUR);
  }
}

void joinEdges(const Graph &graph, const std::vector<edge> &edges, ViewData &data) {
  const ColorProperty *colours = viewProperty<ColorProperty>(graph, "viewColor");
  // Eight bytes an edge: the index of the source, then that of the target.
  data.edges.reserve(8 * edges.size());
  data.edgeColours.reserve(4 * edges.size());
  for (const edge e : edges) {
    // An edge of the graph has both its ends in it.
    appendU32(data.edges, data.nodeIndexOf[graph.source(e).id]);
    appendU32(data.edges, data.nodeIndexOf[graph.target(e).id]);
    appendColour(data.edgeColours, colours != nullptr ? colours->getEdgeValue(e) : DEFAULT_EDGE_COLOUR);
  }
}

void labelNodes(const Graph &graph, const std::vector<node> &nodes, ViewData &data) {
  const StringProperty *labels = viewProperty<StringProperty>(graph, "viewLabel");
  std::string text;
  std::vector<std::uint32_t> offsets;
  // There is one offset more than there are nodes, so that label i runs from offset i to offset i
  // + 1. The labels "ab", "" and "c" give the offsets 0, 2, 2, 3 and the text "abc".
  offsets.reserve(nodes.size() + 1);
  offsets.push_back(0);
  for (const node n : nodes) {
    if (labels != nullptr) {
      const std::string &label = labels->getNodeValue(n);
      // Offsets are 32 bits: labels beyond 4 GiB in all are left empty.
      if (text.size() + label.size() < 0xFFFFFFFFu)
        text += label;
    }
    // Pushed for a label that was left out as well: repeating the last offset makes it read as
    // empty and keeps the following labels with their nodes.
    offsets.push_back(static_cast<std::uint32_t>(text.size()));
  }
  data.labels.reserve(4 * offsets.size() + text.size());
  for (const std::uint32_t offset : offsets)
    appendU32(data.labels, offset);
  data.labels += text;
}

/// What a property offers the page's "colour by" and "size by".
const char *usedAs(const PropertyInterface &property) {
  const std::string type = property.getTypename();
  // numberValues depends on this pair: it tries a cast to the double type and takes whatever else
  // it gets for an integer property. A further type here needs a branch there.
  if (type == "double" || type == "integer")
    return "number";
  if (type == "string" || type == "boolean")
    return "category";
  // Null marks a property that can be listed but not chosen: the summary carries it as a JSON
  // null, and propertyValues refuses it.
  return nullptr;
}

nlohmann::json subgraphList(const Graph &graph, const ViewData &data) {
  nlohmann::json list = nlohmann::json::array();
  // Depth first, parents before children, without recursion: hierarchies
  // may be deep.
  std::vector<const Graph *> pending(graph.subGraphs().rbegin(), graph.subGraphs().rend());
  while (!pending.empty()) {
    const Graph *g = pending.back();
    pending.pop_back();
    list.push_back({{"id", g->getId()},
                    {"parent", g->getSuperGraph() != nullptr ? g->getSuperGraph()->getId() : 0},
                    {"name", g->getName()},
                    {"nodes", g->numberOfNodes()},
                    {"edges", g->numberOfEdges()}});
    const std::vector<Graph *> &children = g->subGraphs();
    // Added in reverse because the last one in is the first one out: children A and B go in as B,
    // A, so A and everything below it are listed before B.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  (void)data;
  return list;
}

void summarise(const Graph &graph, const std::string &title, ViewData &data) {
  nlohmann::json properties = nlohmann::json::array();
  for (const PropertyInterface *p : data.properties) {
    // The same test decides in propertyValues, so what the summary offers and what can be asked
    // for agree.
    const char *by = usedAs(*p);
    properties.push_back({{"name", p->getName()},
                          {"type", p->getTypename()},
                          {"by", by != nullptr ? nlohmann::json(by) : nlohmann::json()}});
  }
  std::string name = graph.getName();
  graph.getAttributes().get("name", name);
  const nlohmann::json summary = {{"title", title},
                                  {"graph", graph.getId()},
                                  {"name", name},
                                  {"nodes", data.nodeCount},
                                  {"edges", data.edgeCount},
                                  {"sized", data.sized},
                                  {"labelled", viewProperty<StringProperty>(graph, "viewLabel") != nullptr},
                                  {"layoutComputed", data.layoutComputed},
                                  {"properties", properties},
                                  {"subgraphs", subgraphList(graph, data)}};
  data.summary = jsonText(summary);
}

std::string shownValue(std::string text) {
  if (text.size() <= SHOWN_VALUE_BYTES)
    return text;
  // The byte at cut is the first one dropped. If it continues a character, cut moves back to where
  // that character starts, and the character goes as a whole: one of three bytes starting at 1999
  // leaves 1999 bytes.
  std::size_t cut = SHOWN_VALUE_BYTES;
  // Cut on a character boundary: never inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  text.resize(cut);
  return text + "…";
}

} // namespace

ViewData makeViewData(const Graph &graph, const std::string &title, const LayoutProgress &progress) {
  ViewData data;
  data.graph = &graph;
  const std::vector<node> nodes = collect(graph.nodeIterator());
  const std::vector<edge> edges = collect(graph.edgeIterator());
  data.nodeCount = static_cast<unsigned int>(nodes.size());
  data.edgeCount = static_cast<unsigned int>(edges.size());
  indexElements(graph, nodes, edges, data);
  data.nodeIds.reserve(4 * nodes.size());
  for (const node n : nodes)
    appendU32(data.nodeIds, n.id);
  placeNodes(graph, nodes, edges, progress, data);
  if (data.stopped)
    return data;
  sizeAndColourNodes(graph, nodes, data);
  joinEdges(graph, edges, data);
  labelNodes(graph, nodes, data);
  data.properties = visibleProperties(graph);
  // Must come last: it reports the property list, sized and layoutComputed, which the steps before
  // it fill in.
  summarise(graph, title, data);
  return data;
}

std::string nodeDetails(const ViewData &data, unsigned int index) {
  // An empty string means that there is no such node; it cannot be mistaken for an answer, which
  // is at least a JSON object.
  if (index >= data.nodeCount)
    return "";
  const node n(data.nodeIdOf[index]);
  nlohmann::json properties = nlohmann::json::array();
  std::string label;
  for (const PropertyInterface *p : data.properties) {
    std::string value = p->getNodeStringValue(n);
    // The label is sent in full here, while its copy in the property list may be cut. Without a
    // viewLabel it stays empty.
    if (p->getName() == "viewLabel")
      label = value;
    properties.push_back({{"name", p->getName()}, {"type", p->getTypename()}, {"value", shownValue(value)}});
  }
  const nlohmann::json details = {{"index", index},
                                  {"id", n.id},
                                  {"label", label},
                                  {"degree", data.graph->deg(n)},
                                  {"properties", properties}};
  return jsonText(details);
}

namespace {

const PropertyInterface *propertyNamed(const ViewData &data, const std::string &name) {
  for (const PropertyInterface *p : data.properties)
    if (p->getName() == name)
      return p;
  return nullptr;
}

void numberValues(const PropertyInterface &property, const ViewData &data, std::string &summary,
                  std::string &values) {
  const auto *doubles = dynamic_cast<const DoubleProperty *>(&property);
  const auto *integers = dynamic_cast<const IntegerProperty *>(&property);
  // The limits start the wrong way round so that the first finite value sets both.
  double low = HUGE_VAL, high = -HUGE_VAL;
  values.reserve(4 * data.nodeCount);
  for (const unsigned int id : data.nodeIdOf) {
    const double v = doubles != nullptr ? doubles->getNodeValue(node(id))
                                        : static_cast<double>(integers->getNodeValue(node(id)));
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
    // A value that is not finite is left out of the range but still sent, since value i must
    // belong to node i.
    appendF32(values, static_cast<float>(v));
  }
  // Holds when there was no finite value at all, or no node: the range is then 0 to 0 instead of
  // two infinities, which JSON cannot express.
  if (!(low <= high))
    low = high = 0;
  summary = jsonText({{"kind", "number"}, {"name", property.getName()}, {"min", low}, {"max", high}});
}

void categoryValues(const PropertyInterface &property, const ViewData &data, std::string &summary,
                    std::string &values) {
  // The codes depend on the counts over all nodes, so the values are kept here for a second pass
  // instead of being asked for again.
  std::vector<std::string> text;
  text.reserve(data.nodeCount);
  std::unordered_map<std::string, unsigned int> counts;
  for (const unsigned int id : data.nodeIdOf) {
    text.push_back(property.getNodeStringValue(node(id)));
    ++counts[text.back()];
  }
  std::vector<std::pair<std::string, unsigned int>> ranked(counts.begin(), counts.end());
  // Most frequent first, ties in byte order, so that the legend is the same
  // on every run.
  std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (ranked.size() > LISTED_CATEGORIES)
    ranked.resize(LISTED_CATEGORIES);
  std::unordered_map<std::string, unsigned int> code;
  nlohmann::json categories = nlohmann::json::array();
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    // The code is found by the full value and only the legend shows the cut one, so two long
    // values with the same beginning keep separate codes.
    code[ranked[i].first] = static_cast<unsigned int>(i);
    categories.push_back({{"value", shownValue(ranked[i].first)}, {"count", ranked[i].second}});
  }
  values.reserve(4 * data.nodeCount);
  for (const std::string &t : text) {
    const auto found = code.find(t);
    // The code after the last listed one stands for all other values. With 15 different values,
    // the 12 most frequent get 0 to 11 and the remaining three share 12.
    appendU32(values, found != code.end() ? found->second : static_cast<unsigned int>(ranked.size()));
  }
  summary = jsonText({{"kind", "category"}, {"name", property.getName()}, {"categories", categories}});
}

} // namespace

// Returns false, with both strings left as they were, when the name is unknown or its type is not
// one that usedAs accepts.
bool propertyValues(const ViewData &data, const std::string &name, std::string &summary,
                    std::string &values) {
  const PropertyInterface *property = propertyNamed(data, name);
  const char *by = property != nullptr ? usedAs(*property) : nullptr;
  if (by == nullptr)
    return false;
  summary.clear();
  // The helpers append to values, so bytes left from an earlier call would shift every node's
  // value.
  values.clear();
  if (std::strcmp(by, "number") == 0)
    numberValues(*property, data, summary, values);
  else
    categoryValues(*property, data, summary, values);
  return true;
}

bool subgraphMembers(const ViewData &data, unsigned int id, bool nodes, std::string &indices) {
  // 0 is the id of the root, which is never below the graph served.
  if (id == 0 || data.graph == nullptr)
    return false;
  const Graph *sub = data.graph->getRoot()->descendantGraph(id);
  // Only subgraphs of the graph served: its own id and those above it are
  // not shown in its picker.
  const Graph *above = sub;
  // Climbs from sub until it meets the graph served or runs out of parents. It ends null when the
  // id is unknown or belongs to another branch of the hierarchy.
  while (above != nullptr && above != data.graph)
    above = above->getSuperGraph() == above ? nullptr : above->getSuperGraph();
  if (sub == nullptr || sub == data.graph || above == nullptr)
    return false;
  // From here on sub is known to lie below the graph served, so its elements are among those that
  // indexElements numbered. For a graph elsewhere, the tables could give NO_INDEX.
  indices.clear();
  if (nodes) {
    std::unique_ptr<Iterator<node>> it(sub->nodeIterator());
    indices.reserve(4 * static_cast<std::size_t>(sub->numberOfNodes()));
    while (it->hasNext())
      appendU32(indices, data.nodeIndexOf[it->next().id]);
  } else {
    std::unique_ptr<Iterator<edge>> it(sub->edgeIterator());
    indices.reserve(4 * static_cast<std::size_t>(sub->numberOfEdges()));
    while (it->hasNext())
      appendU32(indices, data.edgeIndexOf[it->next().id]);
  }
  return true;
}

} // namespace vmr
