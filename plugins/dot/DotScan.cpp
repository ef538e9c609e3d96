/*
 * Reads a DOT text token by token, without building a graph, and works out how much memory cgraph
 * could need for it. Lexer splits the text into tokens; Bounds feeds them one at a time to step,
 * which keeps a stack of open bodies and adds its counts to the ScanReport. scanDot then turns
 * those counts into a byte estimate and refuses the text if that exceeds an allowance, so the
 * counts must be complete before the estimate is made. Lexer and Bounds share the caller's string
 * by reference, and the scan may overwrite some of its bytes with spaces. startsLikeDot and
 * lineStart work on their own.
 */
#include "DotScan.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dot {

namespace {

typedef unsigned long long Count;

/// Counts saturate far below overflow: they only ever meet a budget.
constexpr Count SATURATED = 1ull << 62;

// b must not exceed SATURATED, or the subtraction wraps. Results of add and times keep to that, so
// they can be fed back in.
Count add(Count a, Count b) { return a >= SATURATED - b ? SATURATED : a + b; }
Count times(Count a, Count b) {
  // The zero test also keeps the division below from dividing by zero. That division finds the
  // overflow before it happens: 2^40 times 2^30 saturates because 2^40 is above 2^62 / 2^30 =
  // 2^32.
  if (a == 0 || b == 0)
    return 0;
  return a > SATURATED / b ? SATURATED : a * b;
}

// Bytes from 0x80 up count as letters, so a UTF-8 name stays one word without being decoded.
bool isLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Folds only ASCII capitals of word, so keyword has to be given in lower case: "DiGraph" matches
// "digraph".
bool sameWord(std::string_view word, const char *keyword) {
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
  // A longer word has matched every keyword letter by now; the length tells "nodes" from "node".
  return i == word.size();
}

enum class Kind { End, Name, Numeral, Quoted, Html, EdgeOp, Char };
enum class Keyword { None, Node, Edge, Graph, Digraph, Subgraph, Strict };

Keyword keywordOf(std::string_view word) {
  if (sameWord(word, "node"))
    return Keyword::Node;
  if (sameWord(word, "edge"))
    return Keyword::Edge;
  if (sameWord(word, "graph"))
    return Keyword::Graph;
  if (sameWord(word, "digraph"))
    return Keyword::Digraph;
  if (sameWord(word, "subgraph"))
    return Keyword::Subgraph;
  if (sameWord(word, "strict"))
    return Keyword::Strict;
  return Keyword::None;
}

struct Token {
  Kind kind = Kind::End;
  Keyword keyword = Keyword::None;
  char c = 0;
  /// The token's bytes: for strings their content, without the delimiters.
  std::size_t first = 0, last = 0;
  TextPosition at;
  // Only readWord sets keyword, so a quoted "node" is an ordinary ID while a bare node is not.
  bool isId() const {
    return (kind == Kind::Name && keyword == Keyword::None) || kind == Kind::Numeral ||
           kind == Kind::Quoted || kind == Kind::Html;
  }
};

/// cgraph's scanner, as far as token boundaries go.
class Lexer {
public:
  explicit Lexer(std::string &text) : text(text) {}

  /// The next token; false when the text is refused (reason set).
  bool next(Token &token);
  TextPosition position() const { return here; }
  /// What the text ends inside, if anything: cgraph's scanner keeps that
  /// state into the next text it reads.
  const char *endedInside = nullptr;
  TextPosition openedAt;
  const std::string &refusal() const { return reason; }
  TextPosition refusedAt() const { return refusedPosition; }

private:
  bool atEnd() const { return here.offset >= text.size(); }
  // Gives 0 past the end, so lookahead needs no length test. A NUL in the text also reads as 0,
  // which is why loops ask atEnd for the end and checkByte for a real NUL.
  unsigned char peek(std::size_t ahead = 0) const {
    const std::size_t at = here.offset + ahead;
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
  }
  // Needs a byte to be left. Columns count bytes, so a two-byte UTF-8 letter moves the column by
  // 2.
  void advance() {
    if (text[here.offset] == '\n') {
      ++here.line;
      here.column = 1;
    } else {
      ++here.column;
    }
    ++here.offset;
  }
  // The constant false lets a caller record the refusal and leave in one return statement.
  bool refuse(const TextPosition &at, std::string why) {
    refusedPosition = at;
    reason = std::move(why);
    return false;
  }
  bool skipToLineEnd(bool blank);
  bool skipComment();
  bool readQuoted(Token &token);
  bool readHtml(Token &token);
  bool readWord(Token &token);
  bool readNumeral(Token &token);
  bool atLineStart() const { return here.offset == 0 || text[here.offset - 1] == '\n'; }
  /// Refuses a piece longer than cgraph's scanner takes.
  bool checkPiece(const TextPosition &start, const char *what) {
    if (here.offset - start.offset <= MAX_PIECE_BYTES)
      return true;
    return refuse(start, std::string("resources: ") + what + " of more than " +
                             std::to_string(MAX_PIECE_BYTES) + " bytes, more than cgraph's scanner takes at once");
  }
  // Indexes the text directly, so call it only when atEnd is false.
  bool checkByte() {
    if (text[here.offset] != '\0')
      return true;
    return refuse(here, "malformed: a NUL byte (DOT text holds none)");
  }

  // Not const because skipToLineEnd writes spaces into it. Its length and its newlines stay as
  // they were, so offsets and line numbers taken before or after a write agree.
  std::string &text;
  TextPosition here{0, 1, 1};
  std::string reason;
  TextPosition refusedPosition;
};

// With blank set, the line is turned into spaces, so whoever parses the text after the scan finds
// nothing on it. It stops before the newline, which next then steps over and counts.
bool Lexer::skipToLineEnd(bool blank) {
  const TextPosition start = here;
  while (!atEnd() && peek() != '\n') {
    if (!checkByte())
      return false;
    if (blank)
      text[here.offset] = ' ';
    advance();
  }
  return checkPiece(start, "a comment line");
}

bool Lexer::skipComment() {
  const TextPosition start = here;
  advance();
  advance();
  while (!atEnd()) {
    if (!checkByte())
      return false;
    if (peek() == '*' && peek(1) == '/') {
      advance();
      advance();
      return checkPiece(start, "a comment");
    }
    advance();
  }
  // An unclosed comment is not refused here: next reaches the end and returns an End token, and
  // run turns endedInside into the refusal. Unclosed quoted and HTML strings take the same way.
  endedInside = "a comment";
  openedAt = start;
  return true;
}

bool Lexer::readQuoted(Token &token) {
  token.kind = Kind::Quoted;
  advance();
  token.first = here.offset;
  while (!atEnd()) {
    if (!checkByte())
      return false;
    const unsigned char c = peek();
    if (c == '"') {
      token.last = here.offset;
      advance();
      return checkPiece(token.at, "a quoted string");
    }
    // Steps over the backslash here and the escaped byte below, so in "a\"b" the inner quote does
    // not end the string, while in "a\\" the two backslashes pair up and the last quote does.
    // Other escapes need no care, as their second byte cannot end a string.
    if (c == '\\' && (peek(1) == '"' || peek(1) == '\\' || peek(1) == '\n')) {
      advance();
      if (!checkByte())
        return false;
    }
    advance();
  }
  token.last = here.offset;
  endedInside = "a quoted string";
  openedAt = token.at;
  return true;
}

bool Lexer::readHtml(Token &token) {
  token.kind = Kind::Html;
  advance();
  token.first = here.offset;
  // Counts the open '<', the token's own included. For <a<b>c> it goes 1, 2, 1, 0, and only the
  // last '>' ends the token.
  unsigned long long nesting = 1;
  while (!atEnd()) {
    if (!checkByte())
      return false;
    const unsigned char c = peek();
    if (c == '<') {
      ++nesting;
    } else if (c == '>' && --nesting == 0) {
      token.last = here.offset;
      advance();
      return checkPiece(token.at, "an HTML string");
    }
    advance();
  }
  token.last = here.offset;
  endedInside = "an HTML string";
  openedAt = token.at;
  return true;
}

bool Lexer::readWord(Token &token) {
  token.kind = Kind::Name;
  token.first = here.offset;
  while (!atEnd() && (isLetter(peek()) || isDigit(peek())))
    advance();
  token.last = here.offset;
  token.keyword = keywordOf(std::string_view(text).substr(token.first, token.last - token.first));
  // Exactly MAX_UNQUOTED_ID bytes still pass. Quoted strings are held to MAX_PIECE_BYTES instead,
  // hence the advice to quote.
  if (token.last - token.first > MAX_UNQUOTED_ID)
    return refuse(token.at, "resources: an unquoted name of " +
                                std::to_string(token.last - token.first) +
                                " bytes, more than the " + std::to_string(MAX_UNQUOTED_ID) +
                                " cgraph can report on; quote it");
  return true;
}

// [-]?(digits(.digits*)? | .digits), ended before a letter or a '.' that
// cgraph splits off.
bool Lexer::readNumeral(Token &token) {
  token.kind = Kind::Numeral;
  token.first = here.offset;
  // next calls this only when a digit follows the optional '-' and '.', so the numeral never comes
  // out empty or as a bare sign.
  if (peek() == '-')
    advance();
  if (peek() == '.') {
    advance();
    while (isDigit(peek()))
      advance();
  } else {
    while (isDigit(peek()))
      advance();
    // Takes one '.' at most: "1.5.2" gives 1.5 and then .2, and "12ab" gives 12 and then the word
    // ab.
    if (peek() == '.') {
      advance();
      while (isDigit(peek()))
        advance();
    }
  }
  token.last = here.offset;
  if (token.last - token.first > MAX_UNQUOTED_ID)
    return refuse(token.at, "resources: an unquoted numeral of " +
                                std::to_string(token.last - token.first) +
                                " bytes, more than the " + std::to_string(MAX_UNQUOTED_ID) +
                                " cgraph can report on; quote it");
  return true;
}

// Skips blanks and comments in a loop, then picks the reader by the first byte left. At the end of
// the text the token stays of kind End, the default, with its position set.
bool Lexer::next(Token &token) {
  token = Token();
  for (;;) {
    if (atEnd()) {
      token.at = here;
      return true;
    }
    if (!checkByte())
      return false;
    const unsigned char c = peek();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      advance();
    } else if (c == '#') {
      // A '#' starts a comment anywhere between tokens, but only a line that begins with one is
      // blanked; atLineStart is asked while here still stands on the '#'.
      if (!skipToLineEnd(atLineStart()))
        return false;
    } else if (c == '/' && peek(1) == '/') {
      if (!skipToLineEnd(false))
        return false;
    } else if (c == '/' && peek(1) == '*') {
      if (!skipComment())
        return false;
    } else {
      break;
    }
  }
  token.at = here;
  const unsigned char c = peek();
  if (c == '"')
    return readQuoted(token);
  if (c == '<')
    return readHtml(token);
  if (isLetter(c))
    return readWord(token);
  if (c == '-' && (peek(1) == '>' || peek(1) == '-')) {
    token.kind = Kind::EdgeOp;
    advance();
    advance();
    return true;
  }
  // A '-' belongs to a numeral only with a digit or '.digit' behind it: "a-5" is the name a and
  // the numeral -5, while "a - b" has a Char token in the middle.
  if (isDigit(c) || (c == '.' && isDigit(peek(1))) ||
      (c == '-' && (isDigit(peek(1)) || (peek(1) == '.' && isDigit(peek(2))))))
    return readNumeral(token);
  token.kind = Kind::Char;
  token.c = char(c);
  advance();
  return true;
}

// --- the structure, as far as the bounds need it ---------------------------------

/// One body in braces: the root graph's or a subgraph's.
struct Body {
  /// The members its tokens add, at most.
  Count members = 0;
  /// The subgraph's name key; empty for an anonymous body.
  std::string name;
  bool named = false;
  /// The operand sizes of the edge statement being read.
  std::vector<Count> operands;
  // Set when the next operand extends the chain; while it is false, a new operand starts a new
  // statement.
  bool afterEdgeOp = false;
  /// Where its '{' stands.
  TextPosition at;
};

// Estimates upwards without resolving names to objects: repeated mentions of a node count again.
// Operands are kept per body, so an edge statement waits unharmed while a subgraph inside it is
// read.
class Bounds {
public:
  Bounds(std::string &text, ScanReport &report) : text(text), lexer(text), report(report) {}
  bool run();

private:
  /// What the next ID means, set by the tokens before it.
  enum class Expect { Anything, Value, Port, SubgraphName };

  bool step(const Token &token);
  bool atStatementLevel() const { return !bodies.empty() && brackets == 0; }
  Body &body() { return bodies.back(); }
  /// The number of subgraphs around the current body.
  Count depth() const { return bodies.size() - 1; }

  void addOperand(Count size);
  void finishStatement();
  void commitPendingNode();
  void openBody(std::string name, bool named, const TextPosition &at);
  void closeBody();
  void referSubgraph(const std::string &name);
  /// Counts the attribute name read in a list once it can grow no more.
  void closeName() {
    if (nameOpen)
      attributeNames.insert(lastRawName);
    nameOpen = false;
  }

  /// The text cgraph would give an ID, without the characters its escapes
  /// touch: two IDs cgraph holds equal always get the same key.
  std::string nameKey(const Token &token) const;
  /// An attribute name as written: two names cgraph holds different never
  /// get the same key.
  std::string rawKey(const Token &token) const;

  std::string &text;
  Lexer lexer;
  ScanReport &report;
  std::vector<Body> bodies;
  // One counter serves all bodies, because step ignores braces while it is above zero, so no body
  // opens or closes inside an attribute list.
  Count brackets = 0;
  Expect expect = Expect::Anything;
  /// An ID at statement level whose meaning the next token tells.
  bool pendingId = false;
  /// A '+' was read after an ID: the next string continues it.
  bool concatenating = false;
  std::string subgraphName;
  bool subgraphNamed = false;
  bool afterSubgraphKeyword = false;
  /// The attribute name being read, and whether it may still grow by '+'.
  std::string lastRawName;
  bool nameOpen = false;
  /// The nodes each subgraph name has gathered, summed over its bodies.
  std::unordered_map<std::string, Count> subgraphSizes;
  std::unordered_set<std::string> attributeNames;
  bool rootClosed = false;
  /// A ',' followed a node at statement level.
  bool listGoesOn = false;
};

std::string Bounds::nameKey(const Token &token) const {
  // For example, a\"b becomes ab. Two different names that fall together only add up their sizes,
  // which raises the edge count and never lowers it.
  std::string key;
  for (std::size_t i = token.first; i < token.last; ++i) {
    const char c = text[i];
    if (c != '\\' && c != '"' && c != '\n' && c != '\r')
      key += c;
  }
  return key;
}

std::string Bounds::rawKey(const Token &token) const {
  // The leading digit is the token's kind, so <a> and "a" stay two names. One name written in two
  // ways may count twice, which errs upwards.
  std::string key(1, char('0' + int(token.kind)));
  key.append(text, token.first, token.last - token.first);
  return key;
}

void Bounds::addOperand(Count size) {
  listGoesOn = false;
  if (bodies.empty())
    return;
  Body &b = body();
  // Without an edge operator before it, this operand belongs to a new statement, so the edges of
  // the previous one are counted first.
  if (!(b.afterEdgeOp && !b.operands.empty()))
    finishStatement();
  b.operands.push_back(size);
  b.afterEdgeOp = false;
}

void Bounds::finishStatement() {
  if (bodies.empty())
    return;
  Body &b = body();
  Count made = 0;
  // Neighbouring operands are joined completely: {a b} -> {c d e} -> f has sizes 2, 3, 1 and makes
  // 2*3 + 3*1 = 9 edges. Each also counts as a member of every subgraph around it.
  for (std::size_t i = 1; i < b.operands.size(); ++i)
    made = add(made, times(b.operands[i - 1], b.operands[i]));
  report.edges = add(report.edges, made);
  report.memberships = add(report.memberships, times(made, depth()));
  b.operands.clear();
  b.afterEdgeOp = false;
}

// Settles a waiting ID as a node once the next token has shown it is no attribute name. Every
// mention counts: "a -> b; a -> c" gives 4 nodes. Does nothing when no ID waits, so step can call
// it freely.
void Bounds::commitPendingNode() {
  if (!pendingId || bodies.empty())
    return;
  pendingId = false;
  concatenating = false;
  report.nodes = add(report.nodes, 1);
  report.memberships = add(report.memberships, depth());
  body().members = add(body().members, 1);
  // cgraph takes "a, b, c" as one operand of an edge statement.
  if (listGoesOn && !body().operands.empty()) {
    // In "a, b -> c" the b widens the operand of a from 1 to 2, so the statement makes 2*1 edges.
    body().operands.back() = add(body().operands.back(), 1);
    listGoesOn = false;
    return;
  }
  listGoesOn = false;
  addOperand(1);
}

void Bounds::openBody(std::string name, bool named, const TextPosition &at) {
  // The root is left out here; estimatedBytes adds it as one more graph.
  if (!bodies.empty())
    report.graphs = add(report.graphs, 1);
  Body b;
  b.name = std::move(name);
  b.named = named;
  b.at = at;
  bodies.push_back(std::move(b));
}

void Bounds::closeBody() {
  commitPendingNode();
  finishStatement();
  // Moved out before pop_back destroys it; from then on body() is the enclosing one.
  Body closed = std::move(body());
  bodies.pop_back();
  if (bodies.empty()) {
    rootClosed = true;
    return;
  }
  Count size = closed.members;
  if (closed.named) {
    // A name may be opened again: after "subgraph s {a b}" and "subgraph s {c}" the second operand
    // has size 3, not 1.
    Count &gathered = subgraphSizes[closed.name];
    gathered = add(gathered, closed.members);
    size = gathered;
  }
  // Only this body's members go up. Those of earlier bodies of the same name were passed on when
  // they closed.
  body().members = add(body().members, closed.members);
  addOperand(size);
}

// Handles a subgraph named without a body, with the size gathered so far: after "subgraph s {a
// b}", "c -> subgraph s" makes 1*2 edges. An unknown name has size 0 and makes none.
void Bounds::referSubgraph(const std::string &name) {
  report.graphs = add(report.graphs, 1);
  const auto found = subgraphSizes.find(name);
  addOperand(found == subgraphSizes.end() ? 0 : found->second);
}

// Advances the state by one token. An ID's role often shows only in the token after it, so IDs are
// held back and settled by what follows; the order of the tests below matters.
bool Bounds::step(const Token &token) {
  // A subgraph keyword is followed by a name, a body, or both.
  if (afterSubgraphKeyword) {
    if (token.isId() && (!subgraphNamed || concatenating)) {
      subgraphName += nameKey(token);
      subgraphNamed = true;
      concatenating = false;
      return true;
    }
    if (token.kind == Kind::Char && token.c == '+' && subgraphNamed) {
      concatenating = true;
      return true;
    }
    afterSubgraphKeyword = false;
    concatenating = false;
    if (token.kind == Kind::Char && token.c == '{') {
      openBody(subgraphName, subgraphNamed, token.at);
      return true;
    }
    // No body followed, so this was a reference. The token at hand is not used up and goes through
    // the rest of step.
    if (subgraphNamed)
      referSubgraph(subgraphName);
  }

  if (token.isId()) {
    report.ids = add(report.ids, 1);
    if (bodies.empty())
      return true;
    if (concatenating) {
      concatenating = false;
      // Extends a name not yet settled. A continued value or port falls through and is dropped.
      if (nameOpen || (pendingId && brackets == 0))
        lastRawName += rawKey(token);
      return true;
    }
    closeName();
    if (expect == Expect::Value || expect == Expect::Port) {
      expect = Expect::Anything;
      return true;
    }
    if (brackets > 0) {
      lastRawName = rawKey(token);
      nameOpen = true;
      return true;
    }
    // Two IDs in a row, as in "a b", are two statements, so the first becomes a node now.
    commitPendingNode();
    pendingId = true;
    lastRawName = rawKey(token);
    return true;
  }

  // Must come before closeName, which would otherwise count the name before its continuation is
  // read.
  if (token.kind == Kind::Char && token.c == '+') {
    concatenating = true;
    return true;
  }
  concatenating = false;
  closeName();

  if (token.kind == Kind::Char && token.c == '=') {
    // "a = b" in a body sets a graph attribute, so the waiting ID counts as an attribute name and
    // not as a node.
    if (pendingId && atStatementLevel()) {
      pendingId = false;
      attributeNames.insert(lastRawName);
    }
    expect = Expect::Value;
    return true;
  }
  if (token.kind == Kind::Char && token.c == ':') {
    // The ID before ':' is a node, and the one after it is skipped as a port; "a:p:n" comes
    // through here twice.
    commitPendingNode();
    expect = Expect::Port;
    return true;
  }
  expect = Expect::Anything;
  if (bodies.empty()) {
    if (token.kind == Kind::Char && token.c == '{')
      openBody("", false, token.at);
    return true;
  }
  if (token.kind == Kind::Char && token.c == '[') {
    // The operands stay in place: in "a -> b [color=red]" the edge is counted when the next
    // statement starts or the body closes.
    commitPendingNode();
    ++brackets;
    return true;
  }
  if (token.kind == Kind::Char && token.c == ']') {
    if (brackets > 0)
      --brackets;
    return true;
  }
  if (brackets > 0)
    return true;

  commitPendingNode();
  if (token.kind == Kind::Char && token.c == ',' && !body().operands.empty()) {
    listGoesOn = true;
    return true;
  }
  listGoesOn = false;
  if (token.kind == Kind::EdgeOp) {
    if (!body().operands.empty())
      body().afterEdgeOp = true;
    return true;
  }
  if (token.kind == Kind::Name && token.keyword == Keyword::Subgraph) {
    afterSubgraphKeyword = true;
    subgraphName.clear();
    subgraphNamed = false;
    return true;
  }
  if (token.kind == Kind::Char && token.c == '{') {
    openBody("", false, token.at);
    return true;
  }
  if (token.kind == Kind::Char && token.c == '}') {
    closeBody();
    return true;
  }
  // Keywords, ';', ',' and anything else end the statement.
  finishStatement();
  return true;
}

// Drives the scan to the End token, which also goes through step. On a refusal, report holds the
// place and the reason, and its counts are partial.
bool Bounds::run() {
  Token token;
  do {
    if (!lexer.next(token)) {
      report.where = lexer.refusedAt();
      report.reason = lexer.refusal();
      return false;
    }
    // Only the first token after the root's '}' is noted. This is no refusal, and scanning goes
    // on.
    if (rootClosed && !report.textAfterGraph && token.kind != Kind::End) {
      report.textAfterGraph = true;
      report.afterGraph = token.at;
    }
    // Tested before the open braces: an unclosed string or comment usually hides the '}' too, and
    // its start is the more useful place to report.
    if (token.kind == Kind::End && lexer.endedInside != nullptr) {
      report.where = lexer.openedAt;
      report.reason = std::string("truncated: the text ends inside ") + lexer.endedInside +
                      " that starts here";
      return false;
    }
    if (token.kind == Kind::End && !bodies.empty()) {
      report.where = body().at;
      report.reason = "truncated: the text ends before the '}' of the '{' here";
      return false;
    }
    if (!step(token))
      return false;
  } while (token.kind != Kind::End);
  closeName();
  report.attributeNames = attributeNames.size();
  return true;
}

// What cgraph 2.42 takes, measured with a counting allocator and rounded up:
// a node about 270 bytes, an edge about 260, a membership in a subgraph about
// 80, an attribute slot 8, a string some 60 bytes besides its text.
constexpr Count NODE_BYTES = 320;
constexpr Count EDGE_BYTES = 320;
constexpr Count MEMBERSHIP_BYTES = 96;
constexpr Count GRAPH_BYTES = 4096;
/// What cgraph takes for any graph at all: the root, its dictionaries.
constexpr Count BASE_BYTES = 64u << 10;
constexpr Count SLOT_BYTES = 8;
constexpr Count STRING_BYTES = 64;

// Weighs the counts by the constants above, saturating throughout. For "digraph{a->b}", 13 bytes:
// 2*320 + 320 + 4096 + 2*64 + 65536 + 2*13 = 70746.
Count estimatedBytes(const ScanReport &r, Count textBytes) {
  Count bytes = times(NODE_BYTES, r.nodes);
  bytes = add(bytes, times(EDGE_BYTES, r.edges));
  bytes = add(bytes, times(MEMBERSHIP_BYTES, r.memberships));
  bytes = add(bytes, times(GRAPH_BYTES, add(r.graphs, 1)));
  const Count objects = add(add(r.nodes, r.edges), add(r.graphs, 1));
  // Charges a slot for every attribute name on every node, edge and graph. This product can
  // dominate: 1000 names on 10000 nodes come to 80 million bytes.
  bytes = add(bytes, times(times(SLOT_BYTES, r.attributeNames), objects));
  bytes = add(bytes, times(STRING_BYTES, r.ids));
  return add(add(bytes, BASE_BYTES), times(2, textBytes));
}

// Rounds up, so 1 byte shows as 1 MiB and an estimate just over a limit is not shown below its
// true size.
std::string mebibytes(Count bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

} // namespace

unsigned long long allowedBytesFor(unsigned long long textBytes) {
  const Count FLOOR = 512ull << 20;
  // The 512 MiB floor holds up to 8 MiB of text; beyond that, 64 bytes are allowed per byte of
  // text.
  Count allowed = std::max(FLOOR, times(64, textBytes));
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // Half the physical memory caps even the floor: a machine with 512 MiB allows 256 MiB. If
  // sysconf cannot tell, there is no cap.
  if (pages > 0 && pageSize > 0)
    allowed = std::min(allowed, times(Count(pages), Count(pageSize)) / 2);
  return allowed;
}

// Resets report first, so nothing from an earlier scan survives. Lines starting with '#' may
// already be blanked in text even when the result is false.
bool scanDot(std::string &text, ScanReport &report) {
  report = ScanReport();
  if (text.size() > MAX_TEXT_BYTES) {
    report.reason = "resources: " + std::to_string(text.size()) + " bytes of DOT, more than the " +
                    std::to_string(MAX_TEXT_BYTES) + " cgraph can read";
    return false;
  }
  Bounds bounds(text, report);
  if (!bounds.run())
    return false;
  // Runs only after a complete scan, since partial counts would give too low an estimate.
  report.estimatedBytes = estimatedBytes(report, text.size());
  report.allowedBytes = allowedBytesFor(text.size());
  if (report.estimatedBytes > report.allowedBytes) {
    report.reason = "resources: the graph this text describes could take cgraph " +
                    mebibytes(report.estimatedBytes) + " (up to " + std::to_string(report.nodes) +
                    " nodes, " + std::to_string(report.edges) + " edges, " +
                    std::to_string(report.attributeNames) + " attribute names), more than the " +
                    mebibytes(report.allowedBytes) + " allowed for " +
                    std::to_string(text.size()) + " bytes of text";
    return false;
  }
  report.accepted = true;
  return true;
}

// Looks for graph or digraph, with at most one strict before it, past a UTF-8 byte order mark,
// blanks and comments. It does not look at what follows the keyword.
bool startsLikeDot(std::string_view head) {
  std::size_t i = 0;
  if (head.substr(0, 3) == "\xEF\xBB\xBF")
    i = 3;
  bool strictSeen = false;
  for (;;) {
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' ||
                               head[i] == '\n' || head[i] == '\f' || head[i] == '\v'))
      ++i;
    if (i >= head.size())
      return false;
    if (head[i] == '#' || head.substr(i, 2) == "//") {
      while (i < head.size() && head[i] != '\n')
        ++i;
      continue;
    }
    if (head.substr(i, 2) == "/*") {
      const std::size_t end = head.find("*/", i + 2);
      // A comment that does not end within head hides whatever comes next, so the answer is false.
      if (end == std::string_view::npos)
        return false;
      i = end + 2;
      continue;
    }
    std::size_t end = i;
    while (end < head.size() && (isLetter(static_cast<unsigned char>(head[end])) ||
                                 isDigit(static_cast<unsigned char>(head[end]))))
      ++end;
    // Takes the whole run of letters and digits, so "graphics" is not mistaken for graph. Any
    // other first character gives an empty word and so false.
    const Keyword word = keywordOf(head.substr(i, end - i));
    if (word == Keyword::Strict && !strictSeen) {
      strictSeen = true;
      i = end;
      continue;
    }
    return word == Keyword::Graph || word == Keyword::Digraph;
  }
}

std::size_t lineStart(std::string_view text, unsigned long long line) {
  std::size_t at = 0;
  for (unsigned long long l = 1; l < line; ++l) {
    const std::size_t newline = text.find('\n', at);
    if (newline == std::string_view::npos)
      return text.size();
    at = newline + 1;
  }
  return at;
}

} // namespace dot
