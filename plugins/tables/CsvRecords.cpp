#include "CsvRecords.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <vemra/Utf8.h>

#include "TableValues.h"

namespace tables {

namespace {

using textformats::charactersIn;
// A "\r" at the end of what is counted is followed by no "\n" there.
using textformats::lineBreaksIn;

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

const unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

} // namespace

RecordReader::RecordReader(int fd, char delimiter, std::size_t chunkSize)
    : fd(fd), delimiter(delimiter), storage(chunkSize < 16 ? 16 : chunkSize) {
  std::memset(special, 0, sizeof special);
  special[static_cast<unsigned char>(delimiter)] = true;
  special[static_cast<unsigned char>('"')] = special[static_cast<unsigned char>('\n')] =
      special[static_cast<unsigned char>('\r')] = true;
  data = dataEnd = cursor = recordStart = storage.data();
}

RecordReader::RecordReader(const char *bytes, std::size_t size, char delimiter)
    : delimiter(delimiter) {
  std::memset(special, 0, sizeof special);
  special[static_cast<unsigned char>(delimiter)] = true;
  special[static_cast<unsigned char>('"')] = special[static_cast<unsigned char>('\n')] =
      special[static_cast<unsigned char>('\r')] = true;
  data = cursor = recordStart = bytes;
  dataEnd = bytes + size;
  atEnd = true;
}

unsigned long long RecordReader::bytesRead() const {
  return bufferOffset + static_cast<unsigned long long>(cursor - data);
}

TextPosition RecordReader::positionAt(const char *at) const {
  // Records start at the start of a line, so the line of a place inside one
  // is the record's plus the breaks before it in the record.
  TextPosition position;
  position.offset = bufferOffset + static_cast<unsigned long long>(at - data);
  position.line = recordLine + lineBreaksIn(recordStart, at);
  const char *lineStart = at;
  while (lineStart != recordStart && !isLineBreak(lineStart[-1]))
    --lineStart;
  position.column = 1 + charactersIn(lineStart, at);
  return position;
}

bool RecordReader::failAt(const char *at, const std::string &reason) {
  fault = true;
  faultAt = positionAt(at);
  faultReason = reason;
  return false;
}

// The bytes not yet made into records move to the front, and the rest of
// the buffer is filled; a buffer that one record fills doubles.
bool RecordReader::refill() {
  if (fd < 0 || atEnd)
    return false;
  char *front = storage.data();
  const std::size_t kept = std::size_t(dataEnd - cursor);
  bufferOffset += static_cast<unsigned long long>(cursor - data);
  if (cursor != front)
    std::memmove(front, cursor, kept);
  if (kept == storage.size()) {
    storage.resize(storage.size() * 2);
    front = storage.data();
  }
  data = cursor = recordStart = front;
  dataEnd = front + kept;
  for (;;) {
    const ssize_t got = ::read(fd, front + kept, storage.size() - kept);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      fault = true;
      faultAt = TextPosition{0, 0, bufferOffset + kept};
      faultReason = std::string("unreadable: ") + std::strerror(errno);
      return false;
    }
    if (got == 0)
      atEnd = true;
    dataEnd = front + kept + got;
    return true;
  }
}

// Plain fields are most of a table: they are scanned sixteen bytes at a
// time where the processor can, for the four bytes that end them.
const char *RecordReader::plainFieldEnd(const char *p, bool &high) const {
#if defined(__SSE2__)
  const __m128i delimiters = _mm_set1_epi8(delimiter);
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i feeds = _mm_set1_epi8('\n');
  const __m128i returns = _mm_set1_epi8('\r');
  while (dataEnd - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, delimiters), _mm_cmpeq_epi8(bytes, quotes)),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, feeds), _mm_cmpeq_epi8(bytes, returns)));
    // Bytes past the field's end may count too: that costs only a check.
    high = high || _mm_movemask_epi8(bytes) != 0;
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0)
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != dataEnd && !special[static_cast<unsigned char>(*p)]) {
    high = high || static_cast<unsigned char>(*p) >= 0x80;
    ++p;
  }
  return p;
}

bool RecordReader::validUtf8(const char *first, const char *last) {
  const char *c = first;
  while (c != last) {
    // Eight bytes at a time while they are ASCII.
    while (last - c >= 8) {
      std::uint64_t word;
      std::memcpy(&word, c, 8);
      if ((word & 0x8080808080808080ull) != 0)
        break;
      c += 8;
    }
    if (c == last)
      break;
    if (static_cast<unsigned char>(*c) < 0x80) {
      ++c;
      continue;
    }
    const std::size_t length = vmr::utf8Sequence(c, last);
    if (length == 0)
      return failAt(c, "malformed: a byte that is not part of valid UTF-8 text");
    c += length;
  }
  return true;
}

// Blank lines are no records: pandas and most readers skip them too.
bool RecordReader::skipBlankLines() {
  while (cursor != dataEnd && isLineBreak(*cursor)) {
    if (*cursor == '\r' && cursor + 1 == dataEnd && !atEnd)
      return false;
    cursor += (*cursor == '\r' && cursor + 1 != dataEnd && cursor[1] == '\n') ? 2 : 1;
    ++cursorLine;
  }
  return true;
}

RecordReader::Outcome RecordReader::parseRecord() {
  if (!bomChecked) {
    if (dataEnd - cursor < 3 && !atEnd)
      return Outcome::MORE;
    bomChecked = true;
    if (dataEnd - cursor >= 3 && std::memcmp(cursor, BYTE_ORDER_MARK, 3) == 0)
      cursor += 3;
  }
  if (!skipBlankLines())
    return Outcome::MORE;
  // Places are counted from here, so that the mark and the blank lines are
  // passed over whether or not a record follows.
  recordStart = cursor;
  recordLine = cursorLine;
  if (cursor == dataEnd)
    return atEnd ? Outcome::END : Outcome::MORE;
  count = 0;
  bool anyEscaped = false;
  // Whether the record holds a byte beyond ASCII, which the UTF-8 check
  // then reads; and the line breaks inside its quoted fields.
  bool high = false;
  unsigned long long breaks = 0;
  const char *p = cursor;
  for (;;) {
    const char *const fieldStart = p;
    if (p != dataEnd && *p == '"') {
      ++p;
      bool escaped = false;
      for (;;) {
        const char *quote = static_cast<const char *>(std::memchr(p, '"', std::size_t(dataEnd - p)));
        if (quote == nullptr) {
          if (!atEnd)
            return Outcome::MORE;
          failAt(fieldStart, "truncated: the table ends inside this quoted field (no closing quote)");
          return Outcome::FAULT;
        }
        if (quote + 1 == dataEnd && !atEnd)
          return Outcome::MORE;
        // Branch-free over the text, so that it goes a vector at a time.
        unsigned char bits = 0;
        bool breakAt = false;
        for (const char *c = p; c != quote; ++c) {
          bits |= static_cast<unsigned char>(*c);
          breakAt |= *c == '\n' || *c == '\r';
        }
        high = high || bits >= 0x80;
        if (breakAt)
          breaks += lineBreaksIn(p, quote);
        if (quote + 1 != dataEnd && quote[1] == '"') {
          escaped = true;
          p = quote + 2;
          continue;
        }
        addField(fieldStart, fieldStart + 1, std::size_t(quote - fieldStart - 1), escaped);
        anyEscaped = anyEscaped || escaped;
        p = quote + 1;
        break;
      }
      if (p != dataEnd && *p != delimiter && !isLineBreak(*p)) {
        failAt(p, "malformed: text after the closing quote of a field (a quote inside a quoted "
                  "field is written twice)");
        return Outcome::FAULT;
      }
    } else {
      p = plainFieldEnd(p, high);
      if (p == dataEnd && !atEnd)
        return Outcome::MORE;
      if (p != dataEnd && *p == '"') {
        failAt(p, "malformed: a double quote inside a field that does not start with one (such "
                  "a field is written in quotes, the quote doubled)");
        return Outcome::FAULT;
      }
      addField(fieldStart, fieldStart, std::size_t(p - fieldStart), false);
    }
    if (p != dataEnd && *p == delimiter) {
      ++p;
      continue;
    }
    break;
  }
  // The record ends at a line break or at the end of the table.
  const char *recordEnd = p;
  if (p != dataEnd) {
    if (*p == '\r' && p + 1 == dataEnd && !atEnd)
      return Outcome::MORE;
    p += (*p == '\r' && p + 1 != dataEnd && p[1] == '\n') ? 2 : 1;
  }
  if (high && !validUtf8(recordStart, recordEnd))
    return Outcome::FAULT;
  cursorLine = recordLine + breaks + 1;
  cursor = p;
  if (anyEscaped)
    unescapeFields();
  return Outcome::RECORD;
}

void RecordReader::unescapeFields() {
  unescaped.clear();
  for (std::size_t i = 0; i < count; ++i)
    if (fields[i].escaped)
      unescaped.append(fields[i].size, '\0');
  // Filled only once its size is fixed, so that the views stay valid.
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    Field &f = fields[k];
    if (!f.escaped)
      continue;
    const std::size_t start = at;
    for (std::size_t i = 0; i < f.size; ++i) {
      unescaped[at++] = f.text[i];
      if (f.text[i] == '"')
        ++i;
    }
    f.text = unescaped.data() + start;
    f.size = at - start;
  }
}

bool RecordReader::next() {
  if (fault)
    return false;
  for (;;) {
    const Outcome outcome = parseRecord();
    if (outcome == Outcome::RECORD)
      return true;
    if (outcome == Outcome::FAULT)
      return false;
    if (outcome == Outcome::END) {
      count = 0;
      return false;
    }
    // The record is not whole in the buffer.
    recordStart = cursor;
    recordLine = cursorLine;
    if (!refill())
      return false;
  }
}

} // namespace tables
