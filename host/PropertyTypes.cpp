/*
 * Converts property values to and from text and bytes, with one group of functions per value type.
 * Where a reader assembles its value here, it does so in a local and assigns it only when
 * complete, so a failed read leaves the caller's value alone. Stream readers refuse malformed data
 * by setting the failbit, while the string forms only return false. Binary strings and lists start
 * with a 32-bit count, and strings and boolean lists are read in pieces so that memory follows the
 * data present and not the count claimed.
 */
#include <vemra/PropertyTypes.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include <vemra/Graph.h>

#include <vemra/ClassicSpace.h>
#include <vemra/RealText.h>

namespace vmr {

namespace {

/// Marks the stream failed and reports the failure, so that every later read
/// from it fails as well.
bool failed(std::istream &is) {
  // If the caller has switched on exceptions for failbit, this throws instead of returning.
  is.setstate(std::ios::failbit);
  return false;
}

/// The text without the white space around it.
std::pair<const char *, const char *> trimmed(const std::string &s) {
  // The two pointers point into s and are valid only while s is alive and unchanged. Text of
  // nothing but white space gives an empty range.
  const char *first = s.data();
  const char *last = first + s.size();
  while (first != last && isClassicSpace(*first))
    ++first;
  while (last != first && isClassicSpace(last[-1]))
    --last;
  return {first, last};
}

/// The whole text, white space around it aside, as one number of T.
template <typename T>
bool parseWhole(const std::string &s, T &v) {
  const auto range = trimmed(s);
  T parsed{};
  // from_chars ignores the locale and accepts no plus sign, and for an unsigned T no minus sign
  // either. " 42 " gives 42; "42x" stops at the x and is refused, as is a number too large for T.
  const auto result = std::from_chars(range.first, range.second, parsed);
  if (result.ec != std::errc() || result.ptr != range.second || range.first == range.second)
    return false;
  v = parsed;
  return true;
}

/// Takes the letters of word (lower case) from the stream in any letter case.
bool takeWordIgnoringCase(std::istream &is, const char *word) {
  // Letters that matched stay consumed when a later one does not, and the stream is not marked
  // failed; the caller does that. What follows the word is not examined.
  for (; *word != '\0'; ++word) {
    const int c = is.peek();
    // Setting bit 0x20 turns 'T' (0x54) into 't' (0x74).
    if (c == std::char_traits<char>::eof() || (c | 0x20) != *word)
      return false;
    is.get();
  }
  return true;
}

/// Skips white space and takes a decimal number up to 4294967295.
bool readDecimalId(std::istream &is, unsigned int &id) {
  skipClassicSpace(is);
  std::uint64_t value = 0;
  bool digitSeen = false;
  for (int c = is.peek(); c >= '0' && c <= '9'; c = is.peek()) {
    is.get();
    value = value * 10 + static_cast<unsigned int>(c - '0');
    // Tested after every digit, so value never exceeds 42949672959 and cannot overflow its 64
    // bits. 4294967295 passes and 4294967296 fails.
    if (value > 0xFFFFFFFFu)
      return failed(is);
    digitSeen = true;
  }
  if (!digitSeen)
    return failed(is);
  id = static_cast<unsigned int>(value);
  return true;
}

} // namespace

// --- BooleanType ---

void BooleanType::write(std::ostream &os, const bool &v) { os << (v ? "true" : "false"); }

bool BooleanType::read(std::istream &is, bool &v) {
  skipClassicSpace(is);
  // End of file is -1 and stays -1 with the bit set, so it matches neither letter.
  const int first = is.peek() | 0x20;
  const bool value = first == 't';
  if ((first != 't' && first != 'f') || !takeWordIgnoringCase(is, value ? "true" : "false"))
    return failed(is);
  v = value;
  return true;
}

void BooleanType::writeb(std::ostream &os, const bool &v) { os.put(v ? 1 : 0); }

bool BooleanType::readb(std::istream &is, bool &v) {
  char byte = 0;
  if (!is.get(byte))
    return false;
  // Only the two bytes writeb produces are accepted; any other value means damaged data.
  if (byte != 0 && byte != 1)
    return failed(is);
  v = byte == 1;
  return true;
}

// --- IntegerType ---

void IntegerType::write(std::ostream &os, const int &v) { os << v; }

// Stops behind the number and leaves the rest in the stream, so "12 34" gives 12 here, whereas
// fromString refuses it.
bool IntegerType::read(std::istream &is, int &v) {
  int parsed = 0;
  if (!(is >> parsed))
    return false;
  v = parsed;
  return true;
}


std::string IntegerType::toString(const int &v) { return std::to_string(v); }

bool IntegerType::fromString(int &v, const std::string &s) { return parseWhole(s, v); }

// --- DoubleType ---

std::string DoubleType::toString(const double &v) { return shortestText(v); }

void DoubleType::write(std::ostream &os, const double &v) { writeShortest(os, v); }

bool DoubleType::read(std::istream &is, double &v) { return readReal(is, v); }

bool DoubleType::fromString(double &v, const std::string &s) {
  const auto range = trimmed(s);
  return parseReal(range.first, range.second, v);
}

// --- PointType ---

bool PointType::read(std::istream &is, Coord &v) {
  // Starts from the caller's value, so a component that the extraction does not set keeps what it
  // had.
  Coord parsed = v;
  if (!(is >> parsed))
    return false;
  v = parsed;
  return true;
}


// --- ColorType ---

void ColorType::write(std::ostream &os, const Color &v) { os << v; }

bool ColorType::read(std::istream &is, Color &v) { return static_cast<bool>(is >> v); }


std::string ColorType::toString(const Color &v) { return writeToString<ColorType>(v); }

bool ColorType::fromString(Color &v, const std::string &s) { return readFromString<ColorType>(v, s); }

// --- StringType ---

void StringType::write(std::ostream &os, const std::string &v) {
  // Quotes and backslashes get a backslash in front, so a"b is written as "a\"b". Other
  // characters, line breaks included, are written as they are.
  std::string quoted;
  quoted.reserve(v.size() + 2);
  quoted.push_back('"');
  for (const char c : v) {
    if (c == '"' || c == '\\')
      quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  os << quoted;
}

bool StringType::read(std::istream &is, std::string &v) {
  skipClassicSpace(is);
  if (is.peek() != '"')
    return failed(is);
  is.get();
  std::string text;
  for (;;) {
    char c = 0;
    // get is used because >> would skip white space inside the string. Input that ends before the
    // closing quote fails here, with the failbit set by get itself.
    if (!is.get(c))
      return false;
    if (c == '"')
      break;
    if (c == '\\') {
      if (!is.get(c))
        return false;
      // These are the only two escapes that write produces; a backslash followed by n is refused,
      // not read as a line break.
      if (c != '"' && c != '\\')
        return failed(is);
    }
    text.push_back(c);
  }
  v.swap(text);
  return true;
}

void StringType::writeb(std::ostream &os, const std::string &v) {
  // The length comes first, so the text needs no terminator and may contain zero bytes.
  writeRaw(os, static_cast<std::uint32_t>(v.size()));
  os.write(v.data(), static_cast<std::streamsize>(v.size()));
}

bool StringType::readb(std::istream &is, std::string &v) {
  std::uint32_t length = 0;
  if (!readRaw(is, length))
    return false;
  std::string text;
  while (text.size() < length) {
    const std::size_t done = text.size();
    // Grows one chunk at a time: a length of 4294967295 with little data behind it fails at the
    // first short chunk instead of claiming 4 GiB up front.
    const std::size_t step = std::min<std::size_t>(READ_CHUNK_BYTES, length - done);
    text.resize(done + step);
    if (!readBytes(is, &text[done], static_cast<std::streamsize>(step)))
      return false;
  }
  v.swap(text);
  return true;
}

// --- StringVectorType ---

void StringVectorType::write(std::ostream &os, const RealType &v) {
  writeListText(os, v, [](std::ostream &out, const std::string &e) { StringType::write(out, e); });
}

bool StringVectorType::read(std::istream &is, RealType &v) {
  return readListText(is, v, false,
                      [](std::istream &in, std::string &e) { return StringType::read(in, e); });
}

void StringVectorType::writeb(std::ostream &os, const RealType &v) {
  // The count is followed by each string with its own length, the layout readb walks through.
  writeRaw(os, static_cast<std::uint32_t>(v.size()));
  for (const std::string &s : v)
    StringType::writeb(os, s);
}

bool StringVectorType::readb(std::istream &is, RealType &v) {
  std::uint32_t count = 0;
  if (!readRaw(is, count))
    return false;
  // Every string takes at least its 4-byte length, so the list grows only
  // as far as the data goes.
  RealType list;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string s;
    if (!StringType::readb(is, s))
      return false;
    list.push_back(std::move(s));
  }
  v.swap(list);
  return true;
}

// --- BooleanVectorType ---

void BooleanVectorType::write(std::ostream &os, const RealType &v) {
  writeListText(os, v, [](std::ostream &out, const bool e) { BooleanType::write(out, e); });
}

bool BooleanVectorType::read(std::istream &is, RealType &v) {
  return readListText(is, v, false, [](std::istream &in, bool &e) { return BooleanType::read(in, e); });
}

void BooleanVectorType::writeb(std::ostream &os, const RealType &v) {
  writeRaw(os, static_cast<std::uint32_t>(v.size()));
  // One byte per value, gathered first so that the stream gets a single write.
  std::string bytes(v.size(), '\0');
  for (std::size_t i = 0; i < v.size(); ++i)
    bytes[i] = v[i] ? 1 : 0;
  os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool BooleanVectorType::readb(std::istream &is, RealType &v) {
  std::uint32_t count = 0;
  if (!readRaw(is, count))
    return false;
  RealType list;
  // Never larger than one chunk, however many values are claimed. A count of 0 makes it empty, but
  // then the loop does not run, so step is never 0.
  std::vector<char> buffer(std::min<std::size_t>(READ_CHUNK_BYTES, count));
  for (std::size_t done = 0; done < count;) {
    const std::size_t step = std::min<std::size_t>(buffer.size(), count - done);
    if (!readBytes(is, buffer.data(), static_cast<std::streamsize>(step)))
      return false;
    for (std::size_t i = 0; i < step; ++i) {
      // The same rule as in BooleanType: a byte other than 0 or 1 fails the whole list.
      if (buffer[i] != 0 && buffer[i] != 1)
        return failed(is);
      list.push_back(buffer[i] == 1);
    }
    done += step;
  }
  v.swap(list);
  return true;
}

// --- GraphType ---

unsigned int GraphType::idOf(const Graph *g) { return g == nullptr ? 0 : g->getId(); }

bool GraphType::readId(std::istream &is, unsigned int &id) {
  std::uint32_t read = 0;
  if (!readRaw(is, read))
    return false;
  id = read;
  return true;
}

bool GraphType::idFromString(unsigned int &id, const std::string &s) { return parseWhole(s, id); }

bool GraphType::readb(std::istream &is, Graph *&v) {
  unsigned int id = 0;
  if (!readId(is, id))
    return false;
  // Without a graph to search, an id cannot be resolved here, so only 0, which idOf gives for a
  // null graph, is accepted. readId delivers other ids to a caller that can look them up.
  if (id != 0)
    return failed(is);
  v = nullptr;
  return true;
}

bool GraphType::fromString(Graph *&v, const std::string &s) {
  // The text form keeps the same rule: " 0 " gives a null graph, while "5" returns false and
  // leaves v alone.
  unsigned int id = 0;
  if (!idFromString(id, s) || id != 0)
    return false;
  v = nullptr;
  return true;
}

// --- EdgeSetType ---

void EdgeSetType::write(std::ostream &os, const RealType &v) {
  os << '(';
  // The separator goes before every element but the first: ids 1 and 5 give "(1, 5)", and an empty
  // set gives "()".
  for (auto e = v.begin(); e != v.end(); ++e)
    os << (e == v.begin() ? "" : ", ") << e->id;
  os << ')';
}

bool EdgeSetType::read(std::istream &is, RealType &v) {
  // The ids are read as plain numbers first, so the edges are built only once the whole list has
  // been accepted.
  std::vector<unsigned int> ids;
  if (!readListText(is, ids, false, readDecimalId))
    return false;
  RealType edges;
  for (const unsigned int id : ids)
    edges.insert(edge(id));
  v.swap(edges);
  return true;
}

void EdgeSetType::writeb(std::ostream &os, const RealType &v) {
  // Copied to fixed 32-bit numbers so that the bytes are those of an ordinary number list, which
  // readb reads back with the same helper type.
  std::vector<std::uint32_t> ids;
  ids.reserve(v.size());
  for (const edge e : v)
    ids.push_back(e.id);
  SerializableVectorType<std::uint32_t, 0>::writeb(os, ids);
}

bool EdgeSetType::readb(std::istream &is, RealType &v) {
  std::vector<std::uint32_t> ids;
  if (!SerializableVectorType<std::uint32_t, 0>::readb(is, ids))
    return false;
  RealType edges;
  for (const std::uint32_t id : ids)
    edges.insert(edge(id));
  v.swap(edges);
  return true;
}

} // namespace vmr
