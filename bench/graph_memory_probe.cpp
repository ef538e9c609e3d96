// Memory and time of a root graph filled the way an importer fills it:
// 1,000,000 nodes in one call, 10,000,000 random edges in blocks of 1000,
// then one degree query, which builds the incidence index.

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <vemra/Graph.h>

#include "ProbeSupport.h"

namespace {

const unsigned int NODES = 1000000;
const unsigned int EDGES = 10000000;
// Must divide EDGES evenly, since the edge loop only ever adds whole blocks: 10,000,000 / 1000
// gives 10,000 passes.
const unsigned int BLOCK = 1000;

struct Memory {
  // Both figures are in bytes, or -1 where /proc/self/status has no such line.
  long long current;
  long long peak;
};

// The peak is never reset in this probe, so it covers the process from its start and cannot fall
// between readings.
Memory memoryNow() { return Memory{probe::statusBytes("VmRSS:"), probe::statusBytes("VmHWM:")}; }

double mib(long long bytes) { return bytes / (1024.0 * 1024.0); }

void print(const char *when, const Memory &m) {
  std::printf("%-26s current RSS %9.1f MiB   peak RSS %9.1f MiB\n", when, mib(m.current),
              mib(m.peak));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
  const Memory start = memoryNow();
  print("start", start);

  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  // This clock also covers drawing the random ends and the memory reading between nodes and edges.
  const auto creation = std::chrono::steady_clock::now();
  {
    std::vector<vmr::node> nodeIds(NODES);
    graph->reserveNodeCapacity(NODES);
    graph->createNodes(NODES, nodeIds);
  } // the caller's id vector is not the graph's memory
  const Memory afterNodes = memoryNow();

  std::mt19937 random(20120713);
  // Both bounds are inclusive, hence NODES - 1. Self-loops and parallel edges can occur.
  std::uniform_int_distribution<unsigned int> anyNode(0, NODES - 1);
  std::vector<std::pair<vmr::node, vmr::node>> pairs;
  pairs.reserve(BLOCK);
  std::vector<vmr::edge> edgeIds;
  for (unsigned int done = 0; done < EDGES; done += BLOCK) {
    pairs.clear();
    for (unsigned int i = 0; i < BLOCK; ++i) {
      // Drawn in its own statement because the evaluation order of function arguments is
      // unspecified; this fixes the source as the first draw.
      const vmr::node s(anyNode(random));
      pairs.emplace_back(s, vmr::node(anyNode(random)));
    }
    edgeIds.assign(BLOCK, vmr::edge());
    graph->createEdges(pairs, edgeIds);
  }
  const double creationSeconds = secondsSince(creation);
  const Memory afterEdges = memoryNow();

  const auto query = std::chrono::steady_clock::now();
  // Has to be the first degree query on the graph, or the index would already be built and both
  // its time and its memory would be missed.
  const unsigned int degree = graph->deg(vmr::node(12345));
  const double querySeconds = secondsSince(query);
  const Memory afterDegree = memoryNow();

  print("after nodes", afterNodes);
  print("after edges", afterEdges);
  print("after one degree query", afterDegree);
  std::printf("nodes %u, edges %u, deg(12345) = %u\n", graph->numberOfNodes(),
              graph->numberOfEdges(), degree);
  // Growth in resident set over the count: 50,000,000 bytes more would print 50.00.
  std::printf("bytes per node (nodes only)         %8.2f\n",
              double(afterNodes.current - start.current) / NODES);
  std::printf("bytes per edge (current, creation)  %8.2f\n",
              double(afterEdges.current - afterNodes.current) / EDGES);
  // Measured from the start, not from afterNodes, so it also includes the nodes' memory, unlike
  // the line above.
  std::printf("bytes per edge (peak, creation)     %8.2f\n",
              double(afterEdges.peak - start.current) / EDGES);
  std::printf("incidence index, bytes per edge     %8.2f\n",
              double(afterDegree.current - afterEdges.current) / EDGES);
  std::printf("creation wall time                  %8.3f s\n", creationSeconds);
  std::printf("first degree query wall time        %8.3f s\n", querySeconds);
  return 0;
}
