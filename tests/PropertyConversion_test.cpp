/*
 * Takes property objects through their text, boxed and binary forms, then through comparison and
 * the resolving of graph ids. Most properties here have no graph, since values are stored by id
 * alone. A Counter is attached before the calls under test: an accepted setter raises two events,
 * while refused text and reads from a stream raise none. Tables of bad input hold a factory per
 * row, so one loop can check different classes, and each refusal must leave values, defaults and
 * counts as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EventCounter.h"
#include <vemra/BooleanProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/CoordVectorProperty.h>
#include <vemra/DoubleProperty.h>
#include <vemra/DoubleVectorProperty.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/GraphProperty.h>
#include <vemra/IntegerProperty.h>
#include <vemra/IntegerVectorProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringVectorProperty.h>

using namespace vmr;

namespace {

typedef std::vector<int> Ints;

using vmrbtest::Counter;

// Builds a string from a list of bytes. Going through iterators keeps zero bytes, at which a plain
// C string would end.
std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// --- text forms ---

struct BadText {
  // Shown by SCOPED_TRACE, so a failure inside the loop names its row.
  const char *what;
  // Returns a new property that the caller must delete. The base pointer lets rows of different
  // classes share one table.
  std::function<PropertyInterface *()> make;
  const char *text;
};

// Each text goes to the node setters and the edge setters alike, so a row must be bad for both
// value types of its class. A layout with "(1,2,3)" would not fit, because that is a valid node
// value.
TEST(PropertyConversionTest, StringSettersRefuseTextThatDoesNotParse) {
  const BadText cases[] = {
      {"integer list without its closing parenthesis",
       [] { return new IntegerVectorProperty(nullptr, "p"); }, "(1,2"},
      {"integer list with a real", [] { return new IntegerVectorProperty(nullptr, "p"); }, "(1.5)"},
      {"real list with a word", [] { return new DoubleVectorProperty(nullptr, "p"); }, "(1,x)"},
      {"coordinate list of bare numbers", [] { return new CoordVectorProperty(nullptr, "p"); },
       "(1,2,3)"},
      {"string list of unquoted words", [] { return new StringVectorProperty(nullptr, "p"); },
       "(a, b)"},
      {"boolean that is neither word", [] { return new BooleanProperty(nullptr, "p"); }, "maybe"},
      {"colour with three parts", [] { return new ColorProperty(nullptr, "p"); }, "(1,2,3)"},
      {"colour with a part above 255", [] { return new ColorProperty(nullptr, "p"); },
       "(256,0,0,0)"},
      {"integer with a tail", [] { return new IntegerProperty(nullptr, "p"); }, "12a"},
      {"real that is a word", [] { return new DoubleProperty(nullptr, "p"); }, "abc"},
      {"size with two parts", [] { return new SizeProperty(nullptr, "p"); }, "(1,2)"},
      {"graph id that is no number", [] { return new GraphProperty(nullptr, "p"); }, "x"},
      {"empty text for a list", [] { return new IntegerVectorProperty(nullptr, "p"); }, ""},
  };
  for (const BadText &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<PropertyInterface> p(c.make());
    const std::string nodeBefore = p->getNodeStringValue(node(1));
    const std::string edgeDefaultBefore = p->getEdgeDefaultStringValue();
    // Declared after the property, so it is destroyed before the object it watches.
    Counter counter(*p);
    EXPECT_FALSE(p->setNodeStringValue(node(1), c.text));
    EXPECT_FALSE(p->setEdgeStringValue(edge(1), c.text));
    EXPECT_FALSE(p->setAllNodeStringValue(c.text));
    EXPECT_FALSE(p->setAllEdgeStringValue(c.text));
    // No event at all means that the text is parsed before any notification goes out.
    EXPECT_EQ(counter.events, 0);
    EXPECT_EQ(p->getNodeStringValue(node(1)), nodeBefore);
    EXPECT_EQ(p->getEdgeDefaultStringValue(), edgeDefaultBefore);
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
  }
}

// Each of the three setter calls adds two events, so the running total is 2, 4 and then 6.
TEST(PropertyConversionTest, StringSettersStoreParsedValuesWithNotifications) {
  IntegerVectorProperty p(nullptr, "p");
  Counter counter(p);
  EXPECT_TRUE(p.setNodeStringValue(node(1), "(1,2)"));
  EXPECT_EQ(p.getNodeValue(node(1)), Ints({1, 2}));
  // The text that comes back is in standard form, with a space after each comma, and not the text
  // passed in.
  EXPECT_EQ(p.getNodeStringValue(node(1)), "(1, 2)");
  EXPECT_EQ(counter.events, 2);

  // The default's own text: accepted, nothing stored, still notified.
  EXPECT_TRUE(p.setNodeStringValue(node(1), p.getNodeDefaultStringValue()));
  // Node 1 held {1, 2}, so setting the default has removed a stored value.
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(counter.events, 4);

  // Blanks are allowed around the list and its elements. Only the edge default changes; the node
  // default below is still empty.
  EXPECT_TRUE(p.setAllEdgeStringValue(" ( 4 , 5 ) "));
  EXPECT_EQ(p.getEdgeDefaultValue(), Ints({4, 5}));
  EXPECT_EQ(p.getEdgeDefaultStringValue(), "(4, 5)");
  EXPECT_EQ(p.getNodeDefaultValue(), Ints());
  EXPECT_EQ(counter.events, 6);
}

// --- value boxes ---

TEST(PropertyConversionTest, NonDefaultBoxOnlyForAStoredValue) {
  ColorProperty p(nullptr, "p");
  // Null means that the element has no value of its own. The default is not boxed in its place.
  EXPECT_EQ(p.getNonDefaultDataMemValue(node(2)), nullptr);
  EXPECT_EQ(p.getNonDefaultDataMemValue(edge(2)), nullptr);
  p.setNodeValue(node(2), Color(9, 8, 7, 6));
  p.setEdgeValue(edge(2), Color(1, 2, 3, 4));
  std::unique_ptr<DataMem> nodeBox(p.getNonDefaultDataMemValue(node(2)));
  std::unique_ptr<DataMem> edgeBox(p.getNonDefaultDataMemValue(edge(2)));
  ASSERT_NE(nodeBox, nullptr);
  ASSERT_NE(edgeBox, nullptr);
  // The cast is unchecked, so the caller has to know the value type of the property that made the
  // box.
  EXPECT_EQ(static_cast<TypedValueContainer<Color> *>(nodeBox.get())->value, Color(9, 8, 7, 6));
  EXPECT_EQ(static_cast<TypedValueContainer<Color> *>(edgeBox.get())->value, Color(1, 2, 3, 4));
}

TEST(PropertyConversionTest, BoxesCarryValuesBothWays) {
  StringVectorProperty source(nullptr, "s"), target(nullptr, "t");
  source.setNodeValue(node(3), {"a", "b"});
  source.setAllEdgeValue({"e"});
  std::unique_ptr<DataMem> value(source.getNodeDataMemValue(node(3)));
  std::unique_ptr<DataMem> edgeDefault(source.getEdgeDefaultDataMemValue());
  Counter counter(target);
  // The setters take the box by plain pointer and leave it with the caller; the unique_ptrs still
  // delete both boxes at the end of the test.
  target.setNodeDataMemValue(node(0), value.get());
  target.setAllEdgeDataMemValue(edgeDefault.get());
  EXPECT_EQ(target.getNodeValue(node(0)), std::vector<std::string>({"a", "b"}));
  // Edge 5 was never set by itself, so it shows the default that came from the box.
  EXPECT_EQ(target.getEdgeValue(edge(5)), std::vector<std::string>({"e"}));
  EXPECT_EQ(counter.events, 4);
}

// --- binary forms ---

TEST(PropertyConversionTest, ReadNodeDefaultOfAnIntegerList) {
  IntegerVectorProperty p(nullptr, "p");
  // Gives node 4 a value and the edges a default, so the test can see that the read drops the
  // first and leaves the second alone.
  p.setNodeValue(node(4), {4});
  p.setAllEdgeValue({9});
  Counter counter(p);
  // A little-endian count of 1 followed by the 32-bit element 7.
  std::istringstream is(bytes({0x01, 0, 0, 0, 0x07, 0, 0, 0}));
  EXPECT_TRUE(p.readNodeDefaultValue(is));
  EXPECT_EQ(p.getNodeDefaultValue(), Ints({7}));
  // Reading a default discards the values stored on single nodes, so node 4 changes from {4} to
  // {7}.
  EXPECT_EQ(p.getNodeValue(node(4)), Ints({7}));
  EXPECT_EQ(p.getNodeValue(node(123456)), Ints({7}));
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(p.getEdgeDefaultValue(), Ints({9}));
  EXPECT_EQ(counter.events, 0);
}

TEST(PropertyConversionTest, ReadingTheDefaultStoresNothing) {
  IntegerVectorProperty p(nullptr, "p");
  p.setAllNodeValue({7});
  p.setNodeValue(node(2), {2});
  std::istringstream is(bytes({0x01, 0, 0, 0, 0x07, 0, 0, 0}));
  // The bytes spell {7}, which is the default, so the read removes the stored {2} and does not
  // keep a copy of the default.
  EXPECT_TRUE(p.readNodeValue(is, node(2)));
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(p.getNodeValue(node(2)), Ints({7}));
}

struct BadBytes {
  const char *what;
  std::function<PropertyInterface *()> make;
  // A std::string and not a C string, because most rows contain zero bytes that belong to the
  // data.
  std::string data;
};

TEST(PropertyConversionTest, FailedReadsChangeNothingAndLeaveTheStreamFailed) {
  // Each row breaks off or breaks a rule at a different point. The third-last announces two
  // integers and holds one; the next announces 4294967295 and holds one; the last announces one
  // string of three characters and holds only 'a'.
  const BadBytes cases[] = {
      {"boolean from an empty stream", [] { return new BooleanProperty(nullptr, "p"); }, ""},
      {"boolean byte that is neither 0 nor 1", [] { return new BooleanProperty(nullptr, "p"); },
       bytes({2})},
      {"colour cut after three bytes", [] { return new ColorProperty(nullptr, "p"); },
       bytes({1, 2, 3})},
      {"integer list shorter than its count",
       [] { return new IntegerVectorProperty(nullptr, "p"); }, bytes({2, 0, 0, 0, 5, 0, 0, 0})},
      {"integer list announcing four thousand million elements",
       [] { return new IntegerVectorProperty(nullptr, "p"); },
       bytes({0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0})},
      {"string list cut inside a string", [] { return new StringVectorProperty(nullptr, "p"); },
       bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a'})},
  };
  for (const BadBytes &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<PropertyInterface> p(c.make());
    const std::string before = p->getNodeDefaultStringValue();
    Counter counter(*p);
    // Tries the four readers in turn, each on a new stream. A shared stream would already be in
    // the failed state after the first step, and the later readers would fail for that reason
    // alone.
    for (int step = 0; step < 4; ++step) {
      std::istringstream is(c.data);
      bool ok = true;
      switch (step) {
      case 0:
        ok = p->readNodeDefaultValue(is);
        break;
      case 1:
        ok = p->readNodeValue(is, node(1));
        break;
      case 2:
        ok = p->readEdgeDefaultValue(is);
        break;
      default:
        ok = p->readEdgeValue(is, edge(1));
        break;
      }
      EXPECT_FALSE(ok) << step;
      EXPECT_TRUE(is.fail()) << step;
    }
    EXPECT_EQ(p->getNodeDefaultStringValue(), before);
    // The text saved from the node default serves for the edges too, because the classes in this
    // table have the same default on both sides. A graph property, with "0" and "()", would need
    // two saved texts.
    EXPECT_EQ(p->getEdgeDefaultStringValue(), before);
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
    EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(), 0u);
    EXPECT_EQ(counter.events, 0);
  }
}

// --- comparison ---

template <class P> struct CompareCase {
  const char *what;
  // The same pair is also stored on edges, so P must have edge values that accept its node value
  // type.
  typename P::NodeValue first;
  typename P::NodeValue second;
  int expected;
};

// Stores each pair on nodes 0 and 1 and on edges 0 and 1, then expects the same sign from both
// compare overloads. A new property per case keeps earlier values out.
template <class P> void expectComparisons(const std::vector<CompareCase<P>> &cases) {
  for (const CompareCase<P> &c : cases) {
    SCOPED_TRACE(c.what);
    P p(nullptr, "p");
    p.setNodeValue(node(0), c.first);
    p.setNodeValue(node(1), c.second);
    p.setEdgeValue(edge(0), c.first);
    p.setEdgeValue(edge(1), c.second);
    EXPECT_EQ(p.compare(node(0), node(1)), c.expected);
    EXPECT_EQ(p.compare(edge(0), edge(1)), c.expected);
  }
}

// A difference of 0.0001 in x counts as equal and a difference of 1 does not. When one list is the
// beginning of the other, the shorter one comes first.
TEST(PropertyConversionTest, CompareCoordinateListsWithTolerance) {
  typedef std::vector<Coord> Coords;
  expectComparisons<CoordVectorProperty>({
      {"within the tolerance", Coords{Coord(0, 0, 0)}, Coords{Coord(0.0001f, 0, 0)}, 0},
      {"less", Coords{Coord(0, 0, 0)}, Coords{Coord(1, 0, 0)}, -1},
      {"greater", Coords{Coord(1, 0, 0)}, Coords{Coord(0, 0, 0)}, 1},
      {"both the default", Coords(), Coords(), 0},
      {"a prefix is less", Coords{Coord(1, 1, 1)}, Coords{Coord(1, 1, 1), Coord(0, 0, 0)}, -1},
  });
}

TEST(PropertyConversionTest, CompareScalarsAndRealLists) {
  expectComparisons<BooleanProperty>({
      {"false before true", false, true, -1},
      {"true after false", true, false, 1},
      {"equal", true, true, 0},
  });
  // Colours compare in the order red, green, blue, alpha. In the first case blue 0 against 1 gives
  // -1, although alpha 255 against 0 points the other way.
  expectComparisons<ColorProperty>({
      {"blue decides before alpha", Color(0, 0, 0, 255), Color(0, 0, 1, 0), -1},
      {"equal", Color(5, 6, 7, 8), Color(5, 6, 7, 8), 0},
      {"red decides first", Color(1, 0, 0, 0), Color(0, 9, 9, 9), 1},
  });
  // A NaN is neither less than nor equal to itself, so the comparison falls through to 1. It gives
  // 1 with the operands swapped as well, so lists with NaN have no consistent order.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expectComparisons<DoubleVectorProperty>({
      {"a NaN is neither less nor equal", {nan}, {nan}, 1},
      {"exact: no tolerance for reals", {0.0}, {1e-9}, -1},
  });
}

// --- graph values ---

class GraphValues : public ::testing::Test {
protected:
  // Builds two separate hierarchies: root with subgraph 7 and graph 9 inside that, and another
  // root with subgraph 3. Id 3 is thus a real graph, but one that a property in the first
  // hierarchy must not find.
  void SetUp() override {
    root.reset(newGraph());
    sub = static_cast<GraphAbstract *>(root.get())->addSubGraph(7);
    inner = static_cast<GraphAbstract *>(sub)->addSubGraph(9);
    other.reset(newGraph());
    foreign = static_cast<GraphAbstract *>(other.get())->addSubGraph(3);
  }
  std::unique_ptr<Graph> root, other;
  // Plain pointers into the two hierarchies; the tests do not delete them.
  Graph *sub = nullptr, *inner = nullptr, *foreign = nullptr;
};

TEST_F(GraphValues, IdsResolveInTheWholeHierarchyOfThePropertysGraph) {
  GraphProperty p(sub, "p"); // resolves through the root, not only below its graph
  EXPECT_TRUE(p.setNodeStringValue(node(1), "9"));
  EXPECT_EQ(p.getNodeValue(node(1)), inner);
  EXPECT_EQ(p.getNodeStringValue(node(1)), "9");
  std::ostringstream os;
  p.writeNodeValue(os, node(1));
  // A graph is written as its id in four little-endian bytes.
  EXPECT_EQ(os.str(), bytes({9, 0, 0, 0}));
  EXPECT_TRUE(p.setAllNodeStringValue("7"));
  EXPECT_EQ(p.getNodeDefaultValue(), sub);
  // The default is graph 7 by now, so "no graph" differs from it and has to be stored for node 2
  // like any other value.
  EXPECT_TRUE(p.setNodeStringValue(node(2), "0"));
  EXPECT_EQ(p.getNodeValue(node(2)), nullptr);

  // Two ids in a row: 7 is read as the node default and 9 as the value of node 4.
  std::istringstream is(bytes({7, 0, 0, 0, 9, 0, 0, 0}));
  GraphProperty q(root.get(), "q");
  EXPECT_TRUE(q.readNodeDefaultValue(is));
  EXPECT_TRUE(q.readNodeValue(is, node(4)));
  EXPECT_EQ(q.getNodeDefaultValue(), sub);
  EXPECT_EQ(q.getNodeValue(node(4)), inner);
}

TEST_F(GraphValues, UnknownIdsAreRefusedWithoutChange) {
  GraphProperty p(root.get(), "p");
  GraphProperty graphless(nullptr, "g");
  p.setNodeValue(node(1), sub);
  // Runs the same refusals on a property with a graph and on one without. In the first, node 1
  // already refers to graph 7, and the check after the loop shows that it still does.
  for (GraphProperty *q : {&p, &graphless}) {
    Counter counter(*q);
    EXPECT_FALSE(q->setNodeStringValue(node(1), "3")); // another hierarchy's id
    EXPECT_FALSE(q->setAllNodeStringValue("3"));
    for (int step = 0; step < 2; ++step) {
      std::istringstream is(bytes({3, 0, 0, 0}));
      // Four bytes are present, so the read fails only because id 3 cannot be resolved. The stream
      // is still marked as failed, just as for cut data.
      EXPECT_FALSE(step == 0 ? q->readNodeDefaultValue(is) : q->readNodeValue(is, node(1)));
      EXPECT_TRUE(is.fail());
    }
    EXPECT_EQ(counter.events, 0);
    EXPECT_EQ(q->getNodeDefaultValue(), nullptr);
  }
  EXPECT_EQ(p.getNodeValue(node(1)), sub);
  // Without a graph only "no graph" is known; with one, its own ids are.
  EXPECT_FALSE(graphless.setNodeStringValue(node(1), "7"));
  EXPECT_TRUE(graphless.setNodeStringValue(node(1), "0"));
}

TEST_F(GraphValues, EdgeSetsNeedNoHierarchy) {
  GraphProperty p(nullptr, "p");
  // The ids are stored as plain numbers, so no graph is needed and edges 4, 0 and 7 need not
  // exist. They come back in ascending order.
  EXPECT_TRUE(p.setEdgeStringValue(edge(0), "(4, 0, 7)"));
  EXPECT_EQ(p.getEdgeStringValue(edge(0)), "(0, 4, 7)");
  std::ostringstream os;
  p.writeEdgeValue(os, edge(0));
  GraphProperty q(nullptr, "q");
  std::istringstream is(os.str());
  EXPECT_TRUE(q.readEdgeValue(is, edge(2)));
  EXPECT_EQ(q.compare(edge(2), edge(2)), 0);
  EXPECT_EQ(q.getEdgeValue(edge(2)), p.getEdgeValue(edge(0)));
}

} // namespace
