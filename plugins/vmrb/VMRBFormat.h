#ifndef VMRB_VMRBFORMAT_H
#define VMRB_VMRBFORMAT_H

// The VMRB format as the reader and the writer both know it: the header, the
// block size of fixed-size records, and the path properties with their
// bitmap-folder marker. docs/format.md tells the whole layout; this is the
// part that must be the same on both sides.
//
// A whole file, the one docs/format.md works through: two nodes, edge 0 from
// node 0 to node 1, subgraph 1 holding node 1, and a colour property
// "viewColor" local to the subgraph (node default red, edge default black,
// node 1 blue); the root's attributes (string "name" "tiny"). 138 bytes:
//
//   offset  bytes                         meaning
//   0       1B 4C 79 22                   magic number 0x22794C1B
//   4       01 00 | 00 00                 version 1.0 | reserved
//   8       02 00 00 00 | 01 00 00 00     node count 2 | edge count 1
//   16      00 00 00 00 01 00 00 00       edge 0: node 0 to node 1
//   24      01 00 00 00                   subgraph count 1
//   28      01 00 00 00 | 00 00 00 00     subgraph id 1 | its parent, the root
//   36      01 00 00 00                   node range count 1
//   40      01 00 00 00 01 00 00 00       node range 1..1
//   48      00 00 00 00                   edge range count 0
//   52      01 00 00 00                   property count 1
//   56      09 00 00 00 "viewColor"       name
//   69      01 00 00 00                   graph id 1
//   73      05 00 00 00 "color"           type name
//   82      FF 00 00 FF | 00 00 00 FF     node default | edge default
//   90      01 00 00 00                   node value count 1
//   94      01 00 00 00 00 00 FF FF       node 1: (0,0,255,255), an 8-byte record
//   102     00 00 00 00                   edge value count 0
//   106     00 00 00 00 (string "name" "tiny") 29   graph 0's attributes, ")"
//   133     01 00 00 00 29                graph 1's attributes: none

#include <cstdint>
#include <string>

namespace vmrbformat {

constexpr std::uint32_t MAGIC = 0x22794C1B;
constexpr std::uint8_t MAJOR_VERSION = 1;
constexpr std::uint8_t MINOR_VERSION = 0;

/// The 16 bytes that open a file, as they lie in it (little-endian).
struct Header {
  std::uint32_t magicNumber;
  std::uint8_t majorVersion;
  std::uint8_t minorVersion;
  std::uint16_t reserved;
  std::uint32_t nodeCount;
  std::uint32_t edgeCount;
};
static_assert(sizeof(Header) == 16, "the header is one 16-byte image");

/// Records per block: edges, ranges and fixed-size values alike are read
/// and written this many at a time.
constexpr unsigned int BLOCK = 1000;

/// Stands for the host's bitmap folder in the paths of path properties.
constexpr const char *BITMAP_DIR_MARKER = "VemraBitmapDir/";

/// Whether the property of this name holds paths: exactly "viewFont" or
/// "viewTexture", which must be string properties.
inline bool isPathProperty(const std::string &name) {
  return name == "viewFont" || name == "viewTexture";
}

/// A path as read from a file: its first marker, if any, becomes bitmapDir.
std::string pathFromFile(std::string inFile, const std::string &bitmapDir);

/// The form of path in a file, such that pathFromFile gives path back: the
/// bitmap folder put back as the marker where the reader would have put it
/// (its first occurrence that reads back right, so that a path read from a
/// file with the marker in the middle is written with it there again);
/// the path as it is when it holds neither folder nor marker. False when no
/// form reads back as path (a marker of its own and no folder before it).
bool pathInFile(const std::string &path, const std::string &bitmapDir, std::string &written);

} // namespace vmrbformat

#endif
