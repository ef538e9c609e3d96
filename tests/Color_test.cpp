/*
 * Checks the text form and the ordering of Color through its writer, its reader and its less-than
 * comparison. The reader tests begin with the colour (9,9,9,9), so a successful read has to
 * replace it and a refused one has to leave it alone. Each reader row runs under SCOPED_TRACE, so
 * a failure names the text that caused it.
 */
#include <vemra/Color.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using vmr::Color;

namespace {

TEST(Color, DefaultsToOpaqueBlack) {
  static_assert(sizeof(Color) == 4, "a colour is its four bytes");
  EXPECT_EQ(Color(), Color(0, 0, 0, 255));
  EXPECT_EQ(Color(1, 2, 3).getA(), 255);
}

TEST(Color, WriterGivesDecimalChannels) {
  std::ostringstream os;
  os << Color(255, 0, 128, 255) << Color(1, 2, 3, 4);
  EXPECT_EQ(os.str(), "(255,0,128,255)(1,2,3,4)");
}

TEST(Color, ReaderAcceptsOneColourAndLeavesTheRest) {
  const struct {
    const char *text;
    Color expected;
    const char *rest;
  } cases[] = {
      {"(1,2,3,4)", {1, 2, 3, 4}, ""},
      {" ( 1 ,\t2 , 3\n, 4 ) ", {1, 2, 3, 4}, " "},
      {"(0,0,0,255)rest", {0, 0, 0, 255}, "rest"},
      {"(255,255,255,255),(1,1,1,1)", {255, 255, 255, 255}, ",(1,1,1,1)"},
      {"(007,0,0,0)", {7, 0, 0, 0}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream is(c.text);
    Color read(9, 9, 9, 9);
    EXPECT_TRUE(static_cast<bool>(is >> read));
    EXPECT_EQ(read, c.expected);
    std::string rest;
    // The null delimiter makes getline take all that is left, line breaks included. The second row
    // must leave one space: the reader skips blanks between the parts but stops right after the
    // closing parenthesis.
    std::getline(is, rest, '\0');
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(Color, ReaderRefusesAndKeepsTheColour) {
  const char *const refused[] = {
      "",                 // nothing
      "1,2,3,4)",         // no opening parenthesis
      "(1,2,3)",          // a channel missing
      "(1,2,3,4",         // no closing parenthesis
      "(1,2,3,4,5)",      // a channel too many
      "(1,,3,4)",         // an empty channel
      "(1,2,3,256)",      // above 255
      "(1,2,3,99999999999999999999)", // far above 255
      "(1,-2,3,4)",       // a sign
      "(+1,2,3,4)",       // a sign
      "(1.5,2,3,4)",      // not an integer
      "(1 2,3,4)",        // no separator
  };
  for (const char *text : refused) {
    SCOPED_TRACE(text);
    std::istringstream is(text);
    Color read(9, 9, 9, 9);
    is >> read;
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(read, Color(9, 9, 9, 9));
  }
}

TEST(Color, OrderingTakesChannelsRedFirst) {
  const struct {
    Color a, b;
  } ascending[] = {
      {{0, 0, 0, 255}, {0, 0, 1, 0}},   // blue decides before alpha
      {{0, 255, 255, 255}, {1, 0, 0, 0}},
      {{5, 1, 255, 255}, {5, 2, 0, 0}},
      {{5, 5, 5, 1}, {5, 5, 5, 2}},
      {{127, 0, 0, 0}, {128, 0, 0, 0}}, // unsigned channels
  };
  // Both directions are checked, so a comparison that found each colour less than the other, or
  // neither, would fail. In {5,1,255,255} against {5,2,0,0} red ties and green decides, whatever
  // the larger blue and alpha say.
  for (const auto &c : ascending) {
    EXPECT_TRUE(c.a < c.b);
    EXPECT_FALSE(c.b < c.a);
    EXPECT_NE(c.a, c.b);
  }
  EXPECT_FALSE(Color(1, 2, 3, 4) < Color(1, 2, 3, 4));
}

} // namespace
