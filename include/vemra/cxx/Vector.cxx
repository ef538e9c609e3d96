// Bodies of Vector.h; included from there only.

namespace vmr {

template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
Vector<T, N, OTYPE, DTYPE>::Vector(const T v) {
  for (std::size_t i = 0; i < N; ++i)
    (*this)[i] = v;
}

template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
Vector<T, N, OTYPE, DTYPE>::Vector(const T x, const T y, const T z) {
  // Checked only where this constructor is actually used, so vectors of other sizes still compile.
  static_assert(N == 3, "three components build only a three-component vector");
  (*this)[0] = x;
  (*this)[1] = y;
  (*this)[2] = z;
}

// Adding a vector to itself works, as each component depends only on its own index.
template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
Vector<T, N, OTYPE, DTYPE> &Vector<T, N, OTYPE, DTYPE>::operator+=(const Vector &v) {
  for (std::size_t i = 0; i < N; ++i)
    (*this)[i] += v[i];
  return *this;
}

template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
Vector<T, N, OTYPE, DTYPE> &Vector<T, N, OTYPE, DTYPE>::operator-=(const Vector &v) {
  for (std::size_t i = 0; i < N; ++i)
    (*this)[i] -= v[i];
  return *this;
}

/// The difference of two components beyond the tolerance, or 0 when they
/// match (NaN included: it compares false with both bounds).
template <typename OTYPE, typename T>
inline OTYPE differenceBeyondTolerance(const T a, const T b) {
  // Both sides are converted before subtracting: with unsigned components and a double OTYPE, 2 -
  // 5 gives -3 instead of wrapping.
  const OTYPE d = static_cast<OTYPE>(a) - static_cast<OTYPE>(b);
  const OTYPE eps = static_cast<OTYPE>(VECTOR_EPSILON);
  return (d > eps || d < -eps) ? d : OTYPE(0);
}

// Each component has its own tolerance, so equality is not transitive: 0 matches 0.8 eps and that
// matches 1.6 eps, yet 0 and 1.6 eps differ.
template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
bool Vector<T, N, OTYPE, DTYPE>::operator==(const Vector &v) const {
  for (std::size_t i = 0; i < N; ++i) {
    if (differenceBeyondTolerance<OTYPE>((*this)[i], v[i]) != OTYPE(0))
      return false;
  }
  return true;
}

// The first component that differs beyond the tolerance decides: (1, 5, 0) is less than (2, 0, 0),
// whatever follows. Vectors that match under operator== give false both ways, since both operators
// share one test.
template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
bool Vector<T, N, OTYPE, DTYPE>::operator<(const Vector &v) const {
  for (std::size_t i = 0; i < N; ++i) {
    const OTYPE d = differenceBeyondTolerance<OTYPE>((*this)[i], v[i]);
    if (d != OTYPE(0))
      return d < OTYPE(0);
  }
  return false;
}

} // namespace vmr
