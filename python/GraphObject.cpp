/*
 * Builds the Python Graph class on handles, each pairing a raw graph pointer with a shared owner
 * that keeps the whole hierarchy alive. Queries read the graph directly and return new Python
 * objects or arrays. Changes first convert and check their Python arguments, then call
 * beforeChange, then alter the graph, so a bad argument raises before anything is touched. Node
 * and edge ids are the root's throughout, which is why bounds and edge ends are looked up in the
 * root even for a subgraph. ReadingContext lets Python code hold off changes across several steps.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <vemra/GraphAbstract.h>
#include "Objects.h"
#include "Transfer.h"

namespace vemrapy {

namespace {

/// Hands a vector's elements to the host's addNodesFrom / addEdgesFrom.
template <typename Id>
class ListIterator : public vmr::Iterator<Id> {
public:
  // Keeps a reference to the vector, not a copy, so the vector must outlive the iterator and stay
  // unchanged while it is walked.
  explicit ListIterator(const std::vector<Id> &ids) : ids(ids) {}
  // Makes no bounds check: hasNext must have returned true first. There is no rewind, so each pass
  // over a list needs a new iterator.
  Id next() override { return ids[at++]; }
  bool hasNext() override { return at < ids.size(); }

private:
  const std::vector<Id> &ids;
  std::size_t at = 0;
};

// Drains a host iterator into ascending ids. It takes over the iterator, which the caller must not
// delete or use again.
template <typename Id>
std::vector<unsigned int> sortedIds(vmr::Iterator<Id> *iterator) {
  // Owned from the first line, so the iterator is freed even if growing the vector throws.
  std::unique_ptr<vmr::Iterator<Id>> owned(iterator);
  std::vector<unsigned int> ids;
  while (owned->hasNext())
    ids.push_back(owned->next().id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

/// Every graph of the hierarchy below root, without recursion.
std::vector<vmr::Graph *> graphsBelow(vmr::Graph *top) {
  std::vector<vmr::Graph *> found;
  // The pending graphs form a stack, filled in reverse so that the first subgraph is popped first.
  // With top holding A and B, and A holding A1, the stack starts as B, A and the result is A, A1,
  // B. The top graph itself is not included.
  std::vector<vmr::Graph *> pending(top->subGraphs().rbegin(), top->subGraphs().rend());
  while (!pending.empty()) {
    vmr::Graph *g = pending.back();
    pending.pop_back();
    found.push_back(g);
    pending.insert(pending.end(), g->subGraphs().rbegin(), g->subGraphs().rend());
  }
  return found;
}

// Turns a Python argument into typed host ids, with None meaning no elements. The count handed to
// idsFrom is the root's number of nodes or edges, and what names the argument for its error
// messages.
template <typename Id>
std::vector<Id> elementIds(py::handle values, unsigned int count, const char *what) {
  std::vector<Id> ids;
  if (values.is_none())
    return ids;
  for (unsigned int id : idsFrom(values, 0, count, what))
    ids.push_back(Id(id));
  return ids;
}

// Fills one row per id, source then target, in the order of edgeIds. If edge 3 runs from 0 to 4
// and edge 7 from 4 to 5, the ids 3, 7 give the rows (0, 4), (4, 5).
py::array_t<std::uint32_t> endsOf(const vmr::Graph &g, const std::vector<unsigned int> &edgeIds) {
  py::array_t<std::uint32_t> out({static_cast<py::ssize_t>(edgeIds.size()), py::ssize_t(2)});
  std::uint32_t *row = out.mutable_data();
  // The ends are asked of the root, where the ids belong, whichever graph the list came from.
  const vmr::Graph &root = *g.getRoot();
  for (unsigned int id : edgeIds) {
    *row++ = root.source(vmr::edge(id)).id;
    *row++ = root.target(vmr::edge(id)).id;
  }
  return out;
}

// Both the edges and the edge_ids property go through here, so row i of the one belongs to entry i
// of the other.
std::vector<unsigned int> edgeIdsOf(const vmr::Graph &g) {
  // The root's ids run from 0 without gaps, so they are counted out rather than iterated and
  // sorted. A subgraph holds an arbitrary selection and has to be walked.
  if (&g == g.getRoot()) {
    std::vector<unsigned int> ids(g.numberOfEdges());
    for (unsigned int i = 0; i < ids.size(); ++i)
      ids[i] = i;
    return ids;
  }
  return sortedIds(g.edgeIterator());
}

// Works as edgeIdsOf does: counted for the root, walked and sorted for a subgraph.
std::vector<unsigned int> nodeIdsOf(const vmr::Graph &g) {
  if (&g == g.getRoot()) {
    std::vector<unsigned int> ids(g.numberOfNodes());
    for (unsigned int i = 0; i < ids.size(); ++i)
      ids[i] = i;
    return ids;
  }
  return sortedIds(g.nodeIterator());
}

// Creates the nodes through the handle's graph and returns their ids in the order createNodes
// reported them.
py::array_t<std::uint32_t> addNodes(GraphHandle &h, long long count) {
  const unsigned int have = h.owner->root->numberOfNodes();
  // The limit keeps the root's total at or below UINT_MAX - 1, so the count cannot wrap. With 10
  // nodes present and a 32-bit unsigned int, the largest count accepted is 4294967284. The
  // comparison is made in long long, so the later cast to unsigned int loses nothing.
  if (count < 0 || count > static_cast<long long>(UINT_MAX - 1 - have))
    throw py::value_error("cannot add " + std::to_string(count) + " nodes to a graph of " +
                          std::to_string(have));
  std::vector<vmr::node> made;
  // From here until createNodes returns no Python code may run; the result array is built only
  // afterwards.
  beforeChange(*h.owner);
  h.graph->createNodes(static_cast<unsigned int>(count), made);
  std::vector<unsigned int> ids;
  for (vmr::node n : made)
    ids.push_back(n.id);
  return idArray(ids);
}

// Reads the ends as a flat list and pairs them up: 0, 1, 1, 2 becomes the edges (0, 1) and (1, 2).
// The bound is the root's node count, even when the edges are added through a subgraph.
py::array_t<std::uint32_t> addEdges(GraphHandle &h, py::handle ends) {
  const std::vector<unsigned int> flat = idsFrom(ends, 2, h.owner->root->numberOfNodes(), "edge ends");
  std::vector<std::pair<vmr::node, vmr::node>> pairs;
  pairs.reserve(flat.size() / 2);
  for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
    pairs.emplace_back(vmr::node(flat[i]), vmr::node(flat[i + 1]));
  std::vector<vmr::edge> made;
  beforeChange(*h.owner);
  h.graph->createEdges(pairs, made);
  std::vector<unsigned int> ids;
  for (vmr::edge e : made)
    ids.push_back(e.id);
  return idArray(ids);
}

// Nodes come before edges because addEdges checks the ends against the nodes that exist by then.
// If either step raises, the handle is the only owner and the half-built hierarchy goes with it.
GraphHandle makeGraph(long long nodes, py::handle edges) {
  GraphHandle h = newHierarchy();
  addNodes(h, nodes);
  if (!edges.is_none())
    addEdges(h, edges);
  return h;
}

/// The attribute holding a graph's name.
const char *const NAME_ATTRIBUTE = "name";

// Takes one more than the highest id in use, so gaps are not filled: ids 1 and 5 give 6, and a
// root without subgraphs gives 1.
unsigned int freeSubgraphId(vmr::Graph *root) {
  unsigned int highest = 0;
  for (vmr::Graph *g : graphsBelow(root))
    highest = std::max(highest, g->getId());
  // Adding one to UINT_MAX would wrap to 0, which is the root's id. One subgraph with that highest
  // id is enough to end automatic numbering, though ids can still be given explicitly.
  if (highest == UINT_MAX)
    throw py::value_error("no subgraph id is left");
  return highest + 1;
}

// Only converts an explicit id; whether it is free is found out when addSubgraph tries to use it.
unsigned int subgraphIdFrom(py::handle id, vmr::Graph *root) {
  if (id.is_none())
    return freeSubgraphId(root);
  unsigned int value = 0;
  const Fit fit = fromPython(id, value);
  raiseUnless(fit, "a subgraph id is an integer of 1 to " + std::to_string(UINT_MAX) + ", not " +
                       py::repr(id).cast<std::string>());
  return value;
}

// Converts all arguments, creates the subgraph under the handle's graph, then fills it. The id
// bounds and the search for a free id use the root, since ids are shared by the whole hierarchy.
GraphHandle addSubgraph(GraphHandle &h, py::handle nodes, py::handle edges, py::handle nameGiven,
                        py::handle id) {
  vmr::Graph *root = h.owner->root.get();
  const std::vector<vmr::node> nodeIds = elementIds<vmr::node>(nodes, root->numberOfNodes(), "nodes");
  const std::vector<vmr::edge> edgeIds = elementIds<vmr::edge>(edges, root->numberOfEdges(), "edges");
  const std::string name = nameFrom(nameGiven, "a graph name");
  const unsigned int subgraphId = subgraphIdFrom(id, root);
  // Checked before beforeChange, so a graph that cannot take subgraphs is refused without waiting
  // for readers.
  auto *parent = dynamic_cast<vmr::GraphAbstract *>(h.graph);
  if (parent == nullptr)
    throw py::value_error("the graph takes no subgraphs");
  beforeChange(*h.owner);
  vmr::Graph *made = parent->addSubGraph(subgraphId, nullptr, name);
  // A null result means the id was not accepted; nothing has been filled in at this point.
  if (made == nullptr)
    throw py::value_error("subgraph id " + std::to_string(subgraphId) +
                          (subgraphId == 0 ? " is the root's" : " is taken"));
  // The name is an attribute, as files keep it.
  if (!name.empty())
    made->mutableAttributes().set(NAME_ATTRIBUTE, name);
  // The iterators live on the stack and refer to nodeIds and edgeIds, which last until the
  // function returns.
  ListIterator<vmr::node> nodeList(nodeIds);
  made->addNodesFrom(&nodeList);
  ListIterator<vmr::edge> edgeList(edgeIds);
  made->addEdgesFrom(&edgeList);
  return GraphHandle{h.owner, made};
}

// Each handle shares the owner, so a subgraph kept by Python remains valid after its parent's
// handle is gone.
py::list children(const GraphHandle &h) {
  py::list out;
  for (vmr::Graph *g : h.graph->subGraphs())
    out.append(GraphHandle{h.owner, g});
  return out;
}

// graphsBelow yields depth-first order, hence the sort by id.
py::list descendants(const GraphHandle &h) {
  std::vector<vmr::Graph *> below = graphsBelow(h.graph);
  std::sort(below.begin(), below.end(),
            [](const vmr::Graph *a, const vmr::Graph *b) { return a->getId() < b->getId(); });
  py::list out;
  for (vmr::Graph *g : below)
    out.append(GraphHandle{h.owner, g});
  return out;
}

// The graph's own id is answered directly; descendantGraph is asked for any other.
py::object subgraphById(const GraphHandle &h, unsigned int id) {
  vmr::Graph *found = id == h.graph->getId() ? h.graph : h.graph->descendantGraph(id);
  if (found == nullptr)
    return py::none();
  return py::cast(GraphHandle{h.owner, found});
}

// The dict is new on each call, so adding or removing entries does not alter the graph, but its
// handles refer to the graph's actual properties.
py::dict localProperties(const GraphHandle &h) {
  py::dict out;
  for (const std::string &name : h.graph->localPropertyNames())
    out[toPython(name)] = PropertyHandle{h.owner, h.graph->localProperty(name)};
  return out;
}

// The property may belong to an ancestor. The same owner still fits, as ancestors are part of the
// same hierarchy.
py::object findProperty(const GraphHandle &h, py::handle nameGiven) {
  vmr::PropertyInterface *p = h.graph->findProperty(nameFrom(nameGiven, "a property name"));
  if (p == nullptr)
    return py::none();
  return py::cast(PropertyHandle{h.owner, p});
}

// A null from addProperty brings its reason along, which becomes a ValueError here; a default that
// does not fit raises from within addProperty.
PropertyHandle newProperty(GraphHandle &h, py::handle nameGiven, py::handle typeGiven,
                           py::handle nodeDefault, py::handle edgeDefault) {
  const std::string name = nameFrom(nameGiven, "a property name");
  const std::string type = nameFrom(typeGiven, "a property type");
  std::string reason;
  vmr::PropertyInterface *made = addProperty(*h.owner, h.graph, name, type, nodeDefault, edgeDefault, reason);
  if (made == nullptr)
    throw py::value_error(reason);
  return PropertyHandle{h.owner, made};
}

void setAttribute(GraphHandle &h, py::handle keyGiven, py::handle value, py::handle type) {
  const std::string key = nameFrom(keyGiven, "an attribute key");
  // The value is fully converted into a staged change first, since conversion may run Python code,
  // which is not allowed after beforeChange.
  const StagedAttribute staged = attributeFromPython(key, value, type);
  beforeChange(*h.owner);
  staged(h.graph->mutableAttributes());
}

// A missing key returns False at once, without waiting for readers.
bool removeAttribute(GraphHandle &h, py::handle keyGiven) {
  const std::string key = nameFrom(keyGiven, "an attribute key");
  if (!h.graph->getAttributes().exist(key))
    return false;
  beforeChange(*h.owner);
  // The answer comes from remove itself because beforeChange may release the interpreter lock
  // while waiting, and another thread may have removed the key meanwhile.
  return h.graph->mutableAttributes().remove(key);
}

/// A graph's name is its "name" attribute, which files keep; a subgraph
/// made without one may still carry the name it was made with.
std::string nameOf(const vmr::Graph &g) {
  std::string name;
  if (g.getAttributes().get(NAME_ATTRIBUTE, name))
    return name;
  return g.getName();
}

// Writes only the attribute, which nameOf reads ahead of the name the graph was made with.
void setName(GraphHandle &h, py::handle nameGiven) {
  const std::string name = nameFrom(nameGiven, "a graph name");
  beforeChange(*h.owner);
  h.graph->mutableAttributes().set(NAME_ATTRIBUTE, name);
}

// The root is recognised by comparison with getRoot, so getSuperGraph is asked only of subgraphs.
py::object parentOf(const GraphHandle &h) {
  if (h.graph == h.graph->getRoot())
    return py::none();
  return py::cast(GraphHandle{h.owner, h.graph->getSuperGraph()});
}

// A root reads like "<vemra.Graph: 3 nodes, 2 edges, 1 subgraphs, 0 properties>", a named subgraph
// like "<vemra.Graph 4 'left': 2 nodes, 1 edges, 0 properties>". The subgraph count covers all
// levels, unlike the subgraphs property, which lists direct ones.
py::object describe(const GraphHandle &h) {
  const vmr::Graph &g = *h.graph;
  std::string text = "<vemra.Graph";
  if (&g != g.getRoot())
    text += " " + std::to_string(g.getId()) + (nameOf(g).empty() ? "" : " '" + nameOf(g) + "'");
  text += ": " + std::to_string(g.numberOfNodes()) + " nodes, " + std::to_string(g.numberOfEdges()) +
          " edges";
  if (&g == g.getRoot())
    text += ", " + std::to_string(graphsBelow(h.graph).size()) + " subgraphs";
  text += ", " + std::to_string(g.localPropertyNames().size()) + " properties>";
  return toPython(text);
}

/// A read hold as a context manager, for conversions written in Python:
/// other threads that would change the graph wait until it is left.
class ReadingContext {
public:
  explicit ReadingContext(std::shared_ptr<Hierarchy> owner) : owner(std::move(owner)) {}
  // One context carries one hold, so nested entry is refused; after exit it can be entered again.
  // Separate contexts on the same graph can overlap, since readers are counted.
  void enter() {
    if (hold)
      throw std::runtime_error("the graph's read hold is entered already");
    hold = std::make_unique<ReadHold>(*owner);
  }
  // Ignores the exception details and returns nothing, so an exception from the with block carries
  // on. Ending the hold lowers the calling thread's own read count, so it must happen on the
  // thread that entered; otherwise that thread would still count as reading and have changes
  // refused instead of waiting.
  void exit(py::args) { hold.reset(); }

private:
  std::shared_ptr<Hierarchy> owner;
  // Declared after owner so that it is destroyed first: releasing the hold uses the lock inside
  // the hierarchy.
  std::unique_ptr<ReadHold> hold;
};

} // namespace

GraphHandle newHierarchy() { return adoptHierarchy(std::unique_ptr<vmr::Graph>(vmr::newGraph())); }

// The hierarchy takes ownership of the root, and the handle's raw pointer stays valid for as long
// as some handle shares the owner.
GraphHandle adoptHierarchy(std::unique_ptr<vmr::Graph> root) {
  auto owner = std::make_shared<Hierarchy>(root.release());
  return GraphHandle{owner, owner->root.get()};
}

// Graphs are returned as new handle objects and no equality is bound here, so g.root == g is False
// in Python even for a root; within one hierarchy, compare ids instead.
void bindGraph(py::module_ &m) {
  py::class_<ReadingContext>(m, "_ReadingContext")
      .def("__enter__", &ReadingContext::enter)
      .def("__exit__", &ReadingContext::exit);
  py::class_<GraphHandle>(m, "Graph",
                          "A graph of a hierarchy: the root, which holds every node and edge, or "
                          "one of its subgraphs. Node and edge ids are the root's, 0, 1, 2, ...")
      .def(py::init(&makeGraph), py::arg("num_nodes") = 0, py::arg("edges") = py::none(),
           "A new root graph of num_nodes nodes and the edges of an (E, 2) array of node ids.")
      .def_property_readonly("num_nodes", [](const GraphHandle &h) { return h.graph->numberOfNodes(); })
      .def_property_readonly("num_edges", [](const GraphHandle &h) { return h.graph->numberOfEdges(); })
      .def_property_readonly("id", [](const GraphHandle &h) { return h.graph->getId(); })
      .def_property("name", [](const GraphHandle &h) { return toPython(nameOf(*h.graph)); }, setName,
                    "The graph's \"name\" attribute (\"\" when it has none); setting it sets the attribute.")
      .def_property_readonly("parent", parentOf, "The parent graph; None for the root.")
      .def_property_readonly("root", [](const GraphHandle &h) { return GraphHandle{h.owner, h.graph->getRoot()}; })
      .def_property_readonly("edges", [](const GraphHandle &h) { return endsOf(*h.graph, edgeIdsOf(*h.graph)); },
                             "The ends of the graph's edges, an (E, 2) uint32 array in ascending edge "
                             "id order (for the root, row i is edge i).")
      .def_property_readonly("node_ids", [](const GraphHandle &h) { return idArray(nodeIdsOf(*h.graph)); })
      .def_property_readonly("edge_ids", [](const GraphHandle &h) { return idArray(edgeIdsOf(*h.graph)); })
      .def_property_readonly("subgraphs", children, "The direct subgraphs, in creation order.")
      .def("descendants", descendants, "Every graph below this one, by ascending id.")
      .def("subgraph", subgraphById, py::arg("id"), "The graph of that id in this graph's subtree, or None.")
      .def_property_readonly("attributes", [](const GraphHandle &h) { return attributesToPython(h.graph->getAttributes()); },
                             "The graph's attributes as a new dict of Python values.")
      .def_property_readonly("attribute_types", [](const GraphHandle &h) { return attributeTypesToPython(h.graph->getAttributes()); },
                             "The kind of each attribute (\"integer\", \"float\", \"color\", ...; a nested data "
                             "set as a dict of its own kinds), as set_attribute takes them.")
      .def("set_attribute", setAttribute, py::arg("key"), py::arg("value"), py::arg("type") = py::none(),
           "Sets an attribute, of the type named (\"string\", \"integer\", \"color\", ...; for a dict, a "
           "dict of its keys' types) or, without one, of the type the value suggests.")
      .def("remove_attribute", removeAttribute, py::arg("key"))
      .def_property_readonly("properties", localProperties, "The graph's own properties by name.")
      .def("property", findProperty, py::arg("name"),
           "The property of that name in this graph or the nearest ancestor, or None.")
      .def("add_property", newProperty, py::arg("name"), py::arg("type"),
           py::arg("node_default") = py::none(), py::arg("edge_default") = py::none())
      .def("add_nodes", addNodes, py::arg("count"), "Creates nodes; their ids.")
      .def("add_edges", addEdges, py::arg("edges"), "Creates the edges of an (E, 2) array of node ids; their ids.")
      .def("add_subgraph", addSubgraph, py::arg("nodes") = py::none(), py::arg("edges") = py::none(),
           py::arg("name") = py::str(""), py::arg("id") = py::none(),
           "A new subgraph holding the nodes and edges given (an edge brings its ends); the next "
           "free id unless one is given.")
      .def("_reading", [](const GraphHandle &h) { return ReadingContext(h.owner); },
           "A context manager holding the whole hierarchy against changes (by other threads, "
           "which wait) while a conversion reads it; to be left by the thread that entered it.")
      .def("__repr__", describe);
}

} // namespace vemrapy
