#ifndef VEMRA_ARRAY_H
#define VEMRA_ARRAY_H

#include <cstddef>
#include <istream>
#include <ostream>

namespace vmr {

/// N values of T side by side, nothing else: the memory image of the array is
/// its binary form. A new array holds N zeros (value-initialised T).
template <typename T, std::size_t N>
struct Array {
  T array[N];

  Array() : array() {}

  T &operator[](std::size_t i) { return array[i]; }
  const T &operator[](std::size_t i) const { return array[i]; }
  static constexpr std::size_t size() { return N; }
};

/// Reads a coordinate "(x,y,z)", white space allowed around every token, each
/// component as readReal takes it (so "nan" and "inf" too, in any locale).
/// On failure the stream is sought back to where the read began (which does
/// nothing once the stream has failed) and its fail bit is set; components
/// read before the failure stay in a.
std::istream &operator>>(std::istream &is, Array<float, 3> &a);

/// Writes "(x,y,z)" with no spaces, each component as its shortest float text
/// (writeShortest), so that reading it back gives the same floats.
std::ostream &operator<<(std::ostream &os, const Array<float, 3> &a);

} // namespace vmr

#include <vemra/cxx/Array.cxx>

#endif
