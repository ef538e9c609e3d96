#ifndef GEXF_GEXFVALUES_H
#define GEXF_GEXFVALUES_H

// The text of GEXF's value types, read and written by both directions: XML
// Schema's lexical forms in the classic "C" conventions, reals exact, white
// space around a value allowed. The readings themselves are the text
// formats' own (ValueText.h); GEXF adds the white space, an integer's
// range, and Java's words for the reals that are not numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ValueText.h"

namespace gexf {

using textformats::RealRead;
using textformats::trimmed;

/// "true", "false", "1", "0", in any letter case, white space around.
inline bool parseBoolean(std::string_view text, bool &value) {
  return textformats::parseBoolean(trimmed(text), value);
}
/// A decimal integer within [lowest, highest], "+" allowed, white space
/// around.
inline bool parseInteger(std::string_view text, std::int64_t lowest, std::int64_t highest,
                         std::int64_t &value) {
  std::int64_t parsed;
  if (!textformats::parseInteger(trimmed(text), parsed) || parsed < lowest || parsed > highest)
    return false;
  value = parsed;
  return true;
}

/// A decimal real ("1.5", "-2e10", "+3", ".5", "5.", the infinities as
/// "INF", "Infinity", "inf" and NaN as "NaN" in any letter case), white
/// space around, rounded once to the nearest value of the type: a value
/// below the smallest subnormal reads as a zero of its sign, one beyond the
/// largest finite value is OutOfRange.
inline RealRead parseDouble(std::string_view text, double &value) {
  return textformats::parseReal(trimmed(text), value);
}
inline RealRead parseFloat(std::string_view text, float &value) {
  return textformats::parseReal(trimmed(text), value);
}

/// The shortest text that reads back to the same value; "NaN",
/// "Infinity", "-Infinity" for the values that are not numbers (what Java,
/// and so Gephi, and Python read alike). The buffer holds at least 32 bytes;
/// returns the length written.
inline std::size_t formatDouble(double value, char *buffer) {
  return textformats::formatReal(value, buffer, textformats::JAVA_WORDS);
}
inline std::size_t formatFloat(float value, char *buffer) {
  return textformats::formatReal(value, buffer, textformats::JAVA_WORDS);
}

/// A value for a failure message: quoted, cut to a few dozen bytes, with
/// control characters escaped.
inline std::string shownValue(std::string_view text) { return textformats::shownEscaped(text); }

} // namespace gexf

#endif
