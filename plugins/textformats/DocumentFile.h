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

/// Reads the file at path with a Reader made of (graph, progress, the
/// file's size), handed the file a piece at a time; false with the failure
/// on any problem, a file that cannot be opened or read included (line and
/// column 0). notes (may be null) receives the reader's notes whatever the
/// outcome.
template <typename Reader, typename Graph, typename Progress, typename Notes>
bool readDocumentFile(const std::string &path, Graph *graph, Progress *progress, ReadFailure &failure,
                      Notes *notes) {
  DocumentFile file;
  failure = ReadFailure();
  if (!file.open(path, failure.reason))
    return false;
  Reader reader(graph, progress, file.size());
  const bool read = file.feedTo(reader, failure);
  if (notes != nullptr)
    *notes = reader.notes();
  return read;
}

/// Reads a document held in memory with a Reader made of (graph, no
/// progress, its size).
template <typename Reader, typename Graph, typename Notes>
bool readDocumentBytes(const char *bytes, std::size_t size, Graph *graph, ReadFailure &failure, Notes *notes) {
  Reader reader(graph, nullptr, size);
  return feedWhole(reader, bytes, size, failure, notes);
}

} // namespace textformats

#endif
