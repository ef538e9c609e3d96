// layout_probe: times computeLayout, the layout `vmrb layout` and `vmrb
// render` compute, on a graph given as an edge list (bench/layout_quality.py
// writes them), and writes the positions for the quality measure.
//
//   layout_probe IN.edges OUT.pos [--seed N] [--threads T]
//
// IN.edges is a line "N M" and then M lines "u v"; OUT.pos gets N lines
// "x y". Prints seconds=... (the layout alone, wall time).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Layout.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: layout_probe IN.edges OUT.pos [--seed N] [--threads T]\n");
    return 2;
  }
  vmr::LayoutOptions options;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seed") == 0)
      options.seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--threads") == 0)
      options.threads = static_cast<unsigned int>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  std::FILE *in = std::fopen(argv[1], "r");
  unsigned int n = 0;
  unsigned long m = 0;
  if (in == nullptr || std::fscanf(in, "%u %lu", &n, &m) != 2) {
    std::fprintf(stderr, "layout_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<vmr::NodePair> edges(m);
  for (auto &e : edges)
    if (std::fscanf(in, "%u %u", &e.first, &e.second) != 2) {
      std::fprintf(stderr, "layout_probe: %s ends early\n", argv[1]);
      return 1;
    }
  std::fclose(in);
  std::vector<vmr::Point2> positions;
  const auto start = std::chrono::steady_clock::now();
  vmr::computeLayout(n, edges, options, positions);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::FILE *out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "layout_probe: cannot write %s\n", argv[2]);
    return 1;
  }
  for (const vmr::Point2 &p : positions)
    std::fprintf(out, "%.9g %.9g\n", p.x, p.y);
  std::fclose(out);
  std::printf("seconds=%.3f\n", seconds);
  return 0;
}
