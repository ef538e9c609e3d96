#include "ReadAheadFileBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "TypeInterface.h"

namespace {

/// Bytes whose every position can be told from its neighbours'.
std::string patterned(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = char((i * 131 + i / 251) & 0xFF);
  return text;
}

/// A file's buffer over a string that counts the bytes asked of it and can be
/// told to throw once a given number of bytes has been handed out.
class FileLike : public std::stringbuf {
public:
  explicit FileLike(const std::string &text) : std::stringbuf(text, std::ios_base::in) {}
  std::atomic<unsigned long long> asked{0};
  unsigned long long throwAfter = ~0ull;

protected:
  std::streamsize xsgetn(char *destination, std::streamsize count) override {
    if (asked + count > throwAfter)
      throw std::runtime_error("device gone");
    asked += count;
    return std::stringbuf::xsgetn(destination, count);
  }
};

const unsigned long long LARGE = ReadAheadFileBuffer::LARGE_CHUNK;

/// Reads everything through an istream in pieces of varied sizes, as the
/// importer does, checking offset() after each piece.
std::string readAllInPieces(ReadAheadFileBuffer &buffer) {
  std::istream in(&buffer);
  std::string all;
  const std::size_t sizes[] = {16, 8, 12, 4, 8000, 1, 12000, 70000, 3};
  char piece[70000];
  for (std::size_t turn = 0;; ++turn) {
    const std::size_t n = sizes[turn % (sizeof sizes / sizeof *sizes)];
    const bool whole = vmr::readBytes(in, piece, std::streamsize(n));
    const std::streamsize got = whole ? std::streamsize(n) : in.gcount();
    if (!whole) {
      // The direct path counts nothing: what arrived is what offset() adds.
      const unsigned long long before = all.size();
      EXPECT_GE(buffer.offset(), before);
      all.append(piece, std::size_t(buffer.offset() - before));
      break;
    }
    all.append(piece, std::size_t(got));
    EXPECT_EQ(buffer.offset(), all.size());
  }
  return all;
}

struct SizeCase {
  const char *name;
  std::size_t size;
  bool readsAhead;
};

class ReadAheadSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ReadAheadSizes, HandsOutEveryByteInOrderAndCountsThem) {
  const std::string text = patterned(GetParam().size);
  FileLike file(text);
  ReadAheadFileBuffer buffer(&file, text.size());
  EXPECT_EQ(buffer.readsAhead(), GetParam().readsAhead);
  EXPECT_EQ(readAllInPieces(buffer), text);
  EXPECT_EQ(buffer.offset(), text.size());
  EXPECT_EQ(buffer.sgetc(), std::char_traits<char>::eof()); // and stays at the end
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadAheadSizes,
    ::testing::Values(SizeCase{"Empty", 0, false}, SizeCase{"OneByte", 1, false},
                      SizeCase{"SmallChunkAndABit", ReadAheadFileBuffer::SMALL_CHUNK + 5, false},
                      SizeCase{"TwoLargeChunks", std::size_t(2 * LARGE), false},
                      SizeCase{"JustOverTwoLargeChunks", std::size_t(2 * LARGE + 1), true},
                      SizeCase{"ManyLargeChunksAndABit", std::size_t(5 * LARGE + 777), true},
                      SizeCase{"ExactlyFourLargeChunks", std::size_t(4 * LARGE), true}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

TEST(ReadAheadFileBuffer, NeverAsksTheFileForMoreThanTheLimit) {
  const std::string text = patterned(5 * LARGE);
  for (unsigned long long limit : {0ull, 100ull, 3 * LARGE + 9}) {
    FileLike file(text);
    ReadAheadFileBuffer buffer(&file, limit);
    EXPECT_EQ(readAllInPieces(buffer), text.substr(0, std::size_t(limit))) << limit;
    EXPECT_EQ(file.asked, limit) << limit;
  }
}

TEST(ReadAheadFileBuffer, FileShorterThanItsSizeEndsEarly) {
  const std::string text = patterned(3 * LARGE + 10);
  FileLike file(text);
  ReadAheadFileBuffer buffer(&file, 6 * LARGE);
  EXPECT_EQ(readAllInPieces(buffer), text);
}

TEST(ReadAheadFileBuffer, StopsAReaderThatIsNotDoneWithTheFile) {
  const std::string text = patterned(8 * LARGE);
  FileLike file(text);
  {
    ReadAheadFileBuffer buffer(&file, text.size());
    std::istream in(&buffer);
    char first[10];
    ASSERT_TRUE(vmr::readBytes(in, first, 10));
    EXPECT_EQ(std::string(first, 10), text.substr(0, 10));
  } // the reading thread is stopped and joined here, with most of the file unread
  EXPECT_LT(file.asked, text.size());
}

TEST(ReadAheadFileBuffer, WhatTheFileThrowsReachesTheReaderAsABadStream) {
  const std::string text = patterned(6 * LARGE);
  for (const unsigned long long limit : {2 * LARGE, 6 * LARGE}) {
    FileLike file(text);
    file.throwAfter = LARGE + 1;
    ReadAheadFileBuffer buffer(&file, limit);
    std::istream in(&buffer);
    std::string chunk(std::size_t(LARGE), '\0');
    ASSERT_TRUE(vmr::readBytes(in, &chunk[0], std::streamsize(LARGE))) << limit;
    EXPECT_EQ(chunk, text.substr(0, std::size_t(LARGE)));
    EXPECT_FALSE(vmr::readBytes(in, &chunk[0], 1)) << limit;
    EXPECT_TRUE(in.bad()) << limit;
  }
}

} // namespace
