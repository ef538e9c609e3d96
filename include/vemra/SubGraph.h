#ifndef VEMRA_SUBGRAPH_H
#define VEMRA_SUBGRAPH_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vemra/GraphAbstract.h>
#include <vemra/MutableContainer.h>

namespace vmr {

/// A graph of the hierarchy below the root: a subset of its parent's
/// elements. It keeps membership in two containers, for constant-time tests,
/// and its elements in insertion order, for iteration. The membership
/// containers are made on the first element, so an empty subgraph stays
/// small even in a hierarchy of a million graphs.
///
/// Adding an element also adds it to every ancestor that lacks it, climbing
/// in a loop and stopping at the first ancestor that has it; an edge brings
/// its two ends. Ids the root does not have are ignored; an element already
/// present is not added again.
///
/// Created only by GraphAbstract::addSubGraph, deleted only by its parent.
class SubGraph final : public GraphAbstract {
public:
  ~SubGraph() override;

  void addNode(const node n);
  void addEdge(const edge e);

  /// The root creates the elements; they join this graph and its ancestors.
  void createNodes(unsigned int count, std::vector<node> &addedNodes) override;
  void addNodesFrom(Iterator<node> *nodes) override;
  void createEdges(const std::vector<std::pair<node, node>> &ends,
                   std::vector<edge> &addedEdges) override;
  void addEdgesFrom(Iterator<edge> *edges) override;
  /// Passed to the root; the subgraph reserves nothing on the word of a count.
  void reserveNodeCapacity(unsigned int count) override;
  /// Insertion order.
  Iterator<node> *nodeIterator() const override;
  Iterator<edge> *edgeIterator() const override;
  bool containsNode(const node n) const override;
  bool containsEdge(const edge e) const override;

  /// Calls visit(first, last) for each maximal run of consecutive ids this
  /// graph holds, first to last inclusive, by ascending id, while it answers
  /// true; false when it did not. One walk of the membership, so that a
  /// writer of ranges asks nothing per id and needs no order of its own.
  bool forEachNodeRun(const std::function<bool(unsigned int, unsigned int)> &visit) const;
  bool forEachEdgeRun(const std::function<bool(unsigned int, unsigned int)> &visit) const;

  unsigned int numberOfNodes() const override;
  unsigned int numberOfEdges() const override;
  /// Invalid nodes for an edge this graph does not hold.
  node source(const edge e) const override;
  node target(const edge e) const override;
  /// Counted over the edges this graph holds; 0 for a node it does not hold.
  unsigned int deg(const node n) const override;
  unsigned int indeg(const node n) const override;
  unsigned int outdeg(const node n) const override;

private:
  friend class GraphAbstract; // the only creator
  SubGraph(unsigned int id, GraphAbstract *parent, std::string name);

  typedef MutableContainer<bool> Membership;

  /// The parent when it is a subgraph, null when it is the root.
  SubGraph *superSubGraph() const;
  void insertNode(const node n);
  void insertEdge(const edge e);
  template <typename RUN>
  unsigned int countHeld(RUN run) const;
  static bool forEachRun(const Membership *members,
                         const std::function<bool(unsigned int, unsigned int)> &visit);

  std::unique_ptr<Membership> nodeMembers;
  std::unique_ptr<Membership> edgeMembers;
  std::vector<node> nodeOrder;
  std::vector<edge> edgeOrder;
};

} // namespace vmr

#endif
