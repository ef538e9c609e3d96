#ifndef TEXTFORMATS_VALUETEXT_H
#define TEXTFORMATS_VALUETEXT_H

// The text of values as the text formats read and write them, in the
// classic "C" conventions whatever the locale: booleans, integers and reals
// read exactly (a real rounded once, correctly), reals written as the
// shortest text that reads back to the same value. The readers here take
// the text as it is; a format whose values may stand between white space
// trims it first.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace textformats {

/// XML's white space: space, tab, line feed, carriage return.
inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
/// The text without XML white space at either end.
std::string_view trimmed(std::string_view text);

/// Whether a and b are the same text but for the letter case of ASCII.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// The value of a hexadecimal digit in either letter case, -1 for another
/// character.
inline int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

/// "true", "false" in any letter case, "1", "0".
bool parseBoolean(std::string_view text, bool &value);

/// from_chars takes no "+"; XML Schema and C allow one before a number.
std::string_view withoutPlus(std::string_view text);

/// A decimal integer of T's range, a "+" or "-" allowed before it.
template <typename T>
bool parseInteger(std::string_view text, T &value) {
  text = withoutPlus(text);
  T parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
    return false;
  value = parsed;
  return true;
}

/// How a real's text reads.
enum class RealRead { Read, Malformed, OutOfRange };

/// A real as XML Schema, C, pandas and Java write them ("1.5", "-2e10",
/// "+3", ".5", "5.", "inf", "INF", "-Infinity", "nan"), straight into T
/// (double or float), so that a float is rounded once. A value too small
/// for T reads as the nearest one (a subnormal or a zero of its sign); one
/// too large is OutOfRange, as only the words say infinity.
RealRead parseReal(std::string_view text, double &value);
RealRead parseReal(std::string_view text, float &value);

/// The words a format writes for the values that are not numbers.
struct NonFiniteWords {
  const char *nan;
  const char *infinity;
  const char *negativeInfinity;
};
/// XML Schema's: "NaN", "INF", "-INF".
constexpr NonFiniteWords XML_SCHEMA_WORDS{"NaN", "INF", "-INF"};
/// Java's (and so Gephi's), which Python reads too: "NaN", "Infinity",
/// "-Infinity".
constexpr NonFiniteWords JAVA_WORDS{"NaN", "Infinity", "-Infinity"};

/// The shortest text that reads back to the same value, the format's words
/// for the others. The buffer holds at least 32 bytes; returns the length
/// written.
std::size_t formatReal(double value, char *buffer, const NonFiniteWords &words);
std::size_t formatReal(float value, char *buffer, const NonFiniteWords &words);

/// A value for a failure message: quoted, cut after a few dozen bytes (at
/// the start of a UTF-8 sequence), with the whole size after a cut one.
std::string shownValue(std::string_view text);
/// The same with the bytes a message should not carry raw escaped (control
/// characters and bytes that are not UTF-8 as \xNN, the quote and the
/// backslash after a backslash), and a cut value's size after its quotes.
std::string shownEscaped(std::string_view text);

} // namespace textformats

#endif
