// The GEXF writer: one pass over the root's nodes and then its edges, each
// with its values formatted straight into a buffer that goes to the stream
// a megabyte at a time. What to write for each property side is settled
// first, from the property's defaults and counts, so the pass itself only
// formats.

#include "GexfWriter.h"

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
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <vemra/DataMem.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>

#include <vemra/PropertyClasses.h>

#include "ElementSides.h"
#include "GexfNames.h"
#include "GexfValues.h"
#include "OutputBuffer.h"
#include "SubGraphs.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace gexf {

namespace {

const unsigned int PROGRESS_STEP = 1u << 16;

/// The output: a buffer flushed to the stream when full, text escaped for
/// XML on the way; a string XML 1.0 cannot hold fails the writer.
using Output = textformats::XmlOutput;

/// Reals in Java's words for the values that are not numbers, which Gephi
/// and Python read alike.
template <typename R>
void putReal(Output &out, R v) {
  out.putReal(v, textformats::JAVA_WORDS);
}

// --- the two sides of a property ---------------------------------------------------

using textformats::EdgeSide;
using textformats::NodeSide;

/// Whether a text form may hold a NaN, which equals no value, itself
/// included: an element that holds no value of its own then reads back as
/// one that does unless it is left out.
bool mayHoldNaN(const std::string &text) {
  for (std::size_t i = 0; i + 3 <= text.size(); ++i)
    if ((text[i] | 0x20) == 'n' && (text[i + 1] | 0x20) == 'a' && (text[i + 2] | 0x20) == 'n')
      return true;
  return false;
}

// --- the values of one attribute ------------------------------------------------------

/// One attribute's values for one kind of element.
class Column {
public:
  Column(const PropertyInterface *p, const Graph *only) : p(p), only(only) {}
  virtual ~Column() {}
  /// Writes the element's <attvalue> when it has one; false when a string
  /// cannot be written.
  virtual bool write(Output &out, std::uint32_t id) = 0;
  void setId(const std::string &attributeId) { open = "<attvalue for=\"" + attributeId + "\" value=\""; }

  /// The property, null for a membership.
  const PropertyInterface *p;
  /// The subgraph whose local property this is (its elements, and the others
  /// that hold a value of their own); null for the root's.
  const Graph *only;
  std::string open;
};

template <typename Side>
class SideColumn : public Column {
public:
  SideColumn(const PropertyInterface &p, const Graph *only)
      : Column(&p, only), skipUnheld(mayHoldNaN(Side::defaultText(p))) {}

protected:
  /// Whether the element gets a value: every element of the graph, but a
  /// NaN default is what the element has only when it holds nothing.
  bool wanted(std::uint32_t id) const {
    if (only != nullptr && !Side::contains(*only, id) && !Side::holdsOwn(*p, id))
      return false;
    return !skipUnheld || Side::holdsOwn(*p, id);
  }
  bool skipUnheld;
};

bool putValue(Output &out, bool v) {
  out.put(v ? "true" : "false");
  return true;
}
bool putValue(Output &out, int v) {
  out.putNumber(v);
  return true;
}
bool putValue(Output &out, double v) {
  putReal(out, v);
  return true;
}
bool putValue(Output &out, const std::string &v) { return out.putEscaped(v); }

template <typename T>
struct FormattedHere : std::disjunction<std::is_same<T, bool>, std::is_same<T, int>, std::is_same<T, double>,
                                        std::is_same<T, std::string>> {};

/// The values of the classes GEXF has, formatted here.
template <typename Property, typename Side>
class ValueColumn : public SideColumn<Side> {
public:
  ValueColumn(const Property &p, const Graph *only) : SideColumn<Side>(p, only), typed(p) {}
  bool write(Output &out, std::uint32_t id) override {
    if (!this->wanted(id))
      return true;
    out.put(this->open);
    if (!putValue(out, Side::value(typed, id)))
      return false;
    out.put("\"/>");
    return true;
  }

private:
  const Property &typed;
};

/// Our other classes, in their text forms.
template <typename Side>
class TextColumn : public SideColumn<Side> {
public:
  TextColumn(const PropertyInterface &p, const Graph *only) : SideColumn<Side>(p, only) {}
  bool write(Output &out, std::uint32_t id) override {
    if (!this->wanted(id))
      return true;
    out.put(this->open);
    if (!out.putEscaped(Side::text(*this->p, id)))
      return false;
    out.put("\"/>");
    return true;
  }
};

/// "true" for the members of a subgraph.
template <typename Side>
class MemberColumn : public Column {
public:
  explicit MemberColumn(const Graph &subGraph) : Column(nullptr, nullptr), subGraph(subGraph) {}
  bool write(Output &out, std::uint32_t id) override {
    if (!Side::contains(subGraph, id))
      return true;
    out.put(open);
    out.put("true\"/>");
    return true;
  }

private:
  const Graph &subGraph;
};

template <typename Side>
std::unique_ptr<Column> columnFor(const PropertyInterface &p, const Graph *only) {
  if (auto *d = dynamic_cast<const vmr::DoubleProperty *>(&p))
    return std::make_unique<ValueColumn<vmr::DoubleProperty, Side>>(*d, only);
  if (auto *i = dynamic_cast<const vmr::IntegerProperty *>(&p))
    return std::make_unique<ValueColumn<vmr::IntegerProperty, Side>>(*i, only);
  if (auto *b = dynamic_cast<const vmr::BooleanProperty *>(&p))
    return std::make_unique<ValueColumn<vmr::BooleanProperty, Side>>(*b, only);
  if (auto *s = dynamic_cast<const vmr::StringProperty *>(&p))
    return std::make_unique<ValueColumn<vmr::StringProperty, Side>>(*s, only);
  return std::make_unique<TextColumn<Side>>(p, only);
}

/// GEXF's type of a property class's values.
const char *gexfTypeOf(const PropertyInterface &p) {
  if (dynamic_cast<const vmr::DoubleProperty *>(&p))
    return "double";
  if (dynamic_cast<const vmr::IntegerProperty *>(&p))
    return "integer";
  if (dynamic_cast<const vmr::BooleanProperty *>(&p))
    return "boolean";
  return "string";
}

// --- the document -------------------------------------------------------------------

/// How one side of a view property (or weight) goes out.
struct NativeSide {
  const PropertyInterface *property = nullptr;
  /// Whether the native form is written on every element.
  bool written = false;
  /// Whether the native form carries every value exactly.
  bool exact = true;
};

/// A fresh property's default of the side, the class's own.
template <typename Side>
std::string classDefault(const PropertyInterface &p, Graph &root) {
  std::unique_ptr<PropertyInterface> fresh(p.clonePrototype(&root, p.getName()));
  return fresh == nullptr ? std::string() : Side::defaultText(*fresh);
}

template <typename Side>
bool holdsSomething(const PropertyInterface &p, Graph &root) {
  return Side::held(p) != 0 || Side::defaultText(p) != classDefault<Side>(p, root);
}

class Writer {
public:
  Writer(std::ostream &os, Graph &graph, vmr::ProgressReporter *progress)
      : out(os), root(*graph.getRoot()), progress(progress) {}

  bool write(std::string &reason);

private:
  bool checkReserved();
  bool chooseHierarchy();
  bool planProperties();
  template <typename Side>
  bool planSide(const Graph &owner, const PropertyInterface &p, bool &declared);
  template <typename Side>
  void planNative(const PropertyInterface &p, NativeSide &side, bool finiteOnly);
  template <typename Side>
  bool declare(const Graph &owner, const PropertyInterface &p, bool native, bool withColumn);
  bool declareMembership();
  bool writeHeader();
  bool writeAttributes();
  bool writeDatasets();
  bool writeNodes();
  bool writeEdges();
  bool writeNodeId(std::uint32_t n);
  bool writeColumns(std::vector<std::unique_ptr<Column>> &columns, std::uint32_t id);
  bool writeNodeViz(std::uint32_t n);
  bool writeEdgeViz(std::uint32_t e);
  bool goOn(unsigned long long done);
  /// Fails for the string that in (or the document's output) could not write.
  bool badString(const std::string &where, const Output *in = nullptr);
  bool refuse(const std::string &why);
  std::string nextId() { return std::to_string(attributeCount++); }

  Output out;
  Graph &root;
  vmr::ProgressReporter *progress;
  std::string failure;
  unsigned int attributeCount = 0;
  std::vector<const Graph *> subGraphs;
  /// The <attribute> declarations of each class, as text.
  std::string nodeDeclarations, edgeDeclarations;
  std::vector<std::unique_ptr<Column>> nodeColumns, edgeColumns;

  const vmr::StringProperty *ids = nullptr, *types = nullptr, *starts = nullptr, *ends = nullptr;
  std::string defaultEdgeType = "directed";
  /// Hierarchy as pid: each node's innermost subgraph's group node, or none.
  bool groups = false;
  std::vector<std::uint32_t> pidOf;

  NativeSide layoutNodes, colorNodes, colorEdges, sizeNodes, sizeEdges, labelNodes, labelEdges,
      weightEdges;
  const vmr::LayoutProperty *layout = nullptr;
  const vmr::ColorProperty *color = nullptr;
  const vmr::SizeProperty *size = nullptr;
  const vmr::StringProperty *label = nullptr;
  const vmr::DoubleProperty *weight = nullptr;
  unsigned long long sinceProgress = 0;
};

bool Writer::badString(const std::string &where, const Output *in) {
  failure = "unwritable: the string " + shownValue((in != nullptr ? *in : out).badText()) + " of " + where +
            " is not valid UTF-8 or holds a character XML 1.0 cannot hold";
  return false;
}

bool Writer::refuse(const std::string &why) {
  failure = "unwritable: " + why;
  return false;
}

bool Writer::goOn(unsigned long long done) {
  if (++sinceProgress < PROGRESS_STEP)
    return true;
  sinceProgress = 0;
  if (!out.good()) {
    failure = "unwritable: the output cannot be written";
    return false;
  }
  if (progress == nullptr ||
      progress->progress(done, root.numberOfNodes() + 0ull + root.numberOfEdges()))
    return true;
  failure = "cancelled";
  return false;
}

// The reserved properties are written in their places only: whatever those
// cannot say is refused rather than changed.
bool Writer::checkReserved() {
  const auto stringProperty = [&](const char *name, const vmr::StringProperty *&into) {
    const PropertyInterface *p = root.localProperty(name);
    if (p == nullptr)
      return true;
    into = dynamic_cast<const vmr::StringProperty *>(p);
    return into != nullptr ||
           refuse(std::string("the property \"") + name + "\" is kept for GEXF's " +
                  (name == std::string(ID_PROPERTY) ? "ids" : "element data") +
                  " and must be a string property, not " + p->getTypename());
  };
  if (!stringProperty(ID_PROPERTY, ids) || !stringProperty(TYPE_PROPERTY, types) ||
      !stringProperty(START_PROPERTY, starts) || !stringProperty(END_PROPERTY, ends))
    return false;
  // The graph's defaultedgetype is the default of the edge types when they
  // are kept, so that they read back with it; else the attribute's.
  std::string edgeType;
  const auto valid = [](const std::string &t) { return t == "undirected" || t == "mutual" || t == "directed"; };
  if (types != nullptr && valid(types->getEdgeDefaultValue()))
    defaultEdgeType = types->getEdgeDefaultValue();
  else if (root.getAttributes().get(DEFAULT_EDGE_TYPE_ATTRIBUTE, edgeType) && valid(edgeType))
    defaultEdgeType = edgeType;
  const unsigned int nodeCount = root.numberOfNodes();
  if (ids != nullptr) {
    std::unordered_map<std::string_view, std::uint32_t> seen;
    seen.reserve(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
      const std::string &id = ids->getNodeValue(vmr::node(n));
      if (id.empty())
        return refuse("node " + std::to_string(n) + " has no \"" + ID_PROPERTY + "\" value");
      const auto inserted = seen.emplace(id, n);
      if (!inserted.second)
        return refuse("nodes " + std::to_string(inserted.first->second) + " and " + std::to_string(n) +
                      " have the same \"" + ID_PROPERTY + "\" " + shownValue(id));
    }
  }
  if (types != nullptr) {
    if (types->numberOfNonDefaultValuatedNodes() != 0 || !types->getNodeDefaultValue().empty())
      return refuse(std::string("the property \"") + TYPE_PROPERTY + "\" holds node values");
    for (std::uint32_t e = 0; e < root.numberOfEdges(); ++e) {
      const std::string &t = types->getEdgeValue(vmr::edge(e));
      if (t != "directed" && t != "undirected" && t != "mutual")
        return refuse(std::string("the property \"") + TYPE_PROPERTY + "\" holds " + shownValue(t) +
                      " on edge " + std::to_string(e) + ", not directed, undirected or mutual");
    }
  }
  return true;
}

// Gephi's hierarchy says a subgraph as "the children of a node": each node
// names one parent, so the subgraphs must nest as a tree whose every
// subgraph is what the reader makes of a group node. Anything else goes as
// our membership attributes, which say every hierarchy.
bool Writer::chooseHierarchy() {
  if (subGraphs.empty())
    return true;
  const std::uint32_t none = 0xFFFFFFFFu;
  const unsigned int nodeCount = root.numberOfNodes();
  std::unordered_map<std::string, std::uint32_t> nodeById;
  if (ids == nullptr) {
    // ids are the indices
  } else {
    nodeById.reserve(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n)
      nodeById.emplace(ids->getNodeValue(vmr::node(n)), n);
  }
  const auto nodeNamed = [&](const std::string &id) -> std::uint32_t {
    if (ids != nullptr) {
      const auto at = nodeById.find(id);
      return at == nodeById.end() ? none : at->second;
    }
    std::uint32_t n = 0;
    const std::from_chars_result r = std::from_chars(id.data(), id.data() + id.size(), n);
    if (r.ec != std::errc() || r.ptr != id.data() + id.size() || n >= nodeCount || std::to_string(n) != id)
      return none;
    return n;
  };
  for (const std::string &name : root.localPropertyNames())
    if (dynamic_cast<const vmr::GraphProperty *>(root.localProperty(name)) != nullptr)
      return true; // its values name subgraphs, which pid makes only at the end
  // The reader's subgraph of each node's innermost group, by position in
  // the order the reader makes them.
  std::vector<std::uint32_t> innermost(nodeCount, none);
  std::unordered_map<const Graph *, std::uint32_t> indexOf;
  std::vector<std::uint32_t> groupNode;
  for (std::size_t i = 0; i < subGraphs.size(); ++i) {
    const Graph &g = *subGraphs[i];
    std::string pid, name;
    const vmr::DataSet &set = g.getAttributes();
    if (set.size() != 2 || !set.get(PID_ATTRIBUTE, pid) || !set.get(SUBGRAPH_NAME_ATTRIBUTE, name) ||
        !g.localPropertyNames().empty() || g.numberOfNodes() == 0)
      return true;
    const std::uint32_t p = nodeNamed(pid);
    const Graph *parent = g.getSuperGraph();
    if (p == none || g.containsNode(vmr::node(p)) || !parent->containsNode(vmr::node(p)))
      return true;
    std::string expectedName = label != nullptr ? label->getNodeValue(vmr::node(p)) : std::string();
    if (expectedName.empty())
      expectedName = pid;
    if (name != expectedName)
      return true;
    const std::uint32_t parentIndex = parent == &root ? none : indexOf.count(parent) ? indexOf[parent] : none - 1;
    if (parentIndex == none - 1)
      return true;
    // The group nodes must be distinct, and siblings disjoint: every member
    // must come from the parent's own children.
    for (std::uint32_t q : groupNode)
      if (q == p)
        return true;
    std::unique_ptr<vmr::Iterator<vmr::node>> members(g.nodeIterator());
    while (members->hasNext()) {
      const std::uint32_t n = members->next().id;
      if (innermost[n] != parentIndex)
        return true;
      innermost[n] = std::uint32_t(i);
    }
    indexOf[&g] = std::uint32_t(i);
    groupNode.push_back(p);
  }
  // The group node of a subgraph lies in its parent, but not in a sibling's
  // child: it must be a child of the parent itself.
  for (std::size_t i = 0; i < subGraphs.size(); ++i) {
    const Graph *parent = subGraphs[i]->getSuperGraph();
    const std::uint32_t parentIndex = parent == &root ? none : indexOf[parent];
    if (innermost[groupNode[i]] != parentIndex)
      return true;
  }
  // The reader makes the subgraphs in the order of each node's first
  // appearance as a parent, ancestors first, with the ids 1, 2, ...; each
  // holds every edge between two of its members.
  std::vector<std::uint32_t> groupOfNode(nodeCount, none);
  for (std::size_t i = 0; i < groupNode.size(); ++i)
    groupOfNode[groupNode[i]] = std::uint32_t(i);
  std::vector<std::uint32_t> order;
  std::vector<std::uint8_t> made(groupNode.size(), 0);
  std::vector<std::uint32_t> chain;
  for (std::uint32_t n = 0; n < nodeCount; ++n) {
    chain.clear();
    for (std::uint32_t g = innermost[n]; g != none && !made[g];) {
      chain.push_back(g);
      const Graph *parent = subGraphs[g]->getSuperGraph();
      g = parent == &root ? none : indexOf[parent];
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      made[*it] = 1;
      order.push_back(*it);
    }
  }
  for (std::size_t k = 0; k < order.size(); ++k)
    if (subGraphs[order[k]]->getId() != k + 1)
      return true;
  if (order.size() != subGraphs.size())
    return true;
  // Each edge lies in the innermost subgraph around both its ends and in
  // those around that one: counted up the chain, a subgraph that would get
  // more edges than it holds stops the count, so this costs no more than
  // the memberships themselves.
  std::vector<std::uint32_t> depth(subGraphs.size(), 0), parentOf(subGraphs.size(), none);
  for (std::uint32_t k : order) {
    const Graph *parent = subGraphs[k]->getSuperGraph();
    parentOf[k] = parent == &root ? none : indexOf[parent];
    depth[k] = parentOf[k] == none ? 1 : depth[parentOf[k]] + 1;
  }
  const auto depthOf = [&](std::uint32_t g) { return g == none ? 0u : depth[g]; };
  std::vector<unsigned int> induced(subGraphs.size(), 0);
  for (std::uint32_t e = 0; e < root.numberOfEdges(); ++e) {
    std::uint32_t a = innermost[root.source(vmr::edge(e)).id];
    std::uint32_t b = innermost[root.target(vmr::edge(e)).id];
    while (depthOf(a) > depthOf(b))
      a = parentOf[a];
    while (depthOf(b) > depthOf(a))
      b = parentOf[b];
    while (a != b) {
      a = parentOf[a];
      b = parentOf[b];
    }
    for (; a != none; a = parentOf[a])
      if (++induced[a] > subGraphs[a]->numberOfEdges())
        return true;
  }
  for (std::size_t k = 0; k < subGraphs.size(); ++k)
    if (induced[k] != subGraphs[k]->numberOfEdges())
      return true;
  groups = true;
  pidOf.assign(nodeCount, none);
  for (std::uint32_t n = 0; n < nodeCount; ++n)
    if (innermost[n] != none)
      pidOf[n] = groupNode[innermost[n]];
  return true;
}

template <typename Side>
bool Writer::declare(const Graph &owner, const PropertyInterface &p, bool native, bool withColumn) {
  std::string &to = Side::nodes ? nodeDeclarations : edgeDeclarations;
  const std::string id = nextId();
  const bool local = owner.getId() != 0;
  std::ostringstream declaration;
  Output escaped(declaration);
  escaped.put("<attribute id=\"" + id + "\" title=\"");
  const std::string title = local ? p.getName() + " (subgraph " + std::to_string(owner.getId()) + ")"
                                  : p.getName();
  if (!escaped.putEscaped(title))
    return badString("a property name", &escaped);
  escaped.put("\" type=\"");
  escaped.put(gexfTypeOf(p));
  escaped.put("\" vmr:type=\"");
  escaped.put(p.getTypename());
  escaped.put('"');
  if (native)
    escaped.put(" vmr:native=\"true\"");
  if (local) {
    escaped.put(" vmr:graph=\"" + std::to_string(owner.getId()) + "\" vmr:name=\"");
    if (!escaped.putEscaped(p.getName()))
      return badString("a property name", &escaped);
    escaped.put('"');
  }
  // A default that is the class's own goes without saying (readers such as
  // networkx read an empty <default> as the text "None"); GEXF's own forms
  // have defaults of their own, so a native side always says its default.
  if (!native && Side::defaultText(p) == classDefault<Side>(p, root)) {
    escaped.put("/>\n");
  } else {
    escaped.put("><default>");
    if (!escaped.putEscaped(Side::defaultText(p), false))
      return badString("the default of property " + shownValue(p.getName()), &escaped);
    escaped.put("</default></attribute>\n");
  }
  escaped.flush();
  to += declaration.str();
  if (withColumn) {
    std::unique_ptr<Column> column = columnFor<Side>(p, local ? &owner : nullptr);
    column->setId(id);
    (Side::nodes ? nodeColumns : edgeColumns).push_back(std::move(column));
  }
  return true;
}

template <typename Side>
void Writer::planNative(const PropertyInterface &p, NativeSide &side, bool finiteOnly) {
  side.property = &p;
  side.written = holdsSomething<Side>(p, root);
  if (!finiteOnly || !side.written)
    return;
  const unsigned int count = Side::nodes ? root.numberOfNodes() : root.numberOfEdges();
  // The default first (id "count"), then every element.
  for (std::uint32_t id = 0; id <= count && side.exact; ++id) {
    vmr::Coord v;
    if (auto *l = dynamic_cast<const vmr::LayoutProperty *>(&p))
      v = id == count ? l->getNodeDefaultValue() : l->getNodeValue(vmr::node(id));
    else if (auto *s = dynamic_cast<const vmr::SizeProperty *>(&p))
      v = id == count ? vmr::Coord(Side::defaultValue(*s)) : vmr::Coord(Side::value(*s, id));
    side.exact = std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
    if (side.exact && dynamic_cast<const vmr::SizeProperty *>(&p) != nullptr)
      side.exact = std::memcmp(&v[0], &v[1], sizeof(float)) == 0 && std::memcmp(&v[0], &v[2], sizeof(float)) == 0;
  }
}

// Each side of a property that holds anything gets an attribute with a value
// on every element, or GEXF's own form where it has one; a property that
// holds nothing at all is still declared, once, so that it comes back.
bool Writer::planProperties() {
  const auto nativeDefault = [&](const PropertyInterface &p, bool nodes, bool isWeight) {
    if (isWeight) {
      const auto *w = static_cast<const vmr::DoubleProperty *>(&p);
      const double d = w->getEdgeDefaultValue();
      return std::memcmp(&d, &DEFAULT_WEIGHT, sizeof d) == 0;
    }
    return nodes ? p.getNodeDefaultStringValue() == classDefault<NodeSide>(p, root)
                 : p.getEdgeDefaultStringValue() == classDefault<EdgeSide>(p, root);
  };
  for (const std::string &name : root.localPropertyNames()) {
    const PropertyInterface *p = root.localProperty(name);
    if (p == nullptr || p == ids || p == types || p == starts || p == ends)
      continue;
    bool nodeNative = false, edgeNative = false;
    NativeSide *nodeSide = nullptr, *edgeSide = nullptr;
    bool edgeAlsoOurs = false;
    if (name == LAYOUT_PROPERTY && (layout = dynamic_cast<const vmr::LayoutProperty *>(p))) {
      planNative<NodeSide>(*p, layoutNodes, true);
      nodeNative = true;
      nodeSide = &layoutNodes;
    } else if (name == COLOR_PROPERTY && (color = dynamic_cast<const vmr::ColorProperty *>(p))) {
      planNative<NodeSide>(*p, colorNodes, false);
      planNative<EdgeSide>(*p, colorEdges, false);
      nodeNative = edgeNative = true;
      nodeSide = &colorNodes;
      edgeSide = &colorEdges;
      edgeAlsoOurs = true; // networkx reads no viz of edges
    } else if (name == SIZE_PROPERTY && (size = dynamic_cast<const vmr::SizeProperty *>(p))) {
      planNative<NodeSide>(*p, sizeNodes, true);
      planNative<EdgeSide>(*p, sizeEdges, true);
      nodeNative = edgeNative = true;
      nodeSide = &sizeNodes;
      edgeSide = &sizeEdges;
      edgeAlsoOurs = true;
    } else if (name == LABEL_PROPERTY && (label = dynamic_cast<const vmr::StringProperty *>(p))) {
      planNative<NodeSide>(*p, labelNodes, false);
      planNative<EdgeSide>(*p, labelEdges, false);
      nodeNative = edgeNative = true;
      nodeSide = &labelNodes;
      edgeSide = &labelEdges;
    } else if (name == WEIGHT_PROPERTY && (weight = dynamic_cast<const vmr::DoubleProperty *>(p))) {
      planNative<EdgeSide>(*p, weightEdges, false);
      edgeNative = true;
      edgeSide = &weightEdges;
    }
    const bool isWeight = edgeSide == &weightEdges;
    bool anything = false;
    // A side's key: ours where the native form cannot hold its values (or,
    // for what networkx reads no native form of, holds any), the native
    // form's where its default differs, none where that says it all; a side
    // without a native form gets ours when it holds something.
    const auto declareSide = [&](auto sideTag, bool native, const NativeSide *side, bool alsoOurs) {
      using Side = decltype(sideTag);
      const bool nodes = Side::nodes;
      if (!native) {
        if (!holdsSomething<Side>(*p, root))
          return true;
        anything = true;
        return declare<Side>(root, *p, false, true);
      }
      bool declared = true;
      if (!side->exact || (alsoOurs && side->written)) {
        declared = declare<Side>(root, *p, false, true);
        anything = true;
      } else if (!nativeDefault(*p, nodes, !nodes && isWeight)) {
        declared = declare<Side>(root, *p, true, false);
        anything = true;
      }
      anything = anything || side->written;
      return declared;
    };
    if (!declareSide(NodeSide(), nodeNative, nodeSide, false) ||
        !declareSide(EdgeSide(), edgeNative, edgeSide, edgeAlsoOurs))
      return false;
    if (!anything) {
      const bool ok = nodeNative || !edgeNative ? declare<NodeSide>(root, *p, nodeNative, false)
                                                : declare<EdgeSide>(root, *p, true, false);
      if (!ok)
        return false;
    }
  }
  for (const Graph *g : subGraphs)
    for (const std::string &name : g->localPropertyNames()) {
      const PropertyInterface *p = g->localProperty(name);
      if (p == nullptr)
        continue;
      const bool nodes = holdsSomething<NodeSide>(*p, root), edges = holdsSomething<EdgeSide>(*p, root);
      if ((nodes || !edges) && !declare<NodeSide>(*g, *p, false, nodes))
        return false;
      if (edges && !declare<EdgeSide>(*g, *p, false, true))
        return false;
    }
  return true;
}

bool Writer::declareMembership() {
  if (groups)
    return true;
  for (const Graph *g : subGraphs) {
    const std::string id = std::to_string(g->getId());
    const std::string parent = std::to_string(g->getSuperGraph()->getId());
    for (int side = 0; side < 2; ++side) {
      if (side == 1 && g->numberOfEdges() == 0)
        continue;
      const std::string attributeId = nextId();
      (side == 0 ? nodeDeclarations : edgeDeclarations) +=
          "<attribute id=\"" + attributeId + "\" title=\"subgraph " + id +
          "\" type=\"boolean\" vmr:type=\"boolean\" vmr:subgraph=\"" + id + "\" vmr:parent=\"" + parent +
          "\"><default>false</default></attribute>\n";
      std::unique_ptr<Column> column;
      if (side == 0)
        column = std::make_unique<MemberColumn<NodeSide>>(*g);
      else
        column = std::make_unique<MemberColumn<EdgeSide>>(*g);
      column->setId(attributeId);
      (side == 0 ? nodeColumns : edgeColumns).push_back(std::move(column));
    }
  }
  return true;
}

bool Writer::writeHeader() {
  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:viz=\"http://www.gexf.net/1.2draft/viz\""
          " xmlns:vmr=\"");
  out.put(EXTENSION_NAMESPACE);
  out.put("\" version=\"1.2\">\n<meta><creator>Vemra GEXF Export</creator></meta>\n");
  const vmr::DataSet &set = root.getAttributes();
  out.put("<graph defaultedgetype=\"");
  out.put(defaultEdgeType);
  std::string mode, timeFormat, name;
  out.put(set.get(MODE_ATTRIBUTE, mode) && mode == "dynamic" ? "\" mode=\"dynamic\"" : "\" mode=\"static\"");
  if (set.get(TIME_FORMAT_ATTRIBUTE, timeFormat)) {
    out.put(" timeformat=\"");
    if (!out.putEscaped(timeFormat))
      return badString("the time format");
    out.put('"');
  }
  if (set.get(NAME_ATTRIBUTE, name) && !name.empty()) {
    out.put(" name=\"");
    if (!out.putEscaped(name))
      return badString("the graph's name");
    out.put('"');
  }
  out.put(">\n");
  return true;
}

bool Writer::writeAttributes() {
  if (!nodeDeclarations.empty()) {
    out.put("<attributes class=\"node\" mode=\"static\">\n");
    out.put(nodeDeclarations);
    out.put("</attributes>\n");
  }
  if (!edgeDeclarations.empty()) {
    out.put("<attributes class=\"edge\" mode=\"static\">\n");
    out.put(edgeDeclarations);
    out.put("</attributes>\n");
  }
  return true;
}

/// Whether the root's attributes are all, and exactly, what the <graph>
/// element written with this defaultedgetype says to our reader.
bool saidByGraphElement(const vmr::DataSet &set, const std::string &defaultEdgeType) {
  std::string kept;
  if (set.get(DEFAULT_EDGE_TYPE_ATTRIBUTE, kept) != (defaultEdgeType != "directed") ||
      (defaultEdgeType != "directed" && kept != defaultEdgeType))
    return false;
  for (const std::string &key : set.keys()) {
    std::string v;
    if (!set.get(key, v))
      return false;
    if (key == NAME_ATTRIBUTE ? v.empty()
        : key == DEFAULT_EDGE_TYPE_ATTRIBUTE ? false
        : key == MODE_ATTRIBUTE ? v != "dynamic"
        : key != TIME_FORMAT_ATTRIBUTE)
      return false;
  }
  return true;
}

bool Writer::writeDatasets() {
  const auto writeOne = [&](const Graph &g) {
    std::ostringstream text;
    vmr::DataSet::write(text, g.getAttributes());
    out.put("<vmr:dataset graph=\"" + std::to_string(g.getId()) + "\">");
    if (!out.putEscaped(text.str(), false))
      return badString("the attributes of graph " + std::to_string(g.getId()));
    out.put("</vmr:dataset>\n");
    return true;
  };
  if (!saidByGraphElement(root.getAttributes(), defaultEdgeType) && !writeOne(root))
    return false;
  if (!groups)
    for (const Graph *g : subGraphs)
      if (g->getAttributes().size() != 0 && !writeOne(*g))
        return false;
  return true;
}

bool Writer::writeNodeId(std::uint32_t n) {
  if (ids == nullptr) {
    out.putNumber(n);
    return true;
  }
  return out.putEscaped(ids->getNodeValue(vmr::node(n))) || badString("a node id");
}

bool Writer::writeColumns(std::vector<std::unique_ptr<Column>> &columns, std::uint32_t id) {
  bool opened = false;
  for (const std::unique_ptr<Column> &column : columns) {
    if (!opened) {
      out.put("<attvalues>");
      opened = true;
    }
    if (!column->write(out, id))
      return badString(column->p != nullptr ? "property " + shownValue(column->p->getName())
                                            : std::string("a membership"));
  }
  if (opened)
    out.put("</attvalues>");
  return true;
}

bool Writer::writeNodeViz(std::uint32_t n) {
  const vmr::node node(n);
  if (sizeNodes.written) {
    const vmr::Size s = size->getNodeValue(node);
    if (std::isfinite(s[0])) {
      out.put("<viz:size value=\"");
      putReal(out, s[0]);
      out.put("\"/>");
    }
  }
  if (layoutNodes.written) {
    const vmr::Coord c = layout->getNodeValue(node);
    if (std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])) {
      out.put("<viz:position x=\"");
      putReal(out, c[0]);
      out.put("\" y=\"");
      putReal(out, c[1]);
      out.put("\" z=\"");
      putReal(out, c[2]);
      out.put("\"/>");
    }
  }
  if (colorNodes.written) {
    const vmr::Color c = color->getNodeValue(node);
    char alpha[40];
    out.put("<viz:color r=\"");
    out.putNumber(c.r);
    out.put("\" g=\"");
    out.putNumber(c.g);
    out.put("\" b=\"");
    out.putNumber(c.b);
    out.put("\" a=\"");
    out.put(std::string_view(alpha, formatDouble(c.a / 255.0, alpha)));
    out.put("\"/>");
  }
  return true;
}

bool Writer::writeEdgeViz(std::uint32_t e) {
  const vmr::edge edge(e);
  if (colorEdges.written) {
    const vmr::Color c = color->getEdgeValue(edge);
    char alpha[40];
    out.put("<viz:color r=\"");
    out.putNumber(c.r);
    out.put("\" g=\"");
    out.putNumber(c.g);
    out.put("\" b=\"");
    out.putNumber(c.b);
    out.put("\" a=\"");
    out.put(std::string_view(alpha, formatDouble(c.a / 255.0, alpha)));
    out.put("\"/>");
  }
  if (sizeEdges.written) {
    const vmr::Size s = size->getEdgeValue(edge);
    if (std::isfinite(s[0])) {
      out.put("<viz:thickness value=\"");
      putReal(out, s[0]);
      out.put("\"/>");
    }
  }
  return true;
}

bool Writer::writeNodes() {
  const unsigned int count = root.numberOfNodes();
  out.put("<nodes>\n");
  for (std::uint32_t n = 0; n < count; ++n) {
    out.put("<node id=\"");
    if (!writeNodeId(n))
      return false;
    out.put('"');
    if (labelNodes.written) {
      out.put(" label=\"");
      if (!out.putEscaped(label->getNodeValue(vmr::node(n))))
        return badString("a node label");
      out.put('"');
    }
    if (groups && pidOf[n] != 0xFFFFFFFFu) {
      out.put(" pid=\"");
      if (!writeNodeId(pidOf[n]))
        return false;
      out.put('"');
    }
    for (const vmr::StringProperty *time : {starts, ends})
      if (time != nullptr && !time->getNodeValue(vmr::node(n)).empty()) {
        out.put(time == starts ? " start=\"" : " end=\"");
        if (!out.putEscaped(time->getNodeValue(vmr::node(n))))
          return badString("a node time");
        out.put('"');
      }
    out.put('>');
    if (!writeColumns(nodeColumns, n) || !writeNodeViz(n))
      return false;
    out.put("</node>\n");
    if (!goOn(n))
      return false;
  }
  out.put("</nodes>\n");
  return true;
}

bool Writer::writeEdges() {
  const unsigned int count = root.numberOfEdges();
  out.put("<edges>\n");
  for (std::uint32_t e = 0; e < count; ++e) {
    const vmr::edge edge(e);
    out.put("<edge");
    if (ids == nullptr) {
      out.put(" id=\"");
      out.putNumber(e);
      out.put('"');
    } else if (!ids->getEdgeValue(edge).empty()) {
      out.put(" id=\"");
      if (!out.putEscaped(ids->getEdgeValue(edge)))
        return badString("an edge id");
      out.put('"');
    }
    out.put(" source=\"");
    if (!writeNodeId(root.source(edge).id))
      return false;
    out.put("\" target=\"");
    if (!writeNodeId(root.target(edge).id))
      return false;
    out.put('"');
    if (types != nullptr) {
      out.put(" type=\"");
      out.put(types->getEdgeValue(edge));
      out.put('"');
    }
    if (weightEdges.written) {
      const double w = weight->getEdgeValue(edge);
      if (!std::isnan(w) || !std::isnan(weight->getEdgeDefaultValue()) || EdgeSide::holdsOwn(*weight, e)) {
        out.put(" weight=\"");
        putReal(out, w);
        out.put('"');
      }
    }
    if (labelEdges.written) {
      out.put(" label=\"");
      if (!out.putEscaped(label->getEdgeValue(edge)))
        return badString("an edge label");
      out.put('"');
    }
    for (const vmr::StringProperty *time : {starts, ends})
      if (time != nullptr && !time->getEdgeValue(edge).empty()) {
        out.put(time == starts ? " start=\"" : " end=\"");
        if (!out.putEscaped(time->getEdgeValue(edge)))
          return badString("an edge time");
        out.put('"');
      }
    out.put('>');
    if (!writeColumns(edgeColumns, e) || !writeEdgeViz(e))
      return false;
    out.put("</edge>\n");
    if (!goOn(root.numberOfNodes() + 0ull + e))
      return false;
  }
  out.put("</edges>\n");
  return true;
}

bool Writer::write(std::string &reason) {
  subGraphs = textformats::subGraphsBreadthFirst(root);
  label = dynamic_cast<const vmr::StringProperty *>(root.localProperty(LABEL_PROPERTY));
  const bool written = checkReserved() && chooseHierarchy() && declareMembership() && planProperties() &&
                       writeHeader() && writeAttributes() && writeDatasets() && writeNodes() &&
                       writeEdges();
  if (!written) {
    reason = failure;
    return false;
  }
  out.put("</graph>\n</gexf>\n");
  return out.finish(reason, "unwritable: the output cannot be written");
}

} // namespace

bool writeGexf(std::ostream &os, vmr::Graph &graph, vmr::ProgressReporter *progress, std::string &reason) {
  Writer writer(os, graph, progress);
  return writer.write(reason);
}

} // namespace gexf
