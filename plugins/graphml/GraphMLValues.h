#ifndef GRAPHML_GRAPHMLVALUES_H
#define GRAPHML_GRAPHMLVALUES_H

// The text of GraphML's own value types, read and written by both
// directions: XML Schema's lexical forms, in the classic "C" conventions,
// white space around a value allowed.

#include <cstdint>
#include <string>
#include <string_view>

#include "ValueText.h"

namespace graphml {

using textformats::shownValue;
using textformats::trimmed;

/// "true", "false", "1", "0", in any letter case.
inline bool parseBoolean(std::string_view text, bool &value) {
  return textformats::parseBoolean(trimmed(text), value);
}
/// A decimal integer of the type's range, "+" allowed.
inline bool parseInt32(std::string_view text, std::int32_t &value) {
  return textformats::parseInteger(trimmed(text), value);
}
inline bool parseInt64(std::string_view text, std::int64_t &value) {
  return textformats::parseInteger(trimmed(text), value);
}
/// A decimal real as XML Schema and C write them ("1.5", "-2e10", "+3",
/// ".5", "INF", "-INF", "NaN", "inf", "nan"). A value too small for the
/// type reads as the nearest one (a subnormal or zero); one too large is
/// refused (false), as only "INF" says infinity.
inline bool parseReal(std::string_view text, double &value) {
  return textformats::parseReal(trimmed(text), value) == textformats::RealRead::Read;
}
/// The same as binary32, rounded once from the text.
inline bool parseFloat(std::string_view text, float &value) {
  return textformats::parseReal(trimmed(text), value) == textformats::RealRead::Read;
}

/// The shortest text that reads back to the same double; "INF", "-INF" and
/// "NaN" for the values that are not numbers. Returns the length written;
/// the buffer holds at least 32 bytes.
inline std::size_t formatReal(double value, char *buffer) {
  return textformats::formatReal(value, buffer, textformats::XML_SCHEMA_WORDS);
}

} // namespace graphml

#endif
