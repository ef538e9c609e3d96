#include <vemra/RootGraph.h>

#include <algorithm>
#include <climits>

namespace vmr {

namespace {

/// Ids first .. end - 1, ascending: the root's elements need no list.
template <typename T>
class CountingIterator : public Iterator<T> {
public:
  CountingIterator(unsigned int first, unsigned int end) : current(first), end(end) {}
  T next() override { return T(current++); }
  bool hasNext() override { return current < end; }

private:
  unsigned int current;
  const unsigned int end;
};

// The highest usable id is one below the invalid id 4294967295.
const unsigned int MAX_ELEMENTS = UINT_MAX;

} // namespace

Graph *newGraph() { return new RootGraph(); }

RootGraph::RootGraph() : GraphAbstract(this), nodeCount(0), incidenceIndexed(false) {}

RootGraph::~RootGraph() { releaseOwned(); }

void RootGraph::reserveNodeCapacity(unsigned int) {}

void RootGraph::createNodes(unsigned int count, std::vector<node> &addedNodes) {
  addedNodes.resize(count);
  const unsigned int created = std::min(count, MAX_ELEMENTS - nodeCount);
  for (unsigned int i = 0; i < created; ++i)
    addedNodes[i] = node(nodeCount + i);
  std::fill(addedNodes.begin() + created, addedNodes.end(), node());
  // New nodes end no edge, so the incidence index stays right.
  nodeCount += created;
}

void RootGraph::addNodesFrom(Iterator<node> *) {}

void RootGraph::createEdges(const std::vector<std::pair<node, node>> &ends,
                            std::vector<edge> &addedEdges) {
  // Every entry is written below, created edge or invalid one.
  addedEdges.resize(ends.size());
  // The count is kept here: a deque works its size out on every call.
  const std::size_t before = edgeEnds.size();
  std::size_t count = before;
  // The node count in a local, as containsNode tests it: the stores below
  // would otherwise make the compiler read it again for every edge.
  const unsigned int nodes = nodeCount;
  const auto exists = [nodes](const node n) { return n.id < nodes; };
  edge *added = addedEdges.data();
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const node s = ends[i].first;
    const node t = ends[i].second;
    if (!exists(s) || !exists(t) || count >= MAX_ELEMENTS) {
      added[i] = edge();
      continue;
    }
    added[i] = edge(static_cast<unsigned int>(count));
    edgeEnds.push_back(EdgeEnds{s, t});
    ++count;
  }
  if (count != before)
    dropIncidence();
}

void RootGraph::addEdgesFrom(Iterator<edge> *) {}

Iterator<node> *RootGraph::nodeIterator() const {
  return new CountingIterator<node>(0, nodeCount);
}

Iterator<edge> *RootGraph::edgeIterator() const {
  return new CountingIterator<edge>(0, numberOfEdges());
}

unsigned int RootGraph::numberOfEdges() const {
  return static_cast<unsigned int>(edgeEnds.size());
}

node RootGraph::source(const edge e) const {
  return containsEdge(e) ? edgeEnds[e.id].source : node();
}

node RootGraph::target(const edge e) const {
  return containsEdge(e) ? edgeEnds[e.id].target : node();
}

RootGraph::EdgeRun RootGraph::Incidence::of(const node n) const {
  // Nodes above the highest edge end have no slot: they have no edge.
  if (n.id >= start.size() - 1)
    return EdgeRun{nullptr, nullptr};
  const edge *base = edges.data();
  return EdgeRun{base + start[n.id], base + start[n.id + 1]};
}

RootGraph::EdgeRun RootGraph::outEdges(const node n) const {
  indexIncidence();
  return outgoing.of(n);
}

RootGraph::EdgeRun RootGraph::inEdges(const node n) const {
  indexIncidence();
  return incoming.of(n);
}

unsigned int RootGraph::outdeg(const node n) const {
  const EdgeRun run = outEdges(n);
  return static_cast<unsigned int>(run.last - run.first);
}

unsigned int RootGraph::indeg(const node n) const {
  const EdgeRun run = inEdges(n);
  return static_cast<unsigned int>(run.last - run.first);
}

unsigned int RootGraph::deg(const node n) const { return outdeg(n) + indeg(n); }

namespace {

/// Counting sort of the edge ids by one end: after it, the edges of node v
/// are edges[start[v]] .. edges[start[v + 1]], in ascending id order.
template <typename ENDS, typename END_OF>
void sortByEnd(const ENDS &ends, unsigned int span, END_OF endOf, std::vector<unsigned int> &start,
               std::vector<edge> &edges) {
  start.assign(static_cast<std::size_t>(span) + 1, 0);
  for (const auto &pair : ends)
    ++start[endOf(pair).id + 1];
  for (unsigned int v = 0; v < span; ++v)
    start[v + 1] += start[v];
  edges.resize(ends.size());
  // Each node's cursor runs from its start; start[v] is restored afterwards
  // by shifting, which spares a second array of node size.
  unsigned int id = 0;
  for (const auto &pair : ends)
    edges[start[endOf(pair).id]++] = edge(id++);
  for (unsigned int v = span; v > 0; --v)
    start[v] = start[v - 1];
  start[0] = 0;
}

} // namespace

void RootGraph::indexIncidence() const {
  if (incidenceIndexed)
    return;
  unsigned int span = 0;
  for (const EdgeEnds &pair : edgeEnds)
    span = std::max({span, pair.source.id + 1, pair.target.id + 1});
  sortByEnd(edgeEnds, span, [](const EdgeEnds &pair) { return pair.source; }, outgoing.start,
            outgoing.edges);
  sortByEnd(edgeEnds, span, [](const EdgeEnds &pair) { return pair.target; }, incoming.start,
            incoming.edges);
  incidenceIndexed = true;
}

void RootGraph::dropIncidence() {
  if (!incidenceIndexed)
    return;
  // Release the memory, not just the contents: the index is rebuilt whole.
  outgoing = Incidence();
  incoming = Incidence();
  incidenceIndexed = false;
}

} // namespace vmr
