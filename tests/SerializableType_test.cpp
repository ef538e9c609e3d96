/*
 * Pins down the text and binary forms of the vector serializers for integers, reals, coordinates
 * and colours. Text goes through fromString, readVector and toString, and a failed read is often
 * checked for the elements it leaves as well as for its result. Binary data goes through writeb
 * and readb over string streams, with the expected bytes spelled out by hand or built from a count
 * and a number of elements. Helper templates take the list type as parameter, so one set of checks
 * serves several element types. The tests share no objects, but one replaces the global locale and
 * must put it back.
 */
#include <vemra/SerializableType.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

using vmr::Color;
using vmr::Coord;

namespace {

// The lists of plain numbers take 0 as second argument; the two whose elements open with their own
// "(" take 1.
typedef vmr::SerializableVectorType<int, 0> IntList;
typedef vmr::SerializableVectorType<double, 0> RealList;
typedef vmr::SerializableVectorType<Coord, 1> CoordList;
typedef vmr::SerializableVectorType<Color, 1> ColorList;

// Takes ints so that a value such as 0xFF can stand in the braces without a narrowing error. Zero
// bytes are kept, since nothing here treats the string as zero-terminated.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values)
    s.push_back(static_cast<char>(v));
  return s;
}

struct IntText {
  const char *text;
  bool ok;
  std::vector<int> expected;  // also what a failed read leaves
};

TEST(SerializableType, IntegerListTexts) {
  const IntText cases[] = {
      {"()", true, {}},
      {"(   )", true, {}},
      {" ( 1 ,2 ) ", true, {1, 2}},
      {"(1,2)xyz", true, {1, 2}},
      {"(-5,\n2147483647)", true, {-5, 2147483647}},
      {"(1 2)", false, {1}},          // no comma between two elements
      {"(,1)", false, {}},            // comma before the first element
      {"(1,)", false, {1}},           // comma before ")"
      {"(1,,2)", false, {1}},         // two commas in a row
      {"1,2", false, {}},             // no "("
      {"(1,2", false, {1, 2}},        // no ")"
      {"", false, {}},
      {"(1.5)", false, {1}},          // "." is neither "," nor ")"
      {"(2147483648)", false, {}},    // out of range
      {"(1,x)", false, {1}},
  };
  for (const IntText &c : cases) {
    SCOPED_TRACE(c.text);
    // The three 9s must be gone after a successful read and after a failed one: "()" and "" both
    // have to leave an empty list, though only the first is accepted.
    std::vector<int> v = {9, 9, 9};
    EXPECT_EQ(IntList::fromString(v, c.text), c.ok);
    EXPECT_EQ(v, c.expected);
  }
}

TEST(SerializableType, ReaderStopsAfterTheClosingParenthesis) {
  std::istringstream is("(1, 2)(3)");
  std::vector<int> first, second;
  // The first read has to stop right behind "(1, 2)"; had it taken one character more, the second
  // would not find the "(" of "(3)".
  EXPECT_TRUE(IntList::readVector(is, first));
  EXPECT_TRUE(IntList::readVector(is, second));
  EXPECT_EQ(first, (std::vector<int>{1, 2}));
  EXPECT_EQ(second, (std::vector<int>{3}));
}

TEST(SerializableType, RealListTexts) {
  std::vector<double> v;
  EXPECT_TRUE(RealList::fromString(v, "(1.5, -2e3, 0.333333)"));
  EXPECT_EQ(v, (std::vector<double>{1.5, -2000, 0.333333}));
  EXPECT_FALSE(RealList::fromString(v, "(0.5,x)"));
  EXPECT_FALSE(RealList::fromString(v, "(0.5"));
}

// An element that fails adds nothing, so "((1,2),(3,4,5))" leaves an empty list and not a
// coordinate with two parts, while elements completed before the error stay. The lists are
// compared with Coord's tolerant ==, so exact digits are a matter for CoordinateListTextIsExact.
TEST(SerializableType, CoordinateListTexts) {
  const struct {
    const char *text;
    bool ok;
    std::vector<Coord> expected;
  } cases[] = {
      {"((1,2,3),(4,5,6))", true, {{1, 2, 3}, {4, 5, 6}}},
      {"( ( 1 , 2 , 3 ) )", true, {{1, 2, 3}}},
      {"()", true, {}},
      {"(1,2,3)", false, {}},                 // an element must begin with "("
      {"((1,2),(3,4,5))", false, {}},
      {"((1,2,3,4))", false, {}},
      {"((1,2,3) (4,5,6))", false, {{1, 2, 3}}},
      {"((1,2,3),", false, {{1, 2, 3}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Coord> v;
    EXPECT_EQ(CoordList::fromString(v, c.text), c.ok);
    EXPECT_EQ(v, c.expected);
  }
}

// A colour needs four components, each at most 255: in "((1,2,3,4),(0,0,0,256))" the last number
// fails the second colour and the first one is kept.
TEST(SerializableType, ColourListTexts) {
  const struct {
    const char *text;
    bool ok;
    std::vector<Color> expected;
  } cases[] = {
      {"((1,2,3,4), (5,6,7,8))", true, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"( ( 1 , 2 , 3 , 4 ) )", true, {{1, 2, 3, 4}}},
      {"(1,2,3,4)", false, {}},               // an element must begin with "("
      {"((1,2,3))", false, {}},
      {"((1,2,3,4),(0,0,0,256))", false, {{1, 2, 3, 4}}},
      {"((1,2,3,4)(5,6,7,8))", false, {{1, 2, 3, 4}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Color> v;
    EXPECT_EQ(ColorList::fromString(v, c.text), c.ok);
    EXPECT_EQ(v, c.expected);
  }
}

TEST(SerializableType, WrittenTexts) {
  EXPECT_EQ(IntList::toString({}), "()");
  EXPECT_EQ(IntList::toString({1, -2}), "(1, -2)");
  // 1234567 must come out without an exponent or lost digits, and a third with the sixteen digits
  // it takes to read the same double back.
  EXPECT_EQ(RealList::toString({1234567, 0.5, 1.0 / 3}), "(1234567, 0.5, 0.3333333333333333)");
  // Elements are separated by a comma and a space, but the numbers inside a coordinate or colour
  // by a comma alone.
  EXPECT_EQ(CoordList::toString({{1.5f, 0, -2}, {4, 5, 6}}), "((1.5,0,-2), (4,5,6))");
  EXPECT_EQ(ColorList::toString({{1, 2, 3, 4}, {255, 0, 128, 255}}), "((1,2,3,4), (255,0,128,255))");
}

/// The same real, bit for bit, or two NaNs (a NaN's text carries no sign).
template <typename T>
bool sameReal(const T a, const T b) {
  // Comparing with == would fall short twice: it takes 0 and -0 for equal, and finds a NaN
  // different from itself.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool sameReals(const std::vector<double> &a, const std::vector<double> &b) {
  // Without this test a longer a would index past the end of b, and a longer b would pass as
  // equal.
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameReal(a[i], b[i]))
      return false;
  return true;
}

// Goes down to the three components because Coord's own == has a tolerance and would accept a text
// that lost digits.
bool sameReals(const std::vector<Coord> &a, const std::vector<Coord> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k)
      if (!sameReal(a[i][k], b[i][k]))
        return false;
  return true;
}

/// value -> text -> value gives the very same reals, and text -> value ->
/// text the same text.
template <typename List>
void expectExactText(const typename List::RealType &value) {
  const std::string text = List::toString(value);
  SCOPED_TRACE(text);
  typename List::RealType back;
  // A failed ASSERT leaves only this helper; the calling test carries on with its next list.
  ASSERT_TRUE(List::fromString(back, text));
  EXPECT_TRUE(sameReals(back, value));
  EXPECT_EQ(List::toString(back), text);
}

TEST(SerializableType, RealListTextIsExact) {
  const double inf = std::numeric_limits<double>::infinity();
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so a detour through float
  // would change it. -0.0 and 0 stand together to show that the sign survives.
  expectExactText<RealList>({0.1, 1.0 / 3, 1234567, 16777217, -0.0, 0});
  // 5e-324 is the smallest double above zero and 2.2250738585072014e-308 the smallest normal one,
  // so both sides of the subnormal border are covered.
  expectExactText<RealList>({std::nan(""), inf, -inf, 5e-324, 2.2250738585072014e-308, DBL_MAX,
                             -DBL_MAX, FLT_MAX});
  EXPECT_EQ(RealList::toString({std::nan(""), -inf, -0.0, 5e-324, 0.1}),
            "(nan, -inf, -0, 5e-324, 0.1)");
}

TEST(SerializableType, CoordinateListTextIsExact) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two lists differ by tiny steps: 16777218 is the next float after 16777216. With six
  // significant digits both would read 1.23457 and 1.67772e+07, and the difference would be lost.
  const std::vector<Coord> a = {{1.2345678f, 16777216, 0.1f}};
  const std::vector<Coord> b = {{1.2345679f, 16777218, 0.1f}};
  EXPECT_EQ(CoordList::toString(a), "((1.2345678,16777216,0.1))");
  EXPECT_EQ(CoordList::toString(b), "((1.2345679,16777218,0.1))");
  expectExactText<CoordList>(a);
  expectExactText<CoordList>(b);
  // 3e-40 lies below FLT_MIN, which makes it a subnormal float, as FLT_TRUE_MIN is.
  expectExactText<CoordList>({{nan, inf, -inf}, {-0.0f, FLT_TRUE_MIN, FLT_MIN}, {FLT_MAX, -FLT_MAX, 3e-40f}});
}

TEST(SerializableType, RealListReadsAnyPrecisionAndTheSpecialValues) {
  std::vector<double> v;
  // Reading accepts more than toString writes: surplus digits, which round to the double nearest
  // 0.1, a leading "+", and the long, mixed-case names of the special values. 4.9e-324 rounds to
  // the smallest double.
  ASSERT_TRUE(RealList::fromString(v, "(0.1000000000000000055511151231257827, +2, NaN, -Infinity, 4.9e-324)"));
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0], 0.1);
  EXPECT_EQ(v[1], 2);
  EXPECT_TRUE(std::isnan(v[2]));
  EXPECT_EQ(v[3], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(v[4], 5e-324);
  // 1e309 is beyond DBL_MAX and must be refused, not turned into infinity. In "(1.5.5)" the number
  // ends before the second ".", which is neither "," nor ")".
  for (const char *text : {"(1e309)", "(0x10)", "(+-1)", "(1.5.5)", "(nan nan)"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(RealList::fromString(v, text));
  }
}

/// A locale whose decimal point is "," and which groups thousands.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The one character with value 3 makes groups of three digits, so a stream using this locale
  // would write 1234 as 1.234 and 0.5 as 0,5.
  std::string do_grouping() const override { return "\3"; }
};

TEST(SerializableType, TextIgnoresTheGlobalLocale) {
  // The new locale owns the facet and deletes it, so there is no delete here. A stream takes the
  // global locale when it is constructed, so the swap has to come before the conversions.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  std::vector<double> reals;
  std::vector<Coord> coords;
  const bool realsRead = RealList::fromString(reals, "(0.5, 1234)");
  const bool coordsRead = CoordList::fromString(coords, "((0.5,1,2))");
  const std::string realText = RealList::toString({0.5, 1234});
  const std::string intText = IntList::toString({1234567});
  // Restored before the first expectation, so that failure messages are formatted as usual and
  // later tests find the locale they expect.
  std::locale::global(saved);
  EXPECT_TRUE(realsRead);
  EXPECT_EQ(reals, (std::vector<double>{0.5, 1234}));
  EXPECT_TRUE(coordsRead);
  EXPECT_EQ(coords, (std::vector<Coord>{{0.5f, 1, 2}}));
  EXPECT_EQ(realText, "(0.5, 1234)");
  EXPECT_EQ(intText, "(1234567)");
}

TEST(SerializableType, ListEqualityAndOrdering) {
  const double nan = std::nan("");
  // {1, 2} is less because it is a prefix of the other list. In the next line -1 < 0 settles the
  // order at the first element, although that list is the longer one.
  EXPECT_TRUE((std::vector<int>{1, 2}) < (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE((std::vector<int>{-1, 5}) < (std::vector<int>{0}));
  EXPECT_FALSE((std::vector<int>{}) < (std::vector<int>{}));
  // The tolerance applies element by element, in equality and ordering alike.
  const std::vector<Coord> origin = {{0, 0, 0}};
  const std::vector<Coord> near = {{0.0001f, 0, 0}};
  const std::vector<Coord> far = {{1, 0, 0}};
  EXPECT_EQ(origin, near);
  // Lists that count as equal must not be ordered either way, or a sorted container would hold
  // both. 0.0001 is within the tolerance, 1 is not.
  EXPECT_FALSE(origin < near);
  EXPECT_FALSE(near < origin);
  EXPECT_TRUE(origin < far);
  EXPECT_FALSE(far < origin);
  // A real list holding a NaN is neither equal to nor less than itself.
  const std::vector<double> withNan = {1, nan};
  EXPECT_FALSE(withNan == withNan);
  EXPECT_FALSE(withNan < withNan);
}

/// writeb gives exactly `expected`; readb over those bytes, followed by one
/// more byte, gives the value back and leaves that byte unread.
template <typename TypeClass>
void expectBinaryForm(const typename TypeClass::RealType &value, const std::string &expected) {
  std::ostringstream os;
  TypeClass::writeb(os, value);
  EXPECT_EQ(os.str(), expected);
  std::istringstream is(expected + "!");
  typename TypeClass::RealType back;
  EXPECT_TRUE(TypeClass::readb(is, back));
  // This is the lists' own ==, so a value holding a NaN would fail here even if its bytes came
  // back right.
  EXPECT_EQ(back, value);
  EXPECT_EQ(is.get(), '!');
}

TEST(SerializableType, BinaryFormsByteForByte) {
  expectBinaryForm<IntList>({}, bytes({0, 0, 0, 0}));
  // A count of four bytes comes first, lowest byte first, then the elements in the same byte
  // order; -1 is four times 0xFF.
  expectBinaryForm<IntList>({1, -1}, bytes({2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  // 1.0 is 0x3FF0000000000000 and -2.0 is 0xC000000000000000, so the bytes that are not zero come
  // last in each.
  expectBinaryForm<RealList>({1.0, -2.0},
                             bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
  expectBinaryForm<CoordList>({{1, 2, 3}}, bytes({1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
  expectBinaryForm<ColorList>({{255, 0, 128, 255}, {1, 2, 3, 4}},
                              bytes({2, 0, 0, 0, 0xFF, 0, 0x80, 0xFF, 1, 2, 3, 4}));
}

TEST(SerializableType, BinaryCountMissingLeavesTheList) {
  // Three of the four count bytes: no count can be formed, so the 7 must not be touched.
  std::istringstream is(bytes({3, 0, 0}));
  std::vector<int> v = {7};
  EXPECT_FALSE(IntList::readb(is, v));
  EXPECT_EQ(v, (std::vector<int>{7}));
}

TEST(SerializableType, ShortBlockOfASmallCount) {
  const std::string data = bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
  {
    std::istringstream is(data);
    std::vector<int> v;
    EXPECT_FALSE(IntList::readb(is, v));
    // The list was grown to the announced three elements; the third got no bytes and stays at the
    // 0 it was created with.
    EXPECT_EQ(v, (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(is.fail());
  }
  {
    // Positions the bytes do not reach keep what the list held there.
    std::istringstream is(data);
    std::vector<int> v = {7, 7, 7, 7, 7};
    EXPECT_FALSE(IntList::readb(is, v));
    // Five elements are cut to the count of three, and the third keeps its 7.
    EXPECT_EQ(v, (std::vector<int>{1, 2, 7}));
  }
}

// Count and content are separate so that the header can promise more than follows. The elements
// are 0, 1, 2 and so on, copied in the machine's own byte order, which has to be lowest byte first
// to match the format.
std::string intListBytes(std::uint32_t count, std::uint32_t present) {
  std::string data = bytes({int(count & 0xFF), int((count >> 8) & 0xFF), int((count >> 16) & 0xFF),
                            int(count >> 24)});
  for (std::uint32_t i = 0; i < present; ++i)
    data.append(reinterpret_cast<const char *>(&i), 4);
  return data;
}

TEST(SerializableType, LongListsReadAcrossManyBlocks) {
  std::istringstream is(intListBytes(100000, 100000));
  std::vector<int> v = {5, 5};
  ASSERT_TRUE(IntList::readb(is, v));
  ASSERT_EQ(v.size(), 100000u);
  // The element equals its index, so a block stored at the wrong place or read twice shows up; the
  // two 5s must have been overwritten too.
  for (std::uint32_t i = 0; i < v.size(); ++i)
    ASSERT_EQ(v[i], static_cast<int>(i));
}

TEST(SerializableType, CountTheDataCannotBackFailsWithoutAllocatingForIt) {
  {
    // Four billion integers announced, ten bytes present.
    std::istringstream is(intListBytes(4000000000u, 0) + std::string(10, '\x01'));
    std::vector<int> v;
    EXPECT_FALSE(IntList::readb(is, v));
    EXPECT_TRUE(is.fail());
    // The announced integers would take 16 billion bytes. The bound shows that memory is taken for
    // one block at most before the data proves to be there.
    EXPECT_LE(v.capacity() * sizeof(int), vmr::READ_CHUNK_BYTES);
    EXPECT_EQ(v[0], 0x01010101);
  }
  {
    // Beyond one block: what arrived is kept, the list stops short of the count.
    std::istringstream is(intListBytes(100000, 20000));
    std::vector<int> v;
    EXPECT_FALSE(IntList::readb(is, v));
    // Only a range is checked: the list grows by blocks, so it may reach past the 20000 integers
    // that arrived, but not to the 100000 announced.
    ASSERT_GE(v.size(), 20000u);
    EXPECT_LT(v.size(), 100000u);
    EXPECT_EQ(v[19999], 19999);
  }
}

} // namespace
