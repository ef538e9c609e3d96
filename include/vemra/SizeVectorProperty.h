#ifndef VEMRA_SIZEVECTORPROPERTY_H
#define VEMRA_SIZEVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractVectorProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A list of sizes for every node and edge: the values of a coordinate list,
/// in a class of its own.
class SizeVectorProperty
    : public AbstractVectorProperty<CoordVectorType, SizeType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  SizeVectorProperty(Graph *graph, std::string name)
      : AbstractVectorProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  SizeVectorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new SizeVectorProperty(graph, name);
  }
};

} // namespace vmr

#endif
