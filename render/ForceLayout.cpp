// The force-directed layout of one connected component, for graphs whose
// distances no plane can show (small worlds, expanders), where pulling
// neighbours together and pushing everything apart gives an even spread
// that shows them better than stress over a few pivots.
//
// Hu's scheme: edges pull their ends with d^2/K, every pair pushes with
// C K^2 / d (Barnes-Hut approximated), the step grows while the energy keeps
// falling and shrinks when it does not; the graph is first coarsened by
// matching each node with its lightest neighbour into a stack of smaller
// graphs, laid out from the coarsest up, each level starting from the
// coarser one's layout, so that a large graph unfolds without the many
// thousand steps a flat method needs.

#include "LayoutSteps.h"

#include <algorithm>
#include <cmath>

#include "Parallel.h"

namespace vmr {

namespace {

double unitNoise(std::uint64_t key) { return static_cast<double>(mixBits(key) >> 11) / 9007199254740992.0; }

/// One graph of the coarsening stack, with the number of original nodes
/// each node stands for.
struct Level {
  CompactGraph graph;
  std::vector<double> mass;
  /// The node of the next coarser level each node was merged into.
  std::vector<unsigned int> coarser;
};

/// Merges each node with its lightest unmatched neighbour, visiting nodes in
/// an order drawn by the seed, so that matchings do not follow the
/// numbering. Fills fine.coarser and returns the coarser graph.
Level coarsen(Level &fine, std::uint64_t seed) {
  const CompactGraph &g = fine.graph;
  const unsigned int n = g.nodeCount;
  std::vector<std::pair<std::uint64_t, unsigned int>> visit(n);
  for (unsigned int i = 0; i < n; ++i)
    visit[i] = {mixBits(seed ^ (std::uint64_t(i) * 0x9e3779b97f4a7c15ULL)), i};
  std::sort(visit.begin(), visit.end());
  const unsigned int UNMATCHED = ~0u;
  fine.coarser.assign(n, UNMATCHED);
  Level coarse;
  unsigned int count = 0;
  for (const auto &entry : visit) {
    const unsigned int u = entry.second;
    if (fine.coarser[u] != UNMATCHED)
      continue;
    unsigned int partner = UNMATCHED;
    for (unsigned int k = g.rowStart[u]; k < g.rowStart[u + 1]; ++k) {
      const unsigned int v = g.neighbours[k];
      if (fine.coarser[v] == UNMATCHED && (partner == UNMATCHED || fine.mass[v] < fine.mass[partner]))
        partner = v;
    }
    fine.coarser[u] = count;
    double mass = fine.mass[u];
    if (partner != UNMATCHED) {
      fine.coarser[partner] = count;
      mass += fine.mass[partner];
    }
    coarse.mass.push_back(mass);
    ++count;
  }
  std::vector<NodePair> edges;
  edges.reserve(g.neighbours.size() / 2);
  for (unsigned int u = 0; u < n; ++u)
    for (unsigned int k = g.rowStart[u]; k < g.rowStart[u + 1]; ++k) {
      const unsigned int v = g.neighbours[k];
      if (u < v && fine.coarser[u] != fine.coarser[v])
        edges.emplace_back(fine.coarser[u], fine.coarser[v]);
    }
  coarse.graph = compactGraph(count, edges);
  return coarse;
}

/// A Barnes-Hut quadtree over the current positions: far cells act as one
/// body at their centre of mass.
class QuadTree {
public:
  QuadTree(const std::vector<Point2> &positions, const std::vector<double> &masses)
      : position(positions), mass(masses), order(positions.size()) {
    for (unsigned int i = 0; i < order.size(); ++i)
      order[i] = i;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const Point2 &p : positions) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    const double half = std::max(std::max(maxX - minX, maxY - minY) / 2, 1e-9) * 1.0001;
    cells.reserve(positions.size() / 2 + 16);
    if (!order.empty())
      build(0, static_cast<unsigned int>(order.size()), (minX + maxX) / 2, (minY + maxY) / 2, half, 0);
  }

  /// The sum over every other node j of m_j (p_i - p_j) / d^2, a push of
  /// m_j / d away from each.
  Point2 repulsion(unsigned int i, double theta) const {
    Point2 force;
    if (cells.empty())
      return force;
    const Point2 p = position[i];
    unsigned int stack[4 * MAX_DEPTH + 8];
    unsigned int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Cell &cell = cells[stack[--top]];
      if (cell.childCount == 0) {
        for (unsigned int k = cell.first; k < cell.first + cell.count; ++k) {
          const unsigned int j = order[k];
          if (j != i)
            push(force, p, position[j], mass[j], i, j);
        }
        continue;
      }
      const double dx = p.x - cell.comX, dy = p.y - cell.comY;
      const double d2 = dx * dx + dy * dy;
      const double width = 2 * cell.half;
      if (width * width < theta * theta * d2) {
        force.x += dx * cell.mass / d2;
        force.y += dy * cell.mass / d2;
        continue;
      }
      for (unsigned int c = 0; c < cell.childCount; ++c)
        stack[top++] = cell.child[c];
    }
    return force;
  }

private:
  static const unsigned int LEAF_SIZE = 8;
  static const unsigned int MAX_DEPTH = 40;

  struct Cell {
    double comX = 0, comY = 0, mass = 0, half = 0;
    unsigned int first = 0, count = 0;
    unsigned int child[4] = {0, 0, 0, 0};
    unsigned int childCount = 0;
  };

  /// Two nodes at one spot still part, in a direction fixed by their ids.
  static void push(Point2 &force, const Point2 &p, const Point2 &q, double m, unsigned int i,
                   unsigned int j) {
    double dx = p.x - q.x, dy = p.y - q.y;
    double d2 = dx * dx + dy * dy;
    if (d2 < 1e-18) {
      const double angle = 6.283185307179586 * unitNoise((static_cast<std::uint64_t>(i) << 32) | j);
      dx = 1e-6 * std::cos(angle);
      dy = 1e-6 * std::sin(angle);
      d2 = 1e-12;
    }
    force.x += dx * m / d2;
    force.y += dy * m / d2;
  }

  /// The cell holding order[begin, end) inside the square of centre (x, y);
  /// its depth is bounded, since every level halves the square.
  unsigned int build(unsigned int begin, unsigned int end, double x, double y, double half,
                     unsigned int depth) {
    const unsigned int index = static_cast<unsigned int>(cells.size());
    cells.emplace_back();
    if (end - begin <= LEAF_SIZE || depth >= MAX_DEPTH) {
      Cell leaf;
      leaf.first = begin;
      leaf.count = end - begin;
      leaf.half = half;
      for (unsigned int k = begin; k < end; ++k) {
        const unsigned int j = order[k];
        leaf.mass += mass[j];
        leaf.comX += mass[j] * position[j].x;
        leaf.comY += mass[j] * position[j].y;
      }
      leaf.comX /= leaf.mass;
      leaf.comY /= leaf.mass;
      cells[index] = leaf;
      return index;
    }
    const auto from = [this](unsigned int k) { return order.begin() + k; };
    const auto offset = [this](std::vector<unsigned int>::iterator it) {
      return static_cast<unsigned int>(it - order.begin());
    };
    const auto left = [&](unsigned int j) { return position[j].x < x; };
    const auto below = [&](unsigned int j) { return position[j].y < y; };
    const unsigned int midX = offset(std::partition(from(begin), from(end), left));
    const unsigned int lowLeft = offset(std::partition(from(begin), from(midX), below));
    const unsigned int lowRight = offset(std::partition(from(midX), from(end), below));
    const unsigned int bounds[5] = {begin, lowLeft, midX, lowRight, end};
    const double h = half / 2;
    const double centres[4][2] = {{x - h, y - h}, {x - h, y + h}, {x + h, y - h}, {x + h, y + h}};
    Cell cell;
    cell.half = half;
    for (int q = 0; q < 4; ++q)
      if (bounds[q + 1] > bounds[q])
        cell.child[cell.childCount++] =
            build(bounds[q], bounds[q + 1], centres[q][0], centres[q][1], h, depth + 1);
    for (unsigned int c = 0; c < cell.childCount; ++c) {
      const Cell &child = cells[cell.child[c]];
      cell.mass += child.mass;
      cell.comX += child.mass * child.comX;
      cell.comY += child.mass * child.comY;
    }
    cell.comX /= cell.mass;
    cell.comY /= cell.mass;
    cells[index] = cell;
    return index;
  }

  const std::vector<Point2> &position;
  const std::vector<double> &mass;
  std::vector<unsigned int> order;
  std::vector<Cell> cells;
};

// The forces of Hu's method: a spring of natural length K pulls with d^2/K,
// every pair pushes with C K^2 m_i m_j / d; a weak pull to the centre keeps
// the layout from drifting.
const double K = 1.0;
const double REPULSION = 0.2;
const double GRAVITY = 0.01;
const double THETA = 1.2;
const double COOLING = 0.9;

/// Units of work of one round on a level of n nodes and m edges.
double roundUnits(unsigned int n, std::size_t m) { return 20.0 * n + 2.0 * m; }

/// Moves the nodes of the level, each by `step` along the force on it, for
/// at most `iterations` rounds, the step growing while the energy keeps
/// falling and shrinking when it does not. False when the work was stopped.
bool relax(const Level &level, std::vector<Point2> &position, unsigned int iterations, double step,
           unsigned int threads, LayoutWork &work) {
  const CompactGraph &g = level.graph;
  const unsigned int n = g.nodeCount;
  const double units = roundUnits(n, g.edgeCount());
  if (n < 2)
    return work.advance(units * iterations);
  double lastEnergy = HUGE_VAL;
  unsigned int progress = 0;
  std::vector<Point2> force(n);
  std::vector<double> energyOf(n);
  unsigned int round = 0;
  for (; round < iterations; ++round) {
    Point2 centre;
    double totalMass = 0;
    for (unsigned int i = 0; i < n; ++i) {
      centre.x += level.mass[i] * position[i].x;
      centre.y += level.mass[i] * position[i].y;
      totalMass += level.mass[i];
    }
    centre.x /= totalMass;
    centre.y /= totalMass;
    const QuadTree tree(position, level.mass);
    inParallel(n, threads, [&](unsigned int begin, unsigned int end) {
      for (unsigned int i = begin; i < end; ++i) {
        Point2 f = tree.repulsion(i, THETA);
        const double scale = REPULSION * K * K * level.mass[i];
        f.x *= scale;
        f.y *= scale;
        const Point2 p = position[i];
        for (unsigned int k = g.rowStart[i]; k < g.rowStart[i + 1]; ++k) {
          const Point2 q = position[g.neighbours[k]];
          const double dx = q.x - p.x, dy = q.y - p.y;
          const double d = std::sqrt(dx * dx + dy * dy);
          f.x += dx * d / K;
          f.y += dy * d / K;
        }
        f.x -= GRAVITY * level.mass[i] * (p.x - centre.x);
        f.y -= GRAVITY * level.mass[i] * (p.y - centre.y);
        force[i] = f;
        energyOf[i] = f.x * f.x + f.y * f.y;
      }
    });
    double energy = 0;
    for (unsigned int i = 0; i < n; ++i) {
      const double length = std::sqrt(energyOf[i]);
      energy += energyOf[i];
      if (length > 0) {
        position[i].x += step * force[i].x / length;
        position[i].y += step * force[i].y / length;
      }
    }
    if (energy < lastEnergy) {
      if (++progress >= 5) {
        progress = 0;
        step /= COOLING;
      }
    } else {
      progress = 0;
      step *= COOLING;
    }
    lastEnergy = energy;
    if (!work.advance(units))
      return false;
    if (step < 0.005 * K)
      break;
  }
  return work.advance(units * (iterations - std::min(iterations, round + 1)));
}

/// Rounds for a level: many for the coarsest, which starts at random; the
/// levels between start from their coarser level's layout and only pass it
/// on; the finest gets enough rounds to cool down and settle its details.
unsigned int roundsFor(unsigned int n, bool coarsest, bool finest) {
  if (coarsest)
    return 500;
  // A hundred rounds up to 50,000 nodes; fewer beyond, down to thirty for
  // a million, where each round costs seconds of processor time.
  const double budget = (finest ? 5e6 : 2e6) / std::max(1u, n);
  return static_cast<unsigned int>(std::min(finest ? 100.0 : 60.0, std::max(30.0, budget)));
}

const unsigned int SMALLEST = 50;

/// The coarsening stack of graph, finest first; empty when the work was
/// stopped meanwhile (a level of a large graph takes a while).
std::vector<Level> coarseningStack(const CompactGraph &graph, std::uint64_t seed, LayoutWork &work) {
  std::vector<Level> levels(1);
  levels[0].graph = graph;
  levels[0].mass.assign(graph.nodeCount, 1.0);
  // Coarsen while it pays: matching stalls on stars and sparse leftovers.
  while (levels.back().graph.nodeCount > SMALLEST) {
    if (!work.advance(0))
      return std::vector<Level>();
    Level coarse = coarsen(levels.back(), seed + levels.size());
    if (coarse.graph.nodeCount > 0.85 * levels.back().graph.nodeCount) {
      levels.back().coarser.clear();
      break;
    }
    levels.push_back(std::move(coarse));
  }
  return levels;
}

} // namespace

double forceWorkUnits(unsigned int n, std::size_t m) {
  // The levels shrink geometrically: about twice the finest level's rounds.
  return 2.0 * roundsFor(n, n <= SMALLEST, true) * roundUnits(n, m);
}

bool forceLayout(const CompactGraph &graph, std::uint64_t seed, unsigned int threads, LayoutWork &work,
                 std::vector<Point2> &position) {
  const std::vector<Level> levels = coarseningStack(graph, seed, work);
  if (levels.empty())
    return false;
  const Level &coarsest = levels.back();
  const unsigned int c = coarsest.graph.nodeCount;
  position.assign(c, Point2());
  const double side = K * std::sqrt(static_cast<double>(c) * 2);
  for (unsigned int i = 0; i < c; ++i) {
    position[i].x = side * unitNoise(seed ^ (2 * static_cast<std::uint64_t>(i)));
    position[i].y = side * unitNoise(seed ^ (2 * static_cast<std::uint64_t>(i) + 1));
  }
  // The random start needs long moves; a finer level starts close to its
  // layout and only needs its details worked out.
  if (!relax(coarsest, position, roundsFor(c, true, levels.size() == 1), K + 0.1 * side, threads, work))
    return false;
  for (std::size_t l = levels.size() - 1; l-- > 0;) {
    const Level &fine = levels[l];
    std::vector<Point2> finer(fine.graph.nodeCount);
    // A merged pair starts at its coarse node, a little apart.
    for (unsigned int i = 0; i < fine.graph.nodeCount; ++i) {
      const Point2 at = position[fine.coarser[i]];
      finer[i].x = at.x + 0.2 * K * (unitNoise(seed ^ (3 * static_cast<std::uint64_t>(i) + l)) - 0.5);
      finer[i].y = at.y + 0.2 * K * (unitNoise(seed ^ (5 * static_cast<std::uint64_t>(i) + l)) - 0.5);
    }
    position.swap(finer);
    if (!relax(fine, position, roundsFor(fine.graph.nodeCount, false, l == 0), K, threads, work))
      return false;
  }
  return true;
}

} // namespace vmr
