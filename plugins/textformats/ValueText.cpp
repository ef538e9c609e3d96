/*
 * Reads and writes the values found in text documents, and quotes them for messages. Reals go
 * through from_chars and to_chars, which ignore the process's locale, with strtod under a C locale
 * for numbers out of range. The double and float overloads share one template each, so both types
 * follow the same rules.
 */
#include "ValueText.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <locale.h>

#include <vemra/Utf8.h>

namespace textformats {

// The result views the caller's bytes; text of nothing but white space gives an empty view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isXmlSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isXmlSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded, so the result does not depend on the locale.
    if (x >= 'A' && x <= 'Z')
      x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = char(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

bool parseBoolean(std::string_view text, bool &value) {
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

std::string_view withoutPlus(std::string_view text) {
  // from_chars takes no leading plus, so "+5" becomes "5". "+-5" keeps its plus and is refused,
  // instead of being read as -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  return text;
}

namespace {

/// The C locale, for the one case from_chars leaves to strtod.
locale_t cLocale() {
  // Made once and kept for the life of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

template <typename T>
RealRead parseRealAs(std::string_view text, T &value) {
  text = withoutPlus(text);
  // A leading "." or "-." is a number to XML Schema and to strtod, not to
  // from_chars' grammar as it stands before the dot; put the zero back.
  std::string patched;
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digitsAt = negative ? 1 : 0;
  if (text.size() > digitsAt && text[digitsAt] == '.') {
    patched.assign(text.data(), digitsAt);
    patched += '0';
    patched.append(text.data() + digitsAt, text.size() - digitsAt);
    // The view now points into patched, which is declared outside this block so that it lives
    // until the parse is done.
    text = patched;
  }
  T parsed;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The whole text must be used up: "1.5x" stops at the "x" and is malformed. This also holds for
  // out-of-range numbers, where from_chars still moves its pointer past the digits.
  if (text.empty() || r.ptr != text.data() + text.size())
    return RealRead::Malformed;
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars gives no value here; strtod gives the correctly rounded
    // one, a subnormal or zero for an underflow, infinity for an overflow.
    const std::string whole(text);
    if (!cLocale())
      return RealRead::Malformed;
    // A float is read by strtof_l directly, since going through a double would round twice.
    parsed = std::is_same<T, float>::value ? T(strtof_l(whole.c_str(), nullptr, cLocale()))
                                           : T(strtod_l(whole.c_str(), nullptr, cLocale()));
    // As a double, "1e400" ends here, while "1e-400" is read as 0. A spelled-out "inf" does not
    // come this way, because from_chars reads it without an error.
    if (std::isinf(parsed))
      return RealRead::OutOfRange;
  } else if (r.ec != std::errc()) {
    return RealRead::Malformed;
  }
  // The caller's value is set only on success.
  value = parsed;
  return RealRead::Read;
}

template <typename T>
std::size_t formatRealAs(T value, char *buffer, const NonFiniteWords &words) {
  const char *word = nullptr;
  if (std::isnan(value))
    word = words.nan;
  else if (std::isinf(value))
    word = value < 0 ? words.negativeInfinity : words.infinity;
  if (word != nullptr) {
    const std::size_t length = std::strlen(word);
    std::memcpy(buffer, word, length);
    return length;
  }
  // The shortest digits that read back to the same value. The caller's buffer needs room for 32
  // characters, and no terminating zero is written.
  const std::to_chars_result r = std::to_chars(buffer, buffer + 32, value);
  return std::size_t(r.ptr - buffer);
}

} // namespace

RealRead parseReal(std::string_view text, double &value) { return parseRealAs(text, value); }
RealRead parseReal(std::string_view text, float &value) { return parseRealAs(text, value); }

std::size_t formatReal(double value, char *buffer, const NonFiniteWords &words) {
  return formatRealAs(value, buffer, words);
}
std::size_t formatReal(float value, char *buffer, const NonFiniteWords &words) {
  return formatRealAs(value, buffer, words);
}

std::string shownValue(std::string_view text) {
  const std::size_t limit = 40;
  if (text.size() <= limit)
    return "\"" + std::string(text) + "\"";
  std::size_t cut = limit;
  // Steps back to the first byte of a character so that none is split: if a three-byte character
  // starts at byte 39, text[40] is a continuation byte and the cut moves to 39.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) +
         " bytes)";
}

std::string shownEscaped(std::string_view text) {
  const std::size_t limit = 40;
  std::string shown = "\"";
  std::size_t i = 0;
  // The limit is tested only where a character starts, so one that begins at byte 39 is shown
  // whole and i may pass 40.
  while (i < text.size() && i < limit) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = vmr::utf8Sequence(text.data() + i, text.data() + text.size());
      if (length != 0) {
        shown.append(text.data() + i, length);
        i += length;
        continue;
      }
    }
    // A byte that begins no valid UTF-8 sequence also comes here and is escaped alone, 0xff as
    // "\xff"; the next byte is then tried afresh.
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
  if (text.size() > i)
    shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

} // namespace textformats
