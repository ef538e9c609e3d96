#ifndef VEMRA_COLORVECTORPROPERTY_H
#define VEMRA_COLORVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractVectorProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A list of colours for every node and edge.
class ColorVectorProperty
    : public AbstractVectorProperty<ColorVectorType, ColorType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  ColorVectorProperty(Graph *graph, std::string name)
      : AbstractVectorProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  ColorVectorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new ColorVectorProperty(graph, name);
  }
};

} // namespace vmr

#endif
