/*
 * Checks per-element values kept over a default: setting, erasing, copying, enumerating, meta
 * values and writing out as records. Helper classes stand at the receiving end: an observer logs
 * events, a calculator keeps its arguments, and a sink keeps bytes. The tests act on a property,
 * then compare what arrived there and what the property now answers. Where graph membership
 * matters, a fixture supplies two overlapping subgraphs, so that an element can lie in one, both
 * or neither. Set-up comes before the observer is attached, so the logged sequence holds only the
 * events of the calls under test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vemra/BooleanProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/IntegerVectorProperty.h>
#include <vemra/IntegerProperty.h>
#include <vemra/PropertyInterface.h>
#include <vemra/StringProperty.h>

using namespace vmr;

namespace {

typedef std::vector<int> Ints;
typedef PropertyEvent::PropertyEventType Kind;
// A plain pair, so that a whole event log compares with one == and a wrong order, a missing event
// or an extra one fails the test.
typedef std::pair<Kind, unsigned int> Seen;

// The id expected in the events that concern all nodes or all edges and so name no single element.
const unsigned int NONE = UINT_MAX;

/// Records every property event it receives: its kind and element id.
class Recorder : public Observable {
public:
  // Watching starts here: whatever was set on the property earlier leaves no entry in seen. Moving
  // a Recorder above the set-up lines would add their events to the log and break the expected
  // lists.
  explicit Recorder(Observable &watched) { watched.addObserver(this); }
  void treatEvent(const Event &event) override {
    // Events of other classes fail the cast and are dropped. The id is read through getNode() for
    // edge events too, and the expected lists count on it being the edge's id there, so only the
    // kind tells node 5 from edge 5.
    if (const PropertyEvent *p = dynamic_cast<const PropertyEvent *>(&event))
      seen.emplace_back(p->getType(), p->getNode().id);
  }
  std::vector<Seen> seen;
};

Seen beforeNode(unsigned int id) { return {PropertyEvent::TLP_BEFORE_SET_NODE_VALUE, id}; }
Seen afterNode(unsigned int id) { return {PropertyEvent::TLP_AFTER_SET_NODE_VALUE, id}; }
Seen beforeEdge(unsigned int id) { return {PropertyEvent::TLP_BEFORE_SET_EDGE_VALUE, id}; }
Seen afterEdge(unsigned int id) { return {PropertyEvent::TLP_AFTER_SET_EDGE_VALUE, id}; }
const Seen BEFORE_ALL_NODES{PropertyEvent::TLP_BEFORE_SET_ALL_NODE_VALUE, NONE};
const Seen AFTER_ALL_NODES{PropertyEvent::TLP_AFTER_SET_ALL_NODE_VALUE, NONE};
const Seen BEFORE_ALL_EDGES{PropertyEvent::TLP_BEFORE_SET_ALL_EDGE_VALUE, NONE};
const Seen AFTER_ALL_EDGES{PropertyEvent::TLP_AFTER_SET_ALL_EDGE_VALUE, NONE};

// Takes ownership of the iterator and deletes it on return, also if an assertion or exception cuts
// the walk short. Collecting into a set means that neither the order of the ids nor a repeated id
// is checked by the callers.
template <class E> std::set<unsigned int> drain(Iterator<E> *it) {
  std::unique_ptr<Iterator<E>> owned(it);
  std::set<unsigned int> ids;
  while (owned->hasNext())
    ids.insert(owned->next().id);
  return ids;
}

/// A root with nodes 0..5, edges 0 (0-1), 1 (1-2), 2 (2-3), 3 (3-4), and two
/// overlapping subgraphs: A holds nodes 0, 1, 2 and edges 0, 1; B holds nodes
/// 1, 2, 3 and edges 1, 2.
class TwoGraphs : public ::testing::Test {
protected:
  // The order matters: edges need their end nodes, and the subgraphs select from what the root
  // already holds. The tests name elements by literal id, so they rely on a new graph numbering
  // its nodes and edges from 0 in creation order.
  void SetUp() override {
    root.reset(newGraph());
    std::vector<node> nodes;
    root->createNodes(6, nodes);
    std::vector<edge> edges;
    root->createEdges(
        {{node(0), node(1)}, {node(1), node(2)}, {node(2), node(3)}, {node(3), node(4)}}, edges);
    a = subGraph(1, {0, 1, 2}, {0, 1});
    b = subGraph(2, {1, 2, 3}, {1, 2});
  }

  // Marks the wanted elements true in a temporary property of the root and has the subgraph built
  // from that selection. Both calls in SetUp also select the two ends of the edges they pass, for
  // example nodes 1 and 2 for edge 1. The cast is there to reach the addSubGraph that takes an
  // explicit id.
  Graph *subGraph(unsigned int id, const std::vector<unsigned int> &nodeIds,
                  const std::vector<unsigned int> &edgeIds) {
    BooleanProperty selection(root.get(), "");
    for (unsigned int n : nodeIds)
      selection.setNodeValue(node(n), true);
    for (unsigned int e : edgeIds)
      selection.setEdgeValue(edge(e), true);
    return static_cast<GraphAbstract *>(root.get())->addSubGraph(id, &selection, "");
  }

  // Owns the root graph; a and b are plain pointers that the fixture does not delete. Being a
  // member, it outlives the properties declared in a test body, which point at these graphs.
  std::unique_ptr<Graph> root;
  Graph *a = nullptr;
  Graph *b = nullptr;
};

// --- initial state ---

TEST(AbstractPropertyTest, NewPropertyHoldsOnlyDefaults) {
  IntegerVectorProperty lists(nullptr, "p");
  ColorProperty colors(nullptr, "q");
  EXPECT_EQ(lists.getName(), "p");
  EXPECT_EQ(lists.getGraph(), nullptr);
  EXPECT_EQ(lists.getMetaValueCalculator(), nullptr);
  // No value was ever set for these ids, and there is no graph to know them, so a read must fall
  // back to the default instead of failing.
  EXPECT_EQ(lists.getNodeValue(node(3)), Ints());
  EXPECT_EQ(lists.getEdgeValue(edge(0)), Ints());
  EXPECT_EQ(colors.getNodeDefaultValue(), Color(0, 0, 0, 255));
  EXPECT_EQ(colors.getEdgeValue(edge(9)), Color(0, 0, 0, 255));
  // Goes through the untyped base class, so the counts and enumerations are checked as callers see
  // them who do not know the value type.
  for (const PropertyInterface *p :
       {static_cast<PropertyInterface *>(&lists), static_cast<PropertyInterface *>(&colors)}) {
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
    EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(), 0u);
    EXPECT_TRUE(drain(p->getNonDefaultValuatedNodes()).empty());
    EXPECT_TRUE(drain(p->getNonDefaultValuatedEdges()).empty());
  }
}

// --- setters and their notifications ---

TEST(AbstractPropertyTest, SettingOneValueNotifiesAroundTheChangeEvenToTheDefault) {
  IntegerVectorProperty p(nullptr, "p");
  Recorder recorder(p);
  p.setNodeValue(node(2), {1, 2});
  p.setEdgeValue(edge(5), {3});
  EXPECT_EQ(p.getNodeValue(node(2)), Ints({1, 2}));
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 1u);
  EXPECT_EQ(p.numberOfNonDefaultValuatedEdges(), 1u);

  p.setNodeValue(node(2), Ints()); // back to the default: the stored value goes
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(p.getNodeValue(node(2)), Ints());

  // Three pairs for three calls. The last pair comes from writing the default over {1, 2}, which
  // removes the stored value but is announced like any other write.
  const std::vector<Seen> expected{beforeNode(2), afterNode(2),  beforeEdge(5),
                                   afterEdge(5),  beforeNode(2), afterNode(2)};
  EXPECT_EQ(recorder.seen, expected);
}

TEST(AbstractPropertyTest, EraseReturnsToTheDefaultAndAlwaysNotifies) {
  ColorProperty p(nullptr, "p");
  p.setNodeValue(node(1), Color(1, 2, 3, 4));
  p.setEdgeValue(edge(1), Color(1, 2, 3, 4));
  Recorder recorder(p);
  p.erase(node(1));
  p.erase(node(7)); // holds nothing of its own: no change, yet notified
  p.erase(edge(1));
  EXPECT_EQ(p.getNodeValue(node(1)), p.getNodeDefaultValue());
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(p.numberOfNonDefaultValuatedEdges(), 0u);
  // The pair for node 7 stands between the two real changes, so an observer cannot conclude from
  // an event that a value differed.
  const std::vector<Seen> expected{beforeNode(1), afterNode(1),  beforeNode(7),
                                   afterNode(7),  beforeEdge(1), afterEdge(1)};
  EXPECT_EQ(recorder.seen, expected);
}

TEST(AbstractPropertyTest, SetAllReplacesEveryValueOfOneKindWithOnePairOfNotifications) {
  IntegerVectorProperty p(nullptr, "p");
  // Fills ids 0, 3, ..., 147, so node 3 holds {1} before the reset while node 1000 never held
  // anything. Both must read {9} afterwards, and the edge value must stay.
  for (unsigned int i = 0; i < 50; ++i)
    p.setNodeValue(node(i * 3), {int(i)});
  p.setEdgeValue(edge(4), {4});
  Recorder recorder(p);
  p.setAllNodeValue({9});
  EXPECT_EQ(p.getNodeDefaultValue(), Ints({9}));
  EXPECT_EQ(p.getNodeValue(node(3)), Ints({9}));
  EXPECT_EQ(p.getNodeValue(node(1000)), Ints({9}));
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(p.getEdgeValue(edge(4)), Ints({4}));
  EXPECT_EQ(p.getEdgeDefaultValue(), Ints());
  EXPECT_EQ(recorder.seen, std::vector<Seen>({BEFORE_ALL_NODES, AFTER_ALL_NODES}));

  // A value handed back by the property itself survives being made the default.
  p.setNodeValue(node(1), {5, 6});
  p.setAllNodeValue(p.getNodeValue(node(1)));
  // Node 2 has no value of its own, so reading {5, 6} here shows that the default itself changed.
  EXPECT_EQ(p.getNodeValue(node(2)), Ints({5, 6}));
}

// --- copying one element ---

TEST(AbstractPropertyTest, CopyOfOneElementFollowsTheOnlyNonDefaultFlag) {
  IntegerVectorProperty source(nullptr, "s");
  source.setAllNodeValue({7});
  source.setNodeValue(node(1), {1});
  source.setEdgeValue(edge(2), {2});
  IntegerVectorProperty target(nullptr, "t");
  Recorder recorder(target);

  // The destination element comes first, then the source element. Node 5 has no value of its own
  // in source, so with the flag set the copy is refused: it returns false, stores nothing and
  // notifies nobody.
  EXPECT_FALSE(target.copy(node(0), node(5), &source, true)); // source default
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(target.numberOfNonDefaultValuatedNodes(), 0u);

  // The same copy without the flag takes the source's default {7} as an ordinary value. It counts
  // as non-default in target, whose own default is still the empty list.
  EXPECT_TRUE(target.copy(node(0), node(5), &source, false));
  EXPECT_EQ(target.getNodeValue(node(0)), Ints({7})); // stored: target's default differs
  EXPECT_EQ(target.numberOfNonDefaultValuatedNodes(), 1u);
  EXPECT_TRUE(target.copy(node(3), node(1), &source, true));
  EXPECT_EQ(target.getNodeValue(node(3)), Ints({1}));
  EXPECT_TRUE(target.copy(edge(0), edge(2), &source, true));
  EXPECT_EQ(target.getEdgeValue(edge(0)), Ints({2}));
  // Three pairs for three successful copies; the refused one at the start has left no trace.
  const std::vector<Seen> expected{beforeNode(0), afterNode(0),  beforeNode(3),
                                   afterNode(3),  beforeEdge(0), afterEdge(0)};
  EXPECT_EQ(recorder.seen, expected);

  // An element copied onto itself keeps its value.
  EXPECT_TRUE(target.copy(node(3), node(3), &target, false));
  EXPECT_EQ(target.getNodeValue(node(3)), Ints({1}));
}

TEST(AbstractPropertyTest, CopyFromNoPropertyOrAnotherClassChangesNothing) {
  IntegerVectorProperty target(nullptr, "t");
  target.setNodeValue(node(1), {1});
  ColorProperty colors(nullptr, "c");
  colors.setNodeValue(node(1), Color(1, 1, 1, 1));
  // A changed default on the foreign property, so that a copy which took over defaults before
  // checking the class would show up in target's edge default.
  colors.setAllEdgeValue(Color(2, 2, 2, 2));
  Recorder recorder(target);

  EXPECT_FALSE(target.copy(node(0), node(1), nullptr, false));
  EXPECT_FALSE(target.copy(edge(0), edge(1), nullptr, false));
  EXPECT_FALSE(target.copy(node(0), node(1), &colors, false));
  EXPECT_FALSE(target.copy(edge(0), edge(1), &colors, false));
  // The whole-property form has no result checked here; the empty event log and the unchanged
  // values below are the evidence.
  target.copy(static_cast<PropertyInterface *>(nullptr));
  target.copy(&colors);

  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(target.getNodeValue(node(1)), Ints({1}));
  EXPECT_EQ(target.numberOfNonDefaultValuatedNodes(), 1u);
  EXPECT_EQ(target.getEdgeDefaultValue(), Ints());
}

// --- whole-property assignment ---

/// Counts the completions of an assignment and remembers their source.
class HandledProperty : public IntegerVectorProperty {
public:
  using IntegerVectorProperty::IntegerVectorProperty;
  // Called by the base class at the end of a whole-property assignment. The bare name
  // AbstractProperty means the exact template instance this class derives from, so a source of
  // that instance is the only kind it can receive.
  void clone_handler(AbstractProperty &source) override {
    ++handled;
    lastSource = &source;
  }
  int handled = 0;
  // Kept for comparing identity only; it is not owned and is not followed.
  AbstractProperty *lastSource = nullptr;
};

TEST_F(TwoGraphs, AssigningAPropertyToItselfDoesNothing) {
  HandledProperty p(a, "p");
  p.setNodeValue(node(0), {1});
  Recorder recorder(p);
  p.copy(&p);
  EXPECT_TRUE(recorder.seen.empty());
  // The handler must stay uncalled too: a self-assignment counts as no assignment, not as one that
  // happened to change nothing.
  EXPECT_EQ(p.handled, 0);
  EXPECT_EQ(p.getNodeValue(node(0)), Ints({1}));
}

TEST_F(TwoGraphs, SameGraphAssignmentTakesDefaultsThenNonDefaultValues) {
  IntegerVectorProperty source(a, "s");
  source.setAllNodeValue({7});
  source.setAllEdgeValue({8});
  source.setNodeValue(node(1), {1});
  source.setEdgeValue(edge(0), {0});
  HandledProperty target(a, "t");
  target.setNodeValue(node(2), {2}); // dropped by the new default
  Recorder recorder(target);

  target.copy(&source);

  EXPECT_EQ(target.getNodeDefaultValue(), Ints({7}));
  EXPECT_EQ(target.getEdgeDefaultValue(), Ints({8}));
  EXPECT_EQ(target.getNodeValue(node(1)), Ints({1}));
  EXPECT_EQ(target.getNodeValue(node(2)), Ints({7}));
  EXPECT_EQ(target.getEdgeValue(edge(0)), Ints({0}));
  EXPECT_EQ(target.numberOfNonDefaultValuatedNodes(), 1u);
  EXPECT_EQ(target.numberOfNonDefaultValuatedEdges(), 1u);
  // Defaults must go first, because setting all values drops the individual ones: done last, it
  // would wipe out the {1} just copied to node 1. The pairs therefore run node default, edge
  // default, node values, edge values.
  const std::vector<Seen> expected{BEFORE_ALL_NODES, AFTER_ALL_NODES, BEFORE_ALL_EDGES,
                                   AFTER_ALL_EDGES,  beforeNode(1),   afterNode(1),
                                   beforeEdge(0),    afterEdge(0)};
  EXPECT_EQ(recorder.seen, expected);
  EXPECT_EQ(target.handled, 1);
  EXPECT_EQ(target.lastSource, &source);
}

TEST_F(TwoGraphs, DifferentGraphsAssignmentCopiesCommonElementsOnly) {
  // A and B share nodes 1 and 2 and edge 1. The values are laid out so that each outcome is
  // visible: node 0 is only in A, node 3 only in B though keyed in both properties, node 1 has its
  // own source value and node 2 only the source's default.
  IntegerVectorProperty source(b, "s");
  source.setAllNodeValue({7});
  source.setNodeValue(node(1), {1});
  source.setNodeValue(node(3), {3});
  source.setEdgeValue(edge(2), {2});
  HandledProperty target(a, "t");
  target.setAllNodeValue({5});
  target.setNodeValue(node(0), {0});
  target.setNodeValue(node(3), {33}); // keyed, though not in A
  target.setEdgeValue(edge(0), {10});
  target.setEdgeValue(edge(1), {11});
  Recorder recorder(target);

  target.copy(&source);

  // Unlike the same-graph case, the target keeps its default. Taking the source's {7} would also
  // change what elements outside the overlap read.
  EXPECT_EQ(target.getNodeDefaultValue(), Ints({5}));
  EXPECT_EQ(target.getEdgeDefaultValue(), Ints());
  EXPECT_EQ(target.getNodeValue(node(0)), Ints({0}));  // only in A
  EXPECT_EQ(target.getNodeValue(node(1)), Ints({1}));  // common, non-default there
  EXPECT_EQ(target.getNodeValue(node(2)), Ints({7}));  // common, the source's default
  EXPECT_EQ(target.getNodeValue(node(3)), Ints({33})); // not in A
  EXPECT_EQ(target.getEdgeValue(edge(0)), Ints({10})); // only in A
  EXPECT_EQ(target.getEdgeValue(edge(1)), Ints());     // common: the source's default
  // One pair per element of A that B holds, in A's order, nodes first.
  const std::vector<Seen> expected{beforeNode(1), afterNode(1),  beforeNode(2),
                                   afterNode(2),  beforeEdge(1), afterEdge(1)};
  EXPECT_EQ(recorder.seen, expected);
  EXPECT_EQ(target.handled, 1);
}

TEST_F(TwoGraphs, AssignmentIntoAGraphlessPropertyTakesTheSourceGraph) {
  IntegerVectorProperty source(b, "s");
  source.setAllNodeValue({7});
  source.setNodeValue(node(1), {1});
  IntegerVectorProperty target(nullptr, "t");
  target.copy(&source);
  // The target adopts B before the graphs are compared, so the two then count as having the same
  // graph. That is why the default {7} arrives as a default, where the different-graph rule would
  // have left it empty.
  EXPECT_EQ(target.getGraph(), b);
  EXPECT_EQ(target.getNodeDefaultValue(), Ints({7})); // the same-graph case
  EXPECT_EQ(target.getNodeValue(node(1)), Ints({1}));
}

TEST_F(TwoGraphs, AssignmentFromAGraphlessSourceReachesEveryElementOfThisGraph) {
  IntegerVectorProperty source(nullptr, "s");
  source.setAllNodeValue({7});
  source.setNodeValue(node(5), {5});
  IntegerVectorProperty target(a, "t");
  target.copy(&source);
  // With no graph to restrict the source, nodes 0, 1 and 2 of A all receive its value {7}
  // individually, while the target's default stays empty. Node 5 has a value in source but lies
  // outside A, so it is not reached.
  EXPECT_EQ(target.getNodeDefaultValue(), Ints());
  for (unsigned int n : {0u, 1u, 2u})
    EXPECT_EQ(target.getNodeValue(node(n)), Ints({7})) << n;
  EXPECT_EQ(target.getNodeValue(node(5)), Ints()); // not in A
}

// --- enumeration ---

struct FilterCase {
  const char *what;
  bool named;
  int ownGraph; // 0 none, 1 A
  // Used as an index into the graphs array of the test, whose order must stay null, A, B.
  int asked;    // 0 null, 1 A, 2 B
  std::set<unsigned int> nodes;
};

// Values sit on nodes 0, 1, 3 and 5; A holds 0 to 2 and B holds 1 to 3. A named property filters
// only when asked about a graph other than its own, so nodes 3 and 5 still appear for A. An
// unnamed one always filters if it has a graph, falling back to its own when given null. Node 3 in
// the unnamed case for B shows that only the asked graph counts, not both.
TEST_F(TwoGraphs, NonDefaultEnumerationFiltersByTheRules) {
  const FilterCase cases[] = {
      {"named, null graph", true, 1, 0, {0, 1, 3, 5}},
      {"named, own graph", true, 1, 1, {0, 1, 3, 5}},
      {"named, other graph", true, 1, 2, {1, 3}},
      {"unnamed, null graph: own graph", false, 1, 0, {0, 1}},
      {"unnamed, own graph", false, 1, 1, {0, 1}},
      {"unnamed, other graph", false, 1, 2, {1, 3}},
      {"unnamed, no graph at all", false, 0, 0, {0, 1, 3, 5}},
  };
  const Graph *graphs[] = {nullptr, a, b};
  for (const FilterCase &c : cases) {
    // Adds the case's description to a failure message, since all the cases fail on the same line.
    SCOPED_TRACE(c.what);
    Graph *own = c.ownGraph == 0 ? nullptr : a;
    ColorProperty p(own, c.named ? "p" : "");
    for (unsigned int n : {0u, 1u, 3u, 5u})
      p.setNodeValue(node(n), Color(1, 2, 3, 4));
    EXPECT_EQ(drain(p.getNonDefaultValuatedNodes(graphs[c.asked])), c.nodes);
  }
}

TEST_F(TwoGraphs, EdgeEnumerationFiltersAlike) {
  BooleanProperty named(a, "p"), unnamed(a, "");
  for (BooleanProperty *p : {&named, &unnamed})
    for (unsigned int e : {0u, 2u, 3u})
      p->setEdgeValue(edge(e), true);
  // Of edges 0, 2 and 3, B holds only 2 and A only 0, so the three results tell no filter, the
  // asked graph and the own graph apart.
  EXPECT_EQ(drain(named.getNonDefaultValuatedEdges()), std::set<unsigned int>({0, 2, 3}));
  EXPECT_EQ(drain(named.getNonDefaultValuatedEdges(b)), std::set<unsigned int>({2}));
  EXPECT_EQ(drain(unnamed.getNonDefaultValuatedEdges()), std::set<unsigned int>({0}));
}

// --- meta values ---

struct NoEdges : Iterator<edge> {
  edge next() override { return edge(); }
  bool hasNext() override { return false; }
};

/// Remembers the arguments it was called with.
class NodeCalculator : public ColorProperty::MetaValueCalculator {
public:
  // The node and edge overloads write to the same property and graphs fields, so a test must check
  // one call's results before making the next.
  void computeMetaValue(AbstractProperty<ColorType, ColorType, PropertyInterface> *p, node n,
                        Graph *first, Graph *second) override {
    property = p;
    metaNode = n;
    graphs = {first, second};
  }
  void computeMetaValue(AbstractProperty<ColorType, ColorType, PropertyInterface> *p, edge e,
                        Iterator<edge> *it, Graph *g) override {
    property = p;
    metaEdge = e;
    edges = it;
    graphs = {g, nullptr};
  }
  void *property = nullptr;
  node metaNode;
  edge metaEdge;
  Iterator<edge> *edges = nullptr;
  std::pair<Graph *, Graph *> graphs{nullptr, nullptr};
};

TEST_F(TwoGraphs, ComputeMetaValueHandsItsArgumentsToTheCalculator) {
  ColorProperty p(a, "p");
  NodeCalculator calculator;
  p.setMetaValueCalculator(&calculator);
  EXPECT_EQ(p.getMetaValueCalculator(), &calculator);

  p.computeMetaValue(node(4), a, b);
  EXPECT_EQ(calculator.property, &p);
  EXPECT_EQ(calculator.metaNode, node(4));
  EXPECT_EQ(calculator.graphs, std::make_pair(a, b));
  // An iterator on the stack: the property has to pass the pointer on without deleting it, and
  // only its address is compared.
  NoEdges edges;
  p.computeMetaValue(edge(2), &edges, b);
  EXPECT_EQ(calculator.metaEdge, edge(2));
  EXPECT_EQ(calculator.edges, &edges);
  EXPECT_EQ(calculator.graphs.first, b);

  p.setMetaValueCalculator(nullptr);
  EXPECT_EQ(p.getMetaValueCalculator(), nullptr);
  // Resets the trace of the earlier call to an invalid node. Without a calculator the next call
  // must do nothing, so the field has to stay invalid.
  calculator.metaNode = node();
  p.computeMetaValue(node(1), a, b);
  EXPECT_EQ(calculator.metaNode, node());
}

// The setter accepts a calculator of another property type at compile time, so the mismatch can
// only be found at run time. The statement runs in a child process, whose abort leaves the other
// tests alone, and its error output must match the pattern, including the names of the two types.
TEST(AbstractPropertyDeathTest, CalculatorOfAnotherInstanceWarnsAndAborts) {
  ColorProperty colors(nullptr, "c");
  BooleanProperty::MetaValueCalculator booleanCalculator;
  EXPECT_DEATH(colors.setMetaValueCalculator(&booleanCalculator),
               "^Warning : [^\n]*AbstractProperty[^\n]*setMetaValueCalculator[^\n]* \\.\\.\\. "
               "invalid conversion of [^ \n]+into [^ \n]+\n");
}

} // namespace

// --- value records ---

namespace {

/// Keeps what a property hands over: the announced count and each block.
class KeptRecords : public ValueRecordSink {
public:
  bool begin(unsigned int records) override {
    announced = records;
    return true;
  }
  // The block is kept and counted before the limit is tested, so with stopAfter at 1 the first
  // block is stored in full and the answer false asks for no more. The parameter hides the member
  // bytes, hence the this.
  bool take(const char *bytes, std::size_t size, unsigned int count) override {
    this->bytes.append(bytes, size);
    records += count;
    ++blocks;
    return blocks < stopAfter;
  }
  unsigned int announced = 0;
  unsigned int records = 0;
  unsigned int blocks = 0;
  unsigned int stopAfter = UINT_MAX;
  std::string bytes;
};

// The four bytes of an id, lowest first, whatever the machine's byte order: 900000 is 0x000DBBA0
// and gives A0 BB 0D 00. The length is passed explicitly because a zero byte would otherwise end
// the string.
std::string idBytes(unsigned int id) {
  const char b[4] = {char(id & 0xFF), char(id >> 8 & 0xFF), char(id >> 16 & 0xFF),
                     char(id >> 24 & 0xFF)};
  return std::string(b, 4);
}

} // namespace

// The records are the ids and the bytes writeNodeValue / writeEdgeValue give,
// by ascending id, below the limit only, whichever form the values live in.
TEST(AbstractPropertyRecords, HoldWhatThePerElementWritersWrite) {
  std::unique_ptr<Graph> g(newGraph());
  StringProperty dense(g.get(), "dense");
  dense.setAllNodeValue("d");
  // Set out of order, so that ascending output cannot come from insertion order. The strings have
  // different lengths, 3 for node 3 and 7 for node 7, so a value written under the wrong id
  // changes the bytes.
  for (unsigned int id : {7u, 3u, 4u, 9u})
    dense.setNodeValue(node(id), std::string(id, 'x'));
  IntegerProperty sparse(g.get(), "sparse");
  for (unsigned int id : {900000u, 12u, 4000000u, 77u})
    sparse.setEdgeValue(edge(id), int(id) - 1);
  // Rebuilds the expected stream one record at a time, id first and then the value from the
  // per-element writer passed in. The ids must be listed in ascending order, since they are
  // written as given.
  const auto expected = [](const std::vector<unsigned int> &ids, const auto &write) {
    std::ostringstream os;
    for (unsigned int id : ids) {
      os << idBytes(id);
      write(os, id);
    }
    return os.str();
  };
  KeptRecords nodes;
  // The limit is exclusive: with 9, nodes 3, 4 and 7 are written and node 9 is left out, also from
  // the announced count.
  EXPECT_EQ(dense.writeNodeValueRecords(nodes, 9), PropertyInterface::RecordWalk::Done);
  EXPECT_EQ(nodes.announced, 3u);
  EXPECT_EQ(nodes.records, 3u);
  EXPECT_EQ(nodes.bytes, expected({3, 4, 7}, [&](std::ostream &os, unsigned int id) {
              dense.writeNodeValue(os, node(id));
            }));
  KeptRecords edges;
  EXPECT_EQ(sparse.writeEdgeValueRecords(edges, UINT_MAX), PropertyInterface::RecordWalk::Done);
  EXPECT_EQ(edges.announced, 4u);
  EXPECT_EQ(edges.bytes, expected({12, 77, 900000, 4000000}, [&](std::ostream &os, unsigned int id) {
              sparse.writeEdgeValue(os, edge(id));
            }));
  KeptRecords none;
  // This property has edge values but no node values, so the walk still ends as Done and hands
  // over no block, not even an empty one.
  EXPECT_EQ(sparse.writeNodeValueRecords(none, UINT_MAX), PropertyInterface::RecordWalk::Done);
  EXPECT_EQ(none.announced, 0u);
  EXPECT_EQ(none.blocks, 0u);
}

TEST(AbstractPropertyRecords, ComeInBlocksAndStopWhenTheSinkSaysSo) {
  std::unique_ptr<Graph> g(newGraph());
  IntegerProperty p(g.get(), "p");
  for (unsigned int id = 0; id < 10000; ++id)
    p.setNodeValue(node(id), 1);
  KeptRecords all;
  EXPECT_EQ(p.writeNodeValueRecords(all, UINT_MAX), PropertyInterface::RecordWalk::Done);
  EXPECT_EQ(all.records, 10000u);
  // 10000 records of 8 bytes: 4 for the id and 4 for the integer value.
  EXPECT_EQ(all.bytes.size(), 80000u);
  // Only the splitting is required, not a block size, so that size can change without touching the
  // test.
  EXPECT_GT(all.blocks, 1u);
  KeptRecords first;
  first.stopAfter = 1;
  // Stopping early is reported differently from finishing, and no further block may be offered
  // once the sink has said no.
  EXPECT_EQ(p.writeNodeValueRecords(first, UINT_MAX), PropertyInterface::RecordWalk::Stopped);
  EXPECT_EQ(first.blocks, 1u);
}
