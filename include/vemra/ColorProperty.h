#ifndef VEMRA_COLORPROPERTY_H
#define VEMRA_COLORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A colour for every node and edge; opaque black by default.
class ColorProperty
    : public AbstractProperty<ColorType, ColorType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  ColorProperty(Graph *graph, std::string name)
      : AbstractProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  ColorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new ColorProperty(graph, name);
  }
};

} // namespace vmr

#endif
