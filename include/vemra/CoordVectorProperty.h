#ifndef VEMRA_COORDVECTORPROPERTY_H
#define VEMRA_COORDVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractVectorProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A list of positions for every node and edge.
class CoordVectorProperty
    : public AbstractVectorProperty<CoordVectorType, PointType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  CoordVectorProperty(Graph *graph, std::string name)
      : AbstractVectorProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  CoordVectorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new CoordVectorProperty(graph, name);
  }
};

} // namespace vmr

#endif
