#ifndef VEMRA_TYPEINTERFACE_H
#define VEMRA_TYPEINTERFACE_H

#include <climits>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>

namespace vmr {

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "binary forms are written as memory images: a little-endian host is required"
#endif

/// The base of every type class: a class of static operations that gives a
/// value type its default, its text form and its binary form. Type classes
/// derive from it and provide the operations that apply to them; the ones
/// declared here without a body only name the shape that derived classes
/// follow, and a call to one that no derived class provides does not link.
template <typename T>
struct TypeInterface {
  typedef T RealType;

  static RealType undefinedValue() { return T(); }
  static RealType defaultValue() { return T(); }
  /// Bytes of one value in binary form, 0 when that varies with the value.
  static unsigned int valueSize() { return sizeof(T); }

  /// Text form on a stream; read consumes exactly one value's text and
  /// leaves the stream failed when it cannot read one.
  static void write(std::ostream &os, const RealType &v);
  static bool read(std::istream &is, RealType &v);
  /// Binary form on a stream; readb fails when the stream fails during it.
  static void writeb(std::ostream &os, const RealType &v);
  static bool readb(std::istream &is, RealType &v);
  /// Type classes may also put the binary form straight into memory, the
  /// same bytes that the stream form writes, binarySize(v) of them at at: a
  /// writer of millions of values then pays no stream call a value.
  /// HasMemoryImageWrite tells whether a type class does.
  ///   static std::size_t binarySize(const RealType &v);
  ///   static void writeb(char *at, const RealType &v);
  /// Text form as a string.
  static std::string toString(const RealType &v);
  static bool fromString(RealType &v, const std::string &s);
};

/// TypeClass::read over a fresh input string stream on a copy of s, in the
/// classic locale; its result as is.
template <typename TypeClass>
bool readFromString(typename TypeClass::RealType &v, const std::string &s) {
  std::istringstream is(s);
  is.imbue(std::locale::classic());
  return TypeClass::read(is, v);
}

/// The text TypeClass::write gives on a fresh output string stream in the
/// classic locale.
template <typename TypeClass>
std::string writeToString(const typename TypeClass::RealType &v) {
  std::ostringstream os;
  os.imbue(std::locale::classic());
  TypeClass::write(os, v);
  return os.str();
}

/// The memory image of a plain value, which on this host is its
/// little-endian binary form.
template <typename T>
void writeRaw(std::ostream &os, const T &v) {
  static_assert(std::is_trivially_copyable<T>::value, "only plain values have a memory image");
  os.write(reinterpret_cast<const char *>(&v), sizeof(T));
}

/// The same memory image put at at, sizeof(T) bytes.
template <typename T>
void writeRaw(char *at, const T &v) {
  static_assert(std::is_trivially_copyable<T>::value, "only plain values have a memory image");
  std::memcpy(at, &v, sizeof(T));
}

/// Whether TypeClass writes its binary form into memory as well as onto a
/// stream (see TypeInterface).
template <typename TypeClass, typename = void>
struct HasMemoryImageWrite : std::false_type {};
template <typename TypeClass>
struct HasMemoryImageWrite<
    TypeClass,
    decltype(TypeClass::writeb(std::declval<char *>(),
                               std::declval<const typename TypeClass::RealType &>()),
             void(TypeClass::binarySize(std::declval<const typename TypeClass::RealType &>())))>
    : std::true_type {};

/// std::streambuf keeps its get area protected. A pointer to member formed
/// in a derived class reaches it on any buffer, which lets a read of a few
/// bytes be a copy out of the buffer's memory rather than a virtual call.
class StreamBufferGetArea : public std::streambuf {
public:
  /// Copies count bytes out of the get area when it holds them all; false,
  /// with the buffer untouched, when it holds fewer.
  static bool take(std::streambuf &buffer, char *destination, std::streamsize count) {
    char *const next = (buffer.*&StreamBufferGetArea::gptr)();
    if ((buffer.*&StreamBufferGetArea::egptr)() - next < count)
      return false;
    std::memcpy(destination, next, static_cast<std::size_t>(count));
    (buffer.*&StreamBufferGetArea::gbump)(static_cast<int>(count));
    return true;
  }
};

/// readBytes for a read the get area cannot serve at once: through the
/// buffer's own sgetn, with is.read's state rules.
bool readBytesThroughBuffer(std::istream &is, char *destination, std::streamsize count);

/// Reads count bytes as is.read does: a stream that is not good fails, a
/// short read leaves it at end of file and failed, a buffer that throws
/// leaves it bad. Binary values are read a few bytes at a time, millions of
/// times in an import, so for a good, untied stream that raises no
/// exceptions the bytes are taken straight from the buffer's get area when
/// it holds them, without a sentry; gcount() is not updated then.
inline bool readBytes(std::istream &is, char *destination, std::streamsize count) {
  std::streambuf *const buffer = is.rdbuf();
  if (buffer != nullptr && is.good() && is.tie() == nullptr &&
      is.exceptions() == std::ios_base::goodbit && count <= INT_MAX &&
      StreamBufferGetArea::take(*buffer, destination, count))
    return true;
  return readBytesThroughBuffer(is, destination, count);
}

/// Reads a plain value's memory image; v changes only when all of it arrived.
template <typename T>
bool readRaw(std::istream &is, T &v) {
  static_assert(std::is_trivially_copyable<T>::value, "only plain values have a memory image");
  T read = T();
  if (!readBytes(is, reinterpret_cast<char *>(&read), sizeof(T)))
    return false;
  v = read;
  return true;
}

/// The largest block a binary reader takes from a stream in one step, so that
/// a count or length is only ever backed by bytes that actually arrived.
constexpr std::size_t READ_CHUNK_BYTES = 64 * 1024;

} // namespace vmr

#endif
