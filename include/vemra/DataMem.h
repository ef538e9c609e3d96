#ifndef VEMRA_DATAMEM_H
#define VEMRA_DATAMEM_H

namespace vmr {

/// A box carrying one value of any property's type. Callers that handle every
/// value type alike pass values around in boxes and delete them through this
/// base.
struct DataMem {
  virtual ~DataMem() {}
};

/// The box of one value type. Whoever receives a DataMem for a known value
/// type T takes it as a TypedValueContainer<T> without checking.
template <typename T>
struct TypedValueContainer : public DataMem {
  T value;
  TypedValueContainer() : value() {}
  TypedValueContainer(const T &v) : value(v) {}
};

} // namespace vmr

#endif
