#ifndef VEMRA_COLOR_H
#define VEMRA_COLOR_H

#include <iosfwd>

namespace vmr {

/// Four unsigned bytes red, green, blue, alpha, in this order and nothing
/// else: the memory image is the binary form. A new colour is opaque black.
struct Color {
  unsigned char r, g, b, a;

  Color() : r(0), g(0), b(0), a(255) {}
  Color(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha = 255)
      : r(red), g(green), b(blue), a(alpha) {}

  unsigned char getR() const { return r; }
  unsigned char getG() const { return g; }
  unsigned char getB() const { return b; }
  unsigned char getA() const { return a; }
  void setR(unsigned char v) { r = v; }
  void setG(unsigned char v) { g = v; }
  void setB(unsigned char v) { b = v; }
  void setA(unsigned char v) { a = v; }

  bool operator==(const Color &c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
  bool operator!=(const Color &c) const { return !(*this == c); }
  /// Red decides first, then green, blue and alpha.
  bool operator<(const Color &c) const {
    if (r != c.r)
      return r < c.r;
    if (g != c.g)
      return g < c.g;
    if (b != c.b)
      return b < c.b;
    return a < c.a;
  }
};

static_assert(sizeof(Color) == 4, "a colour is its four bytes");

/// Writes "(r,g,b,a)" in decimal.
std::ostream &operator<<(std::ostream &os, const Color &c);
/// Reads exactly one "(r,g,b,a)", each number decimal 0-255, white space
/// allowed around every token. On a missing part, a sign or a number above
/// 255 the fail bit is set and c is left as it was.
std::istream &operator>>(std::istream &is, Color &c);

} // namespace vmr

#endif
