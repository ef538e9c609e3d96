#include "GraphMLValues.h"

#include <charconv>
#include <cmath>
#include <cstring>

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

bool parseReal(std::string_view text, double &value) {
  text = withoutPlus(trimmed(text));
  // A leading "." or "-." is a number to XML Schema and to strtod, not to
  // from_chars' grammar as it stands before the dot; put the zero back.
  char patched[400];
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digitsAt = negative ? 1 : 0;
  if (text.size() > digitsAt && text[digitsAt] == '.' && text.size() + 1 < sizeof patched) {
    std::memcpy(patched, text.data(), digitsAt);
    patched[digitsAt] = '0';
    std::memcpy(patched + digitsAt + 1, text.data() + digitsAt, text.size() - digitsAt);
    text = std::string_view(patched, text.size() + 1);
  }
  double parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || r.ptr != text.data() + text.size())
    return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small rounds to zero, too large to infinity, as strtod does.
    parsed = 0.0;
    for (char c : text)
      if (c >= '1' && c <= '9') {
        const std::size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && text.find('-', e) != std::string_view::npos;
        parsed = tiny ? 0.0 : HUGE_VAL;
        break;
      }
    if (negative)
      parsed = -parsed;
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = parsed;
  return true;
}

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
