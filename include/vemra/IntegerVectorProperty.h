#ifndef VEMRA_INTEGERVECTORPROPERTY_H
#define VEMRA_INTEGERVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractVectorProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A list of 32-bit integers for every node and edge.
class IntegerVectorProperty
    : public AbstractVectorProperty<IntegerVectorType, IntegerType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  IntegerVectorProperty(Graph *graph, std::string name)
      : AbstractVectorProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  IntegerVectorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new IntegerVectorProperty(graph, name);
  }
};

} // namespace vmr

#endif
