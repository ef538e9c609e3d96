#ifndef VEMRA_PROPERTYTYPES_H
#define VEMRA_PROPERTYTYPES_H

// The type classes of the property value types. The list types of plain
// elements are SerializableVectorType instances; everything else is the
// host's, with bodies in host/PropertyTypes.cpp, except the binary readers
// of the fixed-size values: an import calls them once a value from outside
// the host library, so they are inline. All text forms use the classic "C"
// conventions; every binary reader takes only as much memory as the bytes
// that arrive back, and on failure leaves the stream failed and the value as
// it was (unless said otherwise).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <vemra/Color.h>
#include <vemra/ElementId.h>
#include <vemra/SerializableType.h>
#include <vemra/TypeInterface.h>
#include <vemra/Vector.h>

namespace vmr {

class Graph;

/// "true" / "false"; one byte 0 or 1. Reading text skips leading white space
/// and takes either word in any letter case, consuming only the word.
/// Any byte other than 0 or 1 fails the binary read.
struct BooleanType : public TypeInterface<bool> {
  static bool defaultValue() { return false; }
  static unsigned int valueSize() { return 1; }
  static void write(std::ostream &os, const bool &v);
  static bool read(std::istream &is, bool &v);
  static void writeb(std::ostream &os, const bool &v);
  static std::size_t binarySize(const bool &) { return valueSize(); }
  static void writeb(char *at, const bool &v) { *at = v ? 1 : 0; }
  static bool readb(std::istream &is, bool &v);
  static std::string toString(const bool &v) { return writeToString<BooleanType>(v); }
  static bool fromString(bool &v, const std::string &s) { return readFromString<BooleanType>(v, s); }
};

/// 32-bit signed integer: decimal text, 4 bytes.
struct IntegerType : public TypeInterface<int> {
  static unsigned int valueSize() { return 4; }
  static void write(std::ostream &os, const int &v);
  static bool read(std::istream &is, int &v);
  static void writeb(std::ostream &os, const int &v) { writeRaw(os, v); }
  static std::size_t binarySize(const int &) { return valueSize(); }
  static void writeb(char *at, const int &v) { writeRaw(at, v); }
  static bool readb(std::istream &is, int &v) { return readRaw(is, v); }
  static std::string toString(const int &v);
  /// The whole text must be one integer (white space around it allowed).
  static bool fromString(int &v, const std::string &s);
};

/// 64-bit real: IEEE binary64 in 8 bytes. The text is the shortest one that
/// reads back to the same double, "nan", "inf" and "-inf" included (see
/// RealText.h, which every text form of a real shares).
struct DoubleType : public TypeInterface<double> {
  static unsigned int valueSize() { return 8; }
  static void write(std::ostream &os, const double &v);
  /// Reads one number token: the characters up to the first one that cannot
  /// be part of a number ("," ")" white space ...), which must all be used.
  static bool read(std::istream &is, double &v);
  static void writeb(std::ostream &os, const double &v) { writeRaw(os, v); }
  static std::size_t binarySize(const double &) { return valueSize(); }
  static void writeb(char *at, const double &v) { writeRaw(at, v); }
  static bool readb(std::istream &is, double &v) { return readRaw(is, v); }
  static std::string toString(const double &v);
  /// The whole text must be one number (white space around it allowed).
  static bool fromString(double &v, const std::string &s);
};

/// A position: "(x,y,z)" as the coordinate operators write and read it, each
/// component its shortest float text; three binary32 in 12 bytes.
struct PointType : public TypeInterface<Coord> {
  static unsigned int valueSize() { return 12; }
  static void write(std::ostream &os, const Coord &v) { os << v; }
  static bool read(std::istream &is, Coord &v);
  static void writeb(std::ostream &os, const Coord &v) { writeRaw(os, v); }
  static std::size_t binarySize(const Coord &) { return valueSize(); }
  static void writeb(char *at, const Coord &v) { writeRaw(at, v); }
  static bool readb(std::istream &is, Coord &v) { return readRaw(is, v); }
  static std::string toString(const Coord &v) { return writeToString<PointType>(v); }
  static bool fromString(Coord &v, const std::string &s) { return readFromString<PointType>(v, s); }
};

/// A size: the same forms as a point, kept as a class of its own so that the
/// two property families stay apart.
struct SizeType : public PointType {};

/// The bends of an edge: a list of coordinates.
struct LineType : public SerializableVectorType<Coord, 1> {};

/// "(r,g,b,a)" as the colour operators write and read it; 4 bytes r, g, b, a.
struct ColorType : public TypeInterface<Color> {
  static unsigned int valueSize() { return 4; }
  static void write(std::ostream &os, const Color &v);
  static bool read(std::istream &is, Color &v);
  static void writeb(std::ostream &os, const Color &v) { writeRaw(os, v); }
  static std::size_t binarySize(const Color &) { return valueSize(); }
  static void writeb(char *at, const Color &v) { writeRaw(at, v); }
  static bool readb(std::istream &is, Color &v) { return readRaw(is, v); }
  static std::string toString(const Color &v);
  static bool fromString(Color &v, const std::string &s);
};

/// A string. Its text form is the string itself; inside other texts (lists,
/// data sets) it is written in double quotes with \" and \\ escaped, which is
/// what write and read handle. Binary form: u32 byte length, then the bytes.
struct StringType : public TypeInterface<std::string> {
  static unsigned int valueSize() { return 0; }
  /// Writes v in double quotes, escaping " and \ with a backslash.
  static void write(std::ostream &os, const std::string &v);
  /// Skips white space, then reads one double-quoted string; a backslash is
  /// only allowed before " or \. Fails (stream failed) on anything else or
  /// when the stream ends before the closing quote.
  static bool read(std::istream &is, std::string &v);
  static void writeb(std::ostream &os, const std::string &v);
  static std::size_t binarySize(const std::string &v) { return 4 + v.size(); }
  static void writeb(char *at, const std::string &v) {
    writeRaw(at, static_cast<std::uint32_t>(v.size()));
    std::memcpy(at + 4, v.data(), v.size());
  }
  static bool readb(std::istream &is, std::string &v);
  static std::string toString(const std::string &v) { return v; }
  static bool fromString(std::string &v, const std::string &s) {
    v = s;
    return true;
  }
};

/// A list of strings: ("a", "b") with each element as StringType::write gives
/// it; binary u32 count, then each string as StringType::writeb.
struct StringVectorType : public TypeInterface<std::vector<std::string>> {
  typedef std::string ElementType;
  static unsigned int valueSize() { return 0; }
  static void write(std::ostream &os, const RealType &v);
  static bool read(std::istream &is, RealType &v);
  static void writeb(std::ostream &os, const RealType &v);
  static bool readb(std::istream &is, RealType &v);
  static std::string toString(const RealType &v) { return writeToString<StringVectorType>(v); }
  static bool fromString(RealType &v, const std::string &s) {
    return readFromString<StringVectorType>(v, s);
  }
};

/// A list of booleans: (true, false); binary u32 count, then one byte 0 or 1
/// each.
struct BooleanVectorType : public TypeInterface<std::vector<bool>> {
  typedef bool ElementType;
  static unsigned int valueSize() { return 0; }
  static void write(std::ostream &os, const RealType &v);
  static bool read(std::istream &is, RealType &v);
  static void writeb(std::ostream &os, const RealType &v);
  static bool readb(std::istream &is, RealType &v);
  static std::string toString(const RealType &v) { return writeToString<BooleanVectorType>(v); }
  static bool fromString(RealType &v, const std::string &s) {
    return readFromString<BooleanVectorType>(v, s);
  }
};

/// A graph of the hierarchy, by pointer; null for none. Binary form: u32 graph
/// id, 0 for none; text: the id in decimal. Turning an id back into a graph
/// needs the hierarchy, so the readers only deliver the id and the property
/// resolves it.
struct GraphType : public TypeInterface<Graph *> {
  static Graph *undefinedValue() { return nullptr; }
  static Graph *defaultValue() { return nullptr; }
  static unsigned int valueSize() { return 4; }
  static unsigned int idOf(const Graph *g);
  static void write(std::ostream &os, Graph *const &v) { os << idOf(v); }
  static void writeb(std::ostream &os, Graph *const &v) { writeRaw(os, std::uint32_t(idOf(v))); }
  static std::size_t binarySize(Graph *const &) { return valueSize(); }
  static void writeb(char *at, Graph *const &v) { writeRaw(at, std::uint32_t(idOf(v))); }
  static std::string toString(Graph *const &v) { return std::to_string(idOf(v)); }
  /// The u32 id of a binary value.
  static bool readId(std::istream &is, unsigned int &id);
  /// The whole text must be one decimal id (white space around it allowed).
  static bool idFromString(unsigned int &id, const std::string &s);
  /// Without a hierarchy to look in, only id 0 (no graph) is known: any
  /// other id fails these two, the binary read leaving the stream failed.
  /// A property that knows its graph resolves ids through readId and
  /// idFromString instead.
  static bool readb(std::istream &is, Graph *&v);
  static bool fromString(Graph *&v, const std::string &s);
};

/// A set of edges: (0, 4, 7), ids ascending; binary u32 count, then the ids.
struct EdgeSetType : public TypeInterface<std::set<edge>> {
  static unsigned int valueSize() { return 0; }
  static void write(std::ostream &os, const RealType &v);
  static bool read(std::istream &is, RealType &v);
  static void writeb(std::ostream &os, const RealType &v);
  static bool readb(std::istream &is, RealType &v);
  static std::string toString(const RealType &v) { return writeToString<EdgeSetType>(v); }
  static bool fromString(RealType &v, const std::string &s) {
    return readFromString<EdgeSetType>(v, s);
  }
};

/// The list types of plain elements, by the names their properties use.
typedef SerializableVectorType<int, 0> IntegerVectorType;
typedef SerializableVectorType<double, 0> DoubleVectorType;
typedef SerializableVectorType<Coord, 1> CoordVectorType;
typedef SerializableVectorType<Color, 1> ColorVectorType;

} // namespace vmr

#endif
