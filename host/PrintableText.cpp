#include <vemra/PrintableText.h>

#include <cstdio>

namespace vmr {

namespace {

void appendHex(std::string &out, unsigned char byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
  out += escaped;
}

/// The length of the valid UTF-8 sequence at text[at] that encodes no
/// control character, or 0.
std::size_t printableSequence(const std::string &text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length;
  unsigned int code;
  if (lead < 0x80)
    return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80)
      return 0;
    code = code << 6 | (next & 0x3f);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  const bool c1 = code >= 0x80 && code <= 0x9f;
  return overlong || surrogate || c1 || code > 0x10ffff ? 0 : length;
}

} // namespace

std::string printableText(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = printableSequence(text, at);
    if (length > 0) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    const char c = text[at++];
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      appendHex(out, static_cast<unsigned char>(c));
  }
  return out;
}

} // namespace vmr
