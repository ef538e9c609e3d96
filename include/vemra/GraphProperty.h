#ifndef VEMRA_GRAPHPROPERTY_H
#define VEMRA_GRAPHPROPERTY_H

#include <iosfwd>
#include <string>
#include <utility>

#include <vemra/AbstractProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A graph of the hierarchy for every node (null by default) and a set of
/// edges for every edge.
///
/// In binary and in text a graph travels as its id, 0 for none. An id means
/// something only inside a hierarchy, so this property resolves ids through
/// its own graph's root: the binary readers and the node string setters fail,
/// changing nothing, on an id the hierarchy does not have (a property without
/// a graph knows only 0). A failed binary read leaves the stream failed, like
/// any other.
class GraphProperty : public AbstractProperty<GraphType, EdgeSetType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class.
  static const std::string propertyTypename;

  GraphProperty(Graph *graph, std::string name) : AbstractProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  GraphProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new GraphProperty(graph, name);
  }

  bool setNodeStringValue(const node n, const std::string &text) override;
  bool setAllNodeStringValue(const std::string &text) override;
  bool readNodeDefaultValue(std::istream &is) override;
  bool readNodeValue(std::istream &is, const node n) override;

  /// The graph of that id in this property's hierarchy into found; 0 gives
  /// null. False for an id the hierarchy does not have.
  bool resolve(unsigned int id, Graph *&found) const;

private:
  bool readGraph(std::istream &is, Graph *&found) const;
  bool parseGraph(const std::string &text, Graph *&found) const;
};

} // namespace vmr

#endif
