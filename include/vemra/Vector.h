#ifndef VEMRA_VECTOR_H
#define VEMRA_VECTOR_H

#include <vemra/Array.h>

namespace vmr {

/// N components of T with a tolerant equality: two components match when
/// their difference, taken in OTYPE, lies within +/- VECTOR_EPSILON. A NaN
/// difference is neither above nor below the bound, so a NaN component never
/// makes two vectors differ. The ordering is consistent with that equality:
/// the first component that differs decides, and equal vectors are not less
/// than each other. DTYPE is the component type as the host names it.
template <typename T, std::size_t N, typename OTYPE = double, typename DTYPE = T>
struct Vector : public Array<T, N> {
  typedef T ComponentType;
  typedef OTYPE DifferenceType;
  typedef DTYPE DataType;

  Vector() {}
  /// Every component set to v.
  explicit Vector(const T v);
  Vector(const T x, const T y, const T z);

  T getX() const { return (*this)[0]; }
  T getY() const { return (*this)[1]; }
  T getZ() const { return (*this)[2]; }
  void setX(const T v) { (*this)[0] = v; }
  void setY(const T v) { (*this)[1] = v; }
  void setZ(const T v) { (*this)[2] = v; }

  Vector &operator+=(const Vector &v);
  Vector &operator-=(const Vector &v);
  Vector operator+(const Vector &v) const { return Vector(*this) += v; }
  Vector operator-(const Vector &v) const { return Vector(*this) -= v; }

  bool operator==(const Vector &v) const;
  bool operator!=(const Vector &v) const { return !(*this == v); }
  bool operator<(const Vector &v) const;
};

/// The square root of the single-precision epsilon 2^-23.
constexpr double VECTOR_EPSILON = 0.00034526698300124393;

/// Points and sizes of graph elements.
typedef Vector<float, 3, double, float> Coord;
typedef Coord Size;

} // namespace vmr

#include <vemra/cxx/Vector.cxx>

#endif
