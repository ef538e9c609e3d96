// Bodies of SerializableType.h; included from there only.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <vemra/RealText.h>

namespace vmr {

/// One element of a list of plain values in text. Reals take the exact real
/// text (readReal, writeShortest); the other elements their stream operators.
/// The real overloads are plain functions, which a call for a double or a
/// float prefers to the templates.
template <typename T>
bool readElementText(std::istream &is, T &e) {
  return static_cast<bool>(is >> e);
}
inline bool readElementText(std::istream &is, double &e) { return readReal(is, e); }
inline bool readElementText(std::istream &is, float &e) { return readReal(is, e); }

template <typename T>
void writeElementText(std::ostream &os, const T &e) {
  os << e;
}
inline void writeElementText(std::ostream &os, const double &e) { writeShortest(os, e); }
inline void writeElementText(std::ostream &os, const float &e) { writeShortest(os, e); }

// Accepts "()" and "(1, 2)", but rejects "(,1)", "(1,)" and "(1 2)". The vector is cleared first,
// and after a failure it keeps the elements read up to that point.
template <typename T, typename ReadElement>
bool readListText(std::istream &is, std::vector<T> &v, bool elementOpensParen,
                  ReadElement readElement) {
  v.clear();
  char c = 0;
  if (!readNonSpace(is, c) || c != '(')
    return false;
  bool firstElement = true;
  for (;;) {
    bool separatorSeen = false;
    for (;;) {
      if (!readNonSpace(is, c))
        return false;
      // A closing parenthesis right after a comma means that an element is missing.
      if (c == ')')
        return !separatorSeen;
      if (c != ',')
        break;
      if (firstElement || separatorSeen)
        return false;
      separatorSeen = true;
    }
    // For elements that themselves start with a parenthesis, any other character is refused before
    // the element reader runs.
    if (elementOpensParen && c != '(')
      return false;
    if (!firstElement && !separatorSeen)
      return false;
    // The character just examined is the element's first one, so it goes back: for "(12)" the
    // reader must see 12, not 2.
    is.unget();
    T element = T();
    if (!readElement(is, element))
      return false;
    v.push_back(element);
    firstElement = false;
  }
}

// An empty vector gives "()", which readListText accepts.
template <typename T, typename WriteElement>
void writeListText(std::ostream &os, const std::vector<T> &v, WriteElement writeElement) {
  os << '(';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0)
      os << ", ";
    writeElement(os, v[i]);
  }
  os << ')';
}

// The vector grows one chunk at a time as data arrives, so a count far beyond what the stream
// holds fails early instead of claiming all its memory first. With a chunk of 1000 elements, a
// count of 2500 is read as 1000, 1000 and 500.
template <typename T>
bool readRawArray(std::istream &is, std::vector<T> &v, std::uint32_t count) {
  static_assert(std::is_trivially_copyable<T>::value, "only plain values have a memory image");
  // For an element larger than READ_CHUNK_BYTES the division gives 0, and the loop would never
  // advance; hence at least 1.
  constexpr std::size_t chunk = std::max<std::size_t>(1, READ_CHUNK_BYTES / sizeof(T));
  const std::size_t formerSize = v.size();
  std::size_t done = 0;
  while (done < count) {
    const std::size_t end = done + std::min<std::size_t>(chunk, count - done);
    if (v.size() < end)
      v.resize(end);
    if (!readBytes(is, reinterpret_cast<char *>(v.data() + done),
                   static_cast<std::streamsize>((end - done) * sizeof(T)))) {
      // In the example above, a failure in the second chunk leaves an initially empty vector with
      // 2000 elements, the last 1000 of them not reliably read. The size never exceeds count.
      v.resize(std::min<std::size_t>(count, std::max(formerSize, end)));
      return false;
    }
    done = end;
  }
  // Shortens a vector that was longer than count on entry; the loop itself only grows it.
  v.resize(count);
  return true;
}

// The lambda lets overload resolution choose the reader for T, which the bare name of an
// overloaded function could not do as an argument.
template <typename T, int openParen>
bool SerializableVectorType<T, openParen>::readVector(std::istream &is, RealType &v) {
  return readListText(is, v, openParen == 1,
                      [](std::istream &in, T &e) { return readElementText(in, e); });
}

template <typename T, int openParen>
void SerializableVectorType<T, openParen>::writeVector(std::ostream &os, const RealType &v) {
  writeListText(os, v, [](std::ostream &out, const T &e) { writeElementText(out, e); });
}

template <typename T, int openParen>
bool SerializableVectorType<T, openParen>::fromString(RealType &v, const std::string &s) {
  return readFromString<SerializableVectorType>(v, s);
}

template <typename T, int openParen>
std::string SerializableVectorType<T, openParen>::toString(const RealType &v) {
  return writeToString<SerializableVectorType>(v);
}

// Mirrors writeb: a 32-bit count, then the elements as their memory image, so reader and writer
// must agree on the layout of T.
template <typename T, int openParen>
bool SerializableVectorType<T, openParen>::readb(std::istream &is, RealType &v) {
  std::uint32_t count = 0;
  if (!readRaw(is, count))
    return false;
  return readRawArray(is, v, count);
}

template <typename T, int openParen>
void SerializableVectorType<T, openParen>::writeb(std::ostream &os, const RealType &v) {
  static_assert(std::is_trivially_copyable<T>::value, "only plain values have a memory image");
  writeRaw(os, static_cast<std::uint32_t>(v.size()));
  if (!v.empty())
    os.write(reinterpret_cast<const char *>(v.data()),
             static_cast<std::streamsize>(v.size() * sizeof(T)));
}

// The caller provides the room, 4 bytes plus the elements: three elements of 4 bytes need 16. An
// empty vector writes just the count, and memcpy is spared a possibly null data().
template <typename T, int openParen>
void SerializableVectorType<T, openParen>::writeb(char *at, const RealType &v) {
  static_assert(std::is_trivially_copyable<T>::value, "only plain values have a memory image");
  writeRaw(at, static_cast<std::uint32_t>(v.size()));
  if (!v.empty())
    std::memcpy(at + 4, v.data(), v.size() * sizeof(T));
}

} // namespace vmr
