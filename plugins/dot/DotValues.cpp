/*
 * Converts the text of DOT attributes to coordinates, bends, colours, sizes and labels and back,
 * and settles how an ID may be spelled. The readers share cursor helpers that move an offset
 * through the text; a caller that allows nothing after a value checks that the offset has reached
 * the end. Points are scaled by POINTS_PER_UNIT in both directions. The writer calls a reader on
 * text it already has and compares the result with the held value, so each pair must agree. Colour
 * lookup is the one step with shared state and runs under a mutex.
 */
#include "DotValues.h"

#include <graphviz/color.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <system_error>

#include <vemra/RealText.h>

#include "DotNames.h"

// Graphviz's colour tables live in libgvc; these two are exported there but
// declared only in its private headers.
extern "C" {
int colorxlate(char *str, gvcolor_t *color, color_type_t target_type);
char *setColorScheme(char *s);
}

namespace dot {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skipSpaces(std::string_view text, std::size_t &at) {
  while (at < text.size() && isSpace(text[at]))
    ++at;
}

// Reads a finite number after white space and an optional '+', which from_chars does not take
// itself. "1e999" fails by its range error, "inf" by the finiteness test. On failure at has moved
// past the white space but no further.
template <typename R>
bool readReal(std::string_view text, std::size_t &at, R &value) {
  skipSpaces(text, at);
  const char *first = text.data() + at;
  const char *last = text.data() + text.size();
  if (first != last && *first == '+')
    ++first;
  const std::from_chars_result r = std::from_chars(first, last, value);
  if (r.ec != std::errc() || !std::isfinite(value))
    return false;
  at = std::size_t(r.ptr - text.data());
  return true;
}

// On a mismatch the white space stays consumed, so callers that may have to go back pass a copy of
// the offset.
bool readChar(std::string_view text, std::size_t &at, char c) {
  skipSpaces(text, at);
  if (at >= text.size() || text[at] != c)
    return false;
  ++at;
  return true;
}

float toUnits(double points) { return static_cast<float>(points / POINTS_PER_UNIT); }

/// "x,y" or "x,y,z" in points, at text[at].
bool readPoint(std::string_view text, std::size_t &at, vmr::Coord &point) {
  double x, y, z = 0;
  if (!readReal(text, at, x) || !readChar(text, at, ',') || !readReal(text, at, y))
    return false;
  // The optional z is tried on a copy: in "1,2 3,4" no comma follows the 2, so at stays behind it
  // and the next call reads 3,4. Once a second comma is found a number must follow, and "1,2,"
  // fails.
  std::size_t third = at;
  if (readChar(text, third, ',')) {
    if (!readReal(text, third, z))
      return false;
    at = third;
  }
  point = vmr::Coord(toUnits(x), toUnits(y), toUnits(z));
  return true;
}

void appendReal(std::string &out, double v) {
  char digits[vmr::REAL_TEXT_CAPACITY];
  out.append(digits, vmr::writeShortestText(digits, v));
}

void appendPoint(std::string &out, const vmr::Coord &p) {
  appendReal(out, double(p[0]) * POINTS_PER_UNIT);
  out += ',';
  appendReal(out, double(p[1]) * POINTS_PER_UNIT);
}

/// libgvc's colour functions keep their state in statics.
std::mutex colorTables;

// The keyword must be in lower case. "Node" equals "node"; "nod" fails the bound check and "nodes"
// the final length test.
bool sameWordIgnoringCase(std::string_view word, const char *keyword) {
  std::size_t i = 0;
  for (; keyword[i] != '\0'; ++i) {
    if (i >= word.size())
      return false;
    char c = word[i];
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    if (c != keyword[i])
      return false;
  }
  return i == word.size();
}

bool isKeyword(std::string_view word) {
  for (const char *keyword : {"node", "edge", "graph", "digraph", "subgraph", "strict"})
    if (sameWordIgnoringCase(word, keyword))
      return true;
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<vmr::Coord> positionOf(std::string_view pos) {
  std::size_t at = 0;
  vmr::Coord point;
  if (!readPoint(pos, at, point))
    return std::nullopt;
  // The '!' may be missing, so the result is ignored; what counts is that nothing but white space
  // is left.
  readChar(pos, at, '!');
  skipSpaces(pos, at);
  if (at != pos.size())
    return std::nullopt;
  return point;
}

std::string positionText(const vmr::Coord &at) {
  std::string text;
  appendPoint(text, at);
  if (at[2] != 0) {
    text += ',';
    appendReal(text, double(at[2]) * POINTS_PER_UNIT);
  }
  text += '!';
  return text;
}

std::optional<std::vector<vmr::Coord>> bendsOf(std::string_view pos) {
  pos = pos.substr(0, pos.find(';'));
  std::size_t at = 0;
  std::vector<vmr::Coord> points;
  for (;;) {
    skipSpaces(pos, at);
    if (at >= pos.size())
      break;
    // Arrow ends are parsed to get past them, and their points are dropped.
    if ((pos[at] == 's' || pos[at] == 'e') && at + 1 < pos.size() && pos[at + 1] == ',') {
      at += 2;
      vmr::Coord arrow;
      if (!readPoint(pos, at, arrow))
        return std::nullopt;
      continue;
    }
    vmr::Coord point;
    if (!readPoint(pos, at, point))
      return std::nullopt;
    points.push_back(point);
  }
  // A spline of m cubic pieces has 3m + 1 points: 4, 7 and 10 pass, 5 and 6 do not, nor does empty
  // text.
  if (points.size() < 4 || points.size() % 3 != 1)
    return std::nullopt;
  std::vector<vmr::Coord> bends;
  // The first and last points are the edge's ends and stay out. Of 7 points index 3 is taken; 4
  // points give an empty list, a straight edge, which is not the same as no value.
  for (std::size_t i = 3; i + 1 < points.size(); i += 3)
    bends.push_back(points[i]);
  return bends;
}

std::string splineText(const vmr::Coord &from, const std::vector<vmr::Coord> &bends,
                       const vmr::Coord &to) {
  std::string text;
  const auto point = [&](const vmr::Coord &p) {
    if (!text.empty())
      text += ' ';
    appendPoint(text, p);
  };
  const vmr::Coord *previous = &from;
  point(from);
  // Runs once more than there are bends, to reach to. One bend b gives from, from b b, b to to: 7
  // points with b at index 3, where bendsOf looks.
  for (std::size_t i = 0; i <= bends.size(); ++i) {
    const vmr::Coord &next = i < bends.size() ? bends[i] : to;
    point(*previous);
    point(next);
    point(next);
    previous = &next;
  }
  return text;
}

std::optional<vmr::Color> colorOf(std::string_view text, std::string_view scheme) {
  // "red;0.3:blue" is cut to "red;0.3" and then to "red".
  text = text.substr(0, text.find(':'));
  text = text.substr(0, text.find(';'));
  std::size_t first = 0;
  skipSpaces(text, first);
  text = text.substr(first);
  if (text.empty())
    return std::nullopt;
  std::string name(text);
  std::string schemeName(scheme);
  gvcolor_t color;
  int status;
  {
    // Setting the scheme, looking up and restoring the old scheme must stay under one lock, or
    // another thread could look up in this call's scheme. schemeName is declared outside the
    // block, so its text outlives the use of the pointer.
    std::lock_guard<std::mutex> lock(colorTables);
    char *previous = setColorScheme(schemeName.empty() ? nullptr : &schemeName[0]);
    status = colorxlate(&name[0], &color, RGBA_BYTE);
    setColorScheme(previous);
  }
  if (status != COLOR_OK)
    return std::nullopt;
  return vmr::Color(color.u.rgba[0], color.u.rgba[1], color.u.rgba[2], color.u.rgba[3]);
}

std::string colorText(const vmr::Color &c) {
  static const char digits[] = "0123456789abcdef";
  std::string text = "#";
  // High half first: 200 is 12 * 16 + 8 and gives "c8".
  for (unsigned char channel : {c.r, c.g, c.b, c.a}) {
    text += digits[channel >> 4];
    text += digits[channel & 15];
  }
  return text;
}

std::optional<vmr::Coord> sizeOf(std::string_view width, std::string_view height) {
  float w = 0.75f, h = 0.5f;
  std::size_t at = 0;
  // The whole text must be a number: "1.5 " passes, "1.5in" fails and takes the other dimension
  // with it.
  const auto read = [&](std::string_view text, float &value) {
    at = 0;
    if (!readReal(text, at, value))
      return false;
    skipSpaces(text, at);
    return at == text.size();
  };
  const bool hasWidth = !width.empty(), hasHeight = !height.empty();
  if ((!hasWidth && !hasHeight) || (hasWidth && !read(width, w)) || (hasHeight && !read(height, h)))
    return std::nullopt;
  return vmr::Coord(w, h, 0);
}

std::string inchesText(float inches) {
  char digits[vmr::REAL_TEXT_CAPACITY];
  return std::string(digits, vmr::writeShortestText(digits, inches));
}

std::optional<std::string> labelOf(std::string_view label, const LabelNames &names) {
  if (label.empty())
    return std::nullopt;
  if (isHtmlText(label))
    return std::string(label.substr(1, label.size() - 2));
  std::string shown;
  for (std::size_t i = 0; i < label.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (label[i] != '\\' || i + 1 == label.size()) {
      shown += label[i];
      continue;
    }
    const char escaped = label[++i];
    switch (escaped) {
    case 'n':
    case 'l':
    case 'r': shown += '\n'; break;
    case 'N': shown += names.object; break;
    case 'G': shown += names.graph; break;
    case 'T': shown += names.tail; break;
    case 'H': shown += names.head; break;
    case 'E':
      shown += names.tail;
      shown += names.directed ? "->" : "--";
      shown += names.head;
      break;
    default: shown += escaped; break;
    }
  }
  return shown;
}

std::string labelText(std::string_view text) {
  std::string label;
  for (const char c : text) {
    // Doubling keeps labelOf from seeing an escape: a backslash and N in the text show as those
    // two characters, not as a name.
    if (c == '\\')
      label += "\\\\";
    else if (c == '\n')
      label += "\\n";
    else
      label += c;
  }
  return label;
}

bool isHtmlText(std::string_view text) {
  if (text.size() < 2 || text[0] != '<')
    return false;
  std::size_t nesting = 1;
  // The bracket that closes the first one must be the last character: "<a<b>c>" passes, "<a><b>"
  // closes too early.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '<')
      ++nesting;
    else if (text[i] == '>' && --nesting == 0)
      return i + 1 == text.size();
  }
  return false;
}

bool isBareText(std::string_view text) {
  if (text.empty())
    return false;
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (letter(text[0])) {
    for (const char c : text)
      if (!letter(c) && !isDigit(c))
        return false;
    return !isKeyword(text);
  }
  // A numeral: -?(digits(.digits*)?|.digits)
  std::size_t i = text[0] == '-' ? 1 : 0;
  // Digits on both sides of the point count together, so "5." and ".5" pass, "." and "-" do not.
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i]))
    ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i]))
      ++i, ++digits;
  }
  return digits > 0 && i == text.size();
}

std::string unquotableBecause(std::string_view text) {
  // Whether what is written so far ends a token of cgraph's quoted-string
  // scanner, so that a line feed there starts one.
  bool atBoundary = true;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\') {
      // A run is judged whole. Three backslashes before a quote become four with the one
      // appendQuoted adds; they pair up, and the quote would end the string.
      std::size_t run = 0;
      while (i < text.size() && text[i] == '\\')
        ++i, ++run;
      const bool odd = run % 2 == 1;
      if (odd && i == text.size())
        return "it ends in an odd number of backslashes";
      if (odd && text[i] == '"')
        return "an odd number of backslashes stands before a quote";
      if (odd && text[i] == '\n')
        return "an odd number of backslashes stands before a line feed";
      atBoundary = true;
      continue;
    }
    if (c == '"') {
      atBoundary = true;
      ++i;
      continue;
    }
    if (c == '\n' && atBoundary) {
      const bool alone = i + 1 == text.size() || text[i + 1] == '"' || text[i + 1] == '\\';
      if (alone)
        return "a line feed stands alone after a quote or backslashes, or at the start";
    }
    atBoundary = false;
    ++i;
  }
  return "";
}

// Backslashes go out unchanged, so unquotableBecause has to be asked first.
void appendQuoted(std::string &out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"')
      out += '\\';
    out += c;
  }
  out += '"';
}

std::string shownValue(std::string_view text) {
  const std::size_t SHOWN = 40;
  std::string shown = "\"";
  shown.append(text.substr(0, SHOWN));
  if (text.size() > SHOWN)
    shown += "...";
  shown += '"';
  return shown;
}

} // namespace dot
