/*
 * Implements a graph below the root as a selection of the root's nodes and edges: ends and
 * adjacency are asked of the root and filtered by membership. An element held is recorded twice,
 * as a true flag by id for quick tests and in a list that gives the iteration order and the
 * counts. Additions climb towards the root, so that an ancestor holds what its descendants hold,
 * and an edge brings its ends with it.
 */
#include <vemra/SubGraph.h>

#include <climits>

#include <vemra/detail/IdRuns.h>
#include <vemra/RootGraph.h>

namespace vmr {

namespace {

/// A graph's own list in insertion order. It reads by position, so a list
/// that grows meanwhile does not leave it pointing into freed memory.
template <typename T>
class InsertionOrderIterator : public Iterator<T> {
public:
  explicit InsertionOrderIterator(const std::vector<T> &elements) : elements(elements) {}
  T next() override { return elements[position++]; }
  bool hasNext() override { return position < elements.size(); }

private:
  // A reference, not a copy: the graph must outlive the iterator, and elements appended during the
  // walk are visited too.
  const std::vector<T> &elements;
  std::size_t position = 0;
};

std::unique_ptr<MutableContainer<bool>> emptyMembership() {
  std::unique_ptr<MutableContainer<bool>> members(new MutableContainer<bool>());
  members->setAll(false);
  return members;
}

} // namespace

SubGraph::SubGraph(unsigned int id, GraphAbstract *parent, std::string name)
    : GraphAbstract(id, parent, std::move(name)) {}

SubGraph::~SubGraph() { releaseOwned(); }

// Null ends the climbs in addNode and addEdge, which insert into subgraphs only; the root already
// holds the element.
SubGraph *SubGraph::superSubGraph() const {
  GraphAbstract *parent = parentGraph();
  // Below the root every graph is a SubGraph.
  return parent->depth() == 0 ? nullptr : static_cast<SubGraph *>(parent);
}

// The caller must know that the node is absent: a repeated insert would leave the flag as it is
// but list the node twice, and so count it twice.
void SubGraph::insertNode(const node n) {
  if (!nodeMembers)
    nodeMembers = emptyMembership();
  nodeMembers->set(n.id, true);
  nodeOrder.push_back(n);
}

void SubGraph::insertEdge(const edge e) {
  if (!edgeMembers)
    edgeMembers = emptyMembership();
  edgeMembers->set(e.id, true);
  edgeOrder.push_back(e);
}

void SubGraph::addNode(const node n) {
  if (!rootGraph->containsNode(n))
    return;
  // Stops at the first graph that has the node, since that graph's ancestors have it too. With
  // root, A and B nested and n already in A, adding n to B inserts it into B alone.
  for (SubGraph *g = this; g != nullptr && !g->containsNode(n); g = g->superSubGraph())
    g->insertNode(n);
}

void SubGraph::addEdge(const edge e) {
  if (containsEdge(e) || !rootGraph->containsEdge(e))
    return;
  // The ends go in first, here and in the ancestors, so no graph on the way up gets the edge
  // before them.
  addNode(rootGraph->source(e));
  addNode(rootGraph->target(e));
  // This graph lacks the edge, as tested above; the climb asks only the ancestors.
  insertEdge(e);
  for (SubGraph *g = superSubGraph(); g != nullptr && !g->containsEdge(e); g = g->superSubGraph())
    g->insertEdge(e);
}

void SubGraph::createNodes(unsigned int count, std::vector<node> &addedNodes) {
  rootGraph->createNodes(count, addedNodes);
  for (const node n : addedNodes)
    addNode(n);
}

void SubGraph::addNodesFrom(Iterator<node> *nodes) {
  if (nodes == nullptr)
    return;
  while (nodes->hasNext())
    addNode(nodes->next());
}

void SubGraph::createEdges(const std::vector<std::pair<node, node>> &ends,
                           std::vector<edge> &addedEdges) {
  rootGraph->createEdges(ends, addedEdges);
  for (const edge e : addedEdges)
    addEdge(e);
}

void SubGraph::addEdgesFrom(Iterator<edge> *edges) {
  if (edges == nullptr)
    return;
  while (edges->hasNext())
    addEdge(edges->next());
}

void SubGraph::reserveNodeCapacity(unsigned int count) { rootGraph->reserveNodeCapacity(count); }

Iterator<node> *SubGraph::nodeIterator() const {
  return new InsertionOrderIterator<node>(nodeOrder);
}

Iterator<edge> *SubGraph::edgeIterator() const {
  return new InsertionOrderIterator<edge>(edgeOrder);
}

bool SubGraph::containsNode(const node n) const {
  return nodeMembers && n.isValid() && nodeMembers->get(n.id);
}

bool SubGraph::containsEdge(const edge e) const {
  return edgeMembers && e.isValid() && edgeMembers->get(e.id);
}

bool SubGraph::forEachNodeRun(const std::function<bool(unsigned int, unsigned int)> &visit) const {
  return forEachRun(nodeMembers.get(), visit);
}

bool SubGraph::forEachEdgeRun(const std::function<bool(unsigned int, unsigned int)> &visit) const {
  return forEachRun(edgeMembers.get(), visit);
}

// Members hold true and everything else the default false, so the non-default
// walk gives exactly the members, ascending.
bool SubGraph::forEachRun(const Membership *members,
                          const std::function<bool(unsigned int, unsigned int)> &visit) {
  // Nothing was ever inserted, which counts as a completed walk without a visit.
  if (members == nullptr)
    return true;
  return forEachIdRun(
      [members](const auto &take) {
        return members->forEachNonDefault(UINT_MAX,
                                          [&take](unsigned int id, bool) { return take(id); });
      },
      visit);
}

unsigned int SubGraph::numberOfNodes() const { return static_cast<unsigned int>(nodeOrder.size()); }
unsigned int SubGraph::numberOfEdges() const { return static_cast<unsigned int>(edgeOrder.size()); }

node SubGraph::source(const edge e) const {
  // An edge that the root has but this graph lacks gives a default node.
  return containsEdge(e) ? rootGraph->source(e) : node();
}

node SubGraph::target(const edge e) const {
  return containsEdge(e) ? rootGraph->target(e) : node();
}

template <typename RUN>
unsigned int SubGraph::countHeld(RUN run) const {
  unsigned int held = 0;
  // The run is the root's whole list for the node, so the cost follows the root's degree: five
  // edges there with two held here give 2, after five tests.
  for (const edge *e = run.first; e != run.last; ++e)
    held += containsEdge(*e) ? 1 : 0;
  return held;
}

unsigned int SubGraph::outdeg(const node n) const {
  return containsNode(n) ? countHeld(rootGraph->outEdges(n)) : 0;
}

unsigned int SubGraph::indeg(const node n) const {
  return containsNode(n) ? countHeld(rootGraph->inEdges(n)) : 0;
}

unsigned int SubGraph::deg(const node n) const { return outdeg(n) + indeg(n); }

} // namespace vmr
