#ifndef VEMRA_GRAPHABSTRACT_H
#define VEMRA_GRAPHABSTRACT_H

#include <map>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>

namespace vmr {

class RootGraph;

/// What the root and its subgraphs share: the place in the hierarchy, the
/// local properties, the attributes and the creation and lookup of subgraphs.
///
/// Subgraph ids are unique in the whole hierarchy; the root keeps an id map,
/// so that a lookup from the root takes constant time. Nothing here walks the
/// hierarchy by recursion: lookups climb parent links in a loop and
/// destruction gathers the subtree into a list first, so a chain of a million
/// nested subgraphs is as safe as a flat one.
///
/// A graph owns its subgraphs and its local properties and deletes them with
/// itself. Subgraphs are deleted only by their parent, never on their own.
class GraphAbstract : public Graph {
public:
  ~GraphAbstract() override;
  GraphAbstract(const GraphAbstract &) = delete;
  GraphAbstract &operator=(const GraphAbstract &) = delete;

  /// A new, empty subgraph of this graph carrying id, or null (nothing
  /// changed) for id 0 or an id the hierarchy already has. With a selection,
  /// the subgraph starts with this graph's nodes and edges whose selection
  /// value reads "true"; an edge brings its two ends. Any property works as
  /// a selection (a BooleanProperty is the usual one): its text form is what
  /// is read, so the host needs no knowledge of the selection's class.
  Graph *addSubGraph(unsigned int id, PropertyInterface *selection = nullptr,
                     std::string name = "");

  /// Constant time from the root; from a subgraph, climbs from the graph of
  /// that id up to this graph's depth, so only its own descendants are found.
  Graph *descendantGraph(unsigned int id) const override;

  bool registerLocalProperty(const std::string &name, PropertyInterface *property) override;
  PropertyInterface *findProperty(const std::string &name) const override;
  bool hasLocalProperty(const std::string &name) const override;
  DataSet &mutableAttributes() override;

  const DataSet &getAttributes() const override;
  unsigned int getId() const override;
  Graph *getRoot() const override;
  Graph *getSuperGraph() const override;
  const std::vector<Graph *> &subGraphs() const override;
  const std::string &getName() const override;
  std::vector<std::string> localPropertyNames() const override;
  PropertyInterface *localProperty(const std::string &name) const override;

  /// The number of graphs between this one and the root; 0 for the root.
  unsigned int depth() const { return level; }

protected:
  /// The root's base: the root is its own root and has no parent.
  explicit GraphAbstract(RootGraph *self);
  /// A subgraph's base, in parent's hierarchy.
  GraphAbstract(unsigned int id, GraphAbstract *parent, std::string name);

  bool isRoot() const { return parent == nullptr; }
  /// The parent, null for the root.
  GraphAbstract *parentGraph() const { return parent; }

  /// Deletes the subtree below this graph, deepest graphs first, then the
  /// local properties. Each most derived destructor calls it first, so that
  /// what is deleted meets a whole graph; it may run more than once.
  void releaseOwned();

  RootGraph *const rootGraph;

private:
  const unsigned int graphId;
  const unsigned int level;
  GraphAbstract *const parent;
  const std::string graphName;
  std::vector<Graph *> children;
  std::map<std::string, PropertyInterface *> properties; // ordered: names come out ascending
  DataSet attributes;
};

} // namespace vmr

#endif
