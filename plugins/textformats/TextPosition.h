#ifndef TEXTFORMATS_TEXTPOSITION_H
#define TEXTFORMATS_TEXTPOSITION_H

// Places in a text document, and where and why one was refused.

#include <string>

namespace textformats {

/// A place in a text: line and column from 1 (the column counts UTF-8
/// characters, as editors and expat do), the byte from 0.
struct TextPosition {
  unsigned long long line = 0;
  unsigned long long column = 0;
  unsigned long long offset = 0;
};

/// Where and why a document was refused. Lines and columns count from 1
/// (0: no place in the document, such as a file that cannot be opened); the
/// offset is the byte at which the reader stood.
struct ReadFailure {
  unsigned long long line = 0;
  unsigned long long column = 0;
  unsigned long long offset = 0;
  std::string reason;
  /// "line L, column C: REASON", or the reason alone without a place.
  std::string text() const;
};

/// The line breaks of [first, last): "\n", "\r\n" and a lone "\r". A "\r"
/// at last - 1 counts; the caller knows whether a "\n" can follow it.
unsigned long long lineBreaksIn(const char *first, const char *last);
/// The characters of [first, last) as columns count them: UTF-8 sequences,
/// each lead byte (or stray byte) one.
unsigned long long charactersIn(const char *first, const char *last);

} // namespace textformats

#endif
