#ifndef VEMRA_STRINGVECTORPROPERTY_H
#define VEMRA_STRINGVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractVectorProperty.h>
#include <vemra/PropertyTypes.h>

namespace vmr {

/// A list of strings for every node and edge.
class StringVectorProperty
    : public AbstractVectorProperty<StringVectorType, StringType, PropertyInterface> {
public:
  /// The type name VMRB files store for this class; defined by the host.
  static const std::string propertyTypename;

  StringVectorProperty(Graph *graph, std::string name)
      : AbstractVectorProperty(graph, std::move(name)) {}

  std::string getTypename() const override { return propertyTypename; }
  /// A new empty property of this class, registered nowhere.
  StringVectorProperty *clonePrototype(Graph *graph, const std::string &name) const override {
    return new StringVectorProperty(graph, name);
  }
};

} // namespace vmr

#endif
