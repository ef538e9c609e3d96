#ifndef VEMRA_ABSTRACTVECTORPROPERTY_H
#define VEMRA_ABSTRACTVECTORPROPERTY_H

#include <string>
#include <utility>

#include <vemra/AbstractProperty.h>

namespace vmr {

/// The common base of the list-valued properties. VectorT is the type class of
/// a whole list, ElementT that of one element; two classes sharing a VectorT
/// but not an ElementT (coordinate and size lists) rest on one and the same
/// AbstractProperty instance yet remain distinct classes. It adds no data and
/// no virtual operation.
template <class VectorT, class ElementT, class BaseT = PropertyInterface>
class AbstractVectorProperty : public AbstractProperty<VectorT, VectorT, BaseT> {
public:
  typedef ElementT ElementTypeClass;

  AbstractVectorProperty(Graph *graph, std::string name)
      : AbstractProperty<VectorT, VectorT, BaseT>(graph, std::move(name)) {}
};

} // namespace vmr

#endif
