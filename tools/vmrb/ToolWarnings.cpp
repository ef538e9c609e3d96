/*
 * Gathers the host's warnings character by character and prints each finished line restyled; the
 * constructor installs the stream, and the destructor removes it before it flushes an unfinished
 * last line.
 */
#include "ToolWarnings.h"

#include <vemra/Log.h>
#include <vemra/PluginFolder.h>

namespace vmr {

ToolWarnings::ToolWarnings(std::FILE *shown) : buffer(shown), stream(&buffer) {
  setWarningStream(&stream);
}

ToolWarnings::~ToolWarnings() {
  setWarningStream(nullptr);
  buffer.finish();
}

std::string ToolWarnings::restyled(const std::string &line) {
  // The host writes "Warning : " before its text; the tool's prefix says the
  // same, so the host's is dropped.
  return "vmrb: warning: " + warningText(line);
}

void ToolWarnings::LineBuffer::take(char c) {
  if (c != '\n') {
    line += c;
    return;
  }
  std::fprintf(shown, "%s\n", restyled(line).c_str());
  line.clear();
}

void ToolWarnings::LineBuffer::finish() {
  // An empty rest means that the last text ended in a new line, so no bare prefix is printed.
  if (!line.empty())
    std::fprintf(shown, "%s\n", restyled(line).c_str());
  line.clear();
}

ToolWarnings::LineBuffer::int_type ToolWarnings::LineBuffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof()))
    take(traits_type::to_char_type(c));
  // Returning eof would tell the stream that the write had failed, so an eof argument is turned
  // into another value.
  return traits_type::not_eof(c);
}

std::streamsize ToolWarnings::LineBuffer::xsputn(const char *text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i)
    take(text[i]);
  return count;
}

} // namespace vmr
