#ifndef VEMRA_LAYOUTPROPERTY_H
#define VEMRA_LAYOUTPROPERTY_H

#include <string>
#include <utility>

#include <vemra/MinMaxProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// The position of every node and the bends of every edge. getNodeMin and
/// getNodeMax give the corners of the nodes' bounding box.
class LayoutProperty : public MinMaxProperty<PointType, LineType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class.
  static const std::string propertyTypename;

  LayoutProperty(Graph *graph, std::string name) : MinMaxProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  LayoutProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new LayoutProperty(graph, name);
  }
};

} // namespace vmr

#endif
