/*
 * Checks how a Coord compares, prints and parses. The cases stand in tables, and SCOPED_TRACE or
 * the failure message tells which row went wrong. Text is the main subject: a Coord written to a
 * stream and read back must return the same bits, whatever locale or precision the stream has.
 * Coord's own == allows a tolerance, so tests of exact values compare component by component,
 * through sameFloat() where a NaN or the sign of a zero matters.
 */
#include <vemra/Vector.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale>
#include <limits>
#include <sstream>
#include <string>

using vmr::Coord;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

struct OrderCase {
  const char *name;
  Coord a, b;
  bool equal, aLess, bLess;
};

// The tolerance lies between 0.0003 and 0.0004 and does not grow with the values: near 1e6
// neighbouring floats are 0.0625 apart, so even the next float up counts as different. Ordering
// goes component by component and skips those that match, so {0.0001, 3, 0} against {0, 2, 9} is
// decided by y. Comparisons with a NaN are false, which makes it match anything.
TEST(Vector, EqualityAndOrderingUseTheTolerance) {
  const OrderCase cases[] = {
      {"within tolerance", {0, 0, 0}, {0.0003f, 0, 0}, true, false, false},
      {"beyond tolerance", {0, 0, 0}, {0.0004f, 0, 0}, false, true, false},
      {"tolerance is absolute", {1e6f, 0, 0}, {1e6f + 0.0625f, 0, 0}, false, true, false},
      {"z alone differs", {0, 0, 0}, {0, 0, -1}, false, false, true},
      {"first differing component decides", {1, 5, 0}, {2, 0, 0}, false, true, false},
      {"matching x passed over", {0.0001f, 3, 0}, {0, 2, 9}, false, false, true},
      {"NaN never differs", {NaN, 0, 0}, {1, 0, 0}, true, false, false},
      {"NaN passed over", {NaN, 0, 0}, {NaN, 1, 0}, false, true, false},
  };
  for (const OrderCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    EXPECT_EQ(c.a < c.b, c.aLess);
    EXPECT_EQ(c.b < c.a, c.bLess);
  }
}

TEST(Vector, IsThreePackedFloatsDefaultingToZero) {
  // Fails at compile time if a virtual function, padding or a further member enlarges the type.
  static_assert(sizeof(Coord) == 3 * sizeof(float), "a coordinate is its 12 bytes");
  const Coord c;
  EXPECT_EQ(c[0], 0.0f);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[2], 0.0f);
  EXPECT_EQ(Coord(1, 2, 3) + Coord(1, 1, 1) - Coord(2, 0, 0), Coord(0, 3, 4));
}

struct ReadCase {
  const char *text;
  bool ok;
  Coord expected;   // components read, also those kept from a failed read
  long position;    // where the stream stands afterwards, its state cleared
};

TEST(Vector, CoordinateReader) {
  const ReadCase cases[] = {
      {"(1,2,3)", true, {1, 2, 3}, 7},
      {" ( 1 , 2 , 3 ) ", true, {1, 2, 3}, 14},
      {"(\t1.5,\n-2e3,0)rest", true, {1.5f, -2000, 0}, 14},
      // A wrong character leaves the stream good, so it is sought back.
      {"1,2,3)", false, {0, 0, 0}, 0},
      {"(1;2,3)", false, {1, 0, 0}, 0},
      {"(1,2)", false, {1, 2, 0}, 0},
      {"(1,2,3]", false, {1, 2, 3}, 0},
      {"(1,2,3,4)", false, {1, 2, 3}, 0},
      // A failed extraction or the end of the text has failed the stream
      // already, and the seek back does nothing.
      // The token of a component is taken whole before it is found wrong.
      {"(1,x,3)", false, {1, 0, 0}, 4},
      {"(1,2", false, {1, 2, 0}, 4},
      {"", false, {0, 0, 0}, 0},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream is(c.text);
    Coord read;
    is >> read;
    EXPECT_EQ(!is.fail(), c.ok);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(read[i], c.expected[i]) << "component " << i;
    // tellg() returns -1 on a failed stream, so the state has to be cleared before the position
    // can be compared.
    is.clear();
    EXPECT_EQ(static_cast<long>(is.tellg()), c.position);
  }
}

TEST(Vector, CoordinateReaderClearsAnEarlierErrorState) {
  std::istringstream is("(4,5,6)");
  // Standard extractors do nothing on a stream that has already failed; this reader is expected to
  // start afresh.
  is.setstate(std::ios::failbit);
  Coord read;
  is >> read;
  EXPECT_FALSE(is.fail());
  EXPECT_EQ(read, Coord(4, 5, 6));
}

TEST(Vector, CoordinateReadsTwoInARow) {
  std::istringstream is("(1,2,3)(4,5,6)");
  Coord first, second;
  is >> first >> second;
  EXPECT_FALSE(is.fail());
  EXPECT_EQ(first, Coord(1, 2, 3));
  EXPECT_EQ(second, Coord(4, 5, 6));
}

// The text is short but exact: 1234567 keeps its seven digits, where a stream's default precision
// of six would give 1.23457e+06.
TEST(Vector, CoordinateWriter) {
  const struct {
    Coord c;
    const char *text;
  } cases[] = {
      {{1.5f, 0, -2}, "(1.5,0,-2)"},
      {{1234567, 0.1f, 1.0f / 3}, "(1234567,0.1,0.33333334)"},
      {{NaN, std::numeric_limits<float>::infinity(), -0.0f}, "(nan,inf,-0)"},
  };
  for (const auto &c : cases) {
    std::ostringstream os;
    os << c.c;
    EXPECT_EQ(os.str(), c.text);
  }
}

/// The same float, bit for bit, or two NaNs (a NaN's text carries no sign).
bool sameFloat(const float a, const float b) {
  // Comparing the bytes tells -0 from 0, which == on floats would not.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

const float awkwardFloats[] = {
    0.1f,     1.2345678f, 1.2345679f, 16777216,  16777218,   1.0f / 3, -0.0f,
    FLT_MAX,  -FLT_MAX,   FLT_MIN,    FLT_TRUE_MIN, 3e-40f,  1e10f,    NaN,
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

TEST(Vector, CoordinateTextIsExact) {
  for (const float x : awkwardFloats) {
    const Coord c(x, -x, 1);
    std::ostringstream os;
    os << c;
    SCOPED_TRACE(os.str());
    std::istringstream is(os.str());
    // Starts from values other than those written, so a component the reader leaves untouched
    // shows up.
    Coord back(7, 7, 7);
    ASSERT_TRUE(is >> back);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(sameFloat(back[i], c[i])) << "component " << i;
    std::ostringstream again;
    again << back;
    EXPECT_EQ(again.str(), os.str());
  }
}

// Above 2^24 floats are 2 apart, so 16777216 and 16777218 are neighbours; six digits would print
// both as 1.67772e+07.
TEST(Vector, NearbyFloatsHaveDifferentTexts) {
  const struct {
    Coord c;
    const char *text;
  } cases[] = {
      {{16777216, 16777218, 0}, "(16777216,16777218,0)"},
      {{1.2345678f, 1.2345679f, 0.1f}, "(1.2345678,1.2345679,0.1)"},
      {{FLT_TRUE_MIN, FLT_MAX, -0.0f}, "(1e-45,3.4028235e+38,-0)"},
  };
  for (const auto &c : cases) {
    std::ostringstream os;
    os << c.c;
    EXPECT_EQ(os.str(), c.text);
  }
}

/// A locale whose decimal point is "," and which groups thousands.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // One byte of value 3, meaning groups of three digits, not the character "3".
  std::string do_grouping() const override { return "\3"; }
};

TEST(Vector, CoordinateTextIgnoresTheStreamsLocaleAndPrecision) {
  // The locale takes ownership of the facet and deletes it with its last copy, so there is no
  // delete here.
  const std::locale comma(std::locale::classic(), new CommaDecimals);
  std::ostringstream os;
  os.imbue(comma);
  os.precision(3);
  os << Coord(1234.5f, 16777218, 0.1f);
  EXPECT_EQ(os.str(), "(1234.5,16777218,0.1)");
  std::istringstream is("(1234.5, 16777218, 0.1)");
  is.imbue(comma);
  Coord back;
  ASSERT_TRUE(is >> back);
  EXPECT_TRUE(sameFloat(back[0], 1234.5f));
  EXPECT_TRUE(sameFloat(back[1], 16777218));
  EXPECT_TRUE(sameFloat(back[2], 0.1f));
}

// The first number is the exact decimal value of 0.1f. 16777217 lies halfway between two floats
// and rounds to the even one, 16777216.
TEST(Vector, CoordinateReaderTakesAnyPrecisionAndTheSpecialValues) {
  const struct {
    const char *text;
    Coord expected;
  } cases[] = {
      {"(0.100000001490116119384765625,16777217,+2)", {0.1f, 16777216, 2}},
      {"(1.23456789012345678901234567890,1e-45,-1E3)", {1.2345679f, FLT_TRUE_MIN, -1000}},
      {"(nan,inf,-inf)", {NaN, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}},
      {"(NaN, Infinity, -0)", {NaN, std::numeric_limits<float>::infinity(), -0.0f}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream is(c.text);
    Coord read;
    ASSERT_TRUE(is >> read);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(sameFloat(read[i], c.expected[i])) << "component " << i;
  }
  // 1e39 exceeds the largest float, about 3.4e38, and is refused instead of becoming infinity. The
  // other texts are no plain decimal number as a whole, though some begin with one.
  for (const char *text : {"(1e39,0,0)", "(0x10,0,0)", "(+-1,0,0)", "(++1,0,0)", "(1.5.5,0,0)"}) {
    SCOPED_TRACE(text);
    std::istringstream is(text);
    Coord read;
    EXPECT_FALSE(is >> read);
  }
}

} // namespace
