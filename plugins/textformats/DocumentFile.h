#ifndef TEXTFORMATS_DOCUMENTFILE_H
#define TEXTFORMATS_DOCUMENTFILE_H

// A document's file, opened for reading and handed to a streaming reader a
// megabyte at a time, so that memory follows what the reader keeps, not the
// file.

#include <cstddef>
#include <string>
#include <vector>

#include "TextPosition.h"

namespace textformats {

class DocumentFile {
public:
  DocumentFile() = default;
  ~DocumentFile();
  DocumentFile(const DocumentFile &) = delete;
  DocumentFile &operator=(const DocumentFile &) = delete;

  /// Opens path; false with reason "unreadable: PATH: WHY" when it cannot
  /// be, a folder included (reading one would fail only later, and less
  /// clearly).
  bool open(const std::string &path, std::string &reason);
  /// The descriptor (owned), -1 before open.
  int descriptor() const { return fd; }
  /// The size of a regular file; 0 for a pipe or a device.
  unsigned long long size() const { return bytes; }

  /// Hands the rest of the file to reader.feed(bytes, size, last), the last
  /// piece empty with last true; false with reader.failure() when the
  /// reader refuses the document, or with "unreadable: PATH: WHY" (at the
  /// reader's place) when the file cannot be read.
  template <typename Reader>
  bool feedTo(Reader &reader, ReadFailure &failure) {
    for (;;) {
      const long long got = readChunk();
      if (got < 0) {
        failure = reader.failure();
        failure.reason = readError();
        return false;
      }
      if (!reader.feed(chunk.data(), std::size_t(got), got == 0)) {
        failure = reader.failure();
        return false;
      }
      if (got == 0)
        return true;
    }
  }

private:
  /// The next piece's length (0 at the end), or -1 on an error.
  long long readChunk();
  std::string readError() const;

  std::string path;
  int fd = -1;
  int error = 0;
  unsigned long long bytes = 0;
  std::vector<char> chunk;
};

/// Feeds a document held in memory to a reader whole; notes (may be null)
/// receives the reader's notes whatever the outcome.
template <typename Reader, typename Notes>
bool feedWhole(Reader &reader, const char *bytes, std::size_t size, ReadFailure &failure, Notes *notes) {
  const bool read = reader.feed(bytes, size, true);
  if (!read)
    failure = reader.failure();
  if (notes != nullptr)
    *notes = reader.notes();
  return read;
}

} // namespace textformats

#endif
