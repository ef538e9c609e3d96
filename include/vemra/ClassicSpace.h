#ifndef VEMRA_CLASSICSPACE_H
#define VEMRA_CLASSICSPACE_H

#include <istream>

namespace vmr {

/// White space as the classic locale knows it, whatever the global locale is.
/// Takes a character or a stream's int_type (eof is not space).
inline bool isClassicSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Consumes white space; the next character, left unread, or eof.
inline std::istream::int_type skipClassicSpace(std::istream &is) {
  std::istream::int_type c = is.peek();
  while (isClassicSpace(c)) {
    is.get();
    c = is.peek();
  }
  return c;
}

/// The next character that is not white space, by formatted extraction (which
/// skips white space itself unless the stream was told not to). False when the
/// stream fails first.
inline bool readNonSpace(std::istream &is, char &c) {
  while (is >> c) {
    if (!isClassicSpace(c))
      return true;
  }
  return false;
}

} // namespace vmr

#endif
