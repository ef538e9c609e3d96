#ifndef TEXTFORMATS_OUTPUTBUFFER_H
#define TEXTFORMATS_OUTPUTBUFFER_H

// What the writers of the text formats format their documents into: a
// buffer that goes to the stream a megabyte at a time, and for XML the
// escaping of text on the way.

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <vemra/RealText.h>

#include "ValueText.h"

namespace textformats {

class OutputBuffer {
public:
  explicit OutputBuffer(std::ostream &os) : os(os), buffer(new char[BUFFER_SIZE]) {}

  void put(std::string_view text) {
    if (BUFFER_SIZE - used < text.size())
      flush();
    if (text.size() > BUFFER_SIZE) {
      os.write(text.data(), std::streamsize(text.size()));
      return;
    }
    std::memcpy(buffer.get() + used, text.data(), text.size());
    used += text.size();
  }
  void put(char c) {
    if (used == BUFFER_SIZE)
      flush();
    buffer[used++] = c;
  }
  void putNumber(long long v) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    put(std::string_view(digits, std::size_t(r.ptr - digits)));
  }
  /// A real in the format's words for the values that are not numbers.
  template <typename R>
  void putReal(R v, const NonFiniteWords &words) {
    char digits[40];
    put(std::string_view(digits, formatReal(v, digits, words)));
  }
  /// A real in the host's text form ("inf", "nan").
  template <typename R>
  void putShortest(R v) {
    char digits[vmr::REAL_TEXT_CAPACITY];
    put(std::string_view(digits, std::size_t(vmr::writeShortestText(digits, v) - digits)));
  }

  void flush() {
    os.write(buffer.get(), std::streamsize(used));
    used = 0;
  }
  bool good() const { return bool(os); }
  /// Flushes; false with the reason when the stream did not take it all.
  bool finish(std::string &reason, const char *unwritten = "the output cannot be written");

private:
  static constexpr std::size_t BUFFER_SIZE = 1u << 20;
  std::ostream &os;
  /// Left uninitialised: only what is written into it is ever read.
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
};

/// An XML document's output: text is escaped on the way; a string XML 1.0
/// cannot hold fails the writer.
class XmlOutput : public OutputBuffer {
public:
  using OutputBuffer::OutputBuffer;

  /// Character data or an attribute value (between double quotes). Tab,
  /// line feed and carriage return go as references where a parser would
  /// otherwise change them. False, with the text kept as badText(), for one
  /// that is not valid UTF-8 or holds a character XML 1.0 cannot hold.
  bool putEscaped(std::string_view text, bool inAttribute = true);
  const std::string &badText() const { return problem; }

private:
  std::string problem;
};

} // namespace textformats

#endif
