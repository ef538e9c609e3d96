#ifndef VEMRA_SIZEPROPERTY_H
#define VEMRA_SIZEPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// The size of every node and edge, (0,0,0) by default.
class SizeProperty : public AbstractProperty<SizeType, SizeType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class.
  static const std::string propertyTypename;

  SizeProperty(Graph *graph, std::string name) : AbstractProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  SizeProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new SizeProperty(graph, name);
  }
};

} // namespace vmr

#endif
