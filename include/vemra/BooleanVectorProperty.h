#ifndef VEMRA_BOOLEANVECTORPROPERTY_H
#define VEMRA_BOOLEANVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractVectorProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A list of booleans for every node and edge.
class BooleanVectorProperty
    : public AbstractVectorProperty<BooleanVectorType, BooleanType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  BooleanVectorProperty(Graph *graph, std::string name)
      : AbstractVectorProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  BooleanVectorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new BooleanVectorProperty(graph, name);
  }
};

} // namespace vmr

#endif
