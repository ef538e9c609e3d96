/*
 * Runs one set of typed tests over fifteen property classes, then checks a few behaviours that
 * belong to particular classes. Each class has a row of sample texts, which the typed tests push
 * through the string setters before comparing texts, counts and stream bytes, so the tests need
 * not name the C++ value type. The fixture builds a fresh graph for each test, and its subgraph
 * has to exist before a graph-valued property is given the id in its row. A second typed suite
 * covers lists of reals whose default contains a NaN, using properties that have no graph.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EventCounter.h"
#include <vemra/BooleanProperty.h>
#include <vemra/BooleanVectorProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/ColorVectorProperty.h>
#include <vemra/CoordVectorProperty.h>
#include <vemra/DoubleProperty.h>
#include <vemra/DoubleVectorProperty.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/GraphProperty.h>
#include <vemra/IntegerProperty.h>
#include <vemra/IntegerVectorProperty.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/SizeVectorProperty.h>
#include <vemra/StringProperty.h>
#include <vemra/StringVectorProperty.h>

using namespace vmr;

namespace {

/// For each class: its type name, value sizes, the text of its defaults and
/// one non-default node and edge value (the graph id 7 names a subgraph of
/// the fixture's root).
struct SampleData {
  const char *name;
  // Bytes taken by one value in the binary form, with 0 for a form whose length varies. The two
  // can differ within a class: a layout node is one coordinate of 12 bytes, while a layout edge is
  // a list and so has 0.
  unsigned int nodeSize, edgeSize;
  const char *nodeDefault, *edgeDefault;
  const char *node, *edge;
};

/// Declared only: a class without a row below does not link.
template <class P> extern const SampleData Sample;

// Node values are graph ids and edge values are sets of edge ids, so the defaults differ too: "0"
// for no graph and "()" for the empty set.
template <> const SampleData Sample<GraphProperty> = {"graph", 4, 0, "0", "()", "7", "(1, 3)"};
template <> const SampleData Sample<DoubleProperty> = {"double", 8, 8, "0", "0", "2.5", "-1e+300"};
template <>
const SampleData Sample<LayoutProperty> = {
    "layout", 12, 0, "(0,0,0)", "()", "(1,2,3)", "((1,2,3), (4,5,6))"};
template <>
const SampleData Sample<SizeProperty> = {"size",    12,        12,         "(0,0,0)",
                                         "(0,0,0)", "(1,1,1)", "(0.5,2,0)"};
template <>
const SampleData Sample<ColorProperty> = {
    "color", 4, 4, "(0,0,0,255)", "(0,0,0,255)", "(1,2,3,4)", "(255,0,0,0)"};
// The edge sample is the largest 32-bit int, so any narrower conversion on the way would change
// it.
template <>
const SampleData Sample<IntegerProperty> = {"integer", 4, 4, "0", "0", "-7", "2147483647"};
// The word is accepted in any letter case but is written back in lower case. Tests therefore
// compare the text of one property with that of another, not with the sample.
template <>
const SampleData Sample<BooleanProperty> = {"boolean", 1, 1, "false", "false", "true", "TRUE"};
// Text for a string property is the string itself, without enclosing quotes. The quotes and the
// backslash in the edge sample are ordinary characters that must survive unchanged.
template <>
const SampleData Sample<StringProperty> = {"string", 0, 0, "", "", "héllo", "a \"quoted\" \\ one"};
template <>
const SampleData Sample<SizeVectorProperty> = {"size-list",         0, 0, "()", "()", "((1,2,3))",
                                               "((0,0,1), (2,2,2))"};
template <>
const SampleData Sample<ColorVectorProperty> = {
    "color-list", 0, 0, "()", "()", "((1,2,3,4))", "((0,0,0,0), (9,9,9,9))"};
template <>
const SampleData Sample<CoordVectorProperty> = {"coord-list",   0, 0, "()", "()", "((1,2,3))",
                                                "((-1,0,0.25))"};
template <>
const SampleData Sample<DoubleVectorProperty> = {"double-list", 0,         0, "()", "()",
                                                 "(0.1, -2.5)", "(1e-300)"};
template <>
const SampleData Sample<IntegerVectorProperty> = {"integer-list", 0, 0, "()", "()", "(1, -2)",
                                                  "(2147483647)"};
template <>
const SampleData Sample<BooleanVectorProperty> = {"boolean-list",  0,        0, "()", "()",
                                                  "(true, false)", "(false)"};
// Once C++ has unescaped it, the node text is ("a", "\""): two strings, the second being a single
// quote character. The edge text is a list of one empty string, which differs from the empty list
// used as default.
template <>
const SampleData Sample<StringVectorProperty> = {"string-list",       0,       0, "()", "()",
                                                 "(\"a\", \"\\\"\")", "(\"\")"};

typedef ::testing::Types<GraphProperty, DoubleProperty, LayoutProperty, SizeProperty, ColorProperty,
                         IntegerProperty, BooleanProperty, StringProperty, SizeVectorProperty,
                         ColorVectorProperty, CoordVectorProperty, DoubleVectorProperty,
                         IntegerVectorProperty, BooleanVectorProperty, StringVectorProperty>
    AllClasses;

using vmrbtest::Counter;

template <class P> class EveryClass : public ::testing::Test {
protected:
  // Creates nodes 0, 1 and 2 and no edges. The tests still set values on edges 0 to 2, because a
  // property stores values by id whether or not the graph has the element. The cast is needed to
  // reach the addSubGraph that takes a chosen id; without subgraph 7 the graph sample "7" would be
  // refused.
  void SetUp() override {
    root.reset(newGraph());
    std::vector<node> nodes;
    root->createNodes(3, nodes);
    static_cast<GraphAbstract *>(root.get())->addSubGraph(7);
  }
  // Owns the graph and outlives the properties that test bodies declare as locals, since those are
  // destroyed when the body returns.
  std::unique_ptr<Graph> root;
};

TYPED_TEST_SUITE(EveryClass, AllClasses);

// The first lookup creates the property and registers it under its name. The repeated lookup at
// the end must return the same pointer, not a second object.
TYPED_TEST(EveryClass, LocalLookupCreatesOnceThenFindsTheSameObject) {
  // The explicit this-> is required because in a typed test the fixture is a base class that
  // depends on the type parameter.
  Graph *g = this->root.get();
  TypeParam *p = g->template getLocalProperty<TypeParam>("values");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(g->hasLocalProperty("values"));
  EXPECT_EQ(g->findProperty("values"), p);
  EXPECT_EQ(p->getName(), "values");
  EXPECT_EQ(p->getGraph(), g);
  EXPECT_EQ(p->getNodeDefaultStringValue(), Sample<TypeParam>.nodeDefault);
  EXPECT_EQ(p->getEdgeDefaultStringValue(), Sample<TypeParam>.edgeDefault);
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(), 0u);
  EXPECT_EQ(g->template getLocalProperty<TypeParam>("values"), p);
}

TYPED_TEST(EveryClass, TypenameAndValueSizesAreTheClasss) {
  TypeParam p(this->root.get(), "p");
  EXPECT_EQ(TypeParam::propertyTypename, Sample<TypeParam>.name);
  EXPECT_EQ(p.getTypename(), TypeParam::propertyTypename);
  EXPECT_EQ(p.nodeValueSize(), Sample<TypeParam>.nodeSize);
  EXPECT_EQ(p.edgeValueSize(), Sample<TypeParam>.edgeSize);
}

// The source gets a value on node 0 first, so a count of zero in the clone shows that values are
// not copied.
TYPED_TEST(EveryClass, ClonePrototypeIsANewEmptyPropertyOfTheSameClass) {
  TypeParam p(this->root.get(), "p");
  ASSERT_TRUE(p.setNodeStringValue(node(0), Sample<TypeParam>.node));
  std::unique_ptr<PropertyInterface> clone(p.clonePrototype(this->root.get(), "clone"));
  ASSERT_NE(dynamic_cast<TypeParam *>(clone.get()), nullptr);
  EXPECT_EQ(clone->getName(), "clone");
  EXPECT_EQ(clone->getGraph(), this->root.get());
  EXPECT_EQ(clone->numberOfNonDefaultValuatedNodes(), 0u);
  // The clone knows its graph but is not registered there, so the caller owns it and the
  // unique_ptr may delete it.
  EXPECT_FALSE(this->root->hasLocalProperty("clone"));
}

TYPED_TEST(EveryClass, StreamRoundTripCarriesValuesSilently) {
  TypeParam source(this->root.get(), "s"), target(this->root.get(), "t");
  ASSERT_TRUE(source.setNodeStringValue(node(1), Sample<TypeParam>.node));
  ASSERT_TRUE(source.setEdgeStringValue(edge(2), Sample<TypeParam>.edge));
  // Swaps the roles of the two values: the sample becomes the default, and the class's original
  // default, set next on node 1, becomes the single non-default value. The stream then has to
  // carry a changed default as well as a changed element.
  ASSERT_TRUE(source.setAllNodeStringValue(Sample<TypeParam>.node));
  ASSERT_TRUE(source.setNodeStringValue(node(1), Sample<TypeParam>.nodeDefault));
  ASSERT_TRUE(source.setAllEdgeStringValue(Sample<TypeParam>.edge));
  ASSERT_TRUE(source.setEdgeStringValue(edge(2), Sample<TypeParam>.edgeDefault));
  ASSERT_EQ(source.numberOfNonDefaultValuatedNodes(), 1u);
  ASSERT_EQ(source.numberOfNonDefaultValuatedEdges(), 1u);

  // The stream holds bare values without tags or ids, so the reads below must follow exactly this
  // order and name the same elements.
  std::ostringstream os;
  source.writeNodeDefaultValue(os);
  source.writeNodeValue(os, node(1));
  source.writeEdgeDefaultValue(os);
  source.writeEdgeValue(os, edge(2));
  // For doubles this gives 2 * (8 + 8) = 32 bytes: two values for nodes and two for edges, with
  // nothing between them. Classes with a varying form on either side are skipped.
  if (source.nodeValueSize() != 0 && source.edgeValueSize() != 0) {
    EXPECT_EQ(os.str().size(), 2 * (source.nodeValueSize() + source.edgeValueSize()));
  }

  Counter counter(target);
  std::istringstream is(os.str());
  EXPECT_TRUE(target.readNodeDefaultValue(is));
  EXPECT_TRUE(target.readNodeValue(is, node(1)));
  EXPECT_TRUE(target.readEdgeDefaultValue(is));
  EXPECT_TRUE(target.readEdgeValue(is, edge(2)));
  // Reaching the end here shows that the four reads together consumed exactly what the four writes
  // produced.
  EXPECT_EQ(is.peek(), std::char_traits<char>::eof());
  // Loading from a stream sends no notifications, unlike the string setters.
  EXPECT_EQ(counter.events, 0);

  EXPECT_EQ(target.getNodeDefaultStringValue(), source.getNodeDefaultStringValue());
  EXPECT_EQ(target.getEdgeDefaultStringValue(), source.getEdgeDefaultStringValue());
  EXPECT_EQ(target.getNodeStringValue(node(1)), source.getNodeStringValue(node(1)));
  EXPECT_EQ(target.getEdgeStringValue(edge(2)), source.getEdgeStringValue(edge(2)));
  // Node 0 has no value of its own, so this checks that the default read from the stream applies
  // to it.
  EXPECT_EQ(target.getNodeStringValue(node(0)), source.getNodeStringValue(node(0)));
  EXPECT_EQ(target.numberOfNonDefaultValuatedNodes(), 1u);
  EXPECT_EQ(target.numberOfNonDefaultValuatedEdges(), 1u);
}

// Neither element has a stored value, so both comparisons use the default, which was changed from
// the class's own.
TYPED_TEST(EveryClass, CompareOfTwoDefaultsIsZero) {
  TypeParam p(this->root.get(), "p");
  ASSERT_TRUE(p.setAllNodeStringValue(Sample<TypeParam>.node));
  ASSERT_TRUE(p.setAllEdgeStringValue(Sample<TypeParam>.edge));
  EXPECT_EQ(p.compare(node(0), node(1)), 0);
  EXPECT_EQ(p.compare(edge(0), edge(1)), 0);
}

/// For each list-of-reals class: a default holding a NaN, the same list in
/// another spelling, and a list that differs from it.
struct NanListSample {
  const char *withNan, *sameWithNan, *other;
};

template <class P> extern const NanListSample NanSample;
// The second text differs only in spacing, number spelling and letter case. The third replaces
// just the NaN, so only that element can tell it from the default.
template <>
const NanListSample NanSample<DoubleVectorProperty> = {"(1, nan, -0)", "( 1.0 , NaN , -0 )",
                                                       "(1, 2, -0)"};
template <>
const NanListSample NanSample<CoordVectorProperty> = {"((1,nan,0), (nan,nan,nan))",
                                                      "((1,-nan,0),(NAN,nan,nan))", "((1,2,0))"};
// The differing list starts with the same NaN element and is longer by one, so here the length has
// to tell them apart.
template <>
const NanListSample NanSample<SizeVectorProperty> = {"((nan,1,1))", "((nan, 1, 1))",
                                                     "((nan,1,1), (0,0,0))"};

template <class P> class RealListClass : public ::testing::Test {};
typedef ::testing::Types<DoubleVectorProperty, CoordVectorProperty, SizeVectorProperty>
    RealListClasses;
TYPED_TEST_SUITE(RealListClass, RealListClasses);

// Collects the ids of nodes whose value differs from the default. The iterator belongs to the
// caller, and the null argument means no graph narrows the result. Sorting frees the callers from
// the order of enumeration.
std::vector<unsigned int> nonDefaultNodeIds(PropertyInterface &p) {
  std::unique_ptr<Iterator<node>> it(p.getNonDefaultValuatedNodes(nullptr));
  std::vector<unsigned int> ids;
  while (it->hasNext())
    ids.push_back(it->next().id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A list equal to a default that holds a NaN is the default: it is neither
// counted nor enumerated, in the array form and in the map form alike.
TYPED_TEST(RealListClass, NanInTheDefaultKeepsCountAndEnumerationTogether) {
  const NanListSample &sample = NanSample<TypeParam>;
  TypeParam p(nullptr, "p");
  ASSERT_TRUE(p.setAllNodeStringValue(sample.withNan));
  // Both nodes now differ from the default, which makes the count 2.
  for (const unsigned int id : {1u, 4u})
    ASSERT_TRUE(p.setNodeStringValue(node(id), sample.other));
  // Nodes 2 and 5 receive the default and must not be counted, while node 4 returns to it, taking
  // the count from 2 to 1. A plain == would fail on the NaN and count all three.
  for (const unsigned int id : {2u, 5u, 4u})
    ASSERT_TRUE(p.setNodeStringValue(node(id), sample.sameWithNan));
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 1u);
  EXPECT_EQ(nonDefaultNodeIds(p), (std::vector<unsigned int>{1}));
  // Node 2 was set explicitly, yet there is no box for it, because a value equal to the default is
  // not kept.
  std::unique_ptr<DataMem> unset(p.getNonDefaultDataMemValue(node(2)));
  EXPECT_EQ(unset, nullptr);

  // Far apart ids move the values into the map form.
  ASSERT_TRUE(p.setNodeStringValue(node(1000000), sample.other));
  ASSERT_TRUE(p.setNodeStringValue(node(2000000), sample.sameWithNan));
  // Node 3000000 is first stored and then set back to the default, so the count goes from 2 to 3
  // and back to 2. This covers removal in the map form.
  ASSERT_TRUE(p.setNodeStringValue(node(3000000), sample.other));
  ASSERT_TRUE(p.setNodeStringValue(node(3000000), sample.withNan));
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 2u);
  EXPECT_EQ(nonDefaultNodeIds(p), (std::vector<unsigned int>{1, 1000000}));
  EXPECT_EQ(p.getNodeStringValue(node(2000000)), p.getNodeDefaultStringValue());
}

// The set drops duplicates, so two classes with the same name would make it smaller than 15. A new
// class needs both an entry and a higher number.
TEST(PropertyClassesTest, TypenamesArePairwiseDistinct) {
  const std::set<std::string> names{
      GraphProperty::propertyTypename,         DoubleProperty::propertyTypename,
      LayoutProperty::propertyTypename,        SizeProperty::propertyTypename,
      ColorProperty::propertyTypename,         IntegerProperty::propertyTypename,
      BooleanProperty::propertyTypename,       StringProperty::propertyTypename,
      SizeVectorProperty::propertyTypename,    ColorVectorProperty::propertyTypename,
      CoordVectorProperty::propertyTypename,   DoubleVectorProperty::propertyTypename,
      IntegerVectorProperty::propertyTypename, BooleanVectorProperty::propertyTypename,
      StringVectorProperty::propertyTypename};
  EXPECT_EQ(names.size(), 15u);
}

TEST(PropertyClassesTest, LookupUnderAnotherClassGivesNullAndChangesNothing) {
  std::unique_ptr<Graph> g(newGraph());
  CoordVectorProperty *coords = g->getLocalProperty<CoordVectorProperty>("bends");
  ASSERT_NE(coords, nullptr);
  // Size lists and coordinate lists hold the same C++ value type, so this refusal has to depend on
  // the property class and not on the type of the stored values.
  EXPECT_EQ(g->getLocalProperty<SizeVectorProperty>("bends"), nullptr);
  EXPECT_EQ(g->getLocalProperty<ColorProperty>("bends"), nullptr);
  EXPECT_EQ(g->getLocalProperty<CoordVectorProperty>("bends"), coords);
  // The refused lookups must neither add a second property nor replace the first.
  EXPECT_EQ(g->localPropertyNames(), std::vector<std::string>({"bends"}));
}

TEST(PropertyClassesTest, CoordinateAndSizeListsShareOneValueInstance) {
  SizeVectorProperty sizes(nullptr, "s");
  sizes.setNodeValue(node(2), {Coord(1, 2, 3)});
  CoordVectorProperty coords(nullptr, "c");
  // Copying works across the two classes because they share their value type, even though a lookup
  // by name keeps them apart.
  coords.copy(&sizes);
  EXPECT_EQ(coords.getNodeValue(node(2)), std::vector<Coord>({Coord(1, 2, 3)}));
  EXPECT_TRUE(coords.copy(node(0), node(2), &sizes, true));

  // The calculator type is shared as well: one named through the size class is accepted by the
  // coordinate class.
  SizeVectorProperty::MetaValueCalculator calculator;
  coords.setMetaValueCalculator(&calculator);
  EXPECT_EQ(coords.getMetaValueCalculator(), &calculator);
  EXPECT_NE(coords.getTypename(), sizes.getTypename());
}

TEST(PropertyClassesTest, LayoutBoundsAreComponentwiseOverTheGraph) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  g->createNodes(3, nodes);
  LayoutProperty *layout = g->getLocalProperty<LayoutProperty>("viewLayout");
  layout->setNodeValue(node(0), Coord(1, 5, -1));
  layout->setNodeValue(node(1), Coord(3, -2, 0));
  layout->setNodeValue(node(9), Coord(100, 100, 100)); // not in the graph
  // Each component is taken separately: x from node 2, y from node 1 and z from node 0. The result
  // is therefore a corner of the bounding box and not the position of some node.
  EXPECT_EQ(layout->getNodeMin(), Coord(0, -2, -1));   // node 2 sits at the origin
  EXPECT_EQ(layout->getNodeMax(), Coord(3, 5, 0));

  DoubleProperty metric(g.get(), "m");
  metric.setNodeValue(node(1), -4.5);
  // Nodes 0 and 2 have no stored value but take part with the default 0, which is why the maximum
  // below is 0 and not -4.5.
  EXPECT_EQ(metric.getNodeMin(), -4.5);
  EXPECT_EQ(metric.getNodeMax(), 0.0);
  EXPECT_EQ(static_cast<NumericProperty &>(metric).getNodeDoubleValue(node(1)), -4.5);
  IntegerProperty count(nullptr, "c");
  EXPECT_EQ(count.getNodeMax(), 0); // no graph: the default
}

} // namespace
