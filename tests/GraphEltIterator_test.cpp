/*
 * Runs each test once for nodes and once for edges, over a graph filter that wraps a source
 * iterator. Hierarchy builds a root and a subgraph with chosen members, ListIterator serves as the
 * source, and the tests compare the ids that come out, how far the source was read and whether it
 * was destroyed. The count of live sources is a static shared by the tests of one element type, so
 * a source has to be gone before that count is compared with zero.
 */
#include <vemra/GraphEltIterator.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vemra/ElementId.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>

using vmr::edge;
using vmr::node;

namespace {

// Hands out fixed elements, remembers how far it has been read and counts
// its live instances, so that the look-ahead and the ownership show.
template <typename T>
struct ListIterator : vmr::Iterator<T> {
  explicit ListIterator(const std::vector<unsigned> &ids) {
    for (unsigned id : ids)
      elements.push_back(T(id));
    ++alive;
  }
  ~ListIterator() override { --alive; }
  T next() override { return elements[read++]; }
  bool hasNext() override {
    // Counted so that a test can tell whether the wrapping iterator asked the source again or
    // answered from what it already held.
    ++hasNextCalls;
    return read < elements.size();
  }

  static int alive;
  std::vector<T> elements;
  std::size_t read = 0;
  int hasNextCalls = 0;
};
template <typename T>
int ListIterator<T>::alive = 0;

void addTo(vmr::Graph &g, ListIterator<node> &nodes) { g.addNodesFrom(&nodes); }
void addTo(vmr::Graph &g, ListIterator<edge> &edges) { g.addEdgesFrom(&edges); }

// A root with nodes 0..5 and edges 0..5 (i -> i+1 mod 6), and one subgraph
// holding exactly the given elements of type T.
template <typename T>
struct Hierarchy {
  explicit Hierarchy(const std::vector<unsigned> &members) : root(vmr::newGraph()) {
    std::vector<node> nodes;
    root->createNodes(6, nodes);
    std::vector<std::pair<node, node>> ends;
    for (unsigned i = 0; i < 6; ++i)
      ends.emplace_back(nodes[i], nodes[(i + 1) % 6]);
    std::vector<edge> edges;
    root->createEdges(ends, edges);
    sub = static_cast<vmr::GraphAbstract &>(*root).addSubGraph(1);
    // A list on the stack, lent for one call: it is gone when the constructor ends, so alive is
    // back to 0 before a test makes its own source.
    ListIterator<T> chosen(members);
    addTo(*sub, chosen);
  }

  std::unique_ptr<vmr::Graph> root;
  vmr::Graph *sub = nullptr;
};

template <typename T>
class GraphEltIteratorTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<node, edge>;
TYPED_TEST_SUITE(GraphEltIteratorTest, ElementTypes);

TYPED_TEST(GraphEltIteratorTest, DeliversTheMembersInSourceOrder) {
  const struct {
    const char *name;
    std::vector<unsigned> source;
    bool filtered;
    std::vector<unsigned> members;
    std::vector<unsigned> expected;
  } cases[] = {
      {"empty source", {}, true, {1}, {}},
      {"no element in the graph", {0, 1, 3}, true, {2}, {}},
      {"null graph lets all through", {3, 1, 2}, false, {}, {3, 1, 2}},
      {"every other one", {1, 2, 3, 4}, true, {2, 4}, {2, 4}},
      {"outsider after the last member", {2, 3}, true, {2}, {2}},
  };
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.name);
    Hierarchy<TypeParam> h(tc.members);
    auto *source = new ListIterator<TypeParam>(tc.source);
    {
      GraphEltIterator<TypeParam> it(tc.filtered ? h.sub : nullptr, source);
      std::vector<unsigned> seen;
      while (it.hasNext())
        seen.push_back(it.next().id);
      EXPECT_EQ(seen, tc.expected);
      // The source is used up even past the last member: from {2, 3} with the member 2, only 2
      // comes out, yet 3 is read and dropped, so read is 2.
      EXPECT_EQ(source->read, tc.source.size());
      EXPECT_FALSE(it.hasNext());
    }
    EXPECT_EQ(ListIterator<TypeParam>::alive, 0) << "the source goes with the iterator";
  }
}

// The source is read exactly up to the next element to deliver, and
// hasNext() does not touch it.
TYPED_TEST(GraphEltIteratorTest, ReadsOneElementAhead) {
  Hierarchy<TypeParam> h({2, 4});
  auto *source = new ListIterator<TypeParam>({1, 2, 3, 4, 5});
  GraphEltIterator<TypeParam> it(h.sub, source);
  // Construction has read 1, which is no member, and 2, which is held ready. The first next()
  // hands out 2 and reads over 3 to 4, the second hands out 4 and finds no member in 5.
  EXPECT_EQ(source->read, 2u);
  const int calls = source->hasNextCalls;
  EXPECT_TRUE(it.hasNext());
  EXPECT_TRUE(it.hasNext());
  EXPECT_EQ(source->hasNextCalls, calls);
  EXPECT_EQ(it.next(), TypeParam(2));
  EXPECT_EQ(source->read, 4u);
  EXPECT_EQ(it.next(), TypeParam(4));
  EXPECT_EQ(source->read, 5u);
  EXPECT_FALSE(it.hasNext());
}

} // namespace
