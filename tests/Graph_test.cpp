/*
 * Checks a tree of graphs in which the root creates and numbers the elements and subgraphs hold
 * some of them. Elements created or added low in the tree must also reach the ancestors, while
 * lookups of properties climb from a graph towards the root. Most tests start from a fixture with
 * five nodes and five edges, and compare ids in the order the iterators give them. A stand-alone
 * property class serves as selection and as a witness of destruction, since the root owns the
 * subgraphs and the registered properties. Destroying the root ends them too, after which pointers
 * into the tree must not be used.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/RootGraph.h>
#include <vemra/SubGraph.h>
#include "StubProperty.h"

#include "IdListIterator.h"

using namespace vmr;

namespace {

/// A property that only answers "true" for chosen elements and tells when it
/// is destroyed; everything else is inert.
class ProbeProperty : public vmrbtest::StubProperty {
public:
  // Sets only the graph and the name. The property does not register itself, so a test that wants
  // the graph to own it must call registerLocalProperty.
  ProbeProperty(Graph *g, std::string name) {
    graph = g;
    propertyName = std::move(name);
  }
  ~ProbeProperty() override {
    if (destroyed != nullptr)
      *destroyed = true;
  }

  // Set by the destructor unless null. The flag must outlive the property, so tests with a local
  // flag reset the owner inside their body: the fixture would destroy the graph only after those
  // locals are gone.
  bool *destroyed = nullptr;
  std::set<unsigned int> trueNodes;
  std::set<unsigned int> trueEdges;

  // Selections passed to addSubGraph are answered through these strings, where "true" means
  // chosen. Ids outside the set give "false".
  std::string getNodeStringValue(const node n) const override {
    return trueNodes.count(n.id) ? "true" : "false";
  }
  std::string getEdgeStringValue(const edge e) const override {
    return trueEdges.count(e.id) ? "true" : "false";
  }

};

/// Another property class, to see the class test of getLocalProperty.
class OtherProbeProperty : public ProbeProperty {
public:
  using ProbeProperty::ProbeProperty;
};

// Takes ownership of the iterator and frees it. The ids keep the iterator's order, so comparisons
// with the result check the order as well as the members.
template <typename T>
std::vector<unsigned int> drain(Iterator<T> *it) {
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<unsigned int> ids;
  while (owned->hasNext())
    ids.push_back(owned->next().id);
  return ids;
}

std::vector<unsigned int> nodesOf(const Graph *g) { return drain(g->nodeIterator()); }
std::vector<unsigned int> edgesOf(const Graph *g) { return drain(g->edgeIterator()); }

// Makes an empty subgraph, as no selection is passed. The casts are unchecked, so g must be a
// GraphAbstract; a refused id comes back as null, because casting null gives null.
GraphAbstract *sub(Graph *g, unsigned int id) {
  return static_cast<GraphAbstract *>(static_cast<GraphAbstract *>(g)->addSubGraph(id));
}

/// A root with nodes 0..4 and edges 0:(0,1) 1:(1,2) 2:(2,3) 3:(3,3) 4:(4,0).
class GraphFixture : public ::testing::Test {
protected:
  // Edge 3 is a loop and node 4 has no incoming edge, which gives the degree tests their special
  // cases. The ids follow from creation order in a new graph.
  void SetUp() override {
    std::vector<node> nodes;
    root->createNodes(5, nodes);
    std::vector<edge> edges;
    root->createEdges({{node(0), node(1)}, {node(1), node(2)}, {node(2), node(3)},
                       {node(3), node(3)}, {node(4), node(0)}},
                      edges);
  }
  // Must be declared before root, which is initialised from it. Once a test resets the owner, root
  // dangles.
  std::unique_ptr<Graph> owner{newGraph()};
  GraphAbstract *root = static_cast<GraphAbstract *>(owner.get());
};

} // namespace

TEST(RootGraphTest, NumbersElementsInCreationOrderAndSkipsPairsWithUnknownEnds) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes(2); // an importer's vector, already sized
  g->reserveNodeCapacity(3);
  g->createNodes(3, nodes);
  ASSERT_EQ(3u, nodes.size());
  EXPECT_EQ(0u, nodes[0].id);
  EXPECT_EQ(2u, nodes[2].id);
  // The vector is replaced, not appended to: it shrinks from three entries to two, which hold the
  // new ids 3 and 4.
  g->createNodes(2, nodes);
  ASSERT_EQ(2u, nodes.size());
  EXPECT_EQ(3u, nodes[0].id);
  EXPECT_EQ(4u, nodes[1].id);

  std::vector<edge> edges;
  // The second and third pair name an unknown and an invalid node. They yield invalid edges in
  // their places, so the result still lines up with the input, but they use up no id: the fourth
  // pair becomes edge 1.
  g->createEdges({{node(0), node(4)}, {node(5), node(0)}, {node(1), node()}, {node(2), node(2)}},
                 edges);
  ASSERT_EQ(4u, edges.size());
  EXPECT_EQ(0u, edges[0].id);
  EXPECT_FALSE(edges[1].isValid());
  EXPECT_FALSE(edges[2].isValid());
  EXPECT_EQ(1u, edges[3].id);

  EXPECT_EQ(5u, g->numberOfNodes());
  EXPECT_EQ(2u, g->numberOfEdges());
  EXPECT_EQ((std::vector<unsigned int>{0, 1, 2, 3, 4}), nodesOf(g.get()));
  EXPECT_EQ((std::vector<unsigned int>{0, 1}), edgesOf(g.get()));
  EXPECT_TRUE(g->containsNode(node(4)));
  EXPECT_FALSE(g->containsNode(node(5)));
  EXPECT_FALSE(g->containsNode(node()));
  EXPECT_TRUE(g->containsEdge(edge(1)));
  EXPECT_FALSE(g->containsEdge(edge(2)));
  EXPECT_EQ(0u, g->source(edge(0)).id);
  EXPECT_EQ(4u, g->target(edge(0)).id);
  // Asking for the ends of an edge the graph does not have gives an invalid node.
  EXPECT_FALSE(g->source(edge(2)).isValid());
  EXPECT_FALSE(g->target(edge()).isValid());
}

TEST(RootGraphTest, ZeroCountsStillAnswer) {
  std::unique_ptr<Graph> g(newGraph());
  // Starts with seven stale entries to show that a count of zero clears the vector and does not
  // leave it as it was.
  std::vector<node> nodes(7, node(3));
  g->reserveNodeCapacity(0);
  g->createNodes(0, nodes);
  EXPECT_TRUE(nodes.empty());
  std::vector<edge> edges(3);
  g->createEdges({}, edges);
  EXPECT_TRUE(edges.empty());
  EXPECT_TRUE(nodesOf(g.get()).empty());
  EXPECT_EQ(0u, g->deg(node(0)));
}

TEST(RootGraphTest, IdentityAndAttributes) {
  std::unique_ptr<Graph> g(newGraph());
  EXPECT_EQ(0u, g->getId());
  EXPECT_EQ(g.get(), g->getRoot());
  // The root is its own super graph, so a walk upwards must stop on reaching the root and cannot
  // wait for null.
  EXPECT_EQ(g.get(), g->getSuperGraph());
  EXPECT_TRUE(g->subGraphs().empty());
  EXPECT_EQ(&g->getAttributes(), &g->mutableAttributes());
}

TEST_F(GraphFixture, DegreesAtTheRootCountALoopTwiceAndFollowNewEdges) {
  // Node 3 receives edge 2 and both ends of its loop: indegree 2, outdegree 1, degree 3. Node 4
  // only sends edge 4.
  const unsigned int expected[5][3] = {// deg, indeg, outdeg
                                       {2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {3, 2, 1}, {1, 0, 1}};
  for (unsigned int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(expected[n][0], root->deg(node(n)));
    EXPECT_EQ(expected[n][1], root->indeg(node(n)));
    EXPECT_EQ(expected[n][2], root->outdeg(node(n)));
  }
  // Edges created after a query, and nodes beyond the highest edge end.
  std::vector<node> nodes;
  // The loop above has already asked for degrees, so results kept from then must not be reused.
  // The new nodes are 5 and 6. After the two new edges node 0 has degree 4, from edges 0, 4, 5 and
  // 6, and node 5 still has none.
  root->createNodes(2, nodes);
  EXPECT_EQ(0u, root->deg(node(6)));
  std::vector<edge> edges;
  root->createEdges({{node(6), node(0)}, {node(0), node(6)}}, edges);
  EXPECT_EQ(4u, root->deg(node(0)));
  EXPECT_EQ(2u, root->outdeg(node(0)));
  EXPECT_EQ(2u, root->deg(node(6)));
  EXPECT_EQ(0u, root->deg(node(5)));
  EXPECT_EQ(0u, root->deg(node(99)));
  EXPECT_EQ(0u, root->deg(node()));
}

// The two edges bring nodes 2 and 3 along. Node 2 has degree 2 in the root but 1 here, because
// edge 1 was left out. An edge outside the subgraph has no source here, although the root knows
// it.
TEST_F(GraphFixture, DegreesInASubgraphCountOnlyItsEdges) {
  GraphAbstract *s = sub(root, 1);
  addEdges(s, {2, 3});  // (2,3) and the loop (3,3)
  addNodes(s, {0});
  EXPECT_EQ(1u, s->deg(node(2)));
  EXPECT_EQ(3u, s->deg(node(3)));
  EXPECT_EQ(2u, s->indeg(node(3)));
  EXPECT_EQ(1u, s->outdeg(node(3)));
  EXPECT_EQ(0u, s->deg(node(0)));
  EXPECT_EQ(0u, s->deg(node(1))); // not in the subgraph although edges of the root end there
  EXPECT_EQ(2u, s->source(edge(2)).id);
  EXPECT_FALSE(s->source(edge(0)).isValid());
}

// Each graph keeps its own order of joining. Node 4 reaches b and a first, and adding 2 and 4 to c
// then gives them only the missing 2, so they list 4, 2 where c lists 2, 4. Edge 0 then appends
// its ends 0 and 1 in all three. Nothing spreads sideways to the sibling.
TEST_F(GraphFixture, AnElementJoinsEveryAncestorThatLacksItAndAnEdgeBringsItsEnds) {
  GraphAbstract *a = sub(root, 1);
  GraphAbstract *b = sub(a, 2);
  GraphAbstract *c = sub(b, 3);
  GraphAbstract *sibling = sub(a, 4);
  addNodes(b, {4});
  addNodes(c, {2, 4});
  addEdges(c, {0});
  EXPECT_EQ((std::vector<unsigned int>{2, 4, 0, 1}), nodesOf(c));
  EXPECT_EQ((std::vector<unsigned int>{4, 2, 0, 1}), nodesOf(b));
  EXPECT_EQ((std::vector<unsigned int>{4, 2, 0, 1}), nodesOf(a));
  for (const Graph *g : {static_cast<const Graph *>(a), static_cast<const Graph *>(b),
                         static_cast<const Graph *>(c)}) {
    EXPECT_EQ((std::vector<unsigned int>{0}), edgesOf(g));
    EXPECT_TRUE(g->containsEdge(edge(0)));
  }
  EXPECT_EQ(0u, sibling->numberOfNodes());
  EXPECT_FALSE(sibling->containsNode(node(2)));
  EXPECT_EQ(5u, root->numberOfNodes());
}

TEST_F(GraphFixture, ASubgraphHandsOutItsElementsAsAscendingRuns) {
  typedef std::vector<std::pair<unsigned int, unsigned int>> Runs;
  const auto runsOf = [](bool nodes, const SubGraph &g) {
    Runs runs;
    // Both ends of a run are inclusive. Returning true asks for the next run, and the walk itself
    // returns true when it was not stopped.
    const auto add = [&runs](unsigned int first, unsigned int last) {
      runs.push_back({first, last});
      return true;
    };
    EXPECT_TRUE(nodes ? g.forEachNodeRun(add) : g.forEachEdgeRun(add));
    return runs;
  };
  SubGraph *s = static_cast<SubGraph *>(sub(root, 1));
  EXPECT_EQ(Runs{}, runsOf(true, *s));
  addNodes(s, {4, 0});
  addEdges(s, {2, 1}); // brings 1, 2 and 3
  // Nodes 4 and 0 joined first and the edges brought 1, 2 and 3, yet one run from 0 to 4 results:
  // runs follow the ids, not the order of joining.
  EXPECT_EQ((Runs{{0, 4}}), runsOf(true, *s));
  EXPECT_EQ((Runs{{1, 2}}), runsOf(false, *s));
  SubGraph *t = static_cast<SubGraph *>(sub(root, 2));
  addNodes(t, {4, 0, 2});
  EXPECT_EQ((Runs{{0, 0}, {2, 2}, {4, 4}}), runsOf(true, *t));
  unsigned int visits = 0;
  // The callback says true at the first run and false at the second, so the third is not visited
  // and the walk reports false.
  EXPECT_FALSE(t->forEachNodeRun([&visits](unsigned int, unsigned int) { return ++visits < 2; }));
  EXPECT_EQ(2u, visits);
}

TEST_F(GraphFixture, UnknownIdsAreIgnoredAndRepeatsAddOnce) {
  GraphAbstract *a = sub(root, 1);
  GraphAbstract *b = sub(a, 2);
  // Of these only 3 and 1 are new and known. Edge 1 then brings its missing end, node 2, which
  // gives the order 3, 1, 2 in both graphs.
  addNodes(b, {3, 5, UINT_MAX, 3, 1, 1});
  addEdges(b, {1, 5, UINT_MAX, 1});
  EXPECT_EQ((std::vector<unsigned int>{3, 1, 2}), nodesOf(b));
  EXPECT_EQ((std::vector<unsigned int>{3, 1, 2}), nodesOf(a));
  EXPECT_EQ((std::vector<unsigned int>{1}), edgesOf(b));
  EXPECT_EQ((std::vector<unsigned int>{1}), edgesOf(a));
  EXPECT_FALSE(b->containsNode(node(5)));
  EXPECT_FALSE(b->containsEdge(edge(5)));
  EXPECT_FALSE(b->containsNode(node()));
  // The root has all its elements already.
  addNodes(root, {0, 7});
  addEdges(root, {0, 7});
  EXPECT_EQ(5u, root->numberOfNodes());
  EXPECT_EQ(5u, root->numberOfEdges());
  // A null iterator counts as an empty list.
  a->addNodesFrom(nullptr);
  a->addEdgesFrom(nullptr);
  EXPECT_EQ(3u, a->numberOfNodes());
}

TEST_F(GraphFixture, ElementsCreatedThroughASubgraphJoinItAndItsAncestors) {
  GraphAbstract *a = sub(root, 1);
  GraphAbstract *b = sub(a, 2);
  std::vector<node> nodes;
  // The ids continue the root's numbering, so the new nodes are 5 and 6 although b was empty. The
  // first edge pulls in node 0 after them; the second names the unknown node 9 and creates nothing
  // in any of the graphs.
  b->createNodes(2, nodes);
  ASSERT_EQ(2u, nodes.size());
  EXPECT_EQ(5u, nodes[0].id);
  std::vector<edge> edges;
  b->createEdges({{node(6), node(0)}, {node(9), node(0)}}, edges);
  EXPECT_EQ(5u, edges[0].id);
  EXPECT_FALSE(edges[1].isValid());
  EXPECT_EQ((std::vector<unsigned int>{5, 6, 0}), nodesOf(a));
  EXPECT_EQ((std::vector<unsigned int>{5}), edgesOf(a));
  EXPECT_EQ(7u, root->numberOfNodes());
  EXPECT_EQ(6u, root->numberOfEdges());
}

// An id must be unique in the whole tree, not just among siblings, because descendantGraph finds a
// graph by id alone. Zero is already the root's.
TEST_F(GraphFixture, AddSubGraphRefusesIdZeroAndIdsInUseAnywhere) {
  GraphAbstract *a = sub(root, 1);
  GraphAbstract *b = sub(a, 2);
  sub(root, 3);
  const struct {
    const char *what;
    GraphAbstract *parent;
    unsigned int id;
  } refused[] = {
      {"id 0 under the root", root, 0},       {"id 0 under a subgraph", b, 0},
      {"a sibling's id", root, 3},            {"its own parent's id", b, 2},
      {"an ancestor's id", b, 1},             {"another branch's id", b, 3},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.what);
    const std::size_t before = c.parent->subGraphs().size();
    // A refusal gives null and must leave the parent's list of children as it was.
    EXPECT_EQ(nullptr, c.parent->addSubGraph(c.id));
    EXPECT_EQ(before, c.parent->subGraphs().size());
  }
  EXPECT_EQ(2u, root->subGraphs().size());
  EXPECT_EQ(b, root->descendantGraph(2));
  EXPECT_EQ(root, b->getRoot());
}

TEST_F(GraphFixture, NewSubgraphIsEmptyAndKnowsItsPlace) {
  // A null selection makes an empty subgraph and not a copy of the parent.
  Graph *s = root->addSubGraph(7, nullptr, "seven");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(7u, s->getId());
  EXPECT_EQ("seven", s->getName());
  EXPECT_EQ(root, s->getSuperGraph());
  EXPECT_EQ(root, s->getRoot());
  EXPECT_EQ(0u, s->numberOfNodes());
  EXPECT_EQ(0u, s->numberOfEdges());
  EXPECT_TRUE(nodesOf(s).empty());
  EXPECT_EQ((std::vector<Graph *>{s}), root->subGraphs());
}

// Two branches, 10-20-30 and 40-50, hang from the root. The search is strict: it leaves out the
// graph it starts from, its ancestors and the other branch, so the root does not find its own id 0
// either.
TEST_F(GraphFixture, DescendantGraphFindsOnlyDescendants) {
  GraphAbstract *a = sub(root, 10);
  GraphAbstract *b = sub(a, 20);
  GraphAbstract *c = sub(b, 30);
  GraphAbstract *other = sub(root, 40);
  GraphAbstract *otherChild = sub(other, 50);
  EXPECT_EQ(c, root->descendantGraph(30));
  EXPECT_EQ(otherChild, root->descendantGraph(50));
  EXPECT_EQ(c, a->descendantGraph(30));
  EXPECT_EQ(b, a->descendantGraph(20));
  EXPECT_EQ(nullptr, a->descendantGraph(10)); // itself
  EXPECT_EQ(nullptr, b->descendantGraph(10)); // an ancestor
  EXPECT_EQ(nullptr, a->descendantGraph(50)); // another branch, deeper
  EXPECT_EQ(nullptr, c->descendantGraph(40)); // another branch, shallower
  EXPECT_EQ(nullptr, root->descendantGraph(0));
  EXPECT_EQ(nullptr, root->descendantGraph(99));
}

// The chosen nodes come first and then the ends of the chosen edges that are not yet in. Under a,
// which lacks node 3 and edge 2, this gives 4, then 0 and 1. Under the root it gives 3 and 4, then
// 0 and 1 from edge 0 and 2 from edge 2. The parent gains nothing: node 3 stays out of a.
TEST_F(GraphFixture, SelectionTakesTheParentsTrueElementsAndTheEndsOfTrueEdges) {
  GraphAbstract *a = sub(root, 1);
  addNodes(a, {0, 1, 2, 4});
  addEdges(a, {0});
  // Lives on the stack and is never registered, so the graph must not take ownership of a
  // selection.
  ProbeProperty selection(root, "sel");
  selection.trueNodes = {4, 3}; // 3 is not in the parent
  selection.trueEdges = {0, 2}; // 2 is not in the parent
  Graph *s = a->addSubGraph(2, &selection);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ((std::vector<unsigned int>{4, 0, 1}), nodesOf(s));
  EXPECT_EQ((std::vector<unsigned int>{0}), edgesOf(s));
  EXPECT_FALSE(a->containsNode(node(3)));

  Graph *all = root->addSubGraph(3, &selection);
  EXPECT_EQ((std::vector<unsigned int>{3, 4, 0, 1, 2}), nodesOf(all));
  EXPECT_EQ((std::vector<unsigned int>{0, 2}), edgesOf(all));
}

TEST_F(GraphFixture, PropertyRegistry) {
  GraphAbstract *a = sub(root, 1);
  GraphAbstract *b = sub(a, 2);
  bool rootPropertyGone = false;
  auto *onRoot = new ProbeProperty(root, "viewColor");
  onRoot->destroyed = &rootPropertyGone;
  auto *onA = new ProbeProperty(a, "viewColor");
  auto *other = new ProbeProperty(a, "alpha");
  // A successful registration hands the property to the graph, which later deletes it. This is why
  // these pointers are not freed here.
  ASSERT_TRUE(root->registerLocalProperty("viewColor", onRoot));
  ASSERT_TRUE(a->registerLocalProperty("viewColor", onA));
  ASSERT_TRUE(a->registerLocalProperty("alpha", other));

  bool refusedGone = false;
  // Stays in a unique_ptr because a refused property remains the caller's; if the graph deleted it
  // as well, it would be freed twice.
  std::unique_ptr<ProbeProperty> refused(new ProbeProperty(a, "alpha"));
  refused->destroyed = &refusedGone;
  EXPECT_FALSE(a->registerLocalProperty("alpha", refused.get()));
  EXPECT_FALSE(a->registerLocalProperty("beta", nullptr));
  EXPECT_EQ(other, a->localProperty("alpha"));

  // The search starts at the graph itself and climbs, and the nearest match wins: b sees the
  // colour of a, not the one of the root. It never goes down, so the root does not find alpha.
  EXPECT_EQ(onA, b->findProperty("viewColor"));
  EXPECT_EQ(onRoot, root->findProperty("viewColor"));
  EXPECT_EQ(other, b->findProperty("alpha"));
  EXPECT_EQ(nullptr, root->findProperty("alpha"));
  EXPECT_EQ(nullptr, b->findProperty("none"));
  EXPECT_FALSE(b->hasLocalProperty("viewColor"));
  EXPECT_TRUE(a->hasLocalProperty("viewColor"));
  EXPECT_EQ(nullptr, b->localProperty("viewColor"));
  // Names come sorted, although viewColor was registered before alpha.
  EXPECT_EQ((std::vector<std::string>{"alpha", "viewColor"}), a->localPropertyNames());
  EXPECT_TRUE(b->localPropertyNames().empty());

  // Destroys the tree while the flags are still alive. From here on root, a and b dangle.
  owner.reset();
  EXPECT_TRUE(rootPropertyGone);
  EXPECT_FALSE(refusedGone); // the caller kept what the graph refused
}

// Only the root is released, yet properties one and two levels below it must be destroyed too.
TEST_F(GraphFixture, SubgraphPropertiesDieWithTheRoot) {
  GraphAbstract *a = sub(root, 1);
  GraphAbstract *b = sub(a, 2);
  bool gone[2] = {false, false};
  auto *pa = new ProbeProperty(a, "p");
  auto *pb = new ProbeProperty(b, "p");
  pa->destroyed = &gone[0];
  pb->destroyed = &gone[1];
  a->registerLocalProperty("p", pa);
  b->registerLocalProperty("p", pb);
  owner.reset();
  EXPECT_TRUE(gone[0]);
  EXPECT_TRUE(gone[1]);
}

// The first call creates and registers the property, and the second returns the same one. Asking
// for a derived class under the same name gives null; the existing property is neither replaced
// nor cast.
TEST_F(GraphFixture, GetLocalPropertyCreatesOnceAndRefusesAnotherClass) {
  GraphAbstract *a = sub(root, 1);
  ProbeProperty *created = a->getLocalProperty<ProbeProperty>("p");
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(a, created->getGraph());
  EXPECT_EQ("p", created->getName());
  EXPECT_EQ(created, a->getLocalProperty<ProbeProperty>("p"));
  EXPECT_EQ(nullptr, a->getLocalProperty<OtherProbeProperty>("p"));
  // A property of the name on an ancestor does not count as local.
  OtherProbeProperty *onRoot = root->getLocalProperty<OtherProbeProperty>("p");
  ASSERT_NE(nullptr, onRoot);
  EXPECT_NE(static_cast<PropertyInterface *>(created), onRoot);
}

// A function that called itself once per level would exhaust the stack at this depth, so adding,
// searching and destroying must work with loops.
TEST(GraphHierarchyTest, AMillionNestedSubgraphsBuildSearchAndDieWithoutRecursion) {
  const unsigned int depth = 1000000;
  std::unique_ptr<Graph> owner(newGraph());
  auto *root = static_cast<GraphAbstract *>(owner.get());
  bool propertyGone = false;
  auto *onRoot = new ProbeProperty(root, "deep");
  onRoot->destroyed = &propertyGone;
  ASSERT_TRUE(root->registerLocalProperty("deep", onRoot));

  GraphAbstract *first = sub(root, 1);
  GraphAbstract *deepest = first;
  // Each id is checked for uniqueness. Walking up the chain for that would take about 5 * 10^11
  // steps over the million additions, so this also guards the speed of the check.
  for (unsigned int id = 2; id <= depth; ++id) {
    deepest = sub(deepest, id);
    ASSERT_NE(nullptr, deepest);
  }
  EXPECT_EQ(depth, deepest->depth());
  EXPECT_EQ(deepest, root->descendantGraph(depth));
  EXPECT_EQ(deepest, first->descendantGraph(depth));
  EXPECT_EQ(nullptr, deepest->descendantGraph(1));
  // Both lookups climb the full million levels: one finds the property at the root and the other
  // runs out of ancestors.
  EXPECT_EQ(onRoot, deepest->findProperty("deep"));
  EXPECT_EQ(nullptr, deepest->findProperty("absent"));

  // The deletion is part of the test: the entire chain goes with the root.
  owner.reset();
  EXPECT_TRUE(propertyGone);
}

// The edge ends in runs equal what source() and target() say, edge by edge,
// across the pieces the storage is made of.
TEST(RootGraphTest, EdgeEndRunsGiveEveryEdgeInOrder) {
  std::unique_ptr<Graph> g(newGraph());
  RootGraph *root = dynamic_cast<RootGraph *>(g.get());
  ASSERT_NE(root, nullptr);
  std::vector<node> nodes;
  g->createNodes(100, nodes);
  std::vector<std::pair<node, node>> ends;
  // Gives varied ends that are easy to recompute: edge 15 runs from 15 to 5, as 15 * 7 = 105. Edge
  // 50 is a loop, since 350 leaves 50.
  for (unsigned int i = 0; i < 20000; ++i)
    ends.emplace_back(node(i % 100), node(i * 7 % 100));
  std::vector<edge> edges;
  g->createEdges(ends, edges);
  // A second batch checks that the runs go on correctly after an earlier one. Its edge gets id
  // 20000.
  g->createEdges({{node(99), node(0)}}, edges);
  unsigned int next = 0;
  unsigned int runs = 0;
  bool same = true;
  EXPECT_TRUE(root->forEachEdgeEndsRun(
      [&](unsigned int first, const RootGraph::EdgeEnds *run, unsigned int count) {
        // Each run must begin where the last one ended, which rules out gaps and overlaps. Results
        // gather in one flag, so a fault does not print thousands of failures.
        same = same && first == next;
        for (unsigned int i = 0; i < count; ++i)
          same = same && run[i].source == g->source(edge(first + i)) &&
                 run[i].target == g->target(edge(first + i));
        next = first + count;
        ++runs;
        return true;
      }));
  EXPECT_TRUE(same);
  // With no gaps before it, ending at 20001 proves that the last edge was visited too.
  EXPECT_EQ(next, g->numberOfEdges());
  EXPECT_GT(runs, 0u);
}
