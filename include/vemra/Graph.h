#ifndef VEMRA_GRAPH_H
#define VEMRA_GRAPH_H

#include <string>
#include <utility>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/ElementId.h>
#include <vemra/Iterator.h>
#include <vemra/PropertyInterface.h>

namespace vmr {

/// A graph of the hierarchy: the root, which owns the elements, or a subgraph,
/// which holds a subset of its parent's. Ids of nodes and edges are shared by
/// the whole hierarchy; the root numbers new ones 0, 1, 2, ... in creation
/// order. An element added to a subgraph is added to every ancestor that lacks
/// it; an edge brings its two ends. Ids the root does not have are ignored.
/// A graph owns its subgraphs and its local properties.
class Graph {
public:
  virtual ~Graph() {}

  // --- the operations a plug-in relies on, in the host's order ---

  /// The subgraph of that id anywhere below this graph, or null.
  virtual Graph *descendantGraph(unsigned int id) const = 0;
  /// Creates count nodes; addedNodes is resized to count and receives them.
  virtual void createNodes(unsigned int count, std::vector<node> &addedNodes) = 0;
  /// Adds the nodes the iterator yields; the caller keeps the iterator.
  virtual void addNodesFrom(Iterator<node> *nodes) = 0;
  /// Creates one edge per pair, in order; addedEdges receives them. A pair
  /// naming a node the root does not have creates no edge (invalid id).
  virtual void createEdges(const std::vector<std::pair<node, node>> &ends,
                           std::vector<edge> &addedEdges) = 0;
  virtual void addEdgesFrom(Iterator<edge> *edges) = 0;
  virtual void reserveNodeCapacity(unsigned int count) = 0;
  /// New iterators in insertion order; the caller deletes them.
  virtual Iterator<node> *nodeIterator() const = 0;
  virtual Iterator<edge> *edgeIterator() const = 0;
  virtual bool containsNode(const node n) const = 0;
  virtual bool containsEdge(const edge e) const = 0;
  /// The graph takes ownership. False (ownership stays with the caller) when
  /// the name is taken or the property is null.
  virtual bool registerLocalProperty(const std::string &name, PropertyInterface *property) = 0;
  /// The property of that name in this graph or the nearest ancestor, or null.
  virtual PropertyInterface *findProperty(const std::string &name) const = 0;
  virtual bool hasLocalProperty(const std::string &name) const = 0;
  virtual DataSet &mutableAttributes() = 0;

  // --- what a host needs to show a graph ---

  virtual const DataSet &getAttributes() const = 0;
  /// 0 for the root.
  virtual unsigned int getId() const = 0;
  virtual Graph *getRoot() const = 0;
  /// The parent; the root is its own super graph.
  virtual Graph *getSuperGraph() const = 0;
  /// Direct subgraphs, in creation order.
  virtual const std::vector<Graph *> &subGraphs() const = 0;
  virtual const std::string &getName() const = 0;
  virtual unsigned int numberOfNodes() const = 0;
  virtual unsigned int numberOfEdges() const = 0;
  /// Ends of an edge of the root; invalid nodes for an edge it does not have.
  virtual node source(const edge e) const = 0;
  virtual node target(const edge e) const = 0;
  /// Degrees counted in this graph (a loop counts twice in deg).
  virtual unsigned int deg(const node n) const = 0;
  virtual unsigned int indeg(const node n) const = 0;
  virtual unsigned int outdeg(const node n) const = 0;
  /// Names of the local properties, in ascending order.
  virtual std::vector<std::string> localPropertyNames() const = 0;
  /// The local property of that name, or null.
  virtual PropertyInterface *localProperty(const std::string &name) const = 0;

  /// The local property of class T named name: created and registered when the
  /// graph has none of that name, null when it has one of another class.
  template <typename T>
  T *getLocalProperty(const std::string &name);
};

/// A new, empty root graph; the caller owns it.
Graph *newGraph();

template <typename T>
T *Graph::getLocalProperty(const std::string &name) {
  if (hasLocalProperty(name)) {
    PropertyInterface *p = findProperty(name);
    return p == nullptr ? nullptr : dynamic_cast<T *>(p);
  }
  T *created = new T(this, name);
  if (!registerLocalProperty(name, created)) {
    delete created;
    return nullptr;
  }
  return created;
}

} // namespace vmr

#endif
