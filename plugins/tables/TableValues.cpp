/*
 * Turns the text of one cell into a value, and tells which types an untyped cell could have. The
 * parsers take the whole text or refuse it. parseColor and parseCoord read the plain shape
 * themselves and hand any other to the host's fromString, which then decides. kindsOf builds on
 * the number parsers and answers with a bit set, from which inferredType picks the narrowest type
 * name. Nothing is shared between calls.
 */
#include "TableValues.h"

#include <charconv>
#include <cstring>

#include <vemra/PropertyTypes.h>
#include <vemra/RealText.h>

namespace tables {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Whether text is a sign (or none) and decimal digits only.
bool isIntegerText(std::string_view text) {
  std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size())
    return false;
  for (; i < text.size(); ++i)
    if (!isDigit(text[i]))
      return false;
  return true;
}

/// Whether the integer text is within 2^53 of 0, where a double holds every
/// integer exactly.
bool isExactInDouble(std::string_view text) {
  // from_chars accepts no "+", so it goes first. v is read only once r.ec shows that it was set;
  // an integer beyond long long fails there.
  if (!text.empty() && text[0] == '+')
    text.remove_prefix(1);
  long long v;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && v >= -(1ll << 53) &&
         v <= (1ll << 53);
}

/// A real of the plain shape "-12.5e3", read here; the rest goes the long way.
bool parseSimpleFloat(std::string_view text, float &value) {
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

} // namespace

bool parseReal(std::string_view text, double &value, bool *tooLarge) {
  if (tooLarge != nullptr)
    *tooLarge = false;
  // A "+" before another sign stays, so that "+-5" is refused instead of being read as -5.
  if (!text.empty() && text[0] == '+' && text.size() > 1 && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  // ".5" and "-.5" are numbers to strtod and pandas; from_chars wants the 0.
  char patched[64];
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digitsAt = negative ? 1 : 0;
  // The size test leaves room for the one added character. "-.5" becomes "-0.5": the sign is
  // copied, then the 0, then ".5".
  if (text.size() > digitsAt && text[digitsAt] == '.' && text.size() < sizeof patched) {
    std::memcpy(patched, text.data(), digitsAt);
    patched[digitsAt] = '0';
    std::memcpy(patched + digitsAt + 1, text.data() + digitsAt, text.size() - digitsAt);
    text = std::string_view(patched, text.size() + 1);
  }
  double parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars moves ptr past the number even when it is out of range, so trailing text is refused
  // before the range is looked at.
  if (text.empty() || r.ptr != text.data() + text.size())
    return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small rounds to zero, as strtod and pandas have it; too large is
    // no double at all.
    const std::size_t e = text.find_first_of("eE");
    // The sign of the exponent tells the two cases apart: "1e-400" becomes 0, while "1e400" is
    // refused with tooLarge set.
    const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
    if (!tiny) {
      if (tooLarge != nullptr)
        *tooLarge = true;
      return false;
    }
    parsed = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = parsed;
  return true;
}

bool parseColor(std::string_view text, vmr::Color &value) {
  unsigned char channels[4];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= text.size() || text[at] != (i == 0 ? '(' : ','))
      return vmr::ColorType::fromString(value, std::string(text));
    std::size_t end = at + 1;
    unsigned int channel = 0;
    // At most three digits are taken, so channel stays below 1000 and cannot overflow; 256 to 999
    // then go to fromString.
    while (end < text.size() && isDigit(text[end]) && end - at <= 3)
      channel = channel * 10 + unsigned(text[end++] - '0');
    if (end == at + 1 || channel > 255)
      return vmr::ColorType::fromString(value, std::string(text));
    channels[i] = static_cast<unsigned char>(channel);
    at = end;
  }
  if (at + 1 != text.size() || text[at] != ')')
    return vmr::ColorType::fromString(value, std::string(text));
  value = vmr::Color(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

bool parseCoord(std::string_view text, vmr::Coord &value) {
  float parts[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (at >= text.size() || text[at] != (i == 0 ? '(' : ','))
      return vmr::PointType::fromString(value, std::string(text));
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != ',' && text[end] != ')')
      ++end;
    if (!parseSimpleFloat(text.substr(at + 1, end - at - 1), parts[i]))
      return vmr::PointType::fromString(value, std::string(text));
    at = end;
  }
  if (at + 1 != text.size() || text[at] != ')')
    return vmr::PointType::fromString(value, std::string(text));
  value = vmr::Coord(parts[0], parts[1], parts[2]);
  return true;
}

// An int32 also counts as a real, so a column of "1" and "2.5" still has REAL_KIND in common and
// becomes double. "3000000000" is a real only, and "9007199254740993" (2^53 + 1) gets no kind,
// which leaves its column a string.
unsigned kindsOf(std::string_view text) {
  unsigned kinds = 0;
  int integer;
  double real;
  if (parseInteger(text, integer))
    return INTEGER_KIND | REAL_KIND;
  if (parseReal(text, real) && (!isIntegerText(text) || isExactInDouble(text)))
    kinds |= REAL_KIND;
  if (textformats::equalsIgnoringCase(text, "true") || textformats::equalsIgnoringCase(text, "false"))
    kinds |= BOOLEAN_KIND;
  return kinds;
}

const char *inferredType(unsigned kinds) {
  if (kinds & INTEGER_KIND)
    return "integer";
  if (kinds & REAL_KIND)
    return "double";
  if (kinds & BOOLEAN_KIND)
    return "boolean";
  return "string";
}

} // namespace tables
