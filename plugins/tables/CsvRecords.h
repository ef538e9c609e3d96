#ifndef TABLES_CSVRECORDS_H
#define TABLES_CSVRECORDS_H

// The records of one CSV table (RFC 4180), read front to back through a
// bounded buffer: a record is handed out whole, its fields as views into the
// buffer, and forgotten at the next one. A record longer than the buffer
// grows it to the record's size, never more.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "TextPosition.h"

namespace tables {

/// A place in a table: line and column from 1 (the column counts UTF-8
/// characters, as editors do), the byte from 0.
using textformats::TextPosition;

/// Reads records separated by LF, CRLF or a lone CR; fields separated by
/// the delimiter, each either plain (no delimiter, quote or line break in
/// it) or in double quotes, a quote inside doubled. Blank lines are skipped,
/// as a UTF-8 byte order mark at the very start is. Every record must be
/// valid UTF-8.
class RecordReader {
public:
  /// Reads the file open at fd (not owned) in pieces of chunkSize bytes.
  RecordReader(int fd, char delimiter, std::size_t chunkSize = 1u << 20);
  /// Reads bytes held in memory, which must outlive the reader.
  RecordReader(const char *bytes, std::size_t size, char delimiter);
  RecordReader(const RecordReader &) = delete;
  RecordReader &operator=(const RecordReader &) = delete;

  /// Reads the next record. False at the end of the table, or on a fault
  /// (failed() then tells, with failurePosition() and failureReason()).
  bool next();

  std::size_t fieldCount() const { return count; }
  /// The text of field i, quotes removed; valid until the next record.
  std::string_view text(std::size_t i) const { return std::string_view(fields[i].text, fields[i].size); }
  /// Where field i of the current record starts (its opening quote, if any).
  TextPosition positionOf(std::size_t i) const { return positionAt(fields[i].raw); }
  /// Where the current record starts.
  TextPosition recordPosition() const { return positionAt(recordStart); }
  /// Where the next record would start: the line after the current one.
  TextPosition endPosition() const { return positionAt(cursor); }
  /// Bytes of the table consumed so far.
  unsigned long long bytesRead() const;

  bool failed() const { return fault; }
  const TextPosition &failurePosition() const { return faultAt; }
  /// "malformed: ...", "truncated: ..." or "unreadable: ...".
  const std::string &failureReason() const { return faultReason; }

private:
  struct Field {
    /// Where the field starts in the buffer, for positions.
    const char *raw;
    const char *text;
    std::size_t size;
    /// Holds doubled quotes: text is set once the record is whole.
    bool escaped;
  };
  /// Adds a field to the record, member by member: a whole Field built
  /// and copied costs a stall per field here.
  void addField(const char *raw, const char *text, std::size_t size, bool escaped) {
    if (count == fields.size())
      fields.resize(fields.size() * 2 + 8);
    Field &field = fields[count++];
    field.raw = raw;
    field.text = text;
    field.size = size;
    field.escaped = escaped;
  }
  enum class Outcome { RECORD, MORE, FAULT, END };

  Outcome parseRecord();
  bool skipBlankLines();
  bool refill();
  /// The first byte at or after p that ends a plain field, or dataEnd;
  /// high is set when a byte on the way is beyond ASCII.
  const char *plainFieldEnd(const char *p, bool &high) const;
  bool failAt(const char *at, const std::string &reason);
  void unescapeFields();
  bool validUtf8(const char *first, const char *last);
  TextPosition positionAt(const char *at) const;

  int fd = -1;
  const char delimiter;
  /// Whether a byte ends a plain field: the delimiter, '"', CR, LF.
  bool special[256];

  std::vector<char> storage;
  /// The bytes at hand: [data, dataEnd); the file's byte bufferOffset is data[0].
  const char *data = nullptr;
  const char *dataEnd = nullptr;
  unsigned long long bufferOffset = 0;
  bool atEnd = false;
  bool bomChecked = false;

  /// The first byte not yet made into a record; always at the start of a line.
  const char *cursor = nullptr;
  unsigned long long cursorLine = 1;

  const char *recordStart = nullptr;
  unsigned long long recordLine = 1;
  /// The fields of the current record: the first count of these.
  std::vector<Field> fields;
  std::size_t count = 0;
  /// The text of the escaped fields of the current record.
  std::string unescaped;

  bool fault = false;
  TextPosition faultAt;
  std::string faultReason;
};

} // namespace tables

#endif
