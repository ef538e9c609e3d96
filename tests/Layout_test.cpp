// The layout on its own: distances in the plane follow the graph's, the
// components lie apart, the isolated nodes in a block, the same input and
// seed give the same positions whatever the threads, and a stop is heeded
// at the next step.

#include <cmath>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Layout.h"

namespace {

using vmr::NodePair;
using vmr::Point2;
typedef std::vector<NodePair> Edges;

double distance(const Point2 &a, const Point2 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Runs one layout with no progress callback. The result is checked with EXPECT because the ASSERT
// macros cannot be used in a function that returns a value; callers check the size before they
// index.
std::vector<Point2> laidOut(unsigned int n, const Edges &edges, std::uint64_t seed = 0, unsigned int threads = 0) {
  vmr::LayoutOptions options;
  options.seed = seed;
  options.threads = threads;
  std::vector<Point2> positions;
  EXPECT_TRUE(vmr::computeLayout(n, edges, options, positions));
  return positions;
}

// Node r * side + c sits at row r, column c, and is joined to its right and lower neighbours only,
// so no edge appears twice. A side of 30 gives 2 * 30 * 29 = 1740 edges.
Edges grid(unsigned int side) {
  Edges edges;
  for (unsigned int r = 0; r < side; ++r)
    for (unsigned int c = 0; c < side; ++c) {
      if (c + 1 < side)
        edges.emplace_back(r * side + c, r * side + c + 1);
      if (r + 1 < side)
        edges.emplace_back(r * side + c, (r + 1) * side + c);
    }
  return edges;
}

// The modulo closes the ring within its own id range: ring(20, 40) ends with the edge 59-40.
Edges ring(unsigned int n, unsigned int first = 0) {
  Edges edges;
  for (unsigned int i = 0; i < n; ++i)
    edges.emplace_back(first + i, first + (i + 1) % n);
  return edges;
}

/// A ring of n joined to its k nearest on each side, with every tenth edge
/// moved to a node further along by a fixed stride: a small world.
Edges smallWorld(unsigned int n, unsigned int k) {
  Edges edges;
  // Runs on across both loops and no random source is used, so the graph is the same on every run.
  // With n = 3000 and k = 3, count 10 falls on i = 3, o = 2, and that edge goes to 3 + 1000 + 70 =
  // 1073 instead of 5.
  unsigned int count = 0;
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int o = 1; o <= k; ++o, ++count)
      edges.emplace_back(i, count % 10 == 0 ? (i + n / 3 + 7 * count) % n : (i + o) % n);
  return edges;
}

/// Breadth-first distances from source.
std::vector<int> hops(unsigned int n, const Edges &edges, unsigned int source) {
  // Each edge is entered at both ends, as the distances ignore direction. The ids must be below n,
  // since they index this table directly.
  std::vector<std::vector<unsigned int>> next(n);
  for (const NodePair &e : edges) {
    next[e.first].push_back(e.second);
    next[e.second].push_back(e.first);
  }
  // -1 marks a node not reached yet, and stays for nodes in another component; stress leaves those
  // pairs out.
  std::vector<int> d(n, -1);
  std::queue<unsigned int> queue;
  d[source] = 0;
  queue.push(source);
  // Nodes leave the queue in order of distance, so the first time a node is met its distance is
  // already the shortest.
  while (!queue.empty()) {
    const unsigned int u = queue.front();
    queue.pop();
    for (unsigned int v : next[u])
      if (d[v] < 0) {
        d[v] = d[u] + 1;
        queue.push(v);
      }
  }
  return d;
}

/// The normalised stress against graph distances from a few sources, at the
/// scale that fits best: the benchmark's measure.
double stress(unsigned int n, const Edges &edges, const std::vector<Point2> &at) {
  // With x the ratio of plane to graph distance, the sum of (s * x - 1)^2 is smallest at s = along
  // / squared, where it equals count - along^2 / squared. Equal ratios give 0 at any scale: four
  // pairs at 2 give 4 - 64 / 16. Ratios 1 and 3 give (2 - 16 / 10) / 2 = 0.2.
  double along = 0, squared = 0, count = 0;
  // Takes about twenty sources spread over the ids. The lower bound of 1 keeps the loop moving
  // when n is below 20 and the division gives 0.
  for (unsigned int s = 0; s < n; s += std::max(1u, n / 20)) {
    const std::vector<int> d = hops(n, edges, s);
    for (unsigned int i = 0; i < n; ++i)
      if (d[i] > 0) {
        const double x = distance(at[i], at[s]) / d[i];
        along += x;
        squared += x * x;
        count += 1;
      }
  }
  // Needs at least one connected pair, otherwise this divides zero by zero.
  return (count - along * along / squared) / count;
}

TEST(Layout, DistancesInThePlaneFollowTheGraphs) {
  struct Case {
    const char *name;
    unsigned int nodes;
    Edges edges;
    double stressAtMost;
  };
  Edges tree;
  // Node i hangs below (i - 1) / 2, so 1 and 2 are children of 0, and 3 and 4 of 1. The 255 nodes
  // fill eight levels completely.
  for (unsigned int i = 1; i < 255; ++i)
    tree.emplace_back((i - 1) / 2, i);
  // The bounds differ because not every graph fits the plane: in the ring of 60, opposite nodes
  // are 30 steps apart but only about 60 / pi = 19 units across.
  const Case cases[] = {
      {"a ring, whose chords are shorter than its paths", 60, ring(60), 0.03},
      {"a grid of 900, every node a pivot no more", 900, grid(30), 0.02},
      {"a binary tree", 255, tree, 0.1},
      {"a small world, laid out by forces", 3000, smallWorld(3000, 3), 0.3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point2> at = laidOut(c.nodes, c.edges);
    ASSERT_EQ(at.size(), c.nodes);
    EXPECT_LT(stress(c.nodes, c.edges, at), c.stressAtMost);
    double closest = HUGE_VAL;
    // The outer loop takes every seventh node to keep the number of pairs down; the inner one
    // compares it with all nodes after it.
    for (unsigned int i = 0; i < c.nodes; i += 7)
      for (unsigned int j = i + 1; j < c.nodes; ++j)
        closest = std::min(closest, distance(at[i], at[j]));
    EXPECT_GT(closest, 0.002) << "two nodes meet";
  }
}

TEST(Layout, TheGridUnfoldsItsCornersFarthestApart) {
  const unsigned int side = 30;
  const std::vector<Point2> at = laidOut(side * side, grid(side));
  const double diagonal = distance(at[0], at[side * side - 1]);
  // For side 30 this is node 465, at row 15 and column 15. On an ideal grid the ratio is 29 / 15 =
  // 1.93, which the tolerance around 2 admits.
  const double toMiddle = distance(at[0], at[(side / 2) * side + side / 2]);
  EXPECT_NEAR(diagonal / toMiddle, 2.0, 0.2);
  // An edge is about one unit long (a little longer, as the grid's paths
  // are longer than the plane's straight lines).
  EXPECT_NEAR(distance(at[0], at[1]), 1.15, 0.2);
}

TEST(Layout, TheSameGraphAndSeedGiveTheSamePositionsWhateverTheThreads) {
  struct Case {
    const char *name;
    unsigned int nodes;
    Edges edges;
  };
  const Case cases[] = {
      {"a grid, by stress", 70 * 70, grid(70)},
      {"a small world, by forces and stress", 3000, smallWorld(3000, 3)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The first two runs differ only in the number of threads, the last two only in the seed, so a
    // difference can be traced to one cause.
    const std::vector<Point2> one = laidOut(c.nodes, c.edges, 7, 1);
    const std::vector<Point2> four = laidOut(c.nodes, c.edges, 7, 4);
    const std::vector<Point2> other = laidOut(c.nodes, c.edges, 8, 4);
    ASSERT_EQ(one.size(), four.size());
    bool sameAsOtherSeed = true;
    for (std::size_t i = 0; i < one.size(); ++i) {
      // Compares the doubles exactly: a sum taken in another order by another thread could already
      // change the last bit.
      ASSERT_EQ(one[i].x, four[i].x) << i;
      ASSERT_EQ(one[i].y, four[i].y) << i;
      sameAsOtherSeed = sameAsOtherSeed && one[i].x == other[i].x && one[i].y == other[i].y;
    }
    EXPECT_FALSE(sameAsOtherSeed) << "the seed changes nothing";
  }
}

struct Bounds {
  // Starts inside out, so the first point sets all four sides, and a box without points overlaps
  // nothing.
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  void add(const Point2 &p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  // Boxes that merely touch count as overlapping, so parts that pass have a real gap between them.
  bool overlaps(const Bounds &o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
};

TEST(Layout, ComponentsLieApartAndTheIsolatedNodesInABlockBeside) {
  // A ring of 40 (nodes 0-39), a ring of 20 (40-59), an edge (60-61), and
  // 200 isolated nodes (62-261).
  Edges edges = ring(40);
  const Edges second = ring(20, 40);
  edges.insert(edges.end(), second.begin(), second.end());
  edges.emplace_back(60, 61);
  const unsigned int n = 262;
  const std::vector<Point2> at = laidOut(n, edges);
  Bounds big, small, pair, isolated;
  for (unsigned int i = 0; i < 40; ++i)
    big.add(at[i]);
  for (unsigned int i = 40; i < 60; ++i)
    small.add(at[i]);
  pair.add(at[60]);
  pair.add(at[61]);
  for (unsigned int i = 62; i < n; ++i)
    isolated.add(at[i]);
  const Bounds *parts[] = {&big, &small, &pair, &isolated};
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b)
      EXPECT_FALSE(parts[a]->overlaps(*parts[b])) << "parts " << a << " and " << b << " overlap";
  // Each ring keeps its own shape: as wide as tall, a circumference of its length.
  EXPECT_NEAR((big.maxX - big.minX) / (big.maxY - big.minY), 1.0, 0.1);
  // A circumference of 40 unit edges gives a diameter of 40 / pi, about 12.7.
  EXPECT_NEAR(big.maxX - big.minX, 40 / M_PI, 2.0);
  // The block is compact: no wider than the drawing of 200 dots in a
  // square needs, twice over, and every dot a unit from the next.
  const double blockArea = (isolated.maxX - isolated.minX + 1) * (isolated.maxY - isolated.minY + 1);
  // The added 1 on each side counts dots instead of gaps: a block of 15 by 14 dots spans 14 by 13
  // units and gives 210, well below 400.
  EXPECT_LT(blockArea, 2 * 200.0);
  double closest = HUGE_VAL;
  for (unsigned int i = 62; i < n; ++i)
    for (unsigned int j = i + 1; j < n; ++j)
      closest = std::min(closest, distance(at[i], at[j]));
  // Slightly below 1 to leave room for rounding in the unit spacing.
  EXPECT_GE(closest, 0.99);
}

TEST(Layout, AMillionIsolatedNodesFillASquareWithoutForces) {
  const unsigned int n = 1000000;
  const std::vector<Point2> at = laidOut(n, {});
  ASSERT_EQ(at.size(), n);
  Bounds all;
  for (const Point2 &p : at)
    all.add(p);
  EXPECT_NEAR((all.maxX - all.minX) / (all.maxY - all.minY), 1.0, 0.01);
  // A thousand dots in a row, one unit apart, span 999 units.
  EXPECT_NEAR(all.maxX - all.minX, 999, 1);
  EXPECT_NE(at[0].x == at[1].x && at[0].y == at[1].y, true);
}

TEST(Layout, AStopIsHeededAtTheNextStepAndProgressRisesToTheEnd) {
  const Edges edges = grid(60);
  vmr::LayoutOptions options;
  std::vector<double> shares;
  options.progress = [&shares](double done) {
    shares.push_back(done);
    return true;
  };
  std::vector<Point2> positions;
  ASSERT_TRUE(vmr::computeLayout(3600, edges, options, positions));
  ASSERT_GT(shares.size(), 10u);
  for (std::size_t k = 1; k < shares.size(); ++k)
    EXPECT_GE(shares[k], shares[k - 1]) << k;
  // The last report must be exactly 1, not merely close to it.
  EXPECT_EQ(shares.back(), 1.0);

  unsigned int calls = 0, afterStop = 0;
  // The first four calls return true and the fifth returns false; a sixth call would be counted in
  // afterStop.
  options.progress = [&](double) {
    if (++calls > 5)
      ++afterStop;
    return calls < 5;
  };
  EXPECT_FALSE(vmr::computeLayout(3600, edges, options, positions));
  // The vector still held the 3600 positions of the completed run, so a stopped layout has to
  // clear it.
  EXPECT_TRUE(positions.empty());
  EXPECT_EQ(afterStop, 0u) << "asked again after it was told to stop";
}

TEST(Layout, DegenerateGraphsGiveFinitePositions) {
  struct Case {
    const char *name;
    unsigned int nodes;
    Edges edges;
  };
  Edges star;
  for (unsigned int i = 1; i < 500; ++i)
    star.emplace_back(0, i);
  const Case cases[] = {
      {"no node", 0, {}},
      {"one node", 1, {}},
      {"one node with a loop", 1, {{0, 0}}},
      {"two nodes and an edge", 2, {{0, 1}}},
      {"nodes without edges", 30, {}},
      {"an edge naming a node beyond the count", 3, {{0, 1}, {1, 7}, {9, 9}}},
      {"many parallel edges", 2, Edges(1000, {0, 1})},
      {"a star, whose leaves the scaling puts on one spot", 500, star},
      {"a path, which the scaling puts on one line", 300, [] {
         // Built by a lambda called on the spot: 299 edges joining 0-1 up to 298-299.
         Edges path;
         for (unsigned int i = 0; i + 1 < 300; ++i)
           path.emplace_back(i, i + 1);
         return path;
       }()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point2> at = laidOut(c.nodes, c.edges);
    ASSERT_EQ(at.size(), c.nodes);
    for (const Point2 &p : at)
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // Compares each node with node 0 alone, so the cases with no node or one node run no
    // comparison and never read at[0].
    for (unsigned int i = 1; i < c.nodes; ++i)
      EXPECT_GT(distance(at[0], at[i]), 0.1) << "node " << i;
  }
}

} // namespace
