#ifndef VEMRA_NUMERICPROPERTY_H
#define VEMRA_NUMERICPROPERTY_H

#include <string>
#include <utility>

#include <vemra/MinMaxProperty.h>
#include <vemra/PropertyInterface.h>

namespace vmr {

/// The base of the properties holding one number per element, for callers
/// that want the numbers as reals whatever their type.
class NumericProperty : public PropertyInterface {
public:
  virtual double getNodeDoubleValue(const node n) const = 0;
  virtual double getEdgeDoubleValue(const edge e) const = 0;
  virtual double getNodeDoubleDefaultValue() const = 0;
  virtual double getEdgeDoubleDefaultValue() const = 0;
};

/// The numeric property classes: one type class for nodes and edges, with
/// extremes, and their values read as reals.
template <class TypeClass>
class NumericMinMaxProperty : public MinMaxProperty<TypeClass, TypeClass, NumericProperty> {
public:
  NumericMinMaxProperty(Graph *graph, std::string name)
      : MinMaxProperty<TypeClass, TypeClass, NumericProperty>(graph, std::move(name)) {}

  double getNodeDoubleValue(const node n) const override { return this->getNodeValue(n); }
  double getEdgeDoubleValue(const edge e) const override { return this->getEdgeValue(e); }
  double getNodeDoubleDefaultValue() const override { return this->getNodeDefaultValue(); }
  double getEdgeDoubleDefaultValue() const override { return this->getEdgeDefaultValue(); }
};

} // namespace vmr

#endif
