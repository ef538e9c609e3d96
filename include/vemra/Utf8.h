#ifndef VEMRA_UTF8_H
#define VEMRA_UTF8_H

// UTF-8 as the readers and writers of text check it: the well-formed
// sequences of Unicode's table 3-7, nothing else.

#include <cstddef>
#include <string_view>

namespace vmr {

/// The length (1 to 4) of the well-formed UTF-8 sequence at [at, end), with
/// the character it encodes in code when code is not null; 0 when the bytes
/// there are none: a stray continuation byte, an overlong form, a
/// surrogate, a value beyond U+10FFFF, or a sequence cut short by end.
/// at must be before end.
inline std::size_t utf8Sequence(const char *at, const char *end, char32_t *code = nullptr) {
  const unsigned char lead = static_cast<unsigned char>(*at);
  std::size_t length;
  char32_t value;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (std::size_t(end - at) < length)
    return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(at[k]);
    if ((next & 0xC0) != 0x80)
      return 0;
    value = value << 6 | (next & 0x3F);
  }
  const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < lowest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  if (code != nullptr)
    *code = value;
  return length;
}

/// Whether text is well-formed UTF-8 throughout.
inline bool isUtf8(std::string_view text) {
  const char *at = text.data();
  const char *const end = at + text.size();
  while (at != end) {
    if (static_cast<unsigned char>(*at) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = utf8Sequence(at, end);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

} // namespace vmr

#endif
