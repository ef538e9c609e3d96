#ifndef VEMRA_DOUBLEPROPERTY_H
#define VEMRA_DOUBLEPROPERTY_H

#include <string>
#include <utility>

#include <vemra/NumericProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A real for every node and edge, 0 by default.
class DoubleProperty : public NumericMinMaxProperty<DoubleType> {
public:
  /// The type name VMRB files store for this class.
  static const std::string propertyTypename;

  DoubleProperty(Graph *graph, std::string name) : NumericMinMaxProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  DoubleProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new DoubleProperty(graph, name);
  }
};

} // namespace vmr

#endif
