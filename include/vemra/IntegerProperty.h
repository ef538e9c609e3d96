#ifndef VEMRA_INTEGERPROPERTY_H
#define VEMRA_INTEGERPROPERTY_H

#include <string>
#include <utility>

#include <vemra/NumericProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A 32-bit integer for every node and edge, 0 by default.
class IntegerProperty : public NumericMinMaxProperty<IntegerType> {
public:
  /// The type name VMRB files store for this class.
  static const std::string propertyTypename;

  IntegerProperty(Graph *graph, std::string name) : NumericMinMaxProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  IntegerProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new IntegerProperty(graph, name);
  }
};

} // namespace vmr

#endif
