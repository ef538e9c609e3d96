#include "ReadAheadFileBuffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <vemra/TypeInterface.h>
#include "VmrbBuilder.h"
#include "Watchdog.h"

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

/// The buffer with every wait on its reading thread bounded, up to the join
/// when it goes: the watchdog is made before the buffer and ends after it.
class BoundedReadAhead : private vmrbtest::Watchdog, public ReadAheadFileBuffer {
public:
  BoundedReadAhead(std::streambuf *file, unsigned long long limit)
      : vmrbtest::Watchdog("reading through the read-ahead buffer"),
        ReadAheadFileBuffer(file, limit) {}
};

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
  BoundedReadAhead buffer(&file, text.size());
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
    BoundedReadAhead buffer(&file, limit);
    EXPECT_EQ(readAllInPieces(buffer), text.substr(0, std::size_t(limit))) << limit;
    EXPECT_EQ(file.asked, limit) << limit;
  }
}

TEST(ReadAheadFileBuffer, FileShorterThanItsSizeEndsEarly) {
  const std::string text = patterned(3 * LARGE + 10);
  FileLike file(text);
  BoundedReadAhead buffer(&file, 6 * LARGE);
  EXPECT_EQ(readAllInPieces(buffer), text);
}

TEST(ReadAheadFileBuffer, StopsAReaderThatIsNotDoneWithTheFile) {
  const std::string text = patterned(8 * LARGE);
  FileLike file(text);
  {
    BoundedReadAhead buffer(&file, text.size());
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
    BoundedReadAhead buffer(&file, limit);
    std::istream in(&buffer);
    std::string chunk(std::size_t(LARGE), '\0');
    ASSERT_TRUE(vmr::readBytes(in, &chunk[0], std::streamsize(LARGE))) << limit;
    EXPECT_EQ(chunk, text.substr(0, std::size_t(LARGE)));
    EXPECT_FALSE(vmr::readBytes(in, &chunk[0], 1)) << limit;
    EXPECT_TRUE(in.bad()) << limit;
  }
}

/// A file's buffer that hands out at most a few bytes per read, however many
/// are asked, as a pipe, a socket or a network file system may: a short read
/// that is not the end.
class ShortReads : public std::stringbuf {
public:
  ShortReads(const std::string &text, std::streamsize most)
      : std::stringbuf(text, std::ios_base::in), most(most) {}

protected:
  std::streamsize xsgetn(char *destination, std::streamsize count) override {
    return std::stringbuf::xsgetn(destination, std::min(count, most));
  }

private:
  const std::streamsize most;
};

TEST(ReadAheadFileBuffer, ShortReadIsNotTheEndOfTheFile) {
  // Read in this thread, then by the second one.
  for (const std::size_t size : {std::size_t(100000), std::size_t(3 * LARGE + 5)}) {
    const std::string text = patterned(size);
    ShortReads file(text, 1000);
    BoundedReadAhead buffer(&file, text.size());
    EXPECT_TRUE(readAllInPieces(buffer) == text) << size;
    EXPECT_EQ(buffer.offset(), text.size()) << size;
  }
}

// --- Straight over a file descriptor ---

TEST(FileDescriptorBuffer, HandsOutTheWholeFileThroughTheReadAhead) {
  const std::string text = patterned(std::size_t(3 * LARGE + 12345));
  vmrbtest::TempFile file;
  ASSERT_TRUE(vmrbtest::writeFile(file.path(), text));
  FileDescriptorBuffer source(open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
  BoundedReadAhead buffer(&source, text.size());
  EXPECT_TRUE(buffer.readsAhead());
  EXPECT_EQ(readAllInPieces(buffer), text);
  EXPECT_EQ(source.error(), 0);
}

TEST(FileDescriptorBuffer, SingleCharactersAndBlocksInterleave) {
  vmrbtest::TempFile file;
  ASSERT_TRUE(vmrbtest::writeFile(file.path(), "abcdefgh"));
  FileDescriptorBuffer source(open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
  std::istream in(&source);
  EXPECT_EQ(in.get(), 'a');
  char rest[8] = {};
  EXPECT_EQ(in.readsome(rest, 3), 3);
  EXPECT_EQ(std::string(rest, 3), "bcd");
  EXPECT_EQ(source.sgetn(rest, 8), 4);
  EXPECT_EQ(std::string(rest, 4), "efgh");
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

// A read that fails ends the data as the end of the file would, and the
// error number stays for whoever asks why.
TEST(FileDescriptorBuffer, AFailedReadEndsTheDataAndKeepsItsError) {
  FileDescriptorBuffer source(open("/", O_RDONLY | O_CLOEXEC));
  char bytes[16];
  EXPECT_EQ(source.sgetn(bytes, sizeof bytes), 0);
  EXPECT_EQ(source.error(), EISDIR);
  EXPECT_EQ(source.sgetc(), std::char_traits<char>::eof());
}

TEST(FileDescriptorBuffer, NoDescriptorIsAnEmptyFile) {
  FileDescriptorBuffer source(-1);
  EXPECT_EQ(source.sgetc(), std::char_traits<char>::eof());
  EXPECT_EQ(source.error(), 0);
}

TEST(ReadAheadFileBuffer, TellsTheReaderWhatTheFileThrewOnceItIsReached) {
  for (const unsigned long long limit : {2 * LARGE, 6 * LARGE}) {
    const std::string text = patterned(std::size_t(limit));
    FileLike file(text);
    file.throwAfter = LARGE + 1;
    BoundedReadAhead buffer(&file, limit);
    std::istream in(&buffer);
    std::string chunk(std::size_t(LARGE), '\0');
    ASSERT_TRUE(vmr::readBytes(in, &chunk[0], std::streamsize(LARGE))) << limit;
    EXPECT_FALSE(buffer.endHandedOut()) << limit;
    EXPECT_FALSE(buffer.failure()) << limit << ": not before the reader gets there";
    EXPECT_FALSE(vmr::readBytes(in, &chunk[0], 1)) << limit;
    EXPECT_TRUE(buffer.endHandedOut()) << limit;
    ASSERT_TRUE(buffer.failure()) << limit;
    try {
      std::rethrow_exception(buffer.failure());
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), "device gone");
    }
  }
}

} // namespace
