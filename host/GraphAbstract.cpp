/*
 * Keeps a tree of graphs in which each graph owns its subgraphs and local properties, while the
 * root holds one index from id to subgraph for the whole tree. addSubGraph enters a new graph both
 * in that index and among its parent's children. descendantGraph goes through the index and then
 * checks ancestry, whereas findProperty climbs from a graph towards the root.
 */
#include <vemra/GraphAbstract.h>

#include <memory>

#include <vemra/RootGraph.h>
#include <vemra/SubGraph.h>

namespace vmr {

GraphAbstract::GraphAbstract(RootGraph *self)
    : rootGraph(self), graphId(0), level(0), parent(nullptr) {}

// The parent must not be null: the root pointer and the level, one more than the parent's, are
// read from it.
GraphAbstract::GraphAbstract(unsigned int id, GraphAbstract *parent, std::string name)
    : rootGraph(parent->rootGraph), graphId(id), level(parent->level + 1), parent(parent),
      graphName(std::move(name)) {}

GraphAbstract::~GraphAbstract() { releaseOwned(); }

// Both containers end up empty, so a second call finds nothing to free.
void GraphAbstract::releaseOwned() {
  // Breadth first into a list, each graph cut from its children as it is
  // listed: deleting the list backwards frees the deepest graphs first, and no
  // destructor finds a child left to delete, so none recurses.
  std::vector<GraphAbstract *> doomed;
  for (Graph *child : children)
    doomed.push_back(static_cast<GraphAbstract *>(child));
  children.clear();
  // The list grows while it is walked, hence the index: push_back may reallocate and would
  // invalidate an iterator.
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    for (Graph *child : doomed[i]->children)
      doomed.push_back(static_cast<GraphAbstract *>(child));
    doomed[i]->children.clear();
  }
  // If A has the children B and C, the list A, B, C is deleted as C, B, A.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
    delete *it;

  for (auto &entry : properties)
    delete entry.second;
  properties.clear();
}

Graph *GraphAbstract::addSubGraph(unsigned int id, PropertyInterface *selection, std::string name) {
  // Ids are unique across the whole tree, not just among siblings, and 0 is refused; on null
  // nothing has changed.
  if (id == 0 || rootGraph->subGraphIds.count(id) != 0)
    return nullptr;
  // Until release() the pointer frees the new graph should the index insertion throw.
  std::unique_ptr<SubGraph> created(new SubGraph(id, this, std::move(name)));
  rootGraph->subGraphIds.emplace(id, created.get());
  SubGraph *subGraph = created.release();
  children.push_back(subGraph);

  // Elements are drawn from this graph, so the selection cannot bring in one that it lacks. Only
  // the exact text "true" selects.
  if (selection != nullptr) {
    std::unique_ptr<Iterator<node>> nodes(nodeIterator());
    while (nodes->hasNext()) {
      const node n = nodes->next();
      if (selection->getNodeStringValue(n) == "true")
        subGraph->addNode(n);
    }
    std::unique_ptr<Iterator<edge>> edges(edgeIterator());
    while (edges->hasNext()) {
      const edge e = edges->next();
      if (selection->getEdgeStringValue(e) == "true")
        subGraph->addEdge(e);
    }
  }
  return subGraph;
}

Graph *GraphAbstract::descendantGraph(unsigned int id) const {
  const auto found = rootGraph->subGraphIds.find(id);
  if (found == rootGraph->subGraphIds.end())
    return nullptr;
  GraphAbstract *candidate = found->second;
  if (isRoot())
    return candidate;
  // A graph on the same level or above cannot lie below this one; this also rules out the graph
  // itself.
  if (candidate->level <= level)
    return nullptr;
  // Climbing to this graph's level leaves one comparison: from level 4 to level 1 takes three
  // steps, and the graph reached is either this one or a stranger.
  const GraphAbstract *ancestor = candidate;
  while (ancestor->level > level)
    ancestor = ancestor->parent;
  return ancestor == this ? candidate : nullptr;
}

// A name already in use keeps its property. On false the graph has not taken ownership; on true it
// deletes the property in releaseOwned.
bool GraphAbstract::registerLocalProperty(const std::string &name, PropertyInterface *property) {
  if (property == nullptr)
    return false;
  return properties.emplace(name, property).second;
}

PropertyInterface *GraphAbstract::findProperty(const std::string &name) const {
  // The nearest graph wins, so a local property hides one of the same name further up.
  for (const GraphAbstract *g = this; g != nullptr; g = g->parent) {
    const auto found = g->properties.find(name);
    if (found != g->properties.end())
      return found->second;
  }
  return nullptr;
}

bool GraphAbstract::hasLocalProperty(const std::string &name) const {
  return properties.count(name) != 0;
}

PropertyInterface *GraphAbstract::localProperty(const std::string &name) const {
  const auto found = properties.find(name);
  return found == properties.end() ? nullptr : found->second;
}

std::vector<std::string> GraphAbstract::localPropertyNames() const {
  std::vector<std::string> names;
  names.reserve(properties.size());
  for (const auto &entry : properties)
    names.push_back(entry.first);
  return names;
}

DataSet &GraphAbstract::mutableAttributes() { return attributes; }
const DataSet &GraphAbstract::getAttributes() const { return attributes; }
unsigned int GraphAbstract::getId() const { return graphId; }
Graph *GraphAbstract::getRoot() const { return rootGraph; }

// The root answers with itself, never null, so a caller climbing the tree must stop at the root.
Graph *GraphAbstract::getSuperGraph() const {
  return parent != nullptr ? parent : rootGraph;
}

const std::vector<Graph *> &GraphAbstract::subGraphs() const { return children; }
const std::string &GraphAbstract::getName() const { return graphName; }

} // namespace vmr
