#ifndef DOT_DOTSCAN_H
#define DOT_DOTSCAN_H

// A pass over DOT text before cgraph sees it. cgraph holds the whole graph
// and trusts its input in a few places, so the text is measured first:
//
// - what cgraph would build: upper bounds on its nodes, edges, subgraphs,
//   memberships and attribute slots, and from them the memory it would
//   take. DOT's edge statements multiply (`{a b c} -> {d e f}` makes nine
//   edges, `s -> s` over a named subgraph s makes |s|^2), and every
//   attribute name costs a slot in every object of its kind, so a few
//   kilobytes of text can ask for gigabytes; such text is refused before it
//   is parsed;
// - the shapes that reach faults in cgraph 2.42: a NUL byte, an unquoted ID
//   so long that the message about it overruns cgraph's error formatter;
// - `#` lines at the start of a line, which cgraph takes as preprocessor
//   line directives (they renumber its lines and name a file in its
//   messages); they are comments, so they are blanked in the text handed
//   over and messages keep the file's own line numbers.
//
// The tokens follow cgraph's scanner: comments (/* */, //, #), quoted
// strings with their \" and \<newline> escapes, HTML strings with nested
// <>, names, numerals (split before a trailing letter as cgraph splits
// them), the edge operators and single characters. The structure is only
// followed as far as the bounds need it: bodies in braces, attribute
// lists, edge statements and their operands.

#include <cstddef>
#include <string>
#include <string_view>

namespace dot {

/// The longest unquoted name or numeral taken: cgraph formats messages
/// naming a token with a va_list it reuses, which is only safe for messages
/// under 1024 bytes.
constexpr std::size_t MAX_UNQUOTED_ID = 512;
/// The longest piece cgraph's scanner takes at once (a quoted or HTML
/// string, a comment): its buffer doubles to hold one, counted in int, and
/// it exits the process when it cannot grow.
constexpr std::size_t MAX_PIECE_BYTES = 64u << 20;
/// The largest file taken: cgraph's scanner counts its buffer in int.
constexpr unsigned long long MAX_TEXT_BYTES = 1ull << 30;

/// Where a scan stopped. Lines and columns count from 1.
struct TextPosition {
  unsigned long long offset = 0;
  unsigned long long line = 0;
  unsigned long long column = 0;
};

/// What a scan found: on refusal where and why, and always the bounds.
struct ScanReport {
  bool accepted = false;
  TextPosition where;
  std::string reason;

  // Upper bounds on what cgraph builds from the text.
  unsigned long long nodes = 0;
  unsigned long long edges = 0;
  unsigned long long graphs = 0;
  /// Node and edge memberships in subgraphs, summed over all subgraphs.
  unsigned long long memberships = 0;
  /// Distinct attribute names, of any kind.
  unsigned long long attributeNames = 0;
  unsigned long long ids = 0;
  /// Where text follows the first graph, when it does.
  bool textAfterGraph = false;
  TextPosition afterGraph;
  /// The memory cgraph would take at most, and what the text is allowed.
  unsigned long long estimatedBytes = 0;
  unsigned long long allowedBytes = 0;
};

/// Scans text, blanking `#` directive lines in place. False, with the
/// report's reason, when the text is refused.
bool scanDot(std::string &text, ScanReport &report);

/// The memory a text of that many bytes may make cgraph take.
unsigned long long allowedBytesFor(unsigned long long textBytes);

/// Whether text starts, after white space, a byte order mark and comments,
/// with `strict`, `graph` or `digraph` (in any letter case).
bool startsLikeDot(std::string_view head);

/// The offset at which line (from 1) starts; the text's size past its end.
std::size_t lineStart(std::string_view text, unsigned long long line);

} // namespace dot

#endif
