#ifndef TABLES_TABLEVALUES_H
#define TABLES_TABLEVALUES_H

// The text of cell values, read and written by both directions, in the
// classic "C" conventions: the forms pandas and Spark read and write for
// numbers and booleans, the host's text forms for the other types.

#include <cstdint>
#include <string>
#include <string_view>

#include <vemra/Color.h>
#include <vemra/Utf8.h>
#include <vemra/Vector.h>

#include "ValueText.h"

namespace tables {

/// A decimal int32, "+" or "-" allowed before it; nothing else around it.
inline bool parseInteger(std::string_view text, int &value) { return textformats::parseInteger(text, value); }
/// A decimal real as pandas, Spark and C write them ("1.5", "-2e10", "+3",
/// ".5", "nan", "inf", "-Infinity"); false for one beyond a double's range
/// ("1e400"), with tooLarge set.
bool parseReal(std::string_view text, double &value, bool *tooLarge = nullptr);
/// "true" or "false" in any letter case, "1" or "0".
using textformats::parseBoolean;
/// "(r,g,b,a)", the colour's text form (white space allowed as it allows).
bool parseColor(std::string_view text, vmr::Color &value);
/// "(x,y,z)", a point's or size's text form.
bool parseCoord(std::string_view text, vmr::Coord &value);

/// What an untyped value can be read as, for inferring a column's type.
enum ValueKinds : unsigned {
  INTEGER_KIND = 1,
  /// Integers beyond 2^53 are no reals here: a double would not hold them.
  REAL_KIND = 2,
  /// "true" or "false" in any letter case (not "1" or "0").
  BOOLEAN_KIND = 4,
  ALL_KINDS = 7
};
unsigned kindsOf(std::string_view text);
/// The type name a column whose values are all of kinds gets: integer,
/// double, boolean, string, in this order of preference.
const char *inferredType(unsigned kinds);

/// Whether text is valid UTF-8.
using vmr::isUtf8;

/// A value for a failure message: quoted, cut to a few dozen bytes.
using textformats::shownValue;

} // namespace tables

#endif
