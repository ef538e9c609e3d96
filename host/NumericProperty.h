#ifndef VEMRA_NUMERICPROPERTY_H
#define VEMRA_NUMERICPROPERTY_H

#include "PropertyInterface.h"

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

} // namespace vmr

#endif
