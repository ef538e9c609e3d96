#ifndef VEMRA_STRINGPROPERTY_H
#define VEMRA_STRINGPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A string for every node and edge.
class StringProperty
    : public AbstractProperty<StringType, StringType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  StringProperty(Graph *graph, std::string name)
      : AbstractProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  StringProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new StringProperty(graph, name);
  }
};

} // namespace vmr

#endif
