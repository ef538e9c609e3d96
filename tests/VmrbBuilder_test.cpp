/*
 * Pins down the bytes that VmrbBuilder produces, since other tests make their input files with it.
 * Chained calls append fields in order, and hex() turns the result into text that is compared with
 * bytes written out by hand. Numbers are little-endian, and strings and lists start with a
 * four-byte count. The last test takes such bytes through a TempFile and back.
 */
#include "VmrbBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vmrbtest;

TEST(VmrbBuilder, EmptyGraphIsHeaderTwoZeroCountsAndRootAttributes) {
  EXPECT_EQ(hex(VmrbBuilder::emptyGraph().data()),
            "1b 4c 79 22 01 00 00 00 00 00 00 00 00 00 00 00 "  // header
            "00 00 00 00 "                                      // subgraphs
            "00 00 00 00 "                                      // properties
            "00 00 00 00 29");                                  // root, ")"
}

struct Layout {
  const char* what;
  VmrbBuilder built;
  const char* expected;
};

// The header case gives its bytes distinct values so that a swap shows: the third argument,
// 0xAABBCCDD, comes first in the file as dd cc bb aa, and the first two arguments fill the last
// eight bytes.
TEST(VmrbBuilder, FieldsAndValuesHaveTheirByteLayout) {
  const Layout layouts[] = {
      {"header fields in order",
       VmrbBuilder().header(0x01020304, 5, 0xAABBCCDD, 2, 3, 0x0607),
       "dd cc bb aa 02 03 07 06 04 03 02 01 05 00 00 00"},
      {"colour record", VmrbBuilder().nodeRecord(7).colorValue(255, 0, 128, 255),
       "07 00 00 00 ff 00 80 ff"},
      {"string", VmrbBuilder().stringValue("ab"), "02 00 00 00 61 62"},
      {"empty string", VmrbBuilder().stringValue(""), "00 00 00 00"},
      {"booleans", VmrbBuilder().boolValue(true).boolValue(false), "01 00"},
      {"integer list", VmrbBuilder().intList({1, -1}),
       "02 00 00 00 01 00 00 00 ff ff ff ff"},
      {"empty list", VmrbBuilder().coordList({}), "00 00 00 00"},
      {"double", VmrbBuilder().doubleValue(1.0), "00 00 00 00 00 00 f0 3f"},
      {"coordinate", VmrbBuilder().coordValue(1.0f, -2.0f, 0.5f),
       "00 00 80 3f 00 00 00 c0 00 00 00 3f"},
      {"string list", VmrbBuilder().stringList({"a", ""}),
       "02 00 00 00 01 00 00 00 61 00 00 00 00"},
      {"subgraph record", VmrbBuilder().subgraph(3, 0, {{1, 2}}, {}),
       "03 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00"},
      {"property head", VmrbBuilder().propertyHead("x", 2, TYPE_BOOLEAN),
       "01 00 00 00 78 02 00 00 00 07 00 00 00 62 6f 6f 6c 65 61 6e"},
  };
  for (const Layout& layout : layouts)
    EXPECT_EQ(hex(layout.built.data()), layout.expected) << layout.what;
}

TEST(VmrbBuilder, WritesItsBytesToAFreshTemporaryPath) {
  // The length 2 is needed: without it the string would end at the zero byte. Zero and 0xff show
  // that nothing is translated on the way to disk.
  const std::string bytes = VmrbBuilder::emptyGraph().bytes(std::string("\0\xff", 2)).data();
  std::string kept;
  {
    TempFile file;
    // The temporary TempFile lives until the end of this statement, so both objects exist when
    // their paths are compared.
    EXPECT_NE(file.path(), TempFile().path());
    ASSERT_TRUE(writeFile(file.path(), bytes));
    std::ifstream in(file.path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    kept = file.path();
  }
  // The path was copied out of the block, whose end destroyed the TempFile and must have removed
  // its file.
  EXPECT_FALSE(std::filesystem::exists(kept));
}
