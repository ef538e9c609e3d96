#ifndef VEMRA_REALTEXT_H
#define VEMRA_REALTEXT_H

// The text of a real, for every text form that holds one (reals, points,
// sizes, their lists, data sets): the shortest text that reads back to the
// very same value, in the classic "C" conventions whatever a stream's locale.
// A float is written as a float, so 16777218 and 16777216 stay apart and 0.1f
// is "0.1", not the digits of the double nearest to it.

#include <charconv>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <vemra/ClassicSpace.h>

namespace vmr {

/// Room for the longest shortest text of a double, "-2.2250738585072014e-308".
constexpr std::size_t REAL_TEXT_CAPACITY = 32;

/// Writes the shortest text of v into buffer (REAL_TEXT_CAPACITY characters)
/// and returns its end: "0.1", "16777218", "1e+300", "-0", "inf", "-inf".
/// Every NaN is "nan": its sign and payload mean nothing here, and "nan" reads
/// back as a NaN.
template <typename T>
char *writeShortestText(char *buffer, const T v) {
  static_assert(std::is_floating_point<T>::value, "only reals have a shortest text");
  if (v != v) {
    const char nan[] = "nan";
    return std::char_traits<char>::copy(buffer, nan, 3) + 3;
  }
  return std::to_chars(buffer, buffer + REAL_TEXT_CAPACITY, v).ptr;
}

/// The shortest text of v as a string.
template <typename T>
std::string shortestText(const T v) {
  char buffer[REAL_TEXT_CAPACITY];
  return std::string(buffer, writeShortestText(buffer, v));
}

/// Writes the shortest text of v as one formatted output, so the stream's
/// width and fill apply to it as they would to a number.
template <typename T>
void writeShortestReal(std::ostream &os, const T v) {
  char buffer[REAL_TEXT_CAPACITY];
  os << std::string_view(buffer, static_cast<std::size_t>(writeShortestText(buffer, v) - buffer));
}

// Overloads rather than one template, so that an integer argument is refused
// instead of taken silently as a real.
inline void writeShortest(std::ostream &os, const double v) { writeShortestReal(os, v); }
inline void writeShortest(std::ostream &os, const float v) { writeShortestReal(os, v); }

/// Whether c can be part of a real's token: digits, letters (exponent, "nan",
/// "inf"), signs and the decimal point. Anything else ends the token.
inline bool isRealTokenChar(const int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '+' || c == '-' || c == '.';
}

/// Parses the whole of [first, last) as one T: what std::from_chars takes,
/// and a leading "+" as the classic stream readers took it ("+-1" is no
/// number). v changes only on success.
template <typename T>
bool parseReal(const char *first, const char *last, T &v) {
  static_assert(std::is_floating_point<T>::value, "only reals are read here");
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
    ++first;
  T parsed = 0;
  const std::from_chars_result result = std::from_chars(first, last, parsed);
  if (first == last || result.ec != std::errc() || result.ptr != last)
    return false;
  v = parsed;
  return true;
}

/// Skips white space, then reads one token of real characters, which must
/// all make one T: "1.5", "-2e3", "nan", "-inf", "1e-40" (a denormal float),
/// any number of digits. A token that is no T, or none at all, fails the
/// stream; v changes only on success. The token's characters are consumed
/// either way.
template <typename T>
bool readRealToken(std::istream &is, T &v) {
  skipClassicSpace(is);
  const std::istream::sentry ready(is, true);
  if (!ready)
    return false;
  std::string token;
  while (isRealTokenChar(is.peek()))
    token.push_back(static_cast<char>(is.get()));
  if (!parseReal(token.data(), token.data() + token.size(), v)) {
    is.setstate(std::ios::failbit);
    return false;
  }
  return true;
}

inline bool readReal(std::istream &is, double &v) { return readRealToken(is, v); }
inline bool readReal(std::istream &is, float &v) { return readRealToken(is, v); }

} // namespace vmr

#endif
