/*
 * Converts between GEXF attribute text and booleans, integers and reals, and quotes bad values for
 * messages, without regard to the process locale. The parsers trim white space first and must then
 * consume the whole remaining text; they write their output argument only on success. Both real
 * types share one template, which tries from_chars and falls back to strtod's family for what that
 * declines. The formatters write into the caller's buffer and return a length.
 */
#include "GexfValues.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <type_traits>

namespace gexf {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Only text is folded to lower case, and only its ASCII letters, so word must be given in lower
// case.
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
  // A plus followed by another sign stays, so "+-5" is still refused by from_chars instead of
  // being read as -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  return text;
}

/// The classic "C" locale, for the one reading that needs strtod.
locale_t classicLocale() {
  // Created on first use and kept for the life of the process, so a comma as the user's decimal
  // separator cannot change how "1.5" reads.
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return classic;
}

/// Whether text is a decimal real of XML Schema's and C's grammar: sign,
/// digits with at most one point (at least one digit), an optional exponent.
bool isDecimalReal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.' && !point)
      point = true;
    else
      break;
  }
  // "5." and ".5" pass with one digit each, while "." or a lone sign stops here.
  if (digits == 0)
    return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
      ++i;
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    if (i == first)
      return false;
  }
  return i == text.size();
}

template <typename R>
RealRead parseReal(std::string_view text, R &value) {
  text = trimmed(text);
  if (text.empty())
    return RealRead::Malformed;
  std::string_view unsigned_ = text;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+')
    unsigned_.remove_prefix(1);
  // The words must be matched before the decimal check, which refuses letters.
  if (equalsIgnoringCase(unsigned_, "inf") || equalsIgnoringCase(unsigned_, "infinity")) {
    value = negative ? -std::numeric_limits<R>::infinity() : std::numeric_limits<R>::infinity();
    return RealRead::Read;
  }
  if (equalsIgnoringCase(unsigned_, "nan")) {
    value = std::numeric_limits<R>::quiet_NaN();
    return RealRead::Read;
  }
  // This gate keeps out forms that strtod would accept, such as hexadecimal "0x10" or "nan(1)", so
  // both conversions below see plain decimals only.
  if (!isDecimalReal(text))
    return RealRead::Malformed;
  text = withoutPlus(text);
  R parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
    // An underflow is a zero of the text's sign, the nearest value.
    value = parsed == 0 && negative ? -R(0) : parsed;
    return RealRead::Read;
  }
  // What from_chars leaves (a leading point, a value beyond the range of
  // the type, a subnormal it declines) strtod rounds correctly once, to the
  // nearest value, zero or subnormal included; only overflow is refused.
  const std::string copy(text);
  char *end = nullptr;
  R slow;
  // Floats get their own call because reading a double and narrowing it would round twice.
  if constexpr (std::is_same<R, float>::value)
    slow = strtof_l(copy.c_str(), &end, classicLocale());
  else
    slow = strtod_l(copy.c_str(), &end, classicLocale());
  if (end != copy.c_str() + copy.size())
    return RealRead::Malformed;
  // Infinity words have already returned, so an infinity here means overflow: "1e400" as a double
  // is refused, while "1e-400" arrives as zero and is accepted.
  if (std::isinf(slow))
    return RealRead::OutOfRange;
  value = slow;
  return RealRead::Read;
}

// Writes no terminating null; the caller must use the returned length. The shortest form of a
// double needs at most 24 characters, within the 32 allowed.
template <typename R>
std::size_t formatReal(R value, char *buffer) {
  const char *special = nullptr;
  if (std::isnan(value))
    special = "NaN";
  else if (std::isinf(value))
    special = value < 0 ? "-Infinity" : "Infinity";
  if (special != nullptr) {
    const std::size_t length = std::strlen(special);
    std::memcpy(buffer, special, length);
    return length;
  }
  const std::to_chars_result r = std::to_chars(buffer, buffer + 32, value);
  return std::size_t(r.ptr - buffer);
}

} // namespace

// The result is a view into the caller's characters and lives no longer than they do; text of
// white space alone gives an empty view.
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

bool parseInteger(std::string_view text, std::int64_t lowest, std::int64_t highest,
                  std::int64_t &value) {
  text = withoutPlus(trimmed(text));
  std::int64_t parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The order matters: parsed is compared with the range only once from_chars has succeeded, since
  // it is unset otherwise. The end check refuses "12abc", and digits beyond 64 bits fail through
  // the error code.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
      parsed < lowest || parsed > highest)
    return false;
  value = parsed;
  return true;
}

RealRead parseDouble(std::string_view text, double &value) { return parseReal(text, value); }
RealRead parseFloat(std::string_view text, float &value) { return parseReal(text, value); }

std::size_t formatDouble(double value, char *buffer) { return formatReal(value, buffer); }
std::size_t formatFloat(float value, char *buffer) { return formatReal(value, buffer); }

/// The length of a valid UTF-8 sequence of a character above ASCII at
/// text[i], or 0.
static std::size_t utf8Length(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // C0 and C1 could only begin overlong forms, and leads above F4 would exceed U+10FFFF, so none
  // of them gets a length.
  const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (length == 0 || text.size() - i < length)
    return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
      return 0;
  // The second byte settles what the lead alone cannot: overlong forms after E0 and F0, surrogates
  // after ED (ED A0 80 would be U+D800), and values above U+10FFFF after F4.
  const unsigned char second = static_cast<unsigned char>(text[i + 1]);
  if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
      (c == 0xF4 && second >= 0x90))
    return 0;
  return length;
}

std::string shownValue(std::string_view text) {
  const std::size_t limit = 40;
  std::string shown = "\"";
  std::size_t i = 0;
  // The limit counts bytes of input, not of output. A valid sequence starting at byte 39 is still
  // copied whole, so i can end at 43 and no character is cut in half.
  while (i < text.size() && i < limit) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8Length(text, i);
      if (length != 0) {
        shown.append(text.data() + i, length);
        i += length;
        continue;
      }
    }
    // A byte from 0x80 up gets here only when it starts no valid sequence; it is escaped alone and
    // the scan resumes at the next byte.
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      if (c == '"' || c == '\\')
        std::snprintf(escaped, sizeof escaped, "\\%c", c);
      else
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += char(c);
    }
    ++i;
  }
  shown += '"';
  // Compares with the bytes consumed rather than the limit: 50 ASCII bytes show 40 and the total,
  // but 41 bytes ending in a two-byte character are shown whole without a suffix.
  if (text.size() > i)
    shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

} // namespace gexf
