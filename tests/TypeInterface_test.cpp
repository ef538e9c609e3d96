#include <vemra/TypeInterface.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

using namespace vmr;

namespace {

/// Hands out its text a few bytes per refill, so that reads cross the end of
/// the get area; can be told to throw on the next refill.
class TrickleBuffer : public std::streambuf {
public:
  TrickleBuffer(std::string text, std::size_t step) : text(std::move(text)), step(step) {}
  bool throwOnRefill = false;

protected:
  int_type underflow() override {
    if (throwOnRefill)
      throw std::runtime_error("device gone");
    if (position >= text.size())
      return traits_type::eof();
    const std::size_t n = std::min(step, text.size() - position);
    char *at = &text[position];
    position += n;
    setg(at, at, at + n);
    return traits_type::to_int_type(*at);
  }

private:
  std::string text;
  std::size_t step;
  std::size_t position = 0;
};

TEST(ReadBytes, ReadsWithinAndAcrossTheGetArea) {
  TrickleBuffer buffer("abcdefghij", 3);
  std::istream is(&buffer);
  char got[8] = {};
  ASSERT_TRUE(readBytes(is, got, 2)); // the first refill holds it
  EXPECT_EQ(std::string(got, 2), "ab");
  ASSERT_TRUE(readBytes(is, got, 5)); // one byte left in the area, then two refills
  EXPECT_EQ(std::string(got, 5), "cdefg");
  EXPECT_TRUE(is.good());
  EXPECT_EQ(is.get(), 'h');
}

TEST(ReadBytes, ShortReadLeavesTheStreamAtEndAndFailed) {
  std::istringstream is("abc");
  char got[4];
  EXPECT_FALSE(readBytes(is, got, 4));
  EXPECT_TRUE(is.eof());
  EXPECT_TRUE(is.fail());
  EXPECT_FALSE(is.bad());
}

TEST(ReadBytes, StreamThatIsNotGoodReadsNothing) {
  std::istringstream is("abcd");
  is.setstate(std::ios_base::failbit);
  char got[2] = {'x', 'x'};
  EXPECT_FALSE(readBytes(is, got, 2));
  EXPECT_EQ(got[0], 'x');
  is.clear();
  EXPECT_EQ(is.get(), 'a');
}

TEST(ReadBytes, ThrowingBufferLeavesTheStreamBad) {
  TrickleBuffer buffer("abcdef", 2);
  std::istream is(&buffer);
  char got[4];
  ASSERT_TRUE(readBytes(is, got, 2));
  buffer.throwOnRefill = true;
  EXPECT_FALSE(readBytes(is, got, 4));
  EXPECT_TRUE(is.bad());
}

TEST(ReadBytes, StreamWithExceptionsBehavesAsRead) {
  std::istringstream is("ab");
  is.exceptions(std::ios_base::failbit);
  char got[4];
  EXPECT_THROW(readBytes(is, got, 4), std::ios_base::failure);
  EXPECT_TRUE(is.eof());
}

TEST(ReadBytes, TiedStreamGoesThroughIstreamRead) {
  std::stringbuf out;
  std::ostream tied(&out);
  std::istringstream is("abcd");
  is.tie(&tied);
  char got[2];
  ASSERT_TRUE(readBytes(is, got, 2));
  EXPECT_EQ(std::string(got, 2), "ab");
  EXPECT_EQ(is.gcount(), 2); // istream::read counts; the direct path does not
}

} // namespace
