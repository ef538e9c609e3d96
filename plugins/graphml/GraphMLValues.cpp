#include "GraphMLValues.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include <locale.h>

namespace graphml {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool equalsIgnoringCase(std::string_view text, const char *word) {
  const std::size_t length = std::strlen(word);
  if (text.size() != length)
    return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    if (c != word[i])
      return false;
  }
  return true;
}

/// from_chars takes no "+"; XML Schema allows one before a number.
std::string_view withoutPlus(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  return text;
}

template <typename T>
bool parseInteger(std::string_view text, T &value) {
  text = withoutPlus(trimmed(text));
  T parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
    return false;
  value = parsed;
  return true;
}

} // namespace

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isXmlSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isXmlSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

bool parseBoolean(std::string_view text, bool &value) {
  text = trimmed(text);
  if (equalsIgnoringCase(text, "true") || text == "1") {
    value = true;
    return true;
  }
  if (equalsIgnoringCase(text, "false") || text == "0") {
    value = false;
    return true;
  }
  return false;
}

bool parseInt32(std::string_view text, std::int32_t &value) { return parseInteger(text, value); }
bool parseInt64(std::string_view text, std::int64_t &value) { return parseInteger(text, value); }

namespace {

/// The C locale, for the one case from_chars leaves to strtod.
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

/// The real of text in XML Schema's form, as T (double or float) directly,
/// so that a float is rounded once. What lies beyond the type's range
/// underflows to the nearest value (a subnormal or zero) and refuses by
/// overflow.
template <typename T>
bool parseRealAs(std::string_view text, T &value) {
  text = withoutPlus(trimmed(text));
  // A leading "." or "-." is a number to XML Schema and to strtod, not to
  // from_chars' grammar as it stands before the dot; put the zero back.
  std::string patched;
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digitsAt = negative ? 1 : 0;
  if (text.size() > digitsAt && text[digitsAt] == '.') {
    patched.assign(text.data(), digitsAt);
    patched += '0';
    patched.append(text.data() + digitsAt, text.size() - digitsAt);
    text = patched;
  }
  T parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || r.ptr != text.data() + text.size())
    return false;
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars gives no value here; strtod gives the correctly rounded
    // one, a subnormal or zero for an underflow, infinity for an overflow.
    const std::string whole(text);
    if (!cLocale())
      return false;
    parsed = std::is_same<T, float>::value ? T(strtof_l(whole.c_str(), nullptr, cLocale()))
                                           : T(strtod_l(whole.c_str(), nullptr, cLocale()));
    if (std::isinf(parsed))
      return false;
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = parsed;
  return true;
}

} // namespace

bool parseReal(std::string_view text, double &value) { return parseRealAs(text, value); }
bool parseFloat(std::string_view text, float &value) { return parseRealAs(text, value); }

std::size_t formatReal(double value, char *buffer) {
  if (std::isnan(value)) {
    std::memcpy(buffer, "NaN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    const char *text = value < 0 ? "-INF" : "INF";
    const std::size_t length = std::strlen(text);
    std::memcpy(buffer, text, length);
    return length;
  }
  const std::to_chars_result r = std::to_chars(buffer, buffer + 32, value);
  return std::size_t(r.ptr - buffer);
}

std::string shownValue(std::string_view text) {
  const std::size_t limit = 40;
  if (text.size() <= limit)
    return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, limit)) + "...\" (" + std::to_string(text.size()) +
         " bytes)";
}

} // namespace graphml
