/*
 * Words a read failure for display and counts lines and characters in a stretch of bytes.
 */
#include "TextPosition.h"

namespace textformats {

std::string ReadFailure::text() const {
  if (line == 0)
    return reason;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

unsigned long long lineBreaksIn(const char *first, const char *last) {
  unsigned long long count = 0;
  // In "\r\n" the "\r" is passed over and the "\n" counts, so the pair makes one break.
  for (const char *c = first; c != last; ++c)
    if (*c == '\n' || (*c == '\r' && (c + 1 == last || c[1] != '\n')))
      ++count;
  return count;
}

unsigned long long charactersIn(const char *first, const char *last) {
  unsigned long long count = 0;
  for (; first != last; ++first)
    count += (static_cast<unsigned char>(*first) & 0xC0) == 0x80 ? 0 : 1;
  return count;
}

} // namespace textformats
