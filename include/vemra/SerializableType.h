#ifndef VEMRA_SERIALIZABLETYPE_H
#define VEMRA_SERIALIZABLETYPE_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include <vemra/Color.h>
#include <vemra/TypeInterface.h>
#include <vemra/Vector.h>

namespace vmr {

/// The text grammar shared by every list type: "(" elements ")", the elements
/// separated by ",", white space allowed around every token. readElement(is, e)
/// reads one element and returns false when it cannot; when elementOpensParen
/// is true every element must begin with "(". v is emptied first and keeps
/// the elements appended before a failure. Nothing after the ")" is read.
template <typename T, typename ReadElement>
bool readListText(std::istream &is, std::vector<T> &v, bool elementOpensParen,
                  ReadElement readElement);

/// Writes "(" the elements with ", " between them ")"; writeElement(os, e)
/// writes one element.
template <typename T, typename WriteElement>
void writeListText(std::ostream &os, const std::vector<T> &v, WriteElement writeElement);

/// Reads count elements' memory images into v, resizing v to count. The bytes
/// are taken in blocks of at most READ_CHUNK_BYTES and v only grows to the end
/// of the block being read, so a count that the stream cannot back fails at
/// the end of the data without allocating for the missing bytes. When the data
/// ends early, v has min(count, max(its former size, the end of the block in
/// progress)) elements: those covered by the bytes that arrived hold them, the
/// rest keep their former value or the default. A count that fits one block
/// (16384 integers, 5461 coordinates) therefore leaves v with count elements.
template <typename T>
bool readRawArray(std::istream &is, std::vector<T> &v, std::uint32_t count);

/// The text and binary forms of a list of plain elements: integers, reals,
/// coordinates or colours. openParen is 1 when the text of every element opens
/// with its own "(". Reals are read with readReal and written with their
/// shortest text (writeShortest), so a list reads back exactly; the other
/// elements are read with operator>> and written with operator<< (the
/// coordinate and colour operators for those two, the coordinate ones again
/// exact).
/// Binary form: u32 little-endian count, then the elements' memory images.
template <typename T, int openParen>
struct SerializableVectorType : public TypeInterface<std::vector<T>> {
  typedef std::vector<T> RealType;
  typedef T ElementType;

  static unsigned int valueSize() { return 0; }

  static bool readVector(std::istream &is, RealType &v);
  static void writeVector(std::ostream &os, const RealType &v);
  static bool read(std::istream &is, RealType &v) { return readVector(is, v); }
  static void write(std::ostream &os, const RealType &v) { writeVector(os, v); }
  static bool fromString(RealType &v, const std::string &s);
  static std::string toString(const RealType &v);
  static bool readb(std::istream &is, RealType &v);
  static void writeb(std::ostream &os, const RealType &v);
  static std::size_t binarySize(const RealType &v) { return 4 + v.size() * sizeof(T); }
  static void writeb(char *at, const RealType &v);
};

} // namespace vmr

#include <vemra/cxx/SerializableType.cxx>

#endif
