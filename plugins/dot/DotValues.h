#ifndef DOT_DOTVALUES_H
#define DOT_DOTVALUES_H

// The text of DOT's drawing attributes, read and written by both
// directions, and how IDs are written so that cgraph reads back exactly the
// text that was meant. docs/dot.md gives the mapping.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vemra/Color.h>
#include <vemra/Vector.h>

namespace dot {

// --- drawing attributes ------------------------------------------------------------

/// A node's pos, "x,y" or "x,y,z" in points with an optional "!", as a
/// layout coordinate (points / POINTS_PER_UNIT).
std::optional<vmr::Coord> positionOf(std::string_view pos);
/// "x,y!" (or "x,y,z!" when z is not 0), in points.
std::string positionText(const vmr::Coord &at);

/// An edge's pos, a B-spline "[s,x,y] [e,x,y] p0 p1 ... p3m", as the points
/// where its cubic pieces meet (p3, p6, ..., p3(m-1)): the bends of a
/// polyline through the curve. Only the first spline of a ';' list counts.
std::optional<std::vector<vmr::Coord>> bendsOf(std::string_view pos);
/// A spline whose pieces are straight, from `from` through every bend to
/// `to`: each piece a, b is written a a b b, so that bendsOf gives the
/// bends back exactly.
std::string splineText(const vmr::Coord &from, const std::vector<vmr::Coord> &bends,
                       const vmr::Coord &to);

/// A colour as Graphviz reads it: a name of its tables (in the scheme, when
/// one is given), "#rrggbb[aa]", "H,S,V"; of a colour list ("red:blue",
/// "red;0.3:blue") the first colour. Empty or unknown text has none.
std::optional<vmr::Color> colorOf(std::string_view text, std::string_view scheme);
/// "#rrggbbaa".
std::string colorText(const vmr::Color &c);

/// width and height in inches, either of which may be empty (Graphviz's
/// defaults, 0.75 and 0.5, stand in); none when both are.
std::optional<vmr::Coord> sizeOf(std::string_view width, std::string_view height);
/// A length in inches: the shortest text of the float.
std::string inchesText(float inches);

/// What a label shows: its escapes \n, \l, \r as line breaks, \N, \G, \E,
/// \T, \H as the names they stand for, \\ as a backslash, any other
/// escaped character as itself. An HTML label (held as "<...>") shows its
/// markup. Empty text shows nothing (none).
struct LabelNames {
  std::string_view object, graph, tail, head;
  bool directed = true;
};
std::optional<std::string> labelOf(std::string_view label, const LabelNames &names);
/// The label text that shows exactly text.
std::string labelText(std::string_view text);

// --- IDs ------------------------------------------------------------------------------

/// Whether text is an HTML string as cgraph reads one: "<", a content whose
/// brackets nest, ">". Its content is text without the outer brackets.
bool isHtmlText(std::string_view text);

/// Whether text can stand bare: a name ([A-Za-z_][A-Za-z_0-9]*) that is no
/// keyword, or a plain numeral.
bool isBareText(std::string_view text);

/// Why text cannot be written in double quotes so that cgraph reads it back
/// as it is, or empty when it can. cgraph keeps every character of a quoted
/// string but for \" (a quote) and \<newline> (nothing), and drops a line
/// feed that stands alone before a quote or a backslash; so an odd run of
/// backslashes cannot stand before a quote, a line feed or the end, nor a
/// lone line feed after a quote or a pair of backslashes.
std::string unquotableBecause(std::string_view text);

/// Appends text in double quotes, a quote as \".
void appendQuoted(std::string &out, std::string_view text);

/// A value for a failure message: quoted, cut to a few dozen bytes.
std::string shownValue(std::string_view text);

} // namespace dot

#endif
