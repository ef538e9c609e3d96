#ifndef VEMRA_BOOLEANPROPERTY_H
#define VEMRA_BOOLEANPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A boolean for every node and edge; the usual selection of a subgraph.
class BooleanProperty
    : public AbstractProperty<BooleanType, BooleanType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  BooleanProperty(Graph *graph, std::string name)
      : AbstractProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  BooleanProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new BooleanProperty(graph, name);
  }
};

} // namespace vmr

#endif
