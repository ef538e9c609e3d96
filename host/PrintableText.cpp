/*
 * Turns any text into a single printable line: valid UTF-8 without control characters passes
 * unchanged, while other bytes are written as escapes. Backslashes are not doubled, so the result
 * is for display and cannot be turned back reliably.
 */
#include <vemra/PrintableText.h>

#include <cstdio>

#include <vemra/Utf8.h>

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
  if (lead < 0x80)
    return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  char32_t code = 0;
  const std::size_t length = utf8Sequence(text.data() + at, text.data() + text.size(), &code);
  // These control characters are valid two-byte UTF-8, so they need their own test. U+0085 is
  // refused here and comes out as \xc2\x85, one byte at a time.
  const bool c1 = code >= 0x80 && code <= 0x9f;
  return c1 ? 0 : length;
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
