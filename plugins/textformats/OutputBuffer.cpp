/*
 * Finishes buffered output and escapes text for XML. Escaping copies unchanged stretches whole and
 * breaks them only for a reference, while checking that each character is one XML 1.0 can hold.
 */
#include "OutputBuffer.h"

#include <vemra/Utf8.h>

namespace textformats {

bool OutputBuffer::finish(std::string &reason, const char *unwritten) {
  // The stream's state tells about the buffered bytes only once they have been written to it.
  flush();
  if (good())
    return true;
  reason = unwritten;
  return false;
}

namespace {

/// The length of the UTF-8 sequence at text[i] that XML 1.0 allows, or 0.
std::size_t xmlCharacter(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80)
    return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  char32_t code = 0;
  const std::size_t length = vmr::utf8Sequence(text.data() + i, text.data() + text.size(), &code);
  // These two code points are well-formed UTF-8, yet XML excludes them.
  return code == 0xFFFE || code == 0xFFFF ? 0 : length;
}

} // namespace

bool XmlOutput::putEscaped(std::string_view text, bool inAttribute) {
  std::size_t plain = 0; // start of the run not yet written
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char *reference = nullptr;
    switch (c) {
    case '&': reference = "&amp;"; break;
    case '<': reference = "&lt;"; break;
    case '>': reference = "&gt;"; break;
    case '"': reference = inAttribute ? "&quot;" : nullptr; break;
    case '\r': reference = "&#13;"; break;
    case '\n': reference = inAttribute ? "&#10;" : nullptr; break;
    case '\t': reference = inAttribute ? "&#9;" : nullptr; break;
    default: break;
    }
    if (reference != nullptr) {
      // For "a<b" this writes "a", then the reference, and plain moves to the "b".
      put(text.substr(plain, i - plain));
      put(reference);
      plain = ++i;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = xmlCharacter(text, i);
    if (length == 0) {
      // What came before the last reference has already been put; only the pending run is held
      // back.
      problem = std::string(text);
      return false;
    }
    i += length;
  }
  put(text.substr(plain));
  return true;
}

} // namespace textformats
