// Bodies of Array.h; included from there only.

#include <cstdint>

#include <vemra/ClassicSpace.h>
#include <vemra/RealText.h>

namespace vmr {

inline std::istream &operator>>(std::istream &is, Array<float, 3> &a) {
  // The position is kept as a 32-bit offset, as the format's readers always did.
  const std::int32_t start = static_cast<std::int32_t>(is.tellg());
  is.clear();
  auto fail = [&is, start]() -> std::istream & {
    is.seekg(start);
    is.setstate(std::ios::failbit);
    return is;
  };
  char c = 0;
  if (!readNonSpace(is, c) || c != '(')
    return fail();
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0 && (!readNonSpace(is, c) || c != ','))
      return fail();
    if (!readReal(is, a[i]))
      return fail();
  }
  if (!readNonSpace(is, c) || c != ')')
    return fail();
  return is;
}

inline std::ostream &operator<<(std::ostream &os, const Array<float, 3> &a) {
  os << '(';
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0)
      os << ',';
    writeShortest(os, a[i]);
  }
  return os << ')';
}

} // namespace vmr
