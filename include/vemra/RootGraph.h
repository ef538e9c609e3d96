#ifndef VEMRA_ROOTGRAPH_H
#define VEMRA_ROOTGRAPH_H

#include <unordered_map>
#include <utility>
#include <vector>

#include <vemra/GraphAbstract.h>
#include <vemra/detail/SlabDeque.h>

namespace vmr {

/// The root of a hierarchy: it creates and owns every node and edge.
///
/// Nodes are only counted: node n exists when n < numberOfNodes(), so a node
/// costs nothing until something asks for its edges. Edge ends sit in a
/// block-allocated array (8 bytes an edge, no copy when it grows). The
/// incidence of each node, needed by degree queries and by subgraphs, is an
/// index built on the first query after edges were created and dropped when
/// edges are created again; it costs 8 bytes an edge and 8 bytes a node up to
/// the highest node id that ends an edge.
class RootGraph final : public GraphAbstract {
public:
  RootGraph();
  ~RootGraph() override;

  /// Nothing to reserve: nodes need no storage of their own.
  void reserveNodeCapacity(unsigned int count) override;
  /// Nodes that would need the invalid id 4294967295 or beyond are not
  /// created; their slots in addedNodes hold the invalid node.
  void createNodes(unsigned int count, std::vector<node> &addedNodes) override;
  /// The root already holds every node it knows: nothing to add, and the
  /// iterator is not read.
  void addNodesFrom(Iterator<node> *nodes) override;
  void createEdges(const std::vector<std::pair<node, node>> &ends,
                   std::vector<edge> &addedEdges) override;
  /// As addNodesFrom: the iterator is not read.
  void addEdgesFrom(Iterator<edge> *edges) override;
  /// Ascending ids.
  Iterator<node> *nodeIterator() const override;
  Iterator<edge> *edgeIterator() const override;
  bool containsNode(const node n) const override { return n.id < nodeCount; }
  bool containsEdge(const edge e) const override { return e.id < edgeEnds.size(); }

  unsigned int numberOfNodes() const override { return nodeCount; }
  unsigned int numberOfEdges() const override;
  node source(const edge e) const override;
  node target(const edge e) const override;
  unsigned int deg(const node n) const override;
  unsigned int indeg(const node n) const override;
  unsigned int outdeg(const node n) const override;

  /// A run of edge ids, ascending, valid until edges are next created.
  struct EdgeRun {
    const edge *first;
    const edge *last;
  };
  /// The edges leaving n, and entering n; a loop is in both.
  EdgeRun outEdges(const node n) const;
  EdgeRun inEdges(const node n) const;

  /// The two ends of one edge, as they are kept.
  struct EdgeEnds {
    node source;
    node target;
  };
  /// Calls visit(firstEdge, ends, count) for runs of edges, ascending from
  /// edge 0 and together all of them: ends[i] are the ends of edge
  /// firstEdge + i. Stops, answering false, when visit answers false. The
  /// runs are the storage's own pieces, so that a writer of every edge
  /// costs one call per piece rather than two per edge.
  template <typename Visit>
  bool forEachEdgeEndsRun(Visit visit) const {
    return edgeEnds.forEachRun([&visit](std::size_t first, const EdgeEnds *ends, std::size_t count) {
      return visit(static_cast<unsigned int>(first), ends, static_cast<unsigned int>(count));
    });
  }

private:
  friend class GraphAbstract; // keeps the subgraph id map

  /// For each node id below the highest edge end, where its edges start in
  /// `edges`; node v's edges are edges[start[v]] .. edges[start[v + 1]].
  struct Incidence {
    std::vector<unsigned int> start;
    std::vector<edge> edges;
    EdgeRun of(const node n) const;
  };

  void indexIncidence() const;
  void dropIncidence();

  unsigned int nodeCount;
  SlabDeque<EdgeEnds> edgeEnds;
  std::unordered_map<unsigned int, GraphAbstract *> subGraphIds;

  // Built by const queries; the graph is not shared between threads.
  mutable Incidence outgoing;
  mutable Incidence incoming;
  mutable bool incidenceIndexed;
};

} // namespace vmr

#endif
