#ifndef VEMRA_DOUBLEVECTORPROPERTY_H
#define VEMRA_DOUBLEVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractVectorProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A list of reals for every node and edge.
class DoubleVectorProperty
    : public AbstractVectorProperty<DoubleVectorType, DoubleType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  DoubleVectorProperty(Graph *graph, std::string name)
      : AbstractVectorProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  DoubleVectorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new DoubleVectorProperty(graph, name);
  }
};

} // namespace vmr

#endif
