#ifndef GRAPHML_GRAPHMLVALUES_H
#define GRAPHML_GRAPHMLVALUES_H

// The text of GraphML's own value types, read and written by both
// directions: XML Schema's lexical forms, in the classic "C" conventions.

#include <cstdint>
#include <string>
#include <string_view>

namespace graphml {

/// The text without XML white space (space, tab, line feed, carriage
/// return) at either end.
std::string_view trimmed(std::string_view text);

/// "true", "false", "1", "0", in any letter case, white space around.
bool parseBoolean(std::string_view text, bool &value);
/// A decimal integer of the type's range, "+" allowed, white space around.
bool parseInt32(std::string_view text, std::int32_t &value);
bool parseInt64(std::string_view text, std::int64_t &value);
/// A decimal real as XML Schema and C write them ("1.5", "-2e10", "+3",
/// ".5", "INF", "-INF", "NaN", "inf", "nan"), white space around. A value
/// too small for the type reads as the nearest one (a subnormal or zero);
/// one too large is refused (false), as only "INF" says infinity.
bool parseReal(std::string_view text, double &value);
/// The same as binary32, rounded once from the text.
bool parseFloat(std::string_view text, float &value);

/// The shortest text that reads back to the same double; "INF", "-INF" and
/// "NaN" for the values that are not numbers. Returns the length written;
/// the buffer holds at least 32 bytes.
std::size_t formatReal(double value, char *buffer);

/// A value for a failure message: quoted, cut to a few dozen bytes.
std::string shownValue(std::string_view text);

} // namespace graphml

#endif
