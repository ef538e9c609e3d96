/*
 * Checks the type classes that turn values into text and bytes and back. Text goes through
 * toString and fromString for a whole string, or write and read for one value inside a stream;
 * bytes go through writeb and readb. Shared helpers compare the exact bytes and check that a
 * refused read keeps the old value. Two typed suites finish the job: one sends difficult reals
 * through the text forms under changed stream settings, the other compares the form written to
 * memory with the form written to a stream.
 */
#include <vemra/PropertyTypes.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <vemra/Graph.h>

using namespace vmr;

namespace {

// Takes ints so that values such as 0xFF can be listed directly; a list of char would reject them
// as narrowing where char is signed.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values)
    s.push_back(static_cast<char>(v));
  return s;
}

/// writeb gives exactly `expected`; readb over those bytes, followed by one
/// more byte, gives the value back and leaves that byte unread.
template <typename TypeClass>
void expectBinaryForm(const typename TypeClass::RealType &value, const std::string &expected) {
  std::ostringstream os;
  TypeClass::writeb(os, value);
  EXPECT_EQ(os.str(), expected);
  std::istringstream is(expected + "!");
  typename TypeClass::RealType back = TypeClass::defaultValue();
  EXPECT_TRUE(TypeClass::readb(is, back));
  // Compared with ==, so a NaN cannot be checked through this helper.
  EXPECT_EQ(back, value);
  EXPECT_EQ(is.get(), '!');
}

/// readb over `data` fails, leaves the stream failed and the value as it was.
template <typename TypeClass>
void expectBinaryRefused(const std::string &data, const typename TypeClass::RealType &before) {
  std::istringstream is(data);
  typename TypeClass::RealType v = before;
  EXPECT_FALSE(TypeClass::readb(is, v));
  EXPECT_TRUE(is.fail());
  EXPECT_EQ(v, before);
}

/// A count or length of four billion followed by ten bytes.
std::string hugeCountAndTenBytes() { return bytes({0, 0x28, 0x6B, 0xEE}) + std::string(10, '\x01'); }

// Reduces < and == to -1, 0 or 1. Values that are neither less nor equal give 1.
template <typename T>
int order(const T &a, const T &b) {
  return a < b ? -1 : (a == b ? 0 : 1);
}

// A size of 0 stands for a form of varying length. A string, for example, takes four bytes for its
// length plus its characters.
TEST(PropertyTypes, ValueSizes) {
  EXPECT_EQ(BooleanType::valueSize(), 1u);
  EXPECT_EQ(ColorType::valueSize(), 4u);
  EXPECT_EQ(IntegerType::valueSize(), 4u);
  EXPECT_EQ(DoubleType::valueSize(), 8u);
  EXPECT_EQ(PointType::valueSize(), 12u);
  EXPECT_EQ(SizeType::valueSize(), 12u);
  EXPECT_EQ(GraphType::valueSize(), 4u);
  EXPECT_EQ(StringType::valueSize(), 0u);
  EXPECT_EQ(StringVectorType::valueSize(), 0u);
  EXPECT_EQ(BooleanVectorType::valueSize(), 0u);
  EXPECT_EQ(LineType::valueSize(), 0u);
  EXPECT_EQ(EdgeSetType::valueSize(), 0u);
  static_assert(!std::is_same<PointType, SizeType>::value, "points and sizes are distinct classes");
}

TEST(PropertyTypes, Defaults) {
  EXPECT_FALSE(BooleanType::defaultValue());
  EXPECT_EQ(StringType::defaultValue(), "");
  // Alpha starts at 255, so a colour of four zero bytes is a value of its own and not the default.
  EXPECT_EQ(ColorType::defaultValue(), Color(0, 0, 0, 255));
  EXPECT_EQ(IntegerType::defaultValue(), 0);
  EXPECT_EQ(DoubleType::defaultValue(), 0.0);
  EXPECT_EQ(PointType::defaultValue(), Coord(0, 0, 0));
  EXPECT_EQ(SizeType::defaultValue(), Coord(0, 0, 0));
  EXPECT_EQ(GraphType::defaultValue(), nullptr);
  EXPECT_TRUE(StringVectorType::defaultValue().empty());
  EXPECT_TRUE(EdgeSetType::defaultValue().empty());
}

// --- booleans ---

TEST(PropertyTypes, BooleanText) {
  EXPECT_EQ(BooleanType::toString(true), "true");
  EXPECT_EQ(BooleanType::toString(false), "false");
  // The reader takes letters only while they match and leaves the first wrong one in the stream.
  // "yes" therefore leaves 'y' and "fa lse" leaves the blank. It does not look for the end of a
  // word, so "falsehood" yields false and leaves 'h'.
  const struct {
    const char *text;
    bool ok, value;
    int next;  // the character left for the next read
  } cases[] = {
      {"true", true, true, EOF},      {"false", true, false, EOF},
      {"TRUE", true, true, EOF},      {" \t\nFaLsE", true, false, EOF},
      {"tRuE, x", true, true, ','},   {"falsehood", true, false, 'h'},
      {"", false, true, EOF},         {"yes", false, true, 'y'},
      {"tru", false, true, EOF},      {"1", false, true, '1'},
      {"fa lse", false, true, ' '},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream is(c.text);
    // Starts as true, so the true listed in the refused rows means that the variable was not
    // touched.
    bool v = true;
    EXPECT_EQ(BooleanType::read(is, v), c.ok);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(is.fail(), !c.ok);
    // A failed stream would answer peek with EOF whatever is left in it, so the state has to be
    // cleared first.
    is.clear();
    EXPECT_EQ(is.peek(), c.next);
  }
  // Starts as false this time, so that reading "True" has to change it.
  bool v = false;
  EXPECT_TRUE(BooleanType::fromString(v, "True"));
  EXPECT_TRUE(v);
}

TEST(PropertyTypes, BooleanBinary) {
  expectBinaryForm<BooleanType>(true, bytes({1}));
  expectBinaryForm<BooleanType>(false, bytes({0}));
  expectBinaryRefused<BooleanType>(bytes({2}), true);
  // 0xFF is refused as well: a byte other than 0 is not simply taken as true.
  expectBinaryRefused<BooleanType>(bytes({0xFF}), false);
  expectBinaryRefused<BooleanType>("", true);
}

// --- colours ---

TEST(PropertyTypes, ColourTextAndBinary) {
  EXPECT_EQ(ColorType::toString(Color(255, 0, 128, 255)), "(255,0,128,255)");
  Color c;
  EXPECT_TRUE(ColorType::fromString(c, " (1, 2, 3, 4)"));
  EXPECT_EQ(c, Color(1, 2, 3, 4));
  // One component is missing, and the colour keeps the value from the successful parse above.
  EXPECT_FALSE(ColorType::fromString(c, "(1,2,3)"));
  EXPECT_EQ(c, Color(1, 2, 3, 4));
  // One byte per component in the order red, green, blue, alpha.
  expectBinaryForm<ColorType>(Color(255, 0, 128, 255), bytes({0xFF, 0x00, 0x80, 0xFF}));
  expectBinaryRefused<ColorType>(bytes({1, 2, 3}), Color(9, 9, 9, 9));
}

// --- strings ---

TEST(PropertyTypes, StringTextIsTheStringItself) {
  // Contains the characters that have a meaning in the quoted and list forms, and a byte above
  // 0x7F. The plain conversion must neither escape nor interpret them.
  const std::string odd = "a\"b\\c ( ) \n\x80";
  EXPECT_EQ(StringType::toString(odd), odd);
  std::string v = "old";
  // Empty text is valid here and gives the empty string, whereas the number types refuse it.
  EXPECT_TRUE(StringType::fromString(v, ""));
  EXPECT_EQ(v, "");
  EXPECT_TRUE(StringType::fromString(v, odd));
  EXPECT_EQ(v, odd);
}

TEST(PropertyTypes, QuotedStringText) {
  std::ostringstream os;
  // Unlike toString, the stream form adds quotes and puts a backslash before each quote and
  // backslash. This lets a reader find the end of the string inside a list.
  StringType::write(os, "a\"b\\c");
  EXPECT_EQ(os.str(), "\"a\\\"b\\\\c\"");

  // Reading stops just after the closing quote, so in the third row the first two quotes form an
  // empty string and the next one stays in the stream. With a bad escape the character after the
  // backslash is already consumed, which leaves 'b'.
  const struct {
    const char *text;
    bool ok;
    const char *value;
    int next;
  } cases[] = {
      {"\"abc\"", true, "abc", EOF},
      {"  \"a\\\"b\\\\c\")", true, "a\"b\\c", ')'},
      {"\"\"\"x\"", true, "", '"'},
      {"\"x y\n\"", true, "x y\n", EOF},
      {"abc", false, "old", 'a'},          // no opening quote
      {"\"abc", false, "old", EOF},        // no closing quote
      {"\"a\\nb\"", false, "old", 'b'},    // an escape other than \" and \\ .
      {"\"abc\\", false, "old", EOF},      // the text ends inside an escape
      {"", false, "old", EOF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream is(c.text);
    std::string v = "old";
    EXPECT_EQ(StringType::read(is, v), c.ok);
    EXPECT_EQ(is.fail(), !c.ok);
    EXPECT_EQ(v, c.value);
    is.clear();
    EXPECT_EQ(is.peek(), c.next);
  }
}

TEST(PropertyTypes, StringBinary) {
  expectBinaryForm<StringType>("", bytes({0, 0, 0, 0}));
  expectBinaryForm<StringType>("ab", bytes({2, 0, 0, 0, 'a', 'b'}));
  // The length is given explicitly because the string starts with a zero byte, at which a C string
  // would end.
  expectBinaryForm<StringType>(std::string("\0\xFF", 2), bytes({2, 0, 0, 0, 0, 0xFF}));
  // Strings follow one another: each read stops where its string ends.
  std::istringstream is(bytes({1, 0, 0, 0, 'x', 2, 0, 0, 0, 'y', 'z'}));
  std::string first, second;
  EXPECT_TRUE(StringType::readb(is, first));
  EXPECT_TRUE(StringType::readb(is, second));
  EXPECT_EQ(first, "x");
  EXPECT_EQ(second, "yz");

  // The length promises five characters and only two follow. The next line cuts off the length
  // itself.
  expectBinaryRefused<StringType>(bytes({5, 0, 0, 0, 'a', 'b'}), "old");
  expectBinaryRefused<StringType>(bytes({5, 0}), "old");
  // The announced length is 4000000000 with ten bytes behind it, so the reader has to notice the
  // shortage and still keep the old value.
  expectBinaryRefused<StringType>(hugeCountAndTenBytes(), "old");
}

// --- lists of strings and of booleans ---

TEST(PropertyTypes, StringListText) {
  EXPECT_EQ(StringVectorType::toString({}), "()");
  EXPECT_EQ(StringVectorType::toString({"a", "b"}), "(\"a\", \"b\")");
  EXPECT_EQ(StringVectorType::toString({"say \"hi\"", "\\"}), "(\"say \\\"hi\\\"\", \"\\\\\")");
  // A refused text can leave a partial list behind: in ("a",) the first string has been stored
  // before the error shows up. The binary reader differs, keeping the old list whole. Commas and
  // parentheses inside quotes are ordinary characters.
  const struct {
    const char *text;
    bool ok;
    std::vector<std::string> expected;
  } cases[] = {
      {"( \"x\" , \"y\\\"z\" )", true, {"x", "y\"z"}},
      {"(\"\")", true, {""}},
      {"(\"a,b\", \")\")", true, {"a,b", ")"}},
      {"()", true, {}},
      {"(\"a\" \"b\")", false, {"a"}},
      {"(a)", false, {}},
      {"(\"a\",)", false, {"a"}},
      {"(\"a)", false, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> v;
    EXPECT_EQ(StringVectorType::fromString(v, c.text), c.ok);
    EXPECT_EQ(v, c.expected);
  }
}

TEST(PropertyTypes, StringListBinary) {
  expectBinaryForm<StringVectorType>({}, bytes({0, 0, 0, 0}));
  // The count comes first, then each string with its own length: 4 + (4 + 1) + 4 = 13 bytes.
  expectBinaryForm<StringVectorType>({"a", ""}, bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0}));
  // The first string is complete and the second is missing, yet none of the new content may reach
  // the caller's list.
  expectBinaryRefused<StringVectorType>(bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a'}), {"old"});
  expectBinaryRefused<StringVectorType>(hugeCountAndTenBytes(), {"old"});
}

TEST(PropertyTypes, BooleanListTextAndBinary) {
  EXPECT_EQ(BooleanVectorType::toString({true, false}), "(true, false)");
  EXPECT_EQ(BooleanVectorType::toString({}), "()");
  std::vector<bool> v;
  EXPECT_TRUE(BooleanVectorType::fromString(v, "( TRUE ,false)"));
  EXPECT_EQ(v, (std::vector<bool>{true, false}));
  EXPECT_FALSE(BooleanVectorType::fromString(v, "(true,maybe)"));
  EXPECT_FALSE(BooleanVectorType::fromString(v, "(true false)"));

  // Each element takes a whole byte after the count, so three booleans need 4 + 3 = 7 bytes.
  expectBinaryForm<BooleanVectorType>({true, false, true}, bytes({3, 0, 0, 0, 1, 0, 1}));
  expectBinaryRefused<BooleanVectorType>(bytes({2, 0, 0, 0, 1, 2}), {false});
  expectBinaryRefused<BooleanVectorType>(bytes({2, 0, 0, 0, 1}), {false});
  // The ten bytes that follow are all 1 and valid as booleans, so the missing length is the only
  // ground for refusal.
  expectBinaryRefused<BooleanVectorType>(hugeCountAndTenBytes(), {false});
}

// --- numbers ---

TEST(PropertyTypes, DoubleShortestTextRoundTrips) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    // Each text is the shortest that still gives the same double back: 0.1 stays "0.1", while a
    // third needs sixteen digits. Negative zero keeps its sign.
    double value;
    const char *text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {1e300, "1e+300"},
      {1234567.0, "1234567"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DoubleType::toString(c.value), c.text);
    double back = 42;
    ASSERT_TRUE(DoubleType::fromString(back, c.text));
    // Compares bits because 0.0 == -0.0 holds, so a lost sign would go unnoticed with ==. NaN is
    // checked separately below, as its text drops the sign.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof(double)), 0);
  }
  EXPECT_EQ(DoubleType::toString(std::nan("")), "nan");
  EXPECT_EQ(DoubleType::toString(-std::nan("")), "nan");
  double back = 0;
  ASSERT_TRUE(DoubleType::fromString(back, "nan"));
  EXPECT_TRUE(std::isnan(back));
}

TEST(PropertyTypes, DoubleTextRefusals) {
  // The whole text must be one decimal number within range. "1e400" overflows a double, "0x10" is
  // hexadecimal, and "1.5 2" has something left over. Blanks at either end are accepted, as the
  // last check shows, but blanks alone are not.
  for (const char *text : {"", "   ", "abc", "1.5x", "1.5 2", "1e400", "0x10", "--1", ","}) {
    SCOPED_TRACE(text);
    double v = 42;
    EXPECT_FALSE(DoubleType::fromString(v, text));
    EXPECT_EQ(v, 42);
  }
  double v = 0;
  EXPECT_TRUE(DoubleType::fromString(v, " 2.5\n"));
  EXPECT_EQ(v, 2.5);
}

// A token ends at a comma, at a closing parenthesis or at the end of the text, and the delimiter
// stays in the stream for whoever reads the list around it.
TEST(PropertyTypes, DoubleReadTakesOneToken) {
  std::istringstream is(" 2.5, -inf)1e+300");
  double a = 0, b = 0, c = 0;
  EXPECT_TRUE(DoubleType::read(is, a));
  EXPECT_EQ(is.get(), ',');
  EXPECT_TRUE(DoubleType::read(is, b));
  EXPECT_EQ(is.get(), ')');
  EXPECT_TRUE(DoubleType::read(is, c));
  EXPECT_EQ(a, 2.5);
  EXPECT_EQ(b, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(c, 1e300);
  double d = 7;
  EXPECT_FALSE(DoubleType::read(is, d));  // end of the text
  EXPECT_EQ(d, 7);
  // The token is taken as a whole and refused. Reading 1.5 and leaving ".5" for the next read
  // would hide the error.
  std::istringstream bad("1.5.5)");
  EXPECT_FALSE(DoubleType::read(bad, d));
  EXPECT_TRUE(bad.fail());
  EXPECT_EQ(d, 7);
}

TEST(PropertyTypes, NumberBinaries) {
  // 1.0 has the bit pattern 0x3FF0000000000000, written with the lowest byte first, so F0 3F comes
  // last.
  expectBinaryForm<DoubleType>(1.0, bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  expectBinaryForm<IntegerType>(-2, bytes({0xFE, 0xFF, 0xFF, 0xFF}));
  expectBinaryRefused<DoubleType>(bytes({0, 0, 0, 0}), 3.0);
  expectBinaryRefused<IntegerType>(bytes({1, 0}), 3);
}

TEST(PropertyTypes, IntegerText) {
  // The smallest int is written as a difference because 2147483648 does not fit an int and so
  // cannot simply be negated.
  EXPECT_EQ(IntegerType::toString(-2147483647 - 1), "-2147483648");
  int v = 0;
  EXPECT_TRUE(IntegerType::fromString(v, " 42 "));
  EXPECT_EQ(v, 42);
  // 2147483648 is one more than the largest int and must be refused, not wrapped round to a
  // negative number.
  for (const char *text : {"", "2147483648", "4x", "1.5", "x"}) {
    SCOPED_TRACE(text);
    v = 7;
    EXPECT_FALSE(IntegerType::fromString(v, text));
    EXPECT_EQ(v, 7);
  }
  std::istringstream is("(-12,");
  // Takes the opening parenthesis, as a list reader would, so that the number is next.
  is.get();
  EXPECT_TRUE(IntegerType::read(is, v));
  EXPECT_EQ(v, -12);
  EXPECT_EQ(is.peek(), ',');
}

// --- points, sizes, bends ---

TEST(PropertyTypes, PointAndSizeForms) {
  EXPECT_EQ(PointType::toString(Coord(1.5f, 0, -2)), "(1.5,0,-2)");
  EXPECT_EQ(SizeType::toString(Coord(1, 1, 0)), "(1,1,0)");
  Coord c;
  EXPECT_TRUE(SizeType::fromString(c, " ( 1 , 2 , 3 ) "));
  EXPECT_EQ(c, Coord(1, 2, 3));
  EXPECT_FALSE(PointType::fromString(c, "(4,5)"));
  EXPECT_EQ(c, Coord(1, 2, 3));
  // Three 32-bit floats, each with its lowest byte first: 0x3F800000, 0x40000000 and 0x40400000.
  expectBinaryForm<PointType>(Coord(1, 2, 3),
                              bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));
  // The first float is complete and the second is cut short, yet the target keeps all three of its
  // old components.
  expectBinaryRefused<SizeType>(bytes({0, 0, 0x80, 0x3F, 0, 0}), Coord(7, 7, 7));
  // Inside a point the commas have no space, while the points of a list are separated by a comma
  // and a space.
  EXPECT_EQ(LineType::toString({{0, 0, 0}, {1, 2, 3}}), "((0,0,0), (1,2,3))");
}

// --- exact real texts ---

/// The same reals, bit for bit (two NaNs match: a NaN's text has no sign).
template <typename T>
bool sameBits(const T &a, const T &b) {
  static_assert(std::is_floating_point<T>::value, "reals only");
  // memcmp tells -0 from 0, which == does not. The NaN test comes first because two NaNs may
  // differ in their bits and still count as the same here.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(T)) == 0;
}
// Has to stand before the list overload below. Declared later, it would not be found from there,
// and a Coord element would end up in the template for plain reals and hit its static_assert.
bool sameBits(const Coord &a, const Coord &b) {
  return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}
template <typename T>
bool sameBits(const std::vector<T> &a, const std::vector<T> &b) {
  if (a.size() != b.size())
    return false;
  // Indexing b is allowed only because the sizes were found equal above.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameBits(a[i], b[i]))
      return false;
  return true;
}

const float F_INF = std::numeric_limits<float>::infinity();
const float F_NAN = std::numeric_limits<float>::quiet_NaN();
const double D_INF = std::numeric_limits<double>::infinity();
const double D_NAN = std::numeric_limits<double>::quiet_NaN();

/// For each type class holding reals: values that a text of too few digits,
/// or a reader that does not know the special values, would not give back.
template <typename TypeClass> std::vector<typename TypeClass::RealType> awkwardValues();
// 16777217 is 2^24 + 1, which a float cannot hold, so a detour through float would show. 5e-324 is
// the smallest positive double.
template <> std::vector<double> awkwardValues<DoubleType>() {
  return {0.1, 1.0 / 3, 16777217, -0.0, D_NAN, D_INF, -D_INF, 5e-324, DBL_MAX, FLT_MAX};
}
// The first two points hold neighbouring floats in x and in y, which too few digits would merge.
// The fourth has values below the normal float range, and the third the special values.
template <> std::vector<Coord> awkwardValues<PointType>() {
  return {{1.2345678f, 16777216, 0.1f}, {1.2345679f, 16777218, 0.1f}, {F_NAN, F_INF, -F_INF},
          {-0.0f, FLT_TRUE_MIN, 3e-40f},  {FLT_MAX, -FLT_MAX, FLT_MIN}};
}
template <> std::vector<Coord> awkwardValues<SizeType>() { return awkwardValues<PointType>(); }
// Covers the empty list, all the scalar cases in one list, and a NaN standing alone.
template <> std::vector<std::vector<double>> awkwardValues<DoubleVectorType>() {
  return {{}, awkwardValues<DoubleType>(), {D_NAN}};
}
template <> std::vector<std::vector<Coord>> awkwardValues<CoordVectorType>() {
  return {{}, awkwardValues<PointType>()};
}
template <> std::vector<std::vector<Coord>> awkwardValues<LineType>() {
  return awkwardValues<CoordVectorType>();
}

template <typename TypeClass> class RealText : public ::testing::Test {};
typedef ::testing::Types<DoubleType, PointType, SizeType, DoubleVectorType, CoordVectorType, LineType>
    RealTypeClasses;
TYPED_TEST_SUITE(RealText, RealTypeClasses);

// Two properties are checked: value to text to value gives the same bits, and writing the result
// again gives the same text. Comparing texts alone would miss a loss that happens the same way
// each time.
TYPED_TEST(RealText, ValueTextValueIsExactAndTextValueTextIsStable) {
  for (const auto &value : awkwardValues<TypeParam>()) {
    const std::string text = TypeParam::toString(value);
    SCOPED_TRACE(text);
    auto back = TypeParam::defaultValue();
    ASSERT_TRUE(TypeParam::fromString(back, text));
    EXPECT_TRUE(sameBits(back, value));
    EXPECT_EQ(TypeParam::toString(back), text);
    // The stream forms give the same text and read it back the same way.
    std::ostringstream os;
    TypeParam::write(os, value);
    EXPECT_EQ(os.str(), text);
    std::istringstream is(text);
    auto read = TypeParam::defaultValue();
    ASSERT_TRUE(TypeParam::read(is, read));
    EXPECT_TRUE(sameBits(read, value));
  }
}

/// A locale whose decimal point is "," and which groups thousands.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with value 3 asks for groups of three digits, so a stream that obeyed this
  // locale would write 16777217 as 16.777.217.
  std::string do_grouping() const override { return "\3"; }
};

// A caller's stream may carry a locale and a precision of its own; the text
// of a real stays the same.
TYPED_TEST(RealText, StreamsLocaleAndPrecisionChangeNothing) {
  // The locale takes over the facet and deletes it when its last copy goes, so there is no delete
  // here.
  const std::locale comma(std::locale::classic(), new CommaDecimals);
  for (const auto &value : awkwardValues<TypeParam>()) {
    const std::string text = TypeParam::toString(value);
    SCOPED_TRACE(text);
    std::ostringstream os;
    os.imbue(comma);
    // If this precision were used, a third would come out as 0.33.
    os.precision(2);
    TypeParam::write(os, value);
    EXPECT_EQ(os.str(), text);
    std::istringstream is(text);
    // The reading side gets the locale too, since there the point in "0.1" would count as a
    // thousands separator.
    is.imbue(comma);
    auto read = TypeParam::defaultValue();
    ASSERT_TRUE(TypeParam::read(is, read));
    EXPECT_TRUE(sameBits(read, value));
  }
}

TEST(PropertyTypes, RealTextsOfNearbyValuesDiffer) {
  // With the usual six digits of a stream this value and the next would both be written as
  // 1.67772e+07.
  EXPECT_EQ(PointType::toString(Coord(0, 16777218, 0)), "(0,16777218,0)");
  EXPECT_EQ(PointType::toString(Coord(0, 16777216, 0)), "(0,16777216,0)");
  EXPECT_EQ(SizeType::toString(Coord(1.2345678f, 1.2345679f, 0.1f)), "(1.2345678,1.2345679,0.1)");
  // The elements are doubles: 16777217 stays as it is, where a float would have made it 16777216.
  EXPECT_EQ(DoubleVectorType::toString({0.123456789, 16777217}), "(0.123456789, 16777217)");
  // The digits are the shortest for a float; written as a double, the same value would need more
  // of them.
  EXPECT_EQ(LineType::toString({{F_NAN, -0.0f, FLT_MAX}}), "((nan,-0,3.4028235e+38))");
}

// --- edge sets and graphs ---

TEST(PropertyTypes, EdgeSetForms) {
  const std::set<edge> set = {edge(7), edge(0), edge(4)};
  EXPECT_EQ(EdgeSetType::toString(set), "(0, 4, 7)");
  EXPECT_EQ(EdgeSetType::toString({}), "()");
  std::set<edge> v;
  // 4294967295 is the largest 32-bit unsigned value and is still accepted. Below, -1 and
  // 4294967296 lie just outside the range and must be refused, not wrapped round.
  EXPECT_TRUE(EdgeSetType::fromString(v, "( 4, 0 ,4294967295)"));
  EXPECT_EQ(v, (std::set<edge>{edge(0), edge(4), edge(4294967295u)}));
  for (const char *text : {"(-1)", "(4294967296)", "(1.5)", "(1 2)", "1"}) {
    SCOPED_TRACE(text);
    // Refilled on every pass, so each text is tested against a set with known content. Unlike the
    // list of strings, a refused set stays as it was.
    v = set;
    EXPECT_FALSE(EdgeSetType::fromString(v, text));
    EXPECT_EQ(v, set);
  }
  // A count of 3, then the ids in ascending order at four bytes each, 16 bytes in all.
  expectBinaryForm<EdgeSetType>(set, bytes({3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0}));
  expectBinaryRefused<EdgeSetType>(bytes({2, 0, 0, 0, 1, 0, 0, 0}), set);
  expectBinaryRefused<EdgeSetType>(hugeCountAndTenBytes(), set);
}

TEST(PropertyTypes, GraphForms) {
  std::unique_ptr<Graph> root(newGraph());
  EXPECT_EQ(GraphType::toString(nullptr), "0");
  // The root and "no graph" share the id 0, and reading that id gives a null pointer. A reference
  // to the root therefore does not survive a round trip through text or bytes.
  EXPECT_EQ(GraphType::toString(root.get()), "0");
  std::ostringstream os;
  GraphType::writeb(os, nullptr);
  EXPECT_EQ(os.str(), bytes({0, 0, 0, 0}));

  std::istringstream is(bytes({5, 0, 0, 0, 0, 0, 0, 0}));
  unsigned int id = 0;
  // Reads the bare number without looking for a graph, so 5 succeeds here although readb refuses
  // the same bytes further down. The second id stays in the stream.
  EXPECT_TRUE(GraphType::readId(is, id));
  EXPECT_EQ(id, 5u);
  Graph *g = root.get();
  EXPECT_TRUE(GraphType::readb(is, g));
  EXPECT_EQ(g, nullptr);
  // Without a hierarchy only "no graph" is known.
  expectBinaryRefused<GraphType>(bytes({5, 0, 0, 0}), root.get());
  EXPECT_TRUE(GraphType::idFromString(id, " 12 "));
  EXPECT_EQ(id, 12u);
  EXPECT_FALSE(GraphType::idFromString(id, "-1"));
  // Set back to the root so that the null produced by "0" can be told from the value before it.
  g = root.get();
  EXPECT_FALSE(GraphType::fromString(g, "3"));
  EXPECT_TRUE(GraphType::fromString(g, "0"));
  EXPECT_EQ(g, nullptr);
}

// --- ordering of the scalar and list types ---

TEST(PropertyTypes, Orderings) {
  typedef std::vector<bool> Bools;
  EXPECT_EQ(order(false, true), -1);
  EXPECT_EQ(order(true, false), 1);
  EXPECT_EQ(order(true, true), 0);

  const struct {
    std::string a, b;
    int expected;
  } strings[] = {
      {"ab", "abc", -1}, {"abc", "abd", -1}, {"", "a", -1},       {"", "", 0},
      {"b", "abc", 1},   {"\x80", "a", 1},   {"a\xFF", "a\x01", 1}, // bytes compare unsigned
  };
  for (const auto &c : strings) {
    EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign, which also shows that equal strings compare as
    // equal in both directions.
    EXPECT_EQ(order(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }

  // The first elements decide, so the longer list comes first here. Length counts only when one
  // list is the beginning of the other, as in the next line.
  EXPECT_EQ(order(Bools{false, true}, Bools{true}), -1);
  EXPECT_EQ(order(Bools{true}, Bools{true, false}), -1);
  EXPECT_EQ(order(Bools{}, Bools{}), 0);
  typedef std::vector<std::string> Strings;
  EXPECT_EQ(order(Strings{"a", "b"}, Strings{"a", "c"}), -1);
  EXPECT_EQ(order(Strings{"a"}, Strings{"a", ""}), -1);
  EXPECT_EQ(order(Strings{"b"}, Strings{"a", "z"}), 1);
  EXPECT_EQ(order(Color(0, 0, 0, 255), Color(0, 0, 1, 0)), -1);
}

// A byte of 0x80 or more is negative as a char: a list element must be
// refused by its unsigned value, not let through as "neither 0 nor 1" only
// when positive.
TEST(PropertyTypes, BooleanListRefusesHighBytes) {
  for (const int high : {0x80, 0xFE, 0xFF}) {
    SCOPED_TRACE(high);
    expectBinaryRefused<BooleanVectorType>(bytes({1, 0, 0, 0, high}), {true});
    // The bad byte follows two valid elements, and the target must still be empty afterwards.
    expectBinaryRefused<BooleanVectorType>(bytes({3, 0, 0, 0, 1, 0, high}), {});
  }
}

// --- memory images ---

/// Values for the type classes that put their binary form into memory.
template <typename TypeClass> std::vector<typename TypeClass::RealType> imageSamples() {
  // Only the type classes holding reals have awkward values. Another type class needs a
  // specialisation of its own below, otherwise the call here does not link.
  return awkwardValues<TypeClass>();
}
template <> std::vector<bool> imageSamples<BooleanType>() { return {false, true}; }
template <> std::vector<int> imageSamples<IntegerType>() { return {0, -1, INT_MAX, INT_MIN}; }
template <> std::vector<Color> imageSamples<ColorType>() {
  return {Color(0, 0, 0, 0), Color(255, 128, 1, 254)};
}
template <> std::vector<Graph *> imageSamples<GraphType>() { return {nullptr}; }
// A length of 70000 does not fit into two bytes, so the upper half of the length field is used as
// well. The last string contains a zero byte and needs its length spelled out.
template <> std::vector<std::string> imageSamples<StringType>() {
  return {"", "a", std::string(70000, 'x'), std::string("\0\xff\"", 3)};
}
template <> std::vector<std::vector<int>> imageSamples<IntegerVectorType>() {
  return {{}, {1, -2, INT_MAX}};
}
template <> std::vector<std::vector<Color>> imageSamples<ColorVectorType>() {
  return {{}, {Color(1, 2, 3, 4), Color(250, 251, 252, 253)}};
}

template <typename TypeClass> class MemoryImage : public ::testing::Test {};
typedef ::testing::Types<BooleanType, IntegerType, DoubleType, PointType, SizeType, ColorType,
                         GraphType, StringType, IntegerVectorType, DoubleVectorType,
                         CoordVectorType, ColorVectorType, LineType>
    MemoryImageTypeClasses;
TYPED_TEST_SUITE(MemoryImage, MemoryImageTypeClasses);

// A writer that puts values into memory must write the very bytes of the
// stream form, which is what a reader reads.
TYPED_TEST(MemoryImage, IsTheStreamFormByteForByte) {
  static_assert(HasMemoryImageWrite<TypeParam>::value, "the type class writes into memory");
  for (const auto &value : imageSamples<TypeParam>()) {
    std::ostringstream os;
    TypeParam::writeb(os, value);
    // The writer into memory receives only a pointer, so the caller must first ask for the size
    // and provide that many bytes.
    const std::size_t size = TypeParam::binarySize(value);
    // One extra byte holds a marker that the writer must leave alone. It also keeps &image[0]
    // pointing at a real character if the size were 0.
    std::string image(size + 1, '?');
    TypeParam::writeb(&image[0], value);
    EXPECT_EQ(image.back(), '?') << "wrote beyond binarySize";
    // Removes the marker so that the comparison covers the written bytes alone.
    image.pop_back();
    // Compared as a plain condition with the text cut to 40 characters; printing both sides would
    // fill the output for the string of 70000.
    EXPECT_TRUE(image == os.str()) << TypeParam::toString(value).substr(0, 40);
    if (TypeParam::valueSize() != 0) {
      // Where the size is fixed, it has to agree with the size computed for each single value.
      EXPECT_EQ(size, TypeParam::valueSize());
    }
  }
}

} // namespace
