// The layout of one connected component: sparse stress majorisation.
//
// Stress is the sum over pairs of nodes of w_ij (|x_i - x_j| - d_ij)^2, d_ij
// the graph distance; a layout of low stress shows the graph's distances,
// which is what a reader looks for. Every pair costs n^2, so, after
// Ortmann, Klimenta and Brandes ("A sparse stress model"), only the edges
// and a set of pivot nodes enter: a pivot stands for the nodes of its region
// (those nearer to it than to any other pivot) that lie within half the
// distance to the node at hand, and its weight counts them. With every node
// a pivot (small components) this is exactly the full stress.
//
// The start is the pivots' classical scaling (pivot MDS, Brandes and Pich),
// which places the graph by its distances from the pivots in one step and
// folds nothing; majorisation then moves every node to the weighted mean of
// the positions its terms ask for, all nodes at once from the previous
// positions, so that the result does not depend on the number of threads.

#include "LayoutSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Parallel.h"

namespace vmr {

namespace {

const std::uint32_t UNREACHED = std::numeric_limits<std::uint32_t>::max();

/// All nodes are pivots up to this size: the stress is then the full one.
const unsigned int ALL_PIVOTS_UP_TO = 200;
/// Pivots of a larger component, fewer when the distance table would be large.
const unsigned int PIVOTS = 100;
const std::size_t DISTANCE_TABLE_ENTRIES = std::size_t(1) << 26;
/// The pivots whose distances place the start.
const unsigned int SCALING_PIVOTS = 50;
/// Majorisation rounds at most, and the mean move (in edge lengths) below
/// which the layout counts as settled.
const unsigned int ROUNDS = 150;
const double SETTLED = 3e-3;

unsigned int pivotCountFor(unsigned int n) {
  if (n <= ALL_PIVOTS_UP_TO)
    return n;
  const std::size_t byMemory = std::max<std::size_t>(16, DISTANCE_TABLE_ENTRIES / n);
  return static_cast<unsigned int>(std::min<std::size_t>({PIVOTS, byMemory, n}));
}

double unitNoise(std::uint64_t key) { return static_cast<double>(mixBits(key) >> 11) / 9007199254740992.0; }

/// Breadth-first distances from source into distance (UNREACHED elsewhere);
/// queue is scratch of n entries.
void distancesFrom(const CompactGraph &graph, unsigned int source, std::vector<std::uint32_t> &distance,
                   std::vector<unsigned int> &queue) {
  std::fill(distance.begin(), distance.end(), UNREACHED);
  distance[source] = 0;
  queue[0] = source;
  std::size_t head = 0, tail = 1;
  while (head < tail) {
    const unsigned int u = queue[head++];
    const std::uint32_t next = distance[u] + 1;
    for (unsigned int k = graph.rowStart[u]; k < graph.rowStart[u + 1]; ++k) {
      const unsigned int v = graph.neighbours[k];
      if (distance[v] == UNREACHED) {
        distance[v] = next;
        queue[tail++] = v;
      }
    }
  }
}

/// The pivots and every node's distance to each.
struct Pivots {
  unsigned int count = 0;
  std::vector<unsigned int> node;
  /// distance[i * count + k]: from node i to pivot k.
  std::vector<std::uint32_t> distance;
  /// weight[k][d]: the weight of pivot k for a node at distance d from it.
  std::vector<std::vector<double>> weight;
};

/// Chooses the pivots far apart: each next one is the node farthest from
/// those chosen (max-min), the first a node drawn by the seed.
bool choosePivots(const CompactGraph &graph, std::uint64_t seed, LayoutWork &work, Pivots &pivots) {
  const unsigned int n = graph.nodeCount;
  const unsigned int count = pivotCountFor(n);
  pivots.count = count;
  pivots.node.resize(count);
  pivots.distance.assign(static_cast<std::size_t>(n) * count, 0);
  std::vector<std::uint32_t> distance(n), nearest(n, UNREACHED);
  std::vector<unsigned int> queue(n);
  unsigned int next = static_cast<unsigned int>(mixBits(seed) % n);
  const double bfsUnits = static_cast<double>(n + graph.neighbours.size());
  for (unsigned int k = 0; k < count; ++k) {
    const unsigned int pivot = count == n ? k : next;
    pivots.node[k] = pivot;
    distancesFrom(graph, pivot, distance, queue);
    std::uint32_t farthest = 0;
    for (unsigned int i = 0; i < n; ++i) {
      pivots.distance[static_cast<std::size_t>(i) * count + k] = distance[i];
      nearest[i] = std::min(nearest[i], distance[i]);
      if (nearest[i] > farthest) {
        farthest = nearest[i];
        next = i;
      }
    }
    if (!work.advance(bfsUnits))
      return false;
  }
  return true;
}

/// A pivot weighs, for a node at distance d, the nodes of its region within
/// d/2 of it, over d^2.
void weighPivots(unsigned int n, Pivots &pivots) {
  const unsigned int count = pivots.count;
  std::vector<std::vector<unsigned int>> atDistance(count);
  std::vector<std::uint32_t> farthest(count, 0);
  for (unsigned int i = 0; i < n; ++i) {
    const std::uint32_t *row = &pivots.distance[static_cast<std::size_t>(i) * count];
    unsigned int region = 0;
    for (unsigned int k = 0; k < count; ++k) {
      farthest[k] = std::max(farthest[k], row[k]);
      if (row[k] < row[region])
        region = k;
    }
    std::vector<unsigned int> &histogram = atDistance[region];
    if (histogram.size() <= row[region])
      histogram.resize(row[region] + 1, 0);
    ++histogram[row[region]];
  }
  pivots.weight.assign(count, std::vector<double>());
  for (unsigned int k = 0; k < count; ++k) {
    std::vector<unsigned int> &histogram = atDistance[k];
    for (std::size_t d = 1; d < histogram.size(); ++d)
      histogram[d] += histogram[d - 1];
    std::vector<double> &weight = pivots.weight[k];
    weight.assign(farthest[k] + 1, 0.0);
    for (std::uint32_t d = 1; d <= farthest[k]; ++d) {
      const std::size_t half = std::min<std::size_t>(d / 2, histogram.empty() ? 0 : histogram.size() - 1);
      const double members = histogram.empty() ? 1 : histogram[half];
      weight[d] = std::max(1.0, members) / (static_cast<double>(d) * d);
    }
  }
}

/// The two leading eigenvectors of the symmetric matrix m (size x size), by
/// power iteration, the second kept orthogonal to the first.
void leadingEigenvectors(const std::vector<double> &m, unsigned int size, std::vector<double> vectors[2]) {
  for (int e = 0; e < 2; ++e) {
    std::vector<double> &v = vectors[e];
    v.assign(size, 0.0);
    for (unsigned int i = 0; i < size; ++i)
      v[i] = unitNoise(7919 * (i + 1) + e) - 0.5;
    std::vector<double> next(size);
    for (int round = 0; round < 300; ++round) {
      for (unsigned int i = 0; i < size; ++i) {
        double sum = 0;
        for (unsigned int j = 0; j < size; ++j)
          sum += m[static_cast<std::size_t>(i) * size + j] * v[j];
        next[i] = sum;
      }
      if (e == 1) {
        double along = 0;
        for (unsigned int i = 0; i < size; ++i)
          along += next[i] * vectors[0][i];
        for (unsigned int i = 0; i < size; ++i)
          next[i] -= along * vectors[0][i];
      }
      double norm = 0;
      for (double x : next)
        norm += x * x;
      norm = std::sqrt(norm);
      if (norm == 0)
        break;
      double change = 0;
      for (unsigned int i = 0; i < size; ++i) {
        const double x = next[i] / norm;
        change += std::fabs(x - v[i]);
        v[i] = x;
      }
      if (change < 1e-10 * size)
        break;
    }
  }
}

/// The start: classical scaling of the distances to the first pivots,
/// double centred; the nodes' coordinates are their rows projected on the
/// two leading directions.
void scaledStart(unsigned int n, const Pivots &pivots, unsigned int threads, std::vector<Point2> &positions) {
  const unsigned int count = pivots.count;
  const unsigned int used = std::min(count, SCALING_PIVOTS);
  // c[i * used + k] = -1/2 (d^2 - row mean - column mean + mean), in
  // floats: a start needs no more, and the matrix is the largest part.
  std::vector<float> c(static_cast<std::size_t>(n) * used);
  std::vector<double> columnMean(used, 0.0);
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int k = 0; k < used; ++k) {
      const double d = pivots.distance[static_cast<std::size_t>(i) * count + k];
      c[static_cast<std::size_t>(i) * used + k] = static_cast<float>(d * d);
      columnMean[k] += d * d;
    }
  double mean = 0;
  for (double &x : columnMean) {
    x /= n;
    mean += x;
  }
  mean /= used;
  for (unsigned int i = 0; i < n; ++i) {
    float *row = &c[static_cast<std::size_t>(i) * used];
    double rowMean = 0;
    for (unsigned int k = 0; k < used; ++k)
      rowMean += row[k];
    rowMean /= used;
    for (unsigned int k = 0; k < used; ++k)
      row[k] = static_cast<float>(-0.5 * (row[k] - rowMean - columnMean[k] + mean));
  }
  // c^T c, summed over fixed blocks of rows so that the sums do not depend on
  // the threads.
  const unsigned int BLOCK = 1024;
  const unsigned int blocks = (n + BLOCK - 1) / BLOCK;
  std::vector<double> partial(static_cast<std::size_t>(blocks) * used * used, 0.0);
  inParallel(blocks, threads, [&](unsigned int first, unsigned int last) {
    for (unsigned int b = first; b < last; ++b) {
      double *sum = &partial[static_cast<std::size_t>(b) * used * used];
      for (unsigned int i = b * BLOCK; i < std::min(n, (b + 1) * BLOCK); ++i) {
        const float *row = &c[static_cast<std::size_t>(i) * used];
        for (unsigned int k = 0; k < used; ++k)
          for (unsigned int l = k; l < used; ++l)
            sum[k * used + l] += static_cast<double>(row[k]) * row[l];
      }
    }
  }, 2);
  std::vector<double> product(static_cast<std::size_t>(used) * used, 0.0);
  for (unsigned int b = 0; b < blocks; ++b)
    for (std::size_t e = 0; e < product.size(); ++e)
      product[e] += partial[static_cast<std::size_t>(b) * used * used + e];
  for (unsigned int k = 0; k < used; ++k)
    for (unsigned int l = 0; l < k; ++l)
      product[k * used + l] = product[l * used + k];
  std::vector<double> directions[2];
  leadingEigenvectors(product, used, directions);
  positions.resize(n);
  inParallel(n, threads, [&](unsigned int first, unsigned int last) {
    for (unsigned int i = first; i < last; ++i) {
      const float *row = &c[static_cast<std::size_t>(i) * used];
      double x = 0, y = 0;
      for (unsigned int k = 0; k < used; ++k) {
        x += row[k] * directions[0][k];
        y += row[k] * directions[1][k];
      }
      positions[i] = {x, y};
    }
  });
}

/// Scales the positions uniformly so that the pivot distances fit best, and
/// stirs them by a hair, so that nodes the scaling put on one spot (the
/// leaves of a star) or on one line can part.
void fitStart(unsigned int n, const Pivots &pivots, std::uint64_t seed, std::vector<Point2> &positions) {
  double along = 0, squared = 0;
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int k = 0; k < pivots.count; ++k) {
      const double d = pivots.distance[static_cast<std::size_t>(i) * pivots.count + k];
      if (d == 0)
        continue;
      const Point2 p = positions[pivots.node[k]];
      const double x = std::hypot(positions[i].x - p.x, positions[i].y - p.y);
      along += x / d;
      squared += x * x / (d * d);
    }
  const double scale = squared > 0 && std::isfinite(along / squared) ? along / squared : 1.0;
  for (unsigned int i = 0; i < n; ++i) {
    positions[i].x = positions[i].x * scale + 0.05 * (unitNoise(seed ^ (2 * std::uint64_t(i) + 1)) - 0.5);
    positions[i].y = positions[i].y * scale + 0.05 * (unitNoise(seed ^ (2 * std::uint64_t(i) + 2)) - 0.5);
  }
}

/// Where node i's terms ask it to be: each term j at distance d wants i on
/// the circle of radius d around x_j, on the side where i is now.
Point2 majorised(const CompactGraph &graph, const Pivots &pivots, const std::vector<Point2> &at, unsigned int i) {
  const Point2 p = at[i];
  double sx = 0, sy = 0, sw = 0;
  const auto pull = [&](const Point2 &q, double d, double w, std::uint64_t key) {
    double dx = p.x - q.x, dy = p.y - q.y;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-12) {
      const double angle = 6.283185307179586 * unitNoise(key);
      dx = std::cos(angle);
      dy = std::sin(angle);
      length = 1;
    }
    sx += w * (q.x + d * dx / length);
    sy += w * (q.y + d * dy / length);
    sw += w;
  };
  for (unsigned int k = graph.rowStart[i]; k < graph.rowStart[i + 1]; ++k) {
    const unsigned int j = graph.neighbours[k];
    pull(at[j], 1.0, 1.0, (std::uint64_t(i) << 32) | j);
  }
  const std::uint32_t *row = &pivots.distance[static_cast<std::size_t>(i) * pivots.count];
  for (unsigned int k = 0; k < pivots.count; ++k) {
    const std::uint32_t d = row[k];
    if (d <= 1)  // itself, or a neighbour, already counted
      continue;
    pull(at[pivots.node[k]], d, pivots.weight[k][d], (std::uint64_t(i) << 32) | pivots.node[k]);
  }
  return sw > 0 ? Point2{sx / sw, sy / sw} : p;
}

bool majorise(const CompactGraph &graph, const Pivots &pivots, unsigned int threads, LayoutWork &work,
              std::vector<Point2> &positions) {
  const unsigned int n = graph.nodeCount;
  std::vector<Point2> next(n);
  std::vector<double> moved(n);
  const double roundUnits = static_cast<double>(n) * (pivots.count + 2) + graph.neighbours.size();
  unsigned int round = 0;
  for (; round < ROUNDS; ++round) {
    inParallel(n, threads, [&](unsigned int first, unsigned int last) {
      for (unsigned int i = first; i < last; ++i) {
        next[i] = majorised(graph, pivots, positions, i);
        moved[i] = std::hypot(next[i].x - positions[i].x, next[i].y - positions[i].y);
      }
    }, 256);
    positions.swap(next);
    double total = 0;
    for (double m : moved)
      total += m;
    if (!work.advance(roundUnits))
      return false;
    if (total / n < SETTLED)
      break;
  }
  // The rounds not needed count as done.
  return work.advance(roundUnits * (ROUNDS - std::min(ROUNDS, round + 1)));
}

/// Whether the graph's distances grow like a plane's: its diameter, seen
/// from the pivots, is at least the side of a grid of its size over this.
/// Small worlds (a diameter of the logarithm of the size) fail it.
const double FLAT_DIAMETER_SHARE = 0.25;
/// Small worlds up to this size get both layouts, the better kept; larger
/// ones the force-directed alone, which on every family measured showed
/// their distances better than stress over pivots, at a fraction of the
/// time.
const unsigned int BOTH_UP_TO = 5000;

/// The diameter as two searches see it: from a node drawn by the seed, then
/// from the farthest from it (a lower bound, close on most graphs).
bool looksFlat(const CompactGraph &graph, std::uint64_t seed) {
  const unsigned int n = graph.nodeCount;
  std::vector<std::uint32_t> distance(n);
  std::vector<unsigned int> queue(n);
  unsigned int from = static_cast<unsigned int>(mixBits(seed) % n);
  std::uint32_t diameter = 0;
  for (int sweep = 0; sweep < 2; ++sweep) {
    distancesFrom(graph, from, distance, queue);
    for (unsigned int i = 0; i < n; ++i)
      if (distance[i] != UNREACHED && distance[i] > diameter) {
        diameter = distance[i];
        from = i;
      }
  }
  return diameter >= FLAT_DIAMETER_SHARE * std::sqrt(static_cast<double>(n));
}

/// Sources of the distances the two layouts of a small world are judged by:
/// drawn by the seed, apart from the pivots, which majorisation fits
/// directly and so would favour it.
const unsigned int JUDGING_SOURCES = 24;

/// The stress of each layout against the distances from a few sources, at
/// the uniform scale that fits each best: the mean over the pairs of
/// ((s x - d) / d)^2, where the mean of (s x / d - 1)^2 is least at
/// s = sum(x/d) / sum((x/d)^2).
void judgedStress(const CompactGraph &graph, std::uint64_t seed, const std::vector<Point2> *layouts[2],
                  double stress[2]) {
  const unsigned int n = graph.nodeCount;
  std::vector<std::uint32_t> distance(n);
  std::vector<unsigned int> queue(n);
  double along[2] = {0, 0}, squared[2] = {0, 0}, count = 0;
  for (unsigned int s = 0; s < JUDGING_SOURCES; ++s) {
    const unsigned int source = static_cast<unsigned int>(mixBits(seed + 0x5bd1e995u * (s + 1)) % n);
    distancesFrom(graph, source, distance, queue);
    for (unsigned int i = 0; i < n; ++i) {
      if (distance[i] == 0 || distance[i] == UNREACHED)
        continue;
      count += 1;
      for (int l = 0; l < 2; ++l) {
        const Point2 p = (*layouts[l])[i], q = (*layouts[l])[source];
        const double x = std::hypot(p.x - q.x, p.y - q.y) / distance[i];
        along[l] += x;
        squared[l] += x * x;
      }
    }
  }
  for (int l = 0; l < 2; ++l)
    stress[l] = squared[l] > 0 ? (count - along[l] * along[l] / squared[l]) / count : HUGE_VAL;
}

} // namespace

double componentWorkUnits(unsigned int n, std::size_t m) {
  const double pivots = pivotCountFor(n);
  const double search = pivots * (n + 2.0 * m);
  const double rounds = ROUNDS * (n * (pivots + 2) + 2.0 * m);
  return search + rounds + (n > ALL_PIVOTS_UP_TO ? forceWorkUnits(n, m) : 0);
}

/// What the layout of a component of n nodes and m edges does not do, as
/// it is flat or not, counted as done.
double skippedUnits(unsigned int n, std::size_t m, bool flat, bool stress) {
  const double pivots = pivotCountFor(n);
  const double search = pivots * (n + 2.0 * m);
  return (flat ? forceWorkUnits(n, m) : 0) + (stress ? 0 : search + ROUNDS * (n * (pivots + 2) + 2.0 * m));
}

bool layoutConnected(const CompactGraph &graph, std::uint64_t seed, unsigned int threads, LayoutWork &work,
                     std::vector<Point2> &positions) {
  const unsigned int n = graph.nodeCount;
  const std::size_t m = graph.edgeCount();
  const bool full = n <= ALL_PIVOTS_UP_TO, flat = full || looksFlat(graph, seed);
  const bool stress = flat || n <= BOTH_UP_TO;
  if (!work.advance(full ? 0 : skippedUnits(n, m, flat, stress)))
    return false;
  Pivots pivots;
  if (stress) {
    if (!choosePivots(graph, seed, work, pivots))
      return false;
    weighPivots(n, pivots);
    scaledStart(n, pivots, threads, positions);
    fitStart(n, pivots, seed, positions);
    if (!majorise(graph, pivots, threads, work, positions))
      return false;
  }
  if (flat)
    return true;
  // The pivots' distances are no longer needed; the forces need room.
  pivots = Pivots();
  std::vector<Point2> forced;
  if (!forceLayout(graph, seed, threads, work, forced))
    return false;
  if (!stress) {
    positions.swap(forced);
    return true;
  }
  const std::vector<Point2> *layouts[2] = {&positions, &forced};
  double judged[2];
  judgedStress(graph, seed, layouts, judged);
  if (judged[1] < judged[0])
    positions.swap(forced);
  return true;
}

} // namespace vmr
