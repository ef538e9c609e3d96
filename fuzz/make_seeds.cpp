// Writes the builder-made seeds of the fuzz targets:
//
//   make-seeds CORPUS_DIR [EXAMPLES_DIR]
//
// into CORPUS_DIR/import, CORPUS_DIR/dataset, CORPUS_DIR/value_text and
// CORPUS_DIR/roundtrip, each named seed-<what>. With EXAMPLES_DIR its *.vmrb files are copied into the
// import corpus too. The output is deterministic, so a rerun only rewrites
// the same bytes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "VmrbBuilder.h"

using namespace vmrbtest;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exactly as built, and truncation drops the tail of a longer file
// left from an earlier run. The result is the stream's state, so a failed open shows here as well
// as a failed write.
bool save(const fs::path &dir, const std::string &name, const std::string &bytes) {
  std::ofstream out(dir / ("seed-" + name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// The defaults and one node and one edge value of a property of each class,
// in the binary form of its value type.
void oneOfEach(VmrbBuilder &b, const std::string &type) {
  using namespace vmrbtest;
  // A graph property's edge values are sets of edges.
  const auto edgeValue = [&](int which) {
    // Answers false when the type's edge values have the same binary form as its node values; the
    // caller then falls back to value(). The set {0, 1} names two edges, so the file under
    // construction must have at least that many.
    if (type == TYPE_GRAPH)
      b.edgeSetValue(which == 0 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{0, 1});
    else if (type == TYPE_LAYOUT)
      b.coordList(which == 0 ? std::vector<Coord>{} : std::vector<Coord>{{1, 1, 0}});
    else
      return false;
    return true;
  };
  // which 0 gives a plain or empty value, which 1 one that differs from it, so a reader that mixes
  // up defaults and records is noticed. For a graph property the second value is graph id 1, which
  // the caller must have written as a subgraph.
  const auto value = [&](int which) {
    if (type == TYPE_GRAPH)
      b.graphIdValue(which == 0 ? 0 : 1);
    else if (type == TYPE_DOUBLE)
      b.doubleValue(which == 0 ? 0.0 : 2.5);
    else if (type == TYPE_LAYOUT || type == TYPE_SIZE)
      b.coordValue(which == 0 ? 0.f : 1.5f, 2.f, -3.f);
    else if (type == TYPE_COLOR)
      b.colorValue(which == 0 ? 0 : 255, 0, 128, 255);
    else if (type == TYPE_INTEGER)
      b.intValue(which == 0 ? 0 : -7);
    else if (type == TYPE_BOOLEAN)
      b.boolValue(which != 0);
    else if (type == TYPE_STRING)
      b.stringValue(which == 0 ? "" : "label");
    else if (type == TYPE_SIZE_LIST || type == TYPE_COORD_LIST)
      b.coordList(which == 0 ? std::vector<Coord>{} : std::vector<Coord>{{1, 2, 3}, {4, 5, 6}});
    else if (type == TYPE_COLOR_LIST)
      b.colorList(which == 0 ? std::vector<Rgba>{} : std::vector<Rgba>{{1, 2, 3, 4}});
    else if (type == TYPE_DOUBLE_LIST)
      b.doubleList(which == 0 ? std::vector<double>{} : std::vector<double>{0.5, -1e300});
    else if (type == TYPE_INTEGER_LIST)
      b.intList(which == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{1, -1});
    else if (type == TYPE_BOOLEAN_LIST)
      b.boolList(which == 0 ? std::vector<bool>{} : std::vector<bool>{true, false});
    else
      b.stringList(which == 0 ? std::vector<std::string>{}
                              : std::vector<std::string>{"a", "b\"c"});
  };
  // The order is that of a property body: node default, edge default, node count and records, edge
  // count and records. With node 1 and edge 0 as the recorded ones, the file needs two nodes and
  // one edge at least.
  value(0);
  if (!edgeValue(0))
    value(0);
  b.valueCount(1).nodeRecord(1);
  value(1);
  b.valueCount(1).edgeRecord(0);
  if (!edgeValue(1))
    value(1);
}


// --- generated files ---
//
// Valid files made from a fixed seed: random graphs with many subgraphs over
// wide ranges, hierarchies nested at random, properties of every class on
// random graphs with node and edge values (reals with NaN, infinities and
// subnormals among them), path properties, repeated property records, and
// nested attribute sets. They give a fuzzer the shapes a byte-level mutator
// rarely builds on its own. The random numbers are drawn with a plain
// modulo, so every standard library gives the same files.

class Random {
public:
  // The C++ standard fixes the sequence of mt19937 for a given seed but not the results of its
  // distributions, which is why below() reduces the raw number itself.
  explicit Random(std::uint32_t seed) : engine(seed) {}
  /// 0 to n - 1; 0 when n is 0.
  std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : std::uint32_t(engine() % n); }
  // percent(0) is never true and percent(100) always is. Each call uses up one number even so,
  // which means that adding, dropping or moving a call changes everything drawn after it, and with
  // it the generated files.
  bool percent(std::uint32_t p) { return below(100) < p; }
  std::uint32_t bits() { return std::uint32_t(engine()); }
  template <typename T>
  const T &pick(const std::vector<T> &from) {
    // The vector must not be empty: below(0) answers 0, which would index past its end. The result
    // refers into the vector, so for a temporary one it has to be copied within the same
    // expression.
    return from[below(std::uint32_t(from.size()))];
  }

private:
  std::mt19937 engine;
};

// Seven draws in ten take an edge value from the table, the rest any 64-bit pattern, which may be
// a NaN with an unusual payload or a subnormal.
double randomDouble(Random &r) {
  // Includes both zeros, the smallest subnormal, the smallest normal and the largest finite value.
  // The last entry is 2^53 + 1, which no double can hold, so it is stored as 9007199254740992.
  static const std::vector<double> specials = {
      0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3, 2.5, -7.25, 1e300, -1e-300, 5e-324, 2.2250738585072014e-308,
      1.7976931348623157e308, std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 123456789.0,
      9007199254740993.0};
  if (r.percent(70))
    return r.pick(specials);
  const std::uint64_t pattern = std::uint64_t(r.bits()) << 32 | r.bits();
  double v;
  // Copying the bytes is the defined way to view an integer's bits as a double; a pointer cast
  // would break the aliasing rules.
  std::memcpy(&v, &pattern, sizeof v);
  return v;
}

float randomFloat(Random &r) {
  // The float counterparts of the table in randomDouble. Here 16777217 is 2^24 + 1, one past the
  // range where floats hold every integer, and it is stored as 16777216.
  static const std::vector<float> specials = {
      0.f, -0.f, 1.f, -1.f, 0.1f, 1.f / 3, 1.5f, -3.f, 1e-45f, 1.17549435e-38f, 3.4028235e38f, 16777217.f,
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN()};
  if (r.percent(70))
    return r.pick(specials);
  const std::uint32_t pattern = r.bits();
  float v;
  std::memcpy(&v, &pattern, sizeof v);
  return v;
}

std::int32_t randomInt(Random &r) {
  // The minimum is written as a subtraction because 2147483648 alone does not fit an int, so its
  // negation would have a wider type.
  static const std::vector<std::int32_t> specials = {0, 1, -1, 42, -7, 2147483647, -2147483647 - 1};
  return r.percent(60) ? r.pick(specials) : std::int32_t(r.bits());
}

std::string randomString(Random &r) {
  // The explicit length 10 keeps the bytes after the NUL; built from the literal alone, the string
  // would end after "nul". The other entries cover quotes to be escaped, multi-byte characters,
  // bytes that are not UTF-8, and blanks at both ends.
  static const std::vector<std::string> specials = {
      "", "a", "label", "with \"quotes\" and \\ backslash", "caf\xc3\xa9 \xe2\x82\xac", "not utf-8 \xff\xfe",
      std::string("nul\0inside", 10), "VemraBitmapDir/icon.png", "(1, 2)", " lead and trail ",
      "line\nbreak\ttab"};
  if (r.percent(80))
    return r.pick(specials);
  // Usually 0 to 23 bytes, in one case of ten up to 399. The bytes are drawn from the whole range
  // 0 to 255, so NULs, quotes and broken UTF-8 turn up here as well.
  std::string s(r.below(r.percent(10) ? 400 : 24), '\0');
  for (char &c : s)
    c = char(r.below(256));
  return s;
}

// Braces evaluate their elements from left to right, so x, y and z take consecutive draws in that
// order. Passed as function arguments, the draws would have no fixed order and the files could
// differ between compilers.
Coord randomCoord(Random &r) { return {randomFloat(r), randomFloat(r), randomFloat(r)}; }

Rgba randomColor(Random &r) {
  // Braced for the same reason as in randomCoord: red, green, blue and alpha are drawn in this
  // order.
  return {std::uint8_t(r.below(256)), std::uint8_t(r.below(256)), std::uint8_t(r.below(256)),
          std::uint8_t(r.below(256))};
}

/// A list length: mostly short, now and then empty or long.
std::uint32_t listLength(Random &r) {
  // In all about 15% of lists are empty, 4% have 50 to 199 elements (5% of the remaining 85%), and
  // the others 1 to 6.
  if (r.percent(15))
    return 0;
  return r.percent(5) ? 50 + r.below(150) : 1 + r.below(6);
}

/// Ascending distinct ids below limit, about count of them.
std::vector<std::uint32_t> ascendingIds(Random &r, std::uint32_t limit, std::uint32_t count) {
  std::vector<std::uint32_t> ids;
  // Without this, below(0) would keep answering 0 and the list would name an element that does not
  // exist.
  if (limit == 0)
    return ids;
  // Draws may repeat and repeats are dropped below, so the result can be shorter than count: with
  // limit 3 and count 10 it has at most three ids. Callers must take the size of the result, not
  // count, for what they write.
  for (std::uint32_t i = 0; i < count; ++i)
    ids.push_back(r.below(limit));
  std::sort(ids.begin(), ids.end());
  // unique removes neighbouring duplicates alone, hence the sort before it.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

/// A data set in its text form, with entries of every type; depth levels of
/// nested sets at most.
std::string randomDataSet(Random &r, unsigned int depth) {
  // Keys are taken from this short list most of the time, so one set often holds the same key
  // twice, possibly with different types. The empty key and those with quotes or a backslash
  // exercise the quoting.
  static const std::vector<std::string> keys = {"name", "k", "a \"quoted\" key", "", "view", "\\"};
  static const std::vector<std::string> gaps = {" ", "  ", "\t", "\n", " \r\n "};
  // Escapes the quote and the backslash and passes all other bytes through, line breaks and NULs
  // included. For example a"b becomes "a\"b".
  const auto quote = [](const std::string &text) {
    std::string q = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\')
        q += '\\';
      q += c;
    }
    return q + "\"";
  };
  // 17 significant digits are enough to get a double back exactly, and 9 a float, which widens to
  // double without loss. NaN and the infinities are spelled out because printf's text for them
  // differs between platforms, for instance in the sign of a NaN.
  const auto real = [](double v, int digits) {
    // NaN is the one value that differs from itself.
    if (v != v)
      return std::string("nan");
    if (v == std::numeric_limits<double>::infinity())
      return std::string("inf");
    if (v == -std::numeric_limits<double>::infinity())
      return std::string("-inf");
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return std::string(text);
  };
  std::string text;
  // 0 to 5 entries, so the text can be empty at any level, the nested ones included.
  const std::uint32_t entries = r.below(6);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::string gap = r.percent(70) ? " " : r.pick(gaps);
    // The other keys are "k" with the entry's index, such as k3, which no other entry of this set
    // gets.
    const std::string key = quote(r.percent(70) ? r.pick(keys) : keys[1] + std::to_string(i));
    std::string type, value;
    // The draw is what ends the recursion. At depth 0 it stops at 12, so the default branch is out
    // of reach and depth - 1 cannot wrap around; above 0 the value 13 leads to a nested set one
    // level less deep.
    switch (r.below(depth > 0 ? 14 : 13)) {
    case 0:
      type = "string", value = quote(randomString(r));
      break;
    case 1:
      // The temporary vector lives until the end of the full expression, long enough for value to
      // copy the string picked from it.
      type = "boolean", value = r.pick(std::vector<std::string>{"true", "false", "TRUE", "False"});
      break;
    case 2:
      type = "integer", value = std::to_string(randomInt(r));
      break;
    case 3:
      type = "unsigned", value = std::to_string(r.bits());
      break;
    case 4:
      type = "long", value = std::to_string(std::int64_t(std::uint64_t(r.bits()) << 32 | r.bits()));
      break;
    case 5:
      type = "double", value = real(randomDouble(r), 17);
      break;
    case 6:
      type = "float", value = real(randomFloat(r), 9);
      break;
    case 7: {
      const Rgba c = randomColor(r);
      type = "color", value = "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + gap + "," +
                              std::to_string(c[2]) + "," + std::to_string(c[3]) + ")";
      break;
    }
    case 8:
    case 9: {
      const Coord c = randomCoord(r);
      type = r.percent(50) ? "coord" : "size";
      value = "(" + real(c[0], 9) + "," + real(c[1], 9) + "," + gap + real(c[2], 9) + ")";
      break;
    }
    // Three labels for one body give lists three chances in 13 or 14; which of the three list
    // types it is gets drawn separately below.
    case 10:
    case 11:
    case 12: {
      const std::uint32_t n = listLength(r);
      const std::uint32_t which = r.below(3);
      type = which == 0 ? "string-list" : which == 1 ? "integer-list" : "double-list";
      value = "(";
      for (std::uint32_t j = 0; j < n; ++j) {
        // The separator goes in front of each element but the first, so an empty list comes out as
        // "()" and there is no trailing comma.
        if (j > 0)
          value += r.percent(80) ? ", " : gap + "," + gap;
        value += which == 0   ? quote(randomString(r))
                 : which == 1 ? std::to_string(randomInt(r))
                              : real(randomDouble(r), 17);
      }
      value += ")";
      break;
    }
    default:
      type = "dataset", value = randomDataSet(r, depth - 1);
      break;
    }
    // An entry is type, key and value between parentheses, and entries follow each other without a
    // separator. The value of a nested set is its entries in the same form, or nothing at all for
    // an empty one.
    text += "(" + type + gap + key + gap + value + (r.percent(90) ? "" : gap) + ")";
  }
  return text;
}

/// Builds one random valid file.
class GraphFileGenerator {
public:
  // The limits are inclusive, since the counts are drawn with below(max + 1). maxRanges holds for
  // a subgraph's node ranges and edge ranges separately, and maxValues for the ids drawn per
  // record list before duplicates go. The table in generatedSeeds fills the struct by position, so
  // the order of the members matters.
  struct Shape {
    std::uint32_t maxNodes;
    std::uint32_t maxEdges;
    std::uint32_t maxSubGraphs;
    std::uint32_t maxRanges;
    std::uint32_t maxProperties;
    std::uint32_t maxValues;
    unsigned int attributeDepth;
  };

  // The same seed and shape give the same file. A generator is good for one call of make(),
  // because the builder and graphIds keep what that call added.
  GraphFileGenerator(std::uint32_t seed, const Shape &shape) : r(seed), shape(shape) {}

  std::string make() {
    nodeCount = r.below(shape.maxNodes + 1);
    // An edge needs two existing nodes, so a graph without nodes gets no edges; drawing an end
    // with below(0) would name node 0.
    edgeCount = nodeCount == 0 ? 0 : r.below(shape.maxEdges + 1);
    b.header(nodeCount, edgeCount);
    std::vector<IdPair> ends;
    // One edge in ten ends at node 0, which gives that node a high degree. Loops and parallel
    // edges are not filtered out.
    for (std::uint32_t i = 0; i < edgeCount; ++i)
      ends.push_back({r.below(nodeCount), r.percent(10) ? 0 : r.below(nodeCount)});
    b.edges(ends);
    // Has to come before the properties and the attributes: it fills graphIds, from which both
    // take the graphs they refer to.
    writeSubGraphs();
    writeProperties();
    // One attribute set per graph, the root first and then the subgraphs in the order they were
    // written; three in ten have an empty text.
    for (std::uint32_t id : graphIds)
      b.attributes(id, r.percent(30) ? "" : randomDataSet(r, shape.attributeDepth));
    return b.data();
  }

private:
  Random r;
  Shape shape;
  VmrbBuilder b;
  std::uint32_t nodeCount = 0;
  std::uint32_t edgeCount = 0;
  /// The root, then the subgraphs in file order.
  std::vector<std::uint32_t> graphIds{0};

  std::vector<IdPair> ranges(std::uint32_t limit) {
    std::vector<IdPair> list;
    // No ids to name, and limit - 1 below would wrap around to the largest 32-bit number.
    if (limit == 0)
      return list;
    const std::uint32_t count = r.below(shape.maxRanges + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
      // One range in ten covers everything, one has two unrelated ends, one may have any length,
      // and the other seven span 8 ids at most. Ranges of one list may overlap or repeat.
      const std::uint32_t kind = r.below(10);
      if (kind == 0)
        list.push_back({0, limit - 1}); // everything
      else if (kind == 1)
        list.push_back({r.below(limit), r.below(limit)}); // possibly reversed: empty
      else {
        const std::uint32_t first = r.below(limit);
        // Both ends belong to the range, so the last id is held at limit - 1. With limit 10, first
        // 7 and a draw of 6 the range becomes 7 to 9 instead of 7 to 13.
        list.push_back({first, std::min(limit - 1, first + r.below(kind == 2 ? limit : 8))});
      }
    }
    return list;
  }

  void writeSubGraphs() {
    const std::uint32_t count = r.below(shape.maxSubGraphs + 1);
    b.subGraphCount(count);
    // Ids start at 1, since 0 is the root, and in a fifth of the files at a large number instead.
    // The start is at most 4000000000 and each step at most 1000, so even 120 subgraphs stay
    // within 32 bits.
    std::uint32_t next = 1 + (r.percent(20) ? r.below(4000000000u) : 0);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t id = next;
      // Steps are at least 1, so ids rise strictly and none is used twice; now and then a step
      // leaves a gap, so ids cannot be taken for positions.
      next += 1 + (r.percent(20) ? r.below(1000) : 0);
      // Mostly a chain or a child of a recent graph, so that hierarchies nest deep.
      const std::uint32_t parent =
          r.percent(50) ? graphIds.back() : graphIds[r.below(std::uint32_t(graphIds.size()))];
      b.subgraph(id, parent, ranges(nodeCount), ranges(edgeCount));
      graphIds.push_back(id);
    }
  }

  // The root is in the list from the start, so there is always a graph to pick, even in a file
  // without subgraphs.
  std::uint32_t anyGraph() { return graphIds[r.below(std::uint32_t(graphIds.size()))]; }

  // Writes one value in the form its type has for nodes or for edges; these differ for graph and
  // layout properties alone. The forms must agree with oneOfEach. The last branch takes whatever
  // type is left as a string list, so a new type needs a branch of its own before it.
  void value(const std::string &type, bool ofEdge) {
    if (type == TYPE_GRAPH) {
      if (ofEdge)
        b.edgeSetValue(ascendingIds(r, edgeCount, listLength(r)));
      else
        b.graphIdValue(r.percent(20) ? 0 : anyGraph());
    } else if (type == TYPE_LAYOUT && ofEdge) {
      // This branch has to stand before the one for layout and size, which would otherwise write
      // an edge's bends as a single coordinate.
      std::vector<Coord> bends(listLength(r));
      for (Coord &c : bends)
        c = randomCoord(r);
      b.coordList(bends);
    } else if (type == TYPE_DOUBLE)
      b.doubleValue(randomDouble(r));
    else if (type == TYPE_LAYOUT || type == TYPE_SIZE) {
      // Drawn into a variable first, because draws made directly in the argument list would have
      // no guaranteed order.
      const Coord c = randomCoord(r);
      b.coordValue(c[0], c[1], c[2]);
    } else if (type == TYPE_COLOR) {
      const Rgba c = randomColor(r);
      b.colorValue(c[0], c[1], c[2], c[3]);
    } else if (type == TYPE_INTEGER)
      b.intValue(randomInt(r));
    else if (type == TYPE_BOOLEAN)
      b.boolValue(r.percent(50));
    else if (type == TYPE_STRING)
      b.stringValue(randomString(r));
    else if (type == TYPE_SIZE_LIST || type == TYPE_COORD_LIST) {
      std::vector<Coord> list(listLength(r));
      for (Coord &c : list)
        c = randomCoord(r);
      b.coordList(list);
    } else if (type == TYPE_COLOR_LIST) {
      std::vector<Rgba> list(listLength(r));
      for (Rgba &c : list)
        c = randomColor(r);
      b.colorList(list);
    } else if (type == TYPE_DOUBLE_LIST) {
      std::vector<double> list(listLength(r));
      for (double &d : list)
        d = randomDouble(r);
      b.doubleList(list);
    } else if (type == TYPE_INTEGER_LIST) {
      std::vector<std::int32_t> list(listLength(r));
      for (std::int32_t &i : list)
        i = randomInt(r);
      b.intList(list);
    } else if (type == TYPE_BOOLEAN_LIST) {
      std::vector<bool> list(listLength(r));
      // By index, since the elements of a vector<bool> are packed bits and a bool reference cannot
      // bind to them.
      for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = r.percent(50);
      b.boolList(list);
    } else {
      std::vector<std::string> list(listLength(r));
      for (std::string &s : list)
        s = randomString(r);
      b.stringList(list);
    }
  }

  void records(const std::string &type, bool ofEdge, bool path) {
    const std::uint32_t limit = ofEdge ? edgeCount : nodeCount;
    // Distinct ids, so no element gets two values within one record list. Without elements of this
    // kind the list is empty and a count of 0 is written.
    std::vector<std::uint32_t> ids = ascendingIds(r, limit, r.below(shape.maxValues + 1));
    if (r.percent(30))
      std::reverse(ids.begin(), ids.end()); // any order will do
    // The count comes from the list after duplicates are gone; taken from the number of draws it
    // could announce more records than follow.
    b.valueCount(std::uint32_t(ids.size()));
    for (std::uint32_t id : ids) {
      b.u32(id);
      if (path)
        b.stringValue(pathValue());
      else
        value(type, ofEdge);
    }
  }

  std::string pathValue() {
    // Variations on the bitmap marker: at the start, twice, in the middle, alone, one letter
    // short, and absent.
    static const std::vector<std::string> paths = {
        "VemraBitmapDir/cube.png", "", "plain.ttf", "VemraBitmapDir/a/VemraBitmapDir/b.png",
        "/abs/VemraBitmapDir/", "VemraBitmapDi", "VemraBitmapDir/"};
    return r.pick(paths);
  }

  void writeProperties() {
    const std::uint32_t count = r.below(shape.maxProperties + 1);
    // The loop below writes exactly this many records, with repeated ones counted like new ones.
    b.propertyCount(count);
    std::vector<std::pair<std::string, std::uint32_t>> written; // name and graph
    // Runs parallel to written: types[k] is the type of written[k], so both must grow together.
    std::vector<std::string> types;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string name, type;
      std::uint32_t graphId;
      if (!written.empty() && r.percent(10)) {
        // The same name on the same graph with the same type: the record is read again.
        const std::uint32_t k = r.below(std::uint32_t(written.size()));
        // The type is carried over because the same name on the same graph with another type is a
        // defect, the one defectSeeds makes as "type-clash".
        name = written[k].first, graphId = written[k].second, type = types[k];
      } else if (r.percent(8)) {
        name = r.percent(50) ? "viewFont" : "viewTexture", graphId = anyGraph(), type = TYPE_STRING;
      } else {
        type = TYPE_NAMES[r.below(std::uint32_t(TYPE_NAMES.size()))];
        // The index keeps new names apart, as in p3-double, so two properties can share a name
        // through the branches above but not here.
        name = "p" + std::to_string(i) + "-" + type, graphId = anyGraph();
      }
      const bool path = name == "viewFont" || name == "viewTexture";
      if (path && std::find(written.begin(), written.end(), std::make_pair(name, graphId)) !=
                      written.end() &&
          types[std::size_t(std::find(written.begin(), written.end(), std::make_pair(name, graphId)) -
                            written.begin())] != TYPE_STRING)
        name += "-not";
      written.emplace_back(name, graphId);
      types.push_back(type);
      // The parts of a record in file order: name, graph and type, the node default, the edge
      // default, the node values, then the edge values.
      b.propertyHead(name, graphId, type);
      if (path) {
        b.stringValue(pathValue()).stringValue(pathValue());
      } else {
        value(type, false);
        value(type, true);
      }
      records(type, false, path);
      records(type, true, path);
    }
  }
};


/// Files with one defect each, so that every refusal of the reader is among
/// the seeds: the fuzzer starts next to each branch instead of finding it.
std::vector<std::pair<std::string, std::string>> defectSeeds() {
  using namespace vmrbtest;
  // Three nodes, two edges, subgraph 1 and a colour property, with one
  // piece replaced by the defect's.
  struct Parts {
    // Each section is kept as bytes of its own, so that a defect can swap one and leave the others
    // as they are. They depend on each other: three nodes, two edges, and subgraph 1, which the
    // property and the second attribute set refer to.
    std::string header = VmrbBuilder().header(3, 2).data();
    std::string edges = VmrbBuilder().edges({{0, 1}, {1, 2}}).data();
    std::string subGraphs = VmrbBuilder().subGraphCount(1).subgraph(1, 0, {{0, 1}}, {{0, 0}}).data();
    std::string properties = VmrbBuilder().propertyCount(1).propertyHead("c", 1, TYPE_COLOR)
                                 .colorValue(0, 0, 0, 255).colorValue(1, 2, 3, 4).valueCount(1)
                                 .nodeRecord(1).colorValue(9, 9, 9, 9).valueCount(0).data();
    std::string attributes = VmrbBuilder().attributes(0, "(string \"name\" \"d\")").attributes(1, "").data();
    std::string file() const { return header + edges + subGraphs + properties + attributes; }
  };
  const auto oneProperty = [](VmrbBuilder b) { return VmrbBuilder().propertyCount(1).data() + b.data(); };
  std::vector<std::pair<std::string, std::string>> seeds;
  // Starts from fresh parts each time, so a change never carries over into the next seed.
  const auto defect = [&](const std::string &name, const std::function<void(Parts &)> &change) {
    Parts parts;
    change(parts);
    seeds.emplace_back("defect-" + name, parts.file());
  };
  defect("magic", [](Parts &p) { p.header = VmrbBuilder().header(3, 2, 0x22794C1C).data(); });
  defect("minor-version", [](Parts &p) { p.header = VmrbBuilder().header(3, 2, VMRB_MAGIC, 1, 1).data(); });
  defect("major-version", [](Parts &p) { p.header = VmrbBuilder().header(3, 2, VMRB_MAGIC, 2, 0).data(); });
  // Node 3 is the first id that does not exist among three nodes, so the check is met right at its
  // limit.
  defect("edge-end", [](Parts &p) { p.edges = VmrbBuilder().edges({{0, 1}, {1, 3}}).data(); });
  defect("subgraph-id-0", [](Parts &p) { p.subGraphs = VmrbBuilder().subGraphCount(1).subgraph(0, 0, {}, {}).data(); });
  // The extra attribute set keeps one set per announced subgraph, which leaves the repeated id as
  // the defect.
  defect("subgraph-id-twice", [](Parts &p) {
    p.subGraphs = VmrbBuilder().subGraphCount(2).subgraph(1, 0, {}, {}).subgraph(1, 0, {}, {}).data();
    p.attributes += VmrbBuilder().attributes(1, "").data();
  });
  defect("subgraph-parent", [](Parts &p) { p.subGraphs = VmrbBuilder().subGraphCount(1).subgraph(1, 5, {}, {}).data(); });
  defect("node-range-id", [](Parts &p) { p.subGraphs = VmrbBuilder().subGraphCount(1).subgraph(1, 0, {{0, 3}}, {}).data(); });
  // The first id, 2, is past the two edges, while the range itself is reversed and would hold
  // nothing: a range's ends count even when it is empty.
  defect("edge-range-id", [](Parts &p) { p.subGraphs = VmrbBuilder().subGraphCount(1).subgraph(1, 0, {}, {{2, 0}}).data(); });
  defect("range-end-no-id", [](Parts &p) {
    p.subGraphs = VmrbBuilder().subGraphCount(1).subgraph(1, 0, {{5, NO_ID}}, {}).data();
  });
  defect("property-graph", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("c", 7, TYPE_COLOR).colorValue(0, 0, 0, 0)
                                   .colorValue(0, 0, 0, 0).valueCount(0).valueCount(0));
  });
  defect("type-name", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("c", 0, "colour").colorValue(0, 0, 0, 0));
  });
  defect("path-type", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("viewFont", 0, TYPE_INTEGER).intValue(0).intValue(0)
                                   .valueCount(0).valueCount(0));
  });
  // Both records are complete and well formed; the defect lies in the pair, one name on graph 0
  // with two types.
  defect("type-clash", [](Parts &p) {
    p.properties = VmrbBuilder().propertyCount(2).propertyHead("x", 0, TYPE_INTEGER).intValue(0).intValue(0)
                       .valueCount(0).valueCount(0).propertyHead("x", 0, TYPE_DOUBLE).doubleValue(0)
                       .doubleValue(0).valueCount(0).valueCount(0).data();
  });
  // The value is written as a raw byte because boolValue takes a bool and could not produce a 2.
  defect("boolean-byte", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("b", 0, TYPE_BOOLEAN).boolValue(false).boolValue(false)
                                   .valueCount(1).nodeRecord(0).u8(2).valueCount(0));
  });
  defect("boolean-list-byte", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("b", 0, TYPE_BOOLEAN_LIST).boolList({}).boolList({})
                                   .valueCount(1).nodeRecord(0).u32(1).u8(0x80).valueCount(0));
  });
  defect("graph-value", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("g", 0, TYPE_GRAPH).graphIdValue(0).edgeSetValue({})
                                   .valueCount(1).nodeRecord(0).graphIdValue(9).valueCount(0));
  });
  defect("node-value-id", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("i", 0, TYPE_INTEGER).intValue(0).intValue(0)
                                   .valueCount(1).nodeRecord(3).intValue(1).valueCount(0));
  });
  defect("edge-value-id", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("s", 0, TYPE_STRING).stringValue("").stringValue("")
                                   .valueCount(0).valueCount(1).edgeRecord(NO_ID).stringValue("x"));
  });
  // Announces 1000 bytes while the rest of the file, attributes included, is far shorter.
  defect("string-length", [&](Parts &p) {
    p.properties = oneProperty(VmrbBuilder().propertyHead("s", 0, TYPE_STRING).u32(1000).bytes("short"));
  });
  defect("attribute-graph", [](Parts &p) { p.attributes = VmrbBuilder().attributes(0, "").attributes(4, "").data(); });
  // Written byte by byte instead of through attributes(), so that an x can follow the text.
  defect("attribute-close", [](Parts &p) {
    p.attributes = VmrbBuilder().attributes(0, "").u32(1).bytes("(integer \"i\" 1)x").data();
  });
  defect("attribute-text", [](Parts &p) {
    p.attributes = VmrbBuilder().attributes(0, "(integer \"i\" 1.5)").attributes(1, "").data();
  });
  // As many closing parentheses as sets opened, 65 of each, so the text is balanced and its depth
  // is what stands out.
  defect("attribute-nesting", [](Parts &p) {
    std::string text;
    for (int i = 0; i < 65; ++i)
      text += "(dataset \"k\" ";
    p.attributes = VmrbBuilder().attributes(0, text + std::string(65, ')')).attributes(1, "").data();
  });
  defect("trailing-bytes", [](Parts &p) { p.attributes += "tail"; });
  return seeds;
}

/// The generated files: shapes from many small graphs to a few of nearly
/// the import target's longest input.
std::vector<std::pair<std::string, std::string>> generatedSeeds() {
  struct Family {
    const char *name;
    unsigned int files;
    GraphFileGenerator::Shape shape;
    std::size_t minBytes;
  };
  // After the name and the number of files come the Shape limits in their declared order, then the
  // least size. In "hierarchy", for example, the 120 is the limit on subgraphs; "many-nodes" ends
  // its shape with 0 and so gets no nested attribute sets.
  const std::vector<Family> families = {
      {"small", 120, {12, 20, 6, 4, 8, 6, 2}, 0},
      {"hierarchy", 25, {64, 64, 120, 3, 3, 4, 1}, 0},
      {"wide", 25, {6000, 300, 30, 6, 4, 12, 1}, 0},
      {"values", 40, {40, 60, 4, 2, 24, 30, 1}, 0},
      {"attributes", 15, {4, 4, 8, 1, 1, 2, 6}, 0},
      {"large", 12, {400, 800, 40, 8, 40, 150, 2}, 12000},
      {"many-nodes", 4, {65536, 100, 12, 3, 3, 40, 0}, 0},
  };
  const std::size_t MAX_BYTES = 24000; // the import target's -max_len
  std::vector<std::pair<std::string, std::string>> seeds;
  // Runs on through all families and is used up by rejected files too. Changing the file count or
  // the limits of one family therefore can change the files of all families after it.
  std::uint32_t seed = 1;
  for (const Family &family : families) {
    for (unsigned int i = 0; i < family.files; ++i) {
      std::string bytes;
      // A file outside the size limits is thrown away and the next seed tried, as the same seed
      // would give the same file. A shape that cannot land between minBytes and MAX_BYTES would
      // keep this loop running forever.
      do
        bytes = GraphFileGenerator(seed++, family.shape).make();
      while (bytes.size() > MAX_BYTES || bytes.size() < family.minBytes);
      char name[64];
      std::snprintf(name, sizeof name, "gen-%s-%03u", family.name, i);
      seeds.emplace_back(name, bytes);
    }
  }
  // A few of them again through each other way the import target reaches a
  // file: the reserved header field picks it.
  const std::size_t generated = seeds.size();
  // Goes over the files counted before the loop, since the vector grows while it runs. The
  // families give 241 files; every twentieth from the first makes 13, and three ways each add 39
  // more.
  for (std::size_t i = 0; i < generated; i += 20)
    for (char way : {1, 2, 3}) {
      // A copy, because the original has to stay in the corpus unchanged and adding to the vector
      // may move its elements.
      std::string bytes = seeds[i].second;
      bytes[6] = way;
      seeds.emplace_back(seeds[i].first + "-way" + std::to_string(int(way)), bytes);
    }
  return seeds;
}

std::vector<std::pair<std::string, std::string>> importSeeds() {
  using namespace vmrbtest;
  std::vector<std::pair<std::string, std::string>> seeds;
  seeds.emplace_back("empty", VmrbBuilder::emptyGraph().data());

  // Every class on the root, then on a subgraph.
  for (std::uint32_t graphId : {0u, 1u}) {
    VmrbBuilder b;
    // The subgraph holds all three nodes and both edges, so the elements oneOfEach gives values to
    // are present whichever of the two graphs the property is on.
    b.header(3, 2).edges({{0, 1}, {1, 2}}).subGraphCount(1).subgraph(1, 0, {{0, 2}}, {{0, 1}});
    // Count and loop both follow TYPE_NAMES, so a type added there gets into these seeds by
    // itself, provided oneOfEach knows its form.
    b.propertyCount(std::uint32_t(TYPE_NAMES.size()));
    for (const char *type : TYPE_NAMES) {
      b.propertyHead(std::string("p-") + type, graphId, type);
      oneOfEach(b, type);
    }
    b.attributes(0, "").attributes(1, "");
    seeds.emplace_back(graphId == 0 ? "all-classes-root" : "all-classes-subgraph", b.data());
  }

  // The path properties, with the bitmap marker in defaults and values.
  {
    VmrbBuilder b;
    b.header(2, 1).edges({{0, 1}}).subGraphCount(0).propertyCount(2);
    for (const char *name : {"viewFont", "viewTexture"}) {
      b.propertyHead(name, 0, TYPE_STRING)
          .stringValue("VemraBitmapDir/font.ttf")
          .stringValue("")
          .valueCount(1)
          .nodeRecord(0)
          .stringValue("VemraBitmapDir/a/VemraBitmapDir/b.png")
          .valueCount(1)
          .edgeRecord(0)
          .stringValue("plain.png");
    }
    b.attributes(0, "");
    seeds.emplace_back("path-properties", b.data());
  }

  // A nested hierarchy with several ranges, an empty and a reversed one, and
  // attributes of every kind.
  {
    VmrbBuilder b;
    // The last edge is a loop on node 9, the highest id.
    b.header(10, 4).edges({{0, 1}, {2, 3}, {4, 5}, {9, 9}}).subGraphCount(3);
    // Each subgraph is the child of the one before, a chain three deep below the root. Node 6
    // falls between the two ranges of the first, 5 to 4 is the reversed range of the second, and
    // the third has no ranges at all.
    b.subgraph(1, 0, {{0, 5}, {7, 7}}, {{0, 2}});
    b.subgraph(2, 1, {{0, 1}, {5, 4}}, {{0, 0}});
    b.subgraph(3, 2, {}, {});
    b.propertyCount(0);
    b.attributes(0, "(string \"name\" \"a \\\"b\\\" \\\\c\")(boolean \"on\" true)"
                    "(integer \"i\" -3)(unsigned \"u\" 7)(long \"l\" -9000000000)"
                    "(double \"d\" 0.1)(float \"f\" 1.5)(color \"c\" (1,2,3,4))"
                    "(coord \"p\" (1,2,3))(size \"s\" (1,1,1))"
                    "(string-list \"sl\" (\"x\", \"y\"))(integer-list \"il\" (1, 2))"
                    "(double-list \"dl\" (0.5))(dataset \"view\" (color \"bg\" (255,255,255,255)))");
    b.attributes(1, "(dataset \"a\" (dataset \"b\" (integer \"c\" 1)))");
    // A text of one blank beside the empty text of the next set: both hold no entries, but they
    // differ in bytes.
    b.attributes(2, " ");
    b.attributes(3, "");
    seeds.emplace_back("hierarchy-attributes", b.data());
  }

  // Just over one block of edges and of fixed-size values, and of one-by-one
  // values, so that block boundaries are in the corpus.
  {
    const std::uint32_t n = 1001;
    VmrbBuilder b;
    b.header(n, n);
    std::vector<IdPair> ends;
    // The edges form a ring; the modulo leads the last one, from node 1000, back to node 0 instead
    // of to a node that does not exist.
    for (std::uint32_t i = 0; i < n; ++i)
      ends.push_back({i, (i + 1) % n});
    b.edges(ends).subGraphCount(0).propertyCount(2);
    b.propertyHead("flag", 0, TYPE_BOOLEAN).boolValue(false).boolValue(false).valueCount(n);
    for (std::uint32_t i = 0; i < n; ++i)
      b.nodeRecord(i).boolValue(true);
    // No edge values for the flag, and below no node values for the name, so the fixed-size values
    // are all on nodes and the one-by-one values all on edges.
    b.valueCount(0);
    b.propertyHead("name", 0, TYPE_STRING).stringValue("").stringValue("").valueCount(0);
    b.valueCount(n);
    for (std::uint32_t i = 0; i < n; ++i)
      b.edgeRecord(i).stringValue("e");
    b.attributes(0, "");
    seeds.emplace_back("block-boundaries", b.data());
  }
  // The returned vector lives as long as the loop, so its strings can be moved out. The prefixes
  // "defect-" and "gen-" keep these names apart from the ones above; equal names would overwrite
  // each other on disk.
  for (auto &seed : defectSeeds())
    seeds.push_back(std::move(seed));
  for (auto &seed : generatedSeeds())
    seeds.push_back(std::move(seed));
  return seeds;
}

std::vector<std::pair<std::string, std::string>> dataSetSeeds() {
  // Each text is the inside of a set followed by the parenthesis that closes it, so there is one
  // more closing than opening, and an empty set is just ")". The last one gives the key k twice,
  // with different types.
  return {
      {"empty", ")"},
      {"design-example", "(string \"name\" \"Les Mis\\\"érables\")(integer \"year\" 1862)"
                         "(dataset \"view\" (color \"bg\" (255,255,255,255))))"},
      {"scalars", "(boolean \"b\" TRUE)(unsigned \"u\" 4294967295)(long \"l\" "
                  "-9223372036854775808)(double \"d\" nan)(float \"f\" -inf))"},
      {"geometry", " ( coord \"p\" ( 1 , 2 , 3 ) ) (size \"s\" (0.5,0.5,1))"
                   "(color \"c\" ( 0 , 0 , 0 , 255 ))\n)"},
      {"lists", "(string-list \"s\" (\"a\", \"\\\\\"))(integer-list \"i\" (-2147483648, 7))"
                "(double-list \"d\" (1e+300, -0.5, 0))(string-list \"e\" ()))"},
      {"nested", "(dataset \"a\" (dataset \"b\" (dataset \"c\" (string \"k\" \"v\")))))"},
      {"replace", "(integer \"k\" 1)(string \"k\" \"again\"))"},
  };
}

std::vector<std::pair<std::string, std::string>> valueTextSeeds() {
  // The first byte picks the type class, in the order of valueTextRoundTrips.
  const std::vector<std::pair<std::string, std::vector<std::string>>> texts = {
      {"boolean", {"true", "  FaLsE"}},
      {"color", {"(255,0,128,255)", " ( 1 , 2 , 3 , 4 ) "}},
      {"string", {"\"a \\\"quoted\\\" \\\\ text\"", "plain"}},
      {"string-list", {"(\"a\", \"b\")", "()"}},
      {"boolean-list", {"(true, false)", "( TRUE ,false )"}},
      {"integer-list", {"(1, -2)", " ( 2147483647 ,-2147483648 ) "}},
      {"double-list", {"(1.23457e+06, 0.5, 0.333333)", "(1e-320)"}},
      {"coord-list", {"((1,2,3), (4,5,6))", "( ( 1 , 2 , 3 ) )"}},
      {"color-list", {"((0,0,0,255), (1,2,3,4))", "()"}},
      {"double", {"0.1", "-1e+300", "nan", "inf"}},
      {"integer", {"-2147483648", " 42 "}},
      {"point", {"(1.5,0,-2)", "( 1e-3 , 2 , 3 )"}},
      {"edge-set", {"(0, 4, 7)", "()"}},
  };
  std::vector<std::pair<std::string, std::string>> seeds;
  // A type's position in the table becomes the first byte of its files, so inserting a row in the
  // middle would give all later texts the wrong class. "string" is at position 2: its first file
  // is the byte 2 followed by the quoted text.
  for (std::size_t type = 0; type < texts.size(); ++type)
    for (std::size_t i = 0; i < texts[type].second.size(); ++i)
      seeds.emplace_back(texts[type].first + "-" + std::to_string(i),
                         std::string(1, char(type)) + texts[type].second[i]);
  return seeds;
}

// Small files of graphs large enough, within the round-trip target's node
// cap, that their export counts the records to be encoded on a second
// thread, which the files the fuzzer finds seldom do.
std::vector<std::pair<std::string, std::string>> roundTripSeeds() {
  using namespace vmrbtest;
  std::vector<std::pair<std::string, std::string>> seeds;
  {
    VmrbBuilder b;
    // The subgraph's one range, 0 to 65535, takes in every node. No edges are written, matching
    // the 0 in the header.
    b.header(65536, 0).subGraphCount(1).subgraph(1, 0, {{0, 65535}}, {});
    b.propertyCount(0).attributes(0, "").attributes(1, "");
    seeds.emplace_back("encoded-ahead-one-range", b.data());
  }
  {
    std::vector<IdPair> ends;
    // Gives 0 to 3, 1 to 10 and so on up to 49 to 346. All ends lie in the first range of subgraph
    // 1 below, which takes all fifty edges.
    for (std::uint32_t i = 0; i < 50; ++i)
      ends.push_back({i, (i * 7 + 3) % 60000});
    VmrbBuilder b;
    b.header(60000, 50).edges(ends).subGraphCount(2);
    // Three ranges of 20000, 20000 and 9999 nodes, with gaps between them and node 59999 left out.
    b.subgraph(1, 0, {{0, 19999}, {25000, 44999}, {50000, 59998}}, {{0, 49}});
    // Two ranges of 15000 nodes, each inside a range of its parent, subgraph 1.
    b.subgraph(2, 1, {{10, 15009}, {30000, 44999}}, {});
    b.propertyCount(1).propertyHead("w", 1, TYPE_DOUBLE).doubleValue(0.0).doubleValue(0.5);
    // The three nodes belong to subgraph 1, where the property is. NaN and -0.0 are hard cases for
    // a comparison: the first is unequal to itself, the second equal to the default 0.0 although
    // its bits differ.
    b.valueCount(3).nodeRecord(10).doubleValue(1.5).nodeRecord(30000);
    b.doubleValue(std::numeric_limits<double>::quiet_NaN()).nodeRecord(44999).doubleValue(-0.0);
    b.valueCount(1).edgeRecord(7).doubleValue(2.0);
    b.attributes(0, "").attributes(1, "(double \"x\" 0.25)").attributes(2, "");
    seeds.emplace_back("encoded-ahead-nested", b.data());
  }
  return seeds;
}

// An existing directory is no error, and files under other names in it are left alone. Stops at
// the first file that fails; a directory that cannot be created throws instead.
bool writeAll(const fs::path &dir, const std::vector<std::pair<std::string, std::string>> &seeds) {
  fs::create_directories(dir);
  for (const auto &seed : seeds)
    if (!save(dir, seed.first, seed.second))
      return false;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  // A wrong number of arguments ends with status 2, a failed write with 1, so a calling script can
  // tell them apart.
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make-seeds CORPUS_DIR [EXAMPLES_DIR]\n";
    return 2;
  }
  const fs::path corpus = argv[1];
  // Stops at the first corpus that fails, so the later ones are then not written.
  bool ok = writeAll(corpus / "import", importSeeds()) &&
            writeAll(corpus / "dataset", dataSetSeeds()) &&
            writeAll(corpus / "value_text", valueTextSeeds()) &&
            writeAll(corpus / "roundtrip", roundTripSeeds());
  if (ok && argc == 3) {
    // Shared by the directory listing and the copies. If the directory cannot be opened the loop
    // has no entries and the error is left for the check after it. After a failed copy, ok is
    // false and no further copy is tried, so the error is not overwritten.
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(argv[2], ec))
      if (entry.path().extension() == ".vmrb")
        ok = ok && fs::copy_file(entry.path(), corpus / "import" / ("sample-" + entry.path().filename().string()),
                                 fs::copy_options::overwrite_existing, ec);
    ok = ok && !ec;
  }
  if (!ok) {
    std::cerr << "make-seeds: cannot write into " << corpus << "\n";
    return 1;
  }
  return 0;
}
