#ifndef GEXF_GEXFVALUES_H
#define GEXF_GEXFVALUES_H

// The text of GEXF's value types, read and written by both directions: XML
// Schema's lexical forms in the classic "C" conventions, reals exact.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gexf {

/// The text without XML white space (space, tab, line feed, carriage
/// return) at either end.
std::string_view trimmed(std::string_view text);

/// "true", "false", "1", "0", in any letter case, white space around.
bool parseBoolean(std::string_view text, bool &value);
/// A decimal integer within [lowest, highest], "+" allowed, white space
/// around.
bool parseInteger(std::string_view text, std::int64_t lowest, std::int64_t highest,
                  std::int64_t &value);

/// How a real's text reads.
enum class RealRead { Read, Malformed, OutOfRange };

/// A decimal real ("1.5", "-2e10", "+3", ".5", "5.", the infinities as
/// "INF", "Infinity", "inf" and NaN as "NaN" in any letter case), white
/// space around, rounded once to the nearest value of the type: a value
/// below the smallest subnormal reads as a zero of its sign, one beyond the
/// largest finite value is OutOfRange.
RealRead parseDouble(std::string_view text, double &value);
RealRead parseFloat(std::string_view text, float &value);

/// The shortest text that reads back to the same value; "NaN",
/// "Infinity", "-Infinity" for the values that are not numbers (what Java,
/// and so Gephi, and Python read alike). The buffer holds at least 32 bytes;
/// returns the length written.
std::size_t formatDouble(double value, char *buffer);
std::size_t formatFloat(float value, char *buffer);

/// A value for a failure message: quoted, cut to a few dozen bytes, with
/// control characters escaped.
std::string shownValue(std::string_view text);

} // namespace gexf

#endif
