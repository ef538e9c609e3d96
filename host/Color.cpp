#include <vemra/Color.h>

#include <istream>
#include <ostream>

#include <vemra/ClassicSpace.h>

namespace vmr {

std::ostream &operator<<(std::ostream &os, const Color &c) {
  return os << '(' << static_cast<unsigned int>(c.r) << ',' << static_cast<unsigned int>(c.g)
            << ',' << static_cast<unsigned int>(c.b) << ',' << static_cast<unsigned int>(c.a)
            << ')';
}

namespace {

/// Skips white space and takes the character expected, or fails.
bool expect(std::istream &is, char wanted) {
  skipClassicSpace(is);
  if (is.peek() != wanted)
    return false;
  is.get();
  return true;
}

/// Skips white space and takes one decimal number 0-255 (digits only, so
/// neither a sign nor a number above 255 is taken).
bool readChannel(std::istream &is, unsigned char &channel) {
  skipClassicSpace(is);
  unsigned int value = 0;
  bool digitSeen = false;
  for (int c = is.peek(); c >= '0' && c <= '9'; c = is.peek()) {
    is.get();
    value = value * 10 + static_cast<unsigned int>(c - '0');
    if (value > 255)
      return false;
    digitSeen = true;
  }
  channel = static_cast<unsigned char>(value);
  return digitSeen;
}

} // namespace

std::istream &operator>>(std::istream &is, Color &c) {
  std::istream::sentry ready(is, true);
  if (!ready)
    return is;
  unsigned char channels[4] = {0, 0, 0, 0};
  bool ok = expect(is, '(');
  for (int i = 0; ok && i < 4; ++i)
    ok = (i == 0 || expect(is, ',')) && readChannel(is, channels[i]);
  ok = ok && expect(is, ')');
  if (!ok) {
    is.setstate(std::ios::failbit);
    return is;
  }
  c = Color(channels[0], channels[1], channels[2], channels[3]);
  return is;
}

} // namespace vmr
