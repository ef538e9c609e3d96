#include <vemra/DataSet.h>

#include <charconv>
#include <cstddef>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <utility>

#include <vemra/PropertyTypes.h>
#include <vemra/SerializableType.h>

#include <vemra/ClassicSpace.h>
#include <vemra/RealText.h>

namespace vmr {

namespace {

typedef std::char_traits<char> Traits;

/// The next character after white space, left unread; eof at the end.
Traits::int_type peekAfterSpace(std::istream &is) { return skipClassicSpace(is); }

/// Consumes c, after white space, when it comes next.
bool expect(std::istream &is, char c) {
  if (peekAfterSpace(is) != Traits::to_int_type(c))
    return false;
  is.get();
  return true;
}

/// The characters, after white space, up to the first that is none of
/// `allowed` and no letter or digit, at most `limit` of them.
std::string readToken(std::istream &is, const char *allowed, std::size_t limit) {
  std::string token;
  for (Traits::int_type c = peekAfterSpace(is); token.size() < limit; c = is.peek()) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == Traits::eof() || !(alnum || Traits::find(allowed, Traits::length(allowed),
                                                      Traits::to_char_type(c)) != nullptr))
      break;
    token.push_back(Traits::to_char_type(is.get()));
  }
  return token;
}

/// A number in the text std::to_chars writes; the whole token must be used.
/// Its length is bounded only by the text, as for any other value.
template <typename T>
bool readNumber(std::istream &is, T &v) {
  std::string token = readToken(is, "+-.", std::string::npos);
  const char *end = token.data() + token.size();
  T parsed;
  std::from_chars_result r = std::from_chars(token.data(), end, parsed);
  if (token.empty() || r.ec != std::errc() || r.ptr != end)
    return false;
  v = parsed;
  return true;
}

template <typename T>
void writeNumber(std::ostream &os, const T &v) {
  char text[64];
  std::to_chars_result r = std::to_chars(text, text + sizeof(text), v);
  os.write(text, r.ptr - text);
}

/// Gives a stream the default format and the classic locale for the time of
/// one read or write, then puts the caller's settings back.
class DefaultFormat {
public:
  explicit DefaultFormat(std::ios &s)
      : stream(s), flags(s.flags()), precision(s.precision()), width(s.width()),
        fill(s.fill()), localeChanged(s.getloc() != std::locale::classic()) {
    s.flags(std::ios_base::skipws | std::ios_base::dec);
    s.precision(6);
    s.width(0);
    s.fill(' ');
    if (localeChanged)
      locale = s.imbue(std::locale::classic());
  }
  ~DefaultFormat() {
    if (localeChanged)
      stream.imbue(locale);
    stream.fill(fill);
    stream.width(width);
    stream.precision(precision);
    stream.flags(flags);
  }
  DefaultFormat(const DefaultFormat &) = delete;
  DefaultFormat &operator=(const DefaultFormat &) = delete;

private:
  std::ios &stream;
  std::ios_base::fmtflags flags;
  std::streamsize precision;
  std::streamsize width;
  char fill;
  bool localeChanged;
  std::locale locale;
};

/// The longest type name is "integer-list"; a longer token is no type.
const std::size_t TYPE_NAME_LIMIT = 16;

/// A stream buffer that passes another's characters through one at a time,
/// keeping nothing of its own, and counts those taken: the reader above it
/// stops exactly where it would have stopped on the other buffer.
class CountingBuffer : public std::streambuf {
public:
  explicit CountingBuffer(std::streambuf *source) : source(source) {}
  std::uint64_t taken() const { return count; }

protected:
  int_type underflow() override { return source->sgetc(); }
  int_type uflow() override {
    const int_type c = source->sbumpc();
    if (!Traits::eq_int_type(c, Traits::eof()))
      ++count;
    return c;
  }
  std::streamsize xsgetn(char *destination, std::streamsize n) override {
    const std::streamsize got = source->sgetn(destination, n);
    count += static_cast<std::uint64_t>(got);
    return got;
  }
  int_type pbackfail(int_type c) override {
    const int_type back = Traits::eq_int_type(c, Traits::eof())
                              ? source->sungetc()
                              : source->sputbackc(Traits::to_char_type(c));
    if (!Traits::eq_int_type(back, Traits::eof()))
      --count;
    return back;
  }
  std::streamsize showmanyc() override { return source->in_avail(); }

private:
  std::streambuf *const source;
  std::uint64_t count = 0;
};

/// A key as a failure names it: quoted, and cut short when it is long.
std::string quotedKey(const std::string &key) {
  const std::size_t shown = 64;
  if (key.size() <= shown)
    return "\"" + key + "\"";
  return "\"" + key.substr(0, shown) + "\"...";
}

std::string hexByte(Traits::int_type c) {
  const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[(c >> 4) & 15] + digits[c & 15];
}

} // namespace

// The first failure of one read, with the place where its problem starts.
class DataSet::ReadTrace {
public:
  ReadTrace(const CountingBuffer &counter, ReadFailure &failure)
      : counter(counter), failure(failure) {}

  std::uint64_t here() const { return counter.taken(); }
  bool failed() const { return done; }

  /// Keeps the first failure only: the innermost entry tells it, and the
  /// entries around it, failing in turn, add nothing.
  void fail(std::uint64_t at, const std::string &reason) {
    if (done)
      return;
    done = true;
    failure.offset = at;
    failure.reason = reason;
  }
  /// The failure of a read that stopped: the stream's end or its failure
  /// when either came first, else the reason given, at `at`.
  void stop(const std::istream &is, std::uint64_t at, const std::string &reason,
            const std::string &where) {
    if (is.bad())
      fail(here(), "the stream cannot be read " + where);
    else if (is.eof())
      fail(here(), "the stream ends " + where);
    else
      fail(at, reason);
  }

private:
  const CountingBuffer &counter;
  ReadFailure &failure;
  bool done = false;
};

// The serialiser: the table of kinds, built from the alternatives of Value,
// and the entry grammar over it.
struct DataSet::Text {
  struct KindEntry {
    const char *name;
    /// Reads one value of the kind into value; depth is that of the set
    /// receiving the entry. trace, when not null, receives the failure of a
    /// nested set's entries.
    bool (*read)(std::istream &is, Value &value, unsigned int depth, ReadTrace *trace);
    void (*write)(std::ostream &os, const Value &value);
  };

  /// Indexed like the alternatives of Value.
  static const KindEntry *kinds();
  static const KindEntry *findKind(const std::string &name);
  static const KindEntry &kindOf(const Value &value) { return kinds()[value.index()]; }

  static bool readEntries(std::istream &is, DataSet &set, unsigned int depth, ReadTrace *trace);
  static bool readEntry(std::istream &is, DataSet &set, unsigned int depth, ReadTrace *trace);
  static void writeEntries(std::ostream &os, const DataSet &set);

  template <typename T>
  static bool readValue(std::istream &is, Value &value, unsigned int depth, ReadTrace *trace);
  template <typename T>
  static void writeValue(std::ostream &os, const Value &value);
  template <std::size_t... I>
  static const KindEntry *table(std::index_sequence<I...>);
};

// --- the kinds ---

template <>
struct DataSet::Kind<std::string> {
  static constexpr const char *name = "string";
  static bool read(std::istream &is, std::string &v) { return StringType::read(is, v); }
  static void write(std::ostream &os, const std::string &v) { StringType::write(os, v); }
};

template <>
struct DataSet::Kind<bool> {
  static constexpr const char *name = "boolean";
  static bool read(std::istream &is, bool &v) { return BooleanType::read(is, v); }
  static void write(std::ostream &os, const bool &v) { BooleanType::write(os, v); }
};

template <>
struct DataSet::Kind<int> {
  static constexpr const char *name = "integer";
  static bool read(std::istream &is, int &v) { return IntegerType::read(is, v); }
  static void write(std::ostream &os, const int &v) { IntegerType::write(os, v); }
};

// Decimal digits only: a sign is refused rather than wrapped round.
template <>
struct DataSet::Kind<unsigned int> {
  static constexpr const char *name = "unsigned";
  static bool read(std::istream &is, unsigned int &v) { return readNumber(is, v); }
  static void write(std::ostream &os, const unsigned int &v) { writeNumber(os, v); }
};

template <>
struct DataSet::Kind<std::int64_t> {
  static constexpr const char *name = "long";
  static bool read(std::istream &is, std::int64_t &v) { return readNumber(is, v); }
  static void write(std::ostream &os, const std::int64_t &v) { writeNumber(os, v); }
};

template <>
struct DataSet::Kind<double> {
  static constexpr const char *name = "double";
  static bool read(std::istream &is, double &v) { return DoubleType::read(is, v); }
  static void write(std::ostream &os, const double &v) { DoubleType::write(os, v); }
};

// The shortest text that reads back to the same float, "nan" and "inf" too.
template <>
struct DataSet::Kind<float> {
  static constexpr const char *name = "float";
  static bool read(std::istream &is, float &v) { return readNumber(is, v); }
  static void write(std::ostream &os, const float &v) { writeShortest(os, v); }
};

template <>
struct DataSet::Kind<Color> {
  static constexpr const char *name = "color";
  static bool read(std::istream &is, Color &v) { return ColorType::read(is, v); }
  static void write(std::ostream &os, const Color &v) { ColorType::write(os, v); }
};

template <>
struct DataSet::Kind<Coord> {
  static constexpr const char *name = "coord";
  static bool read(std::istream &is, Coord &v) { return PointType::read(is, v); }
  static void write(std::ostream &os, const Coord &v) { PointType::write(os, v); }
};

template <>
struct DataSet::Kind<DataSet::Size> {
  static constexpr const char *name = "size";
  static bool read(std::istream &is, Size &v) { return SizeType::read(is, v.value); }
  static void write(std::ostream &os, const Size &v) { SizeType::write(os, v.value); }
};

template <>
struct DataSet::Kind<std::vector<std::string>> {
  static constexpr const char *name = "string-list";
  typedef std::vector<std::string> Type;
  static bool read(std::istream &is, Type &v) { return StringVectorType::read(is, v); }
  static void write(std::ostream &os, const Type &v) { StringVectorType::write(os, v); }
};

template <>
struct DataSet::Kind<std::vector<int>> {
  static constexpr const char *name = "integer-list";
  typedef std::vector<int> Type;
  static bool read(std::istream &is, Type &v) { return IntegerVectorType::readVector(is, v); }
  static void write(std::ostream &os, const Type &v) { IntegerVectorType::writeVector(os, v); }
};

template <>
struct DataSet::Kind<std::vector<double>> {
  static constexpr const char *name = "double-list";
  typedef std::vector<double> Type;
  static bool read(std::istream &is, Type &v) { return DoubleVectorType::readVector(is, v); }
  static void write(std::ostream &os, const Type &v) { DoubleVectorType::writeVector(os, v); }
};

// The entries themselves, closed by the ")" of the entry that holds them:
// (dataset "view" (color "bg" (255,255,255,255))). Its reader alone takes the
// depth: nesting is bounded so that no text drives the recursion deeper than
// MAX_NESTING.
template <>
struct DataSet::Kind<DataSet::Nested> {
  static constexpr const char *name = "dataset";
  static bool read(std::istream &is, Nested &v, unsigned int depth, ReadTrace *trace) {
    if (depth < MAX_NESTING)
      return Text::readEntries(is, v.get(), depth + 1, trace);
    if (trace != nullptr)
      trace->fail(trace->here(), "nesting deeper than " + std::to_string(MAX_NESTING));
    return false;
  }
  static void write(std::ostream &os, const Nested &v) { Text::writeEntries(os, v.get()); }
};

// --- the table and the grammar ---

template <typename T>
bool DataSet::Text::readValue(std::istream &is, Value &value, unsigned int depth,
                              ReadTrace *trace) {
  T v{};
  bool ok;
  if constexpr (std::is_same<T, Nested>::value)
    ok = Kind<T>::read(is, v, depth, trace);
  else
    ok = Kind<T>::read(is, v);
  if (ok)
    value.emplace<T>(std::move(v));
  return ok;
}

template <typename T>
void DataSet::Text::writeValue(std::ostream &os, const Value &value) {
  Kind<T>::write(os, std::get<T>(value));
}

template <std::size_t... I>
const DataSet::Text::KindEntry *DataSet::Text::table(std::index_sequence<I...>) {
  static const KindEntry entries[] = {
      {Kind<std::variant_alternative_t<I, Value>>::name,
       &readValue<std::variant_alternative_t<I, Value>>,
       &writeValue<std::variant_alternative_t<I, Value>>}...};
  return entries;
}

const DataSet::Text::KindEntry *DataSet::Text::kinds() {
  static const KindEntry *all = table(std::make_index_sequence<std::variant_size<Value>::value>());
  return all;
}

const DataSet::Text::KindEntry *DataSet::Text::findKind(const std::string &name) {
  for (std::size_t i = 0; i < std::variant_size<Value>::value; ++i)
    if (name == kinds()[i].name)
      return &kinds()[i];
  return nullptr;
}

bool DataSet::Text::readEntries(std::istream &is, DataSet &set, unsigned int depth,
                                ReadTrace *trace) {
  for (;;) {
    Traits::int_type c = peekAfterSpace(is);
    if (c == Traits::to_int_type(')'))
      return true;
    if (c != Traits::to_int_type('(')) {
      // The end of a nested set's stream is told by the entry holding it.
      if (trace != nullptr && (depth == 0 || c != Traits::eof()))
        trace->stop(is, trace->here(),
                    "byte " + hexByte(c) + " where an entry or the closing \")\" should be",
                    "before the \")\" that closes the entries");
      return false;
    }
    is.get();
    if (!readEntry(is, set, depth, trace))
      return false;
  }
}

bool DataSet::Text::readEntry(std::istream &is, DataSet &set, unsigned int depth,
                              ReadTrace *trace) {
  peekAfterSpace(is);
  const std::uint64_t typeAt = trace != nullptr ? trace->here() : 0;
  const std::string typeName = readToken(is, "-", TYPE_NAME_LIMIT);
  const KindEntry *kind = findKind(typeName);
  if (kind == nullptr) {
    if (trace != nullptr)
      trace->stop(is, typeAt, "unknown type \"" + typeName + "\"", "inside an entry");
    return false;
  }
  peekAfterSpace(is);
  const std::uint64_t keyAt = trace != nullptr ? trace->here() : 0;
  std::string key;
  if (!StringType::read(is, key)) {
    if (trace != nullptr)
      trace->stop(is, keyAt, "the key is not a quoted string", "inside an entry");
    return false;
  }
  // Read aside, so that a bad value leaves an existing entry as it was.
  Value value;
  peekAfterSpace(is);
  const std::uint64_t valueAt = trace != nullptr ? trace->here() : 0;
  if (!kind->read(is, value, depth, trace)) {
    if (trace != nullptr)
      trace->stop(is, valueAt,
                  std::string("the ") + kind->name + " value of " + quotedKey(key) +
                      " cannot be read",
                  "inside the entry " + quotedKey(key));
    return false;
  }
  if (!expect(is, ')')) {
    if (trace != nullptr)
      trace->stop(is, trace->here(), "the entry " + quotedKey(key) + " is not closed by \")\"",
                  "inside the entry " + quotedKey(key));
    return false;
  }
  set.entries.insert_or_assign(std::move(key), std::move(value));
  return true;
}

void DataSet::Text::writeEntries(std::ostream &os, const DataSet &set) {
  for (const auto &entry : set.entries) {
    const KindEntry &kind = kindOf(entry.second);
    os.put('(');
    os << kind.name;
    os.put(' ');
    StringType::write(os, entry.first);
    os.put(' ');
    kind.write(os, entry.second);
    os.put(')');
  }
}

// --- DataSet ---

DataSet::Nested::Nested() : set(new DataSet()) {}
DataSet::Nested::Nested(const DataSet &s) : set(new DataSet(s)) {}
DataSet::Nested::Nested(const Nested &other) : set(new DataSet(*other.set)) {}
DataSet::Nested::Nested(Nested &&other) noexcept : set(std::move(other.set)) {}
DataSet::Nested &DataSet::Nested::operator=(const Nested &other) {
  if (this != &other)
    set.reset(new DataSet(*other.set));
  return *this;
}
DataSet::Nested &DataSet::Nested::operator=(Nested &&other) noexcept {
  set = std::move(other.set);
  return *this;
}
DataSet::Nested::~Nested() {}

DataSet::DataSet() {}
DataSet::DataSet(const DataSet &other) : entries(other.entries) {}
DataSet::DataSet(DataSet &&other) noexcept : entries(std::move(other.entries)) {}
DataSet &DataSet::operator=(const DataSet &other) {
  entries = other.entries;
  return *this;
}
DataSet &DataSet::operator=(DataSet &&other) noexcept {
  entries = std::move(other.entries);
  return *this;
}
DataSet::~DataSet() {}

bool DataSet::exist(const std::string &key) const { return entries.count(key) != 0; }

void DataSet::set(const std::string &key, const char *value) { set(key, std::string(value)); }

bool DataSet::remove(const std::string &key) { return entries.erase(key) != 0; }

unsigned int DataSet::size() const { return static_cast<unsigned int>(entries.size()); }

std::vector<std::string> DataSet::keys() const {
  std::vector<std::string> result;
  result.reserve(entries.size());
  for (const auto &entry : entries)
    result.push_back(entry.first);
  return result;
}

std::size_t DataSet::kindIndex(const std::string &name) {
  const Text::KindEntry *kind = Text::findKind(name);
  return kind == nullptr ? KIND_COUNT : static_cast<std::size_t>(kind - Text::kinds());
}

std::string DataSet::typeName(const std::string &key) const {
  auto it = entries.find(key);
  return it == entries.end() ? std::string() : Text::kindOf(it->second).name;
}

std::string DataSet::valueText(const std::string &key) const {
  auto it = entries.find(key);
  if (it == entries.end())
    return std::string();
  if (const std::string *s = std::get_if<std::string>(&it->second))
    return *s;
  std::ostringstream os;
  os.imbue(std::locale::classic());
  Text::kindOf(it->second).write(os, it->second);
  return os.str();
}

void DataSet::write(std::ostream &os, const DataSet &set) {
  DefaultFormat format(os);
  Text::writeEntries(os, set);
}

bool DataSet::read(std::istream &is, DataSet &set) {
  DefaultFormat format(is);
  bool ok = Text::readEntries(is, set, 0, nullptr);
  if (!ok)
    is.setstate(std::ios_base::failbit);
  return ok;
}

bool DataSet::read(std::istream &is, DataSet &set, ReadFailure *failure) {
  if (failure == nullptr || is.rdbuf() == nullptr || !is.good()) {
    const bool ok = read(is, set);
    if (!ok && failure != nullptr)
      *failure = ReadFailure{0, "the stream cannot be read"};
    return ok;
  }
  // A stream of its own over the counter, in the classic format; the
  // caller's stream takes on its state afterwards.
  CountingBuffer counter(is.rdbuf());
  std::istream counted(&counter);
  ReadFailure found;
  ReadTrace trace(counter, found);
  bool ok;
  {
    DefaultFormat format(counted);
    ok = Text::readEntries(counted, set, 0, &trace);
  }
  if (!ok) {
    counted.setstate(std::ios_base::failbit);
    if (!trace.failed())
      trace.fail(trace.here(), "the entries cannot be read");
    *failure = std::move(found);
  }
  is.setstate(counted.rdstate());
  return ok;
}

bool operator==(const DataSet &a, const DataSet &b) { return a.entries == b.entries; }

} // namespace vmr
