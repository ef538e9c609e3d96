/*
 * Exercises DataSet as a typed key-value store and as a text format, by passing values through
 * set, write, read and get. The Case samples and the AllValueTypes list drive the tests that run
 * over the value kinds, while tables of texts drive the parser tests. The helper written gives the
 * entries alone, whereas read needs a closing parenthesis after them and leaves it in the stream,
 * so round trips append ")" before calling readText. The fault tests check which entries survive,
 * the stream's state, and the offset and reason reported through ReadFailure.
 */
#include <vemra/DataSet.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

using vmr::Color;
using vmr::Coord;
using vmr::DataSet;

namespace {

// Shared by the dataset sample and the deep-copy test, which both compare against a freshly built
// set. The value "x" is a string literal, and the expected text in the dataset sample requires it
// to be stored as a string rather than converted to a boolean.
DataSet nestedSample() {
  DataSet inner;
  inner.set("i", 1);
  inner.set("s", "x");
  return inner;
}

// One sample per value kind: the value, its kind's name, its text as
// valueText gives it and as write writes it inside an entry.
template <typename T>
struct Case;

template <>
struct Case<std::string> {
  // Holds both characters that need escaping, the quote and the backslash, plus a two-byte UTF-8
  // letter that must pass through unchanged. This is the kind whose two texts differ: valueText
  // gives the raw characters, while an entry adds quotes and escapes.
  static std::string value() { return "a \"q\" \\ \xC3\xA9"; }
  static constexpr const char *type = "string";
  static constexpr const char *text = "a \"q\" \\ \xC3\xA9";
  static constexpr const char *written = "\"a \\\"q\\\" \\\\ \xC3\xA9\"";
};
template <>
struct Case<bool> {
  static bool value() { return true; }
  static constexpr const char *type = "boolean";
  static constexpr const char *text = "true";
  static constexpr const char *written = text;
};
template <>
struct Case<int> {
  // The lowest int has no positive counterpart in its type, so a reader that parsed the digits as
  // an int and then negated them would overflow. The long sample tests the same edge at 64 bits.
  static int value() { return std::numeric_limits<int>::min(); }
  static constexpr const char *type = "integer";
  static constexpr const char *text = "-2147483648";
  static constexpr const char *written = text;
};
template <>
struct Case<unsigned int> {
  static unsigned int value() { return 4294967295u; }
  static constexpr const char *type = "unsigned";
  static constexpr const char *text = "4294967295";
  static constexpr const char *written = text;
};
template <>
struct Case<std::int64_t> {
  static std::int64_t value() { return std::numeric_limits<std::int64_t>::min(); }
  static constexpr const char *type = "long";
  static constexpr const char *text = "-9223372036854775808";
  static constexpr const char *written = text;
};
template <>
struct Case<double> {
  static double value() { return 0.1; }
  static constexpr const char *type = "double";
  static constexpr const char *text = "0.1";
  static constexpr const char *written = text;
};
template <>
struct Case<float> {
  // Must be formatted as a float: widened to double first, 0.1f would need the text
  // 0.10000000149011612 to be exact, not 0.1.
  static float value() { return 0.1f; }
  static constexpr const char *type = "float";
  static constexpr const char *text = "0.1";
  static constexpr const char *written = text;
};
template <>
struct Case<Color> {
  static Color value() { return Color(1, 2, 3, 4); }
  static constexpr const char *type = "color";
  static constexpr const char *text = "(1,2,3,4)";
  static constexpr const char *written = text;
};
template <>
struct Case<Coord> {
  static Coord value() { return Coord(1.5f, -2.f, 0.25f); }
  static constexpr const char *type = "coord";
  static constexpr const char *text = "(1.5,-2,0.25)";
  static constexpr const char *written = text;
};
template <>
struct Case<DataSet::Size> {
  // Size wraps a Coord and has the same form of text, so only the type name in the entry tells the
  // two apart when it is read back.
  static DataSet::Size value() { return DataSet::Size{Coord(1.f, 2.f, 3.f)}; }
  static constexpr const char *type = "size";
  static constexpr const char *text = "(1,2,3)";
  static constexpr const char *written = text;
};
template <>
struct Case<std::vector<std::string>> {
  // Elements of a string list are quoted and escaped even in valueText, unlike a lone string,
  // since a comma or parenthesis inside an element would otherwise be ambiguous. Lists put ", "
  // between elements, while colours and coordinates use a bare comma.
  static std::vector<std::string> value() { return {"a", "b\"c"}; }
  static constexpr const char *type = "string-list";
  static constexpr const char *text = "(\"a\", \"b\\\"c\")";
  static constexpr const char *written = text;
};
template <>
struct Case<std::vector<int>> {
  static std::vector<int> value() { return {1, -2}; }
  static constexpr const char *type = "integer-list";
  static constexpr const char *text = "(1, -2)";
  static constexpr const char *written = text;
};
template <>
struct Case<std::vector<double>> {
  static std::vector<double> value() { return {0.5, 1e300}; }
  static constexpr const char *type = "double-list";
  static constexpr const char *text = "(0.5, 1e+300)";
  static constexpr const char *written = text;
};
template <>
struct Case<DataSet> {
  // The nested entries follow one another with no parentheses around the group. Inside an entry
  // this gives (dataset "k" (integer "i" 1)(string "s" "x")), where the last parenthesis closes
  // the outer entry.
  static DataSet value() { return nestedSample(); }
  static constexpr const char *type = "dataset";
  static constexpr const char *text = "(integer \"i\" 1)(string \"s\" \"x\")";
  static constexpr const char *written = text;
};

// The single list of value types for both the typed suite and forEachValueType. Each type named
// here needs a Case specialisation, or the tests that use it do not compile.
typedef std::tuple<std::string, bool, int, unsigned int, std::int64_t, double, float, Color, Coord,
                   DataSet::Size, std::vector<std::string>, std::vector<int>, std::vector<double>,
                   DataSet>
    AllValueTypes;

template <typename Tuple>
struct ToTestTypes;
// Unpacks the tuple into the type list that the typed suite macro expects, so the kinds need not
// be written out a second time.
template <typename... T>
struct ToTestTypes<std::tuple<T...>> {
  typedef ::testing::Types<T...> type;
};

// Calls f once per type in the tuple, using a fold over the comma operator. The pointers are null
// and serve only to carry a type, so f must not dereference them. Passing the tuple by pointer
// lets T be deduced without building any value.
template <typename F, typename... T>
void forEachValueType(F f, std::tuple<T...> *) {
  (f(static_cast<T *>(nullptr)), ...);
}

std::string written(const DataSet &set) {
  std::ostringstream os;
  DataSet::write(os, set);
  return os.str();
}

/// Reads text with DataSet::read into set; the result and what was left.
struct ReadResult {
  bool ok;
  bool failed;
  std::string rest;
};
// The failure flag is copied before clear erases it. The rest is then taken with stream buffer
// iterators, which skip no whitespace, so a test sees exactly where read stopped.
ReadResult readText(const std::string &text, DataSet &set) {
  std::istringstream is(text);
  bool ok = DataSet::read(is, set);
  bool failed = is.fail();
  is.clear();
  std::string rest((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  return {ok, failed, rest};
}

template <typename T>
class DataSetValueTest : public ::testing::Test {};
TYPED_TEST_SUITE(DataSetValueTest, ToTestTypes<AllValueTypes>::type);

TYPED_TEST(DataSetValueTest, SetGetTypeNameAndText) {
  typedef Case<TypeParam> C;
  DataSet set;
  set.set("k", C::value());
  EXPECT_TRUE(set.exist("k"));
  TypeParam got{};
  // The assertion ends the test here if get fails, since comparing a value that was never filled
  // in would only add noise.
  ASSERT_TRUE(set.get("k", got));
  EXPECT_EQ(got, C::value());
  EXPECT_EQ(set.typeName("k"), C::type);
  EXPECT_EQ(set.valueText("k"), C::text);
  EXPECT_EQ(written(set), std::string("(") + C::type + " \"k\" " + C::written + ")");
}

TYPED_TEST(DataSetValueTest, WriteThenReadGivesTheSameValue) {
  DataSet set;
  set.set("k", Case<TypeParam>::value());
  DataSet back;
  // The added parenthesis stands for the one a surrounding format would supply. Finding it again
  // in the rest shows that read neither consumed it nor stopped early.
  ReadResult r = readText(written(set) + ")", back);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.rest, ")");
  TypeParam got{};
  ASSERT_TRUE(back.get("k", got));
  EXPECT_EQ(got, Case<TypeParam>::value());
  EXPECT_EQ(back.typeName("k"), Case<TypeParam>::type);
}

// Kinds that share a C++ representation (coord and size, the integer widths)
// must still refuse each other.
TYPED_TEST(DataSetValueTest, GetRefusesEveryOtherKindAndLeavesTheValue) {
  // Pairs TypeParam with each other kind in the list: fourteen types, so thirteen refusals per
  // instance. The starting value is the real sample rather than a default, so a get that cleared
  // its output before refusing would be noticed.
  forEachValueType(
      [](auto *other) {
        typedef std::remove_pointer_t<decltype(other)> Other;
        // Skips the pair of a type with itself, where get is meant to succeed. The test is made at
        // compile time, so the body is not even instantiated for that pair.
        if constexpr (!std::is_same<Other, TypeParam>::value) {
          DataSet set;
          set.set("k", Case<Other>::value());
          TypeParam got = Case<TypeParam>::value();
          EXPECT_FALSE(set.get("k", got)) << "holding a " << Case<Other>::type;
          EXPECT_EQ(got, Case<TypeParam>::value());
        }
      },
      static_cast<AllValueTypes *>(nullptr));
}

// A missing key is an ordinary answer, not an error: the calls return false or an empty string,
// and the caller's variable keeps its 5.
TEST(DataSet, AbsentKey) {
  DataSet set;
  int v = 5;
  EXPECT_FALSE(set.exist("k"));
  EXPECT_FALSE(set.get("k", v));
  EXPECT_EQ(v, 5);
  EXPECT_FALSE(set.remove("k"));
  EXPECT_EQ(set.typeName("k"), "");
  EXPECT_EQ(set.valueText("k"), "");
}

TEST(DataSet, SetReplacesRemoveDeletesKeysAreOrdered) {
  DataSet set;
  set.set("b", 1);
  set.set("a", 2u);
  set.set("\xC3\xA9", true); // above every ASCII key: bytes compare unsigned
  // Replacing a value may change its kind: "b" was an integer and becomes a string, and the count
  // stays at three because the key is reused.
  set.set("b", "now a string");
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(set.keys(), (std::vector<std::string>{"a", "b", "\xC3\xA9"}));
  EXPECT_EQ(set.typeName("b"), "string");
  EXPECT_TRUE(set.remove("a"));
  EXPECT_FALSE(set.exist("a"));
  EXPECT_EQ(set.keys(), (std::vector<std::string>{"b", "\xC3\xA9"}));
}

// Callers that handle every kind (a dumper, a bridge, a reader of another
// format) take the kinds from the set itself: each kind's name leads to the
// type its values are got as, and a value is visited as that type.
TEST(DataSet, EveryKindIsReachedByItsNameAndItsValuesByTheirType) {
  // One entry per kind, ended by the closing parenthesis that read requires. The long value
  // 5000000000 does not fit in 32 bits, so a narrower path would fail here.
  std::istringstream text(
      "(string \"s\" \"x\")(boolean \"b\" true)(integer \"i\" -3)(unsigned \"u\" 7)"
      "(long \"l\" 5000000000)(double \"d\" 0.5)(float \"f\" 0.25)(color \"c\" (1,2,3,4))"
      "(coord \"p\" (1,2,3))(size \"z\" (4,5,6))(string-list \"sl\" (\"a\"))"
      "(integer-list \"il\" (1, 2))(double-list \"dl\" (0.5))(dataset \"n\" (integer \"k\" 1)))");
  DataSet set;
  ASSERT_TRUE(DataSet::read(text, set));
  ASSERT_EQ(set.size(), 14u);
  for (const std::string &key : set.keys()) {
    SCOPED_TRACE(key);
    // Both flags start false, so a callback that is never invoked shows up as a failure rather
    // than passing unnoticed.
    bool visited = false, held = false;
    // The callback gets a pointer whose type alone matters. Stripping the pointer and the const
    // gives T, which is then used both to get the value and to check the type that visitValue
    // passes. For the key "u", for example, T has to be unsigned int both times.
    EXPECT_TRUE(DataSet::withKindNamed(set.typeName(key), [&](const auto *tag) {
      using T = std::remove_const_t<std::remove_pointer_t<decltype(tag)>>;
      T value;
      held = set.get(key, value);
      set.visitValue(key, [&](const auto &seen) {
        visited = std::is_same<std::decay_t<decltype(seen)>, T>::value;
      });
    }));
    EXPECT_TRUE(held);
    EXPECT_TRUE(visited);
  }
  EXPECT_FALSE(DataSet::isKindName("int"));
  EXPECT_FALSE(DataSet::withKindNamed("", [](const auto *) {}));
  EXPECT_FALSE(set.visitValue("absent", [](const auto &) {}));
}

TEST(DataSet, NestedSetsAreCopiedDeeply) {
  DataSet inner = nestedSample();
  DataSet outer;
  outer.set("in", inner);
  // Changes the original after it was stored. If outer held a reference to inner, the copy would
  // show 2 for "i" and differ from the fresh sample.
  inner.set("i", 2);
  DataSet copy = outer;
  DataSet got;
  ASSERT_TRUE(copy.get("in", got));
  EXPECT_EQ(got, nestedSample());
}

TEST(DataSet, WriteThenReadNestedSets) {
  DataSet leaf;
  leaf.set("c", Color(9, 8, 7, 6));
  // An empty list and, below, an empty nested set have no contents to hint at their kind, so the
  // type name in the entry has to be enough to restore them.
  leaf.set("l", std::vector<int>{});
  DataSet middle;
  middle.set("leaf", leaf);
  middle.set("empty", DataSet());
  middle.set("x", 1.5);
  DataSet top;
  top.set("middle", middle);
  top.set("s", "top");
  DataSet back;
  ASSERT_TRUE(readText(written(top) + ")", back).ok);
  EXPECT_EQ(back, top);
  // Comparing the texts as well as the sets checks that writing is stable: the same contents give
  // the same bytes after a round trip.
  EXPECT_EQ(written(back), written(top));
}

TEST(DataSet, ReadsTheDocumentedExampleExactly) {
  const std::string text = "(string \"name\" \"Les Mis\\\"\xC3\xA9rables\")(integer \"year\" 1862)"
                           "(dataset \"view\" (color \"bg\" (255,255,255,255)))";
  DataSet set;
  ReadResult r = readText(text + ")", set);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.rest, ")");
  std::string name;
  int year = 0;
  DataSet view;
  Color bg;
  ASSERT_TRUE(set.get("name", name));
  EXPECT_EQ(name, "Les Mis\"\xC3\xA9rables");
  ASSERT_TRUE(set.get("year", year));
  EXPECT_EQ(year, 1862);
  ASSERT_TRUE(set.get("view", view));
  ASSERT_TRUE(view.get("bg", bg));
  EXPECT_EQ(bg, Color(255, 255, 255, 255));
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(view.size(), 1u);
  // Written back in key order.
  EXPECT_EQ(written(set), "(string \"name\" \"Les Mis\\\"\xC3\xA9rables\")"
                          "(dataset \"view\" (color \"bg\" (255,255,255,255)))"
                          "(integer \"year\" 1862)");
}

TEST(DataSet, ReadStopsBeforeTheClosingParenthesis) {
  // The rows vary blanks, line breaks and the case of a boolean word, with empty sets at both
  // levels. In each row the blanks before the final parenthesis are consumed and the parenthesis
  // is not, so the rest is the same ")rest".
  struct Row {
    const char *text;
    unsigned int entries;
  } rows[] = {
      {")rest", 0},
      {" \t\n)rest", 0},
      {"(integer \"a\" 1))rest", 1},
      {" ( integer\t\"a\"\n1 ) \r\n( boolean \"b\" TRUE ) )rest", 2},
      {"(dataset \"d\" ) )rest", 1},
      {"(dataset \"d\" (integer \"i\" 1) ( string \"s\" \"\" ) ))rest", 1},
  };
  for (const Row &row : rows) {
    DataSet set;
    ReadResult r = readText(row.text, set);
    EXPECT_TRUE(r.ok) << row.text;
    EXPECT_FALSE(r.failed) << row.text;
    EXPECT_EQ(r.rest, ")rest") << row.text;
    EXPECT_EQ(set.size(), row.entries) << row.text;
  }
}

// Builds depth sets inside one another around a single integer, then closes them and adds the
// parenthesis that ends the outer read. With depth 1 this is (dataset "d" (integer "leaf" 1))) and
// the outermost set itself is not counted.
std::string nestedText(unsigned int depth) {
  std::string text;
  for (unsigned int i = 0; i < depth; ++i)
    text += "(dataset \"d\" ";
  text += "(integer \"leaf\" 1)";
  for (unsigned int i = 0; i < depth; ++i)
    text += ")";
  return text + ")";
}

TEST(DataSet, NestingIsBoundedAtMaxNesting) {
  DataSet accepted;
  EXPECT_TRUE(readText(nestedText(DataSet::MAX_NESTING), accepted).ok);
  DataSet inner = accepted;
  // Peels off one level per pass, which proves that the accepted text kept its full depth. A
  // separate variable receives each nested set, so the set being read from is not overwritten
  // during get.
  for (unsigned int i = 0; i < DataSet::MAX_NESTING; ++i) {
    DataSet next;
    ASSERT_TRUE(inner.get("d", next)) << "depth " << i;
    inner = next;
  }
  EXPECT_TRUE(inner.exist("leaf"));

  DataSet refused;
  ReadResult r = readText(nestedText(DataSet::MAX_NESTING + 1), refused);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.failed);
  // The fault lies at the deepest level, yet nothing is kept: the only top-level entry contains
  // it, and an entry is stored whole or not at all.
  EXPECT_EQ(refused.size(), 0u);
}

// One defect per row; every entry before it is kept, the faulty one is not.
TEST(DataSet, ReadRefusals) {
  // keysAfter is in key order, because it is compared with keys(). The out-of-range integers are
  // each one past the limit of their type, such as 2147483648 for a 32-bit integer. In the last
  // row "a" survives but "d" is dropped entirely, although only an entry inside it is bad.
  struct Row {
    const char *name;
    std::string text;
    std::vector<std::string> keysAfter;
  } rows[] = {
      {"empty stream", "", {}},
      {"end of stream before the closing parenthesis", "(integer \"a\" 1)", {"a"}},
      {"entry without its closing parenthesis", "(integer \"k\" 1", {}},
      {"garbage between entries", "(integer \"a\" 1)x(integer \"b\" 2))", {"a"}},
      {"unknown type", "(integr \"k\" 1))", {}},
      {"type name far too long", "(integer-list-of-lists \"k\" ()))", {}},
      {"key without quotes", "(integer k 1))", {}},
      {"key without closing quote", "(integer \"k 1))", {}},
      {"unknown escape in a string", "(string \"k\" \"a\\n\"))", {}},
      {"integer that is no number", "(integer \"k\" x))", {}},
      {"integer out of range", "(integer \"k\" 2147483648))", {}},
      {"integer with a fraction", "(integer \"k\" 1.5))", {}},
      {"two values in one entry", "(integer \"k\" 1 2))", {}},
      {"negative unsigned", "(unsigned \"k\" -1))", {}},
      {"unsigned out of range", "(unsigned \"k\" 4294967296))", {}},
      {"long out of range", "(long \"k\" 9223372036854775808))", {}},
      {"float with trailing letters", "(float \"k\" 1.5x))", {}},
      {"float out of range", "(float \"k\" 1e39))", {}},
      {"boolean word unknown", "(boolean \"k\" maybe))", {}},
      {"colour component above 255", "(color \"k\" (1,2,3,256)))", {}},
      {"coordinate with two components", "(coord \"k\" (1,2)))", {}},
      {"size missing", "(size \"k\"))", {}},
      {"integer list with a trailing comma", "(integer-list \"k\" (1,)))", {}},
      {"double list not closed", "(double-list \"k\" (1, 2", {}},
      {"string list of bare words", "(string-list \"k\" (a)))", {}},
      {"nested entries in an extra pair of parentheses", "(dataset \"k\" ((integer \"i\" 1))))", {}},
      {"bad entry inside a nested set", "(integer \"a\" 1)(dataset \"d\" (integer \"i\" z))))",
       {"a"}},
  };
  // The checks do not stop the loop, so one wrong row does not hide the others, and the row's name
  // identifies it.
  for (const Row &row : rows) {
    DataSet set;
    ReadResult r = readText(row.text, set);
    EXPECT_FALSE(r.ok) << row.name;
    EXPECT_TRUE(r.failed) << row.name;
    EXPECT_EQ(set.keys(), row.keysAfter) << row.name;
  }
}

// Reading merges into a set that already has entries: it does not clear the set first, so "other"
// survives. An entry takes effect only after it has been read completely, which is why the bad
// integer leaves the string "x" under "k".
TEST(DataSet, ReadReplacesAnExistingKeyButNotOnAFault) {
  DataSet set;
  set.set("k", 1);
  set.set("other", 2);
  ASSERT_TRUE(readText("(string \"k\" \"x\"))", set).ok);
  std::string s;
  ASSERT_TRUE(set.get("k", s));
  EXPECT_EQ(s, "x");
  EXPECT_TRUE(set.exist("other"));

  EXPECT_FALSE(readText("(integer \"k\" bad))", set).ok);
  ASSERT_TRUE(set.get("k", s));
  EXPECT_EQ(s, "x");
}

TEST(DataSet, EscapesAndRawBytesInKeysAndValues) {
  const std::string key = "a\"b\\c";
  // The explicit length of 8 is needed because the literal contains a null byte, where a plain C
  // string would end.
  const std::string value = std::string("\\\"\xFF\x80\x00\xC3\xA9\n", 8);
  DataSet set;
  set.set(key, value);
  // Only the first two bytes, a backslash and a quote, gain an escape. The rest, including the
  // null byte, the line break and bytes that are not valid UTF-8, is written as it is.
  EXPECT_EQ(written(set), "(string \"a\\\"b\\\\c\" \"\\\\\\\"" + value.substr(2) + "\")");
  EXPECT_EQ(set.valueText(key), value);
  DataSet back;
  ASSERT_TRUE(readText(written(set) + ")", back).ok);
  std::string got;
  ASSERT_TRUE(back.get(key, got));
  EXPECT_EQ(got, value);
}

TEST(DataSet, SpecialFloatingValuesRoundTrip) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DataSet set;
  set.set("d+", inf);
  set.set("d-", -inf);
  set.set("dn", nan);
  set.set("f+", float(inf));
  set.set("fmax", std::numeric_limits<float>::max());
  set.set("fn", float(nan));
  // Eight significant digits are enough to identify the largest float; printing it through double
  // precision would give a longer text.
  EXPECT_EQ(set.valueText("fmax"), "3.4028235e+38");
  DataSet back;
  ASSERT_TRUE(readText(written(set) + ")", back).ok);
  double d = 0;
  float f = 0;
  ASSERT_TRUE(back.get("d+", d));
  EXPECT_EQ(d, inf);
  ASSERT_TRUE(back.get("d-", d));
  EXPECT_EQ(d, -inf);
  ASSERT_TRUE(back.get("dn", d));
  // NaN compares unequal to itself, so equality cannot be used here.
  EXPECT_TRUE(std::isnan(d));
  ASSERT_TRUE(back.get("f+", f));
  EXPECT_EQ(f, float(inf));
  ASSERT_TRUE(back.get("fmax", f));
  EXPECT_EQ(f, std::numeric_limits<float>::max());
  ASSERT_TRUE(back.get("fn", f));
  EXPECT_TRUE(std::isnan(f));
}

/// The same reals, bit for bit (two NaNs match: a NaN's text has no sign).
template <typename T>
bool sameBits(const T &a, const T &b) {
  // Comparing bytes tells -0.0 from 0.0, which the equality operator treats as the same. NaN is
  // handled first because its bytes may change on the way through text.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool sameBits(const Coord &a, const Coord &b) {
  return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}
bool sameBits(const DataSet::Size &a, const DataSet::Size &b) { return sameBits(a.value, b.value); }
// Compares element by element, because the bytes of a vector object are its bookkeeping, not its
// elements. This overload, like those for Coord and Size, has to be declared before
// expectExactEntry: otherwise that template would pick the generic version, which does not compile
// for these types.
bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameBits(a[i], b[i]))
      return false;
  return true;
}

/// An entry written and read back holds the very same reals, and writing
/// what was read gives the same text again.
template <typename T>
void expectExactEntry(const T &value) {
  DataSet set;
  set.set("k", value);
  const std::string text = written(set);
  SCOPED_TRACE(text);
  DataSet back;
  ASSERT_TRUE(readText(text + ")", back).ok);
  T got{};
  ASSERT_TRUE(back.get("k", got));
  EXPECT_TRUE(sameBits(got, value));
  EXPECT_EQ(written(back), text);
}

TEST(DataSet, RealEntriesAreWrittenExactly) {
  const double dInf = std::numeric_limits<double>::infinity();
  const double dNan = std::numeric_limits<double>::quiet_NaN();
  const float fInf = std::numeric_limits<float>::infinity();
  const float fNan = std::numeric_limits<float>::quiet_NaN();
  // Values that careless formatting would damage: 0.123456789 needs nine digits, 16777217 is 2^24
  // + 1 and is lost if it passes through float, and 5e-324 is the smallest subnormal double.
  for (const double d : {0.123456789, 16777217.0, -0.0, dNan, dInf, -dInf, 5e-324, DBL_MAX})
    expectExactEntry(d);
  // 16777218 is the float right after 16777216, and 1.2345679f needs eight digits. FLT_TRUE_MIN
  // and 3e-40f are subnormal, a range that some parsers report as underflow.
  for (const float f : {16777218.0f, 1.2345679f, 0.1f, -0.0f, fNan, fInf, -fInf, FLT_TRUE_MIN,
                        3e-40f, FLT_MAX})
    expectExactEntry(f);
  const Coord coords[] = {{1.2345678f, 16777216, 0.1f}, {1.2345679f, 16777218, 0.1f},
                          {fNan, fInf, -fInf},          {-0.0f, FLT_TRUE_MIN, FLT_MAX}};
  for (const Coord &c : coords) {
    expectExactEntry(c);
    expectExactEntry(DataSet::Size{c});
  }
  expectExactEntry(std::vector<double>{0.123456789, 16777217, dNan, -0.0, -dInf, 5e-324, DBL_MAX});
}

// With the six digits a stream gives by default, 16777218 and 16777216 would both read
// 1.67772e+07, and both first coordinates would read 1.23457. The shortest exact text keeps them
// apart without adding digits to 0.1.
TEST(DataSet, NearbyRealsHaveDifferentTexts) {
  DataSet set;
  set.set("f", 16777218.0f);
  set.set("g", 16777216.0f);
  set.set("c", Coord(1.2345678f, 16777216, 0.1f));
  set.set("d", Coord(1.2345679f, 16777218, 0.1f));
  set.set("s", DataSet::Size{Coord(0.1f, 1e-45f, -0.0f)});
  set.set("l", std::vector<double>{0.123456789, 16777217});
  EXPECT_EQ(set.valueText("f"), "16777218");
  EXPECT_EQ(set.valueText("g"), "16777216");
  EXPECT_EQ(written(set), "(coord \"c\" (1.2345678,16777216,0.1))"
                          "(coord \"d\" (1.2345679,16777218,0.1))"
                          "(float \"f\" 16777218)(float \"g\" 16777216)"
                          "(double-list \"l\" (0.123456789, 16777217))"
                          "(size \"s\" (0.1,1e-45,-0))");
  DataSet nan;
  nan.set("n", -std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(written(nan), "(float \"n\" nan)");
}

// A caller's stream may carry a locale with digit grouping and other format
// flags; the text must not change, and the caller's settings come back.
struct Grouping : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  char do_decimal_point() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(DataSet, TextIgnoresTheStreamsLocaleAndFormat) {
  // The locale takes ownership of the facet and deletes it with its last copy, so there is no
  // matching delete.
  const std::locale grouping(std::locale::classic(), new Grouping);
  DataSet set;
  set.set("i", 1234567);
  set.set("l", std::vector<double>{2.5});
  set.set("c", Coord(1.5f, 0.f, 0.f));
  const std::string expected = "(coord \"c\" (1.5,0,0))(integer \"i\" 1234567)"
                               "(double-list \"l\" (2.5))";

  std::ostringstream os;
  os.imbue(grouping);
  // Taken at face value, these flags would turn the integer 1234567 into 12d687 and put plus signs
  // before the reals.
  os << std::hex << std::showpos;
  DataSet::write(os, set);
  EXPECT_EQ(os.str(), expected);
  // Compares the whole mask rather than testing for a nonzero result, so losing either of the two
  // flags fails.
  EXPECT_EQ(os.flags() & (std::ios_base::hex | std::ios_base::showpos),
            std::ios_base::hex | std::ios_base::showpos);
  EXPECT_TRUE(os.getloc() == grouping);

  // The input side is set against the reader in the same way: in hexadecimal 1234567 would become
  // 19088743, and without whitespace skipping the blanks between the parts of an entry would stop
  // a reader that relied on the stream to skip them.
  std::istringstream is(expected + ")");
  is.imbue(grouping);
  is >> std::hex >> std::noskipws;
  DataSet back;
  ASSERT_TRUE(DataSet::read(is, back));
  EXPECT_EQ(back, set);
  EXPECT_FALSE(is.flags() & std::ios_base::skipws);
  EXPECT_TRUE(is.getloc() == grouping);
}

} // namespace

// --- Where and why a read stops ---

namespace {

// offset is the zero-based byte where the problem starts, counted from the beginning of the read,
// and reason is the exact message expected.
struct ReadFailureCase {
  const char *name;
  std::string text;
  std::uint64_t offset;
  const char *reason;
};

// Google Test finds this function by argument type, so it has to stay in the same namespace as the
// struct. It makes reports show the case's name instead of a dump of its bytes.
void PrintTo(const ReadFailureCase &c, std::ostream *os) { *os << c.name; }

// Only the openings, with no leaf and no closings. Each is 13 bytes long, so the 65 levels used
// below end at byte 845, which is 13 * 64 + 13, the expected offset for exceeding the limit.
std::string nestedOpenings(unsigned int levels) {
  std::string text;
  for (unsigned int i = 0; i < levels; ++i)
    text += "(dataset \"d\" ";
  return text;
}

class DataSetReadFailure : public ::testing::TestWithParam<ReadFailureCase> {};

// The reason and the place, and everything else exactly as read without
// them: the result, the stream's state and position, the entries kept.
TEST_P(DataSetReadFailure, TellsWhereTheProblemStartsAndWhy) {
  const ReadFailureCase &c = GetParam();
  std::istringstream plainStream(c.text);
  DataSet plain;
  // This read, made without a failure object, is the baseline for everything compared below.
  ASSERT_FALSE(DataSet::read(plainStream, plain));

  std::istringstream tracedStream(c.text);
  DataSet traced;
  DataSet::ReadFailure failure;
  EXPECT_FALSE(DataSet::read(tracedStream, traced, &failure));
  EXPECT_EQ(failure.reason, c.reason);
  EXPECT_EQ(failure.offset, c.offset);
  EXPECT_EQ(tracedStream.rdstate(), plainStream.rdstate());
  EXPECT_EQ(traced, plain);
  // The states have to be compared before this point and cleared before tellg, which returns -1 on
  // a failed stream: two failed streams would then match wherever they stopped.
  tracedStream.clear();
  plainStream.clear();
  EXPECT_EQ(tracedStream.tellg(), plainStream.tellg());
}

// Offsets point at the first byte of the faulty part, after any blanks. In (color "bg"
// (255,0,300,0)) that is byte 12, where the value opens, not the 300 inside it. A fault in a
// nested set is still counted from the outer start: two openings of 13 bytes put the z at 26. When
// the text runs out, the offset is its length, and a long key is shortened in the reason.
INSTANTIATE_TEST_SUITE_P(
    OneFaultEach, DataSetReadFailure,
    ::testing::Values(
        ReadFailureCase{"UnknownType", "(foo \"k\" 1))", 1, "unknown type \"foo\""},
        ReadFailureCase{"UnknownTypeAfterSpace", "(integer \"a\" 1) (  colour \"b\" 2))", 19,
                        "unknown type \"colour\""},
        ReadFailureCase{"ColorOutOfRange", "(color \"bg\" (255,0,300,0)))", 12,
                        "the color value of \"bg\" cannot be read"},
        ReadFailureCase{"IntegerNotANumber", "(integer \"a\" 1)(integer \"b\"   x))", 30,
                        "the integer value of \"b\" cannot be read"},
        ReadFailureCase{"KeyNotQuoted", "(integer k 1))", 9, "the key is not a quoted string"},
        ReadFailureCase{"KeyWithABadEscape", "(integer \"a\\n\" 1))", 9,
                        "the key is not a quoted string"},
        ReadFailureCase{"EntryNotClosed", "(integer \"k\" 1 2))", 15,
                        "the entry \"k\" is not closed by \")\""},
        ReadFailureCase{"NeitherEntryNorClose", "(integer \"k\" 1)x", 15,
                        "byte 0x78 where an entry or the closing \")\" should be"},
        ReadFailureCase{"EmptyStream", "", 0, "the stream ends before the \")\" that closes the entries"},
        ReadFailureCase{"EndAfterAnEntry", "(integer \"k\" 1)", 15,
                        "the stream ends before the \")\" that closes the entries"},
        ReadFailureCase{"EndInsideAValue", "(integer \"k\" 1", 14,
                        "the stream ends inside the entry \"k\""},
        ReadFailureCase{"EndInsideAKey", "(string \"ke", 11, "the stream ends inside an entry"},
        ReadFailureCase{"EndAfterTheOpening", "(", 1, "the stream ends inside an entry"},
        ReadFailureCase{"FaultInANestedSet", "(dataset \"v\" (integer \"i\" z)))", 26,
                        "the integer value of \"i\" cannot be read"},
        ReadFailureCase{"EndInsideANestedSet", "(dataset \"v\" (integer \"i\" 1)", 28,
                        "the stream ends inside the entry \"v\""},
        ReadFailureCase{"NestingPastTheLimit", nestedOpenings(65) + "))", 13 * 64 + 13,
                        "nesting deeper than 64"},
        ReadFailureCase{"LongKeyCutShortInTheReason",
                        "(integer \"" + std::string(70, 'k') + "\" x))", 82,
                        "the integer value of \"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"
                        "kkkk\"... cannot be read"}),
    [](const ::testing::TestParamInfo<ReadFailureCase> &info) {
      // The result becomes part of the test's name, so each case name has to be unique and made of
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

TEST(DataSetReadFailure, ASuccessLeavesTheFailureAsItWasAndStopsOnTheClose) {
  std::istringstream in("(integer \"a\" 1) (dataset \"v\" (color \"bg\" (1,2,3,4)))) rest");
  DataSet set;
  // Starts with recognisable contents, so that even a reset to zero and an empty reason would be
  // caught. A caller must therefore rely on read's result, not on this object, to know whether it
  // failed.
  DataSet::ReadFailure failure{7, "untouched"};
  ASSERT_TRUE(DataSet::read(in, set, &failure));
  EXPECT_EQ(failure.offset, 7u);
  EXPECT_EQ(failure.reason, "untouched");
  EXPECT_EQ(in.peek(), ')');
  EXPECT_TRUE(set.exist("a"));
  EXPECT_TRUE(set.exist("v"));
}

// The offset counts from where the read began, not from the stream's start.
TEST(DataSetReadFailure, CountsFromWhereTheReadBegins) {
  std::istringstream in("skipped(foo \"k\" 1))");
  // Skips the seven letters of "skipped", so the read begins at the parenthesis. The unknown type
  // is at byte 8 of the stream but at offset 1 of the read.
  in.ignore(7);
  DataSet set;
  DataSet::ReadFailure failure;
  EXPECT_FALSE(DataSet::read(in, set, &failure));
  EXPECT_EQ(failure.offset, 1u);
  EXPECT_EQ(failure.reason, "unknown type \"foo\"");
}

} // namespace
