#include "Layout.h"

#include <algorithm>
#include <cmath>

#include "LayoutSteps.h"
#include "Parallel.h"

namespace vmr {

std::uint64_t mixBits(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

CompactGraph compactGraph(unsigned int nodeCount, const std::vector<NodePair> &edges) {
  CompactGraph graph;
  const unsigned int n = nodeCount;
  graph.nodeCount = n;
  const auto kept = [n](const NodePair &e) { return e.first < n && e.second < n && e.first != e.second; };
  std::vector<unsigned int> start(static_cast<std::size_t>(n) + 1, 0);
  for (const NodePair &e : edges)
    if (kept(e)) {
      ++start[e.first + 1];
      ++start[e.second + 1];
    }
  for (unsigned int i = 0; i < n; ++i)
    start[i + 1] += start[i];
  std::vector<unsigned int> adjacent(start[n]);
  std::vector<unsigned int> fill(start.begin(), start.end() - 1);
  for (const NodePair &e : edges)
    if (kept(e)) {
      adjacent[fill[e.first]++] = e.second;
      adjacent[fill[e.second]++] = e.first;
    }
  // Parallel edges would pull twice as hard; they count once.
  graph.rowStart.assign(static_cast<std::size_t>(n) + 1, 0);
  graph.neighbours.reserve(adjacent.size());
  for (unsigned int i = 0; i < n; ++i) {
    const auto first = adjacent.begin() + start[i];
    auto last = adjacent.begin() + start[i + 1];
    std::sort(first, last);
    last = std::unique(first, last);
    graph.neighbours.insert(graph.neighbours.end(), first, last);
    graph.rowStart[i + 1] = static_cast<unsigned int>(graph.neighbours.size());
  }
  return graph;
}

LayoutWork::LayoutWork(const LayoutProgress &told, double totalUnits)
    : progress(told), total(std::max(1.0, totalUnits)) {}

bool LayoutWork::advance(double units) {
  if (halted)
    return false;
  done = std::min(total, done + units);
  if (progress && !progress(done / total))
    halted = true;
  return !halted;
}

namespace {

/// The nodes of each connected component, largest first (of equal sizes,
/// the one holding the lowest node first); each component's nodes ascending.
struct Components {
  std::vector<unsigned int> start;
  std::vector<unsigned int> nodes;
  unsigned int count() const { return static_cast<unsigned int>(start.size() - 1); }
  unsigned int size(unsigned int c) const { return start[c + 1] - start[c]; }
};

Components componentsOf(const CompactGraph &graph) {
  const unsigned int n = graph.nodeCount;
  const unsigned int NONE = ~0u;
  std::vector<unsigned int> label(n, NONE), sizes, queue(n);
  for (unsigned int root = 0; root < n; ++root) {
    if (label[root] != NONE)
      continue;
    const unsigned int c = static_cast<unsigned int>(sizes.size());
    label[root] = c;
    queue[0] = root;
    std::size_t head = 0, tail = 1;
    while (head < tail) {
      const unsigned int u = queue[head++];
      for (unsigned int k = graph.rowStart[u]; k < graph.rowStart[u + 1]; ++k) {
        const unsigned int v = graph.neighbours[k];
        if (label[v] == NONE) {
          label[v] = c;
          queue[tail++] = v;
        }
      }
    }
    sizes.push_back(static_cast<unsigned int>(tail));
  }
  std::vector<unsigned int> order(sizes.size());
  for (unsigned int c = 0; c < order.size(); ++c)
    order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) { return sizes[a] > sizes[b]; });
  std::vector<unsigned int> rank(sizes.size());
  Components components;
  components.start.assign(sizes.size() + 1, 0);
  for (unsigned int r = 0; r < order.size(); ++r) {
    rank[order[r]] = r;
    components.start[r + 1] = components.start[r] + sizes[order[r]];
  }
  components.nodes.resize(n);
  std::vector<unsigned int> fill(components.start.begin(), components.start.end() - 1);
  for (unsigned int i = 0; i < n; ++i)
    components.nodes[fill[rank[label[i]]]++] = i;
  return components;
}

/// The component's own compact graph, its nodes numbered in the order given.
CompactGraph subgraphOf(const CompactGraph &graph, const unsigned int *nodes, unsigned int count,
                        std::vector<unsigned int> &localIndex) {
  CompactGraph part;
  part.nodeCount = count;
  part.rowStart.assign(static_cast<std::size_t>(count) + 1, 0);
  for (unsigned int i = 0; i < count; ++i) {
    localIndex[nodes[i]] = i;
    part.rowStart[i + 1] = part.rowStart[i] + graph.degree(nodes[i]);
  }
  part.neighbours.resize(part.rowStart[count]);
  for (unsigned int i = 0; i < count; ++i) {
    unsigned int *out = &part.neighbours[part.rowStart[i]];
    for (unsigned int k = graph.rowStart[nodes[i]]; k < graph.rowStart[nodes[i] + 1]; ++k)
      *out++ = localIndex[graph.neighbours[k]];
    std::sort(&part.neighbours[part.rowStart[i]], out);
  }
  return part;
}

struct Box {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
};

Box boxOf(const std::vector<Point2> &points) {
  Box box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const Point2 &p : points) {
    box.minX = std::min(box.minX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxX = std::max(box.maxX, p.x);
    box.maxY = std::max(box.maxY, p.y);
  }
  return box;
}

// Room left between packed components, and between isolated nodes, in edge
// lengths: isolated nodes as close as the components' nodes lie on
// average, within these bounds, so that the block is no larger than its
// share of the nodes.
const double GAP = 2.0;
const double ISOLATED_SPACING_MOST = 1.0;
const double ISOLATED_SPACING_LEAST = 0.5;

/// Where each box's lower left corner goes: rows filled left to right, each
/// as tall as its tallest box, as wide as the square the boxes would fill
/// (or the widest box). The boxes come largest first, so the largest sits
/// at the top left.
std::vector<Point2> packInRows(const std::vector<Box> &boxes, Box &packed) {
  double area = 0, widest = 0;
  for (const Box &b : boxes) {
    area += (b.width() + GAP) * (b.height() + GAP);
    widest = std::max(widest, b.width() + GAP);
  }
  const double rowWidth = std::max(widest, std::sqrt(area));
  std::vector<Point2> corner(boxes.size());
  double x = 0, rowTop = 0, rowHeight = 0;
  packed = Box{0, 0, 0, 0};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const double w = boxes[i].width() + GAP, h = boxes[i].height() + GAP;
    if (x > 0 && x + w > rowWidth) {
      rowTop -= rowHeight;
      x = 0;
      rowHeight = 0;
    }
    // Rows go downwards from y = 0: the first row's top edge.
    corner[i] = {x, rowTop - h};
    x += w;
    rowHeight = std::max(rowHeight, h);
    packed.maxX = std::max(packed.maxX, x);
    packed.minY = std::min(packed.minY, rowTop - h);
  }
  return corner;
}

/// The spacing of isolated nodes beside components of `nodes` nodes in
/// boxes of `area`.
double isolatedSpacing(double nodes, double area) {
  if (nodes <= 0 || area <= 0)
    return ISOLATED_SPACING_MOST;
  return std::min(ISOLATED_SPACING_MOST, std::max(ISOLATED_SPACING_LEAST, std::sqrt(area / nodes)));
}

/// The isolated nodes in a square block right of the packed components,
/// centred on their height; the block is no taller than they are, wider
/// instead when there are many.
void placeIsolated(const std::vector<unsigned int> &isolated, const Box &packed, double spacing,
                   std::vector<Point2> &positions) {
  const std::size_t count = isolated.size();
  if (count == 0)
    return;
  const bool alone = packed.width() <= 0;
  std::size_t rows = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  if (!alone)
    rows = std::min(rows, static_cast<std::size_t>(packed.height() / spacing) + 1);
  const double blockHeight = static_cast<double>(rows - 1) * spacing;
  const double left = alone ? 0 : packed.maxX + GAP;
  const double top = alone ? 0 : (packed.maxY + packed.minY + blockHeight) / 2;
  for (std::size_t k = 0; k < count; ++k)
    positions[isolated[k]] = {left + static_cast<double>(k / rows) * spacing,
                              top - static_cast<double>(k % rows) * spacing};
}

} // namespace

bool computeLayout(unsigned int nodeCount, const std::vector<NodePair> &edges, const LayoutOptions &options,
                   std::vector<Point2> &positions) {
  positions.assign(nodeCount, Point2());
  // Building the compact graph of a million edges takes a while: a stop
  // asked for meanwhile is seen after it.
  LayoutWork asked(options.progress, 1);
  const CompactGraph graph = compactGraph(nodeCount, edges);
  if (!asked.advance(0)) {
    positions.clear();
    return false;
  }
  const Components components = componentsOf(graph);
  const unsigned int threads = threadsToUse(options.threads);

  double totalUnits = 0;
  unsigned int laidOut = 0;  // components of two nodes or more, which come first
  std::vector<std::size_t> edgesOf(components.count(), 0);
  for (unsigned int c = 0; c < components.count() && components.size(c) > 1; ++c, ++laidOut) {
    for (unsigned int k = components.start[c]; k < components.start[c + 1]; ++k)
      edgesOf[c] += graph.degree(components.nodes[k]);
    edgesOf[c] /= 2;
    totalUnits += componentWorkUnits(components.size(c), edgesOf[c]);
  }
  LayoutWork work(options.progress, totalUnits + nodeCount);

  std::vector<unsigned int> localIndex(nodeCount);
  std::vector<Box> boxes(laidOut);
  std::vector<std::vector<Point2>> laid(laidOut);
  for (unsigned int c = 0; c < laidOut; ++c) {
    const unsigned int *nodes = &components.nodes[components.start[c]];
    const unsigned int size = components.size(c);
    if (size == 2) {
      laid[c] = {{0, 0}, {1, 0}};
      if (!work.advance(componentWorkUnits(2, 1)))
        break;
    } else {
      const CompactGraph part = subgraphOf(graph, nodes, size, localIndex);
      if (!work.advance(0) || !layoutConnected(part, mixBits(options.seed + c), threads, work, laid[c]))
        break;
    }
    boxes[c] = boxOf(laid[c]);
  }
  if (work.stopped()) {
    positions.clear();
    return false;
  }

  Box packed;
  const std::vector<Point2> corner = packInRows(boxes, packed);
  for (unsigned int c = 0; c < laidOut; ++c) {
    const Point2 shift{corner[c].x + GAP / 2 - boxes[c].minX, corner[c].y + GAP / 2 - boxes[c].minY};
    for (unsigned int k = 0; k < components.size(c); ++k) {
      const Point2 &p = laid[c][k];
      positions[components.nodes[components.start[c] + k]] = {p.x + shift.x, p.y + shift.y};
    }
  }
  const std::vector<unsigned int> isolated(components.nodes.begin() + components.start[laidOut],
                                           components.nodes.end());
  double laidNodes = 0, laidArea = 0;
  for (unsigned int c = 0; c < laidOut; ++c) {
    laidNodes += components.size(c);
    laidArea += (boxes[c].width() + 1) * (boxes[c].height() + 1);
  }
  placeIsolated(isolated, packed, isolatedSpacing(laidNodes, laidArea), positions);
  if (!work.advance(nodeCount)) {
    positions.clear();
    return false;
  }
  return true;
}

} // namespace vmr
