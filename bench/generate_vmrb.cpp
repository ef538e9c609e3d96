// generate_vmrb: writes the benchmark graph, a reproducible random graph with
// the properties an application's files usually carry, as VMRB bytes streamed
// to a file; optionally also the same content as plain arrays, which
// bench/to_graphtool.py turns into a graph-tool file for the peer timing.
//
//   generate_vmrb [--nodes N] [--edges M] [--seed S] [--peer DIR] OUT.vmrb
//
// Content (ids uniform at random, values from one seeded generator):
//   edges         M random (source, target) pairs
//   subgraph 1    node ranges of 100 ids every 200 ids, edge range 0 .. M/10 - 1
//   viewColor     colour, half the nodes a colour other than the default
//   weight        double, every node
//   viewLabel     string, every node
//   selected      boolean, one node in ten true
//   viewLayout    layout, every node a point
//   edgeWeight    double, every edge
//   attributes    the root has a name, the subgraph none
//
// The writer is its own: a few lines of little-endian output through one large
// stdio buffer, nothing shared with the importer or the tests.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// splitmix64: small, fast, and the same sequence on every machine.
class Random {
public:
  explicit Random(std::uint64_t seed) : state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in 0 .. bound - 1 (bound well below 2^32: the bias is negligible).
  std::uint32_t below(std::uint32_t bound) {
    return std::uint32_t((next() >> 32) * bound >> 32);
  }
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
  std::uint64_t state;
};

/// Little-endian output to a stdio stream with a large buffer; remembers the
/// first failure, checked once at the end.
class ByteWriter {
public:
  explicit ByteWriter(const std::string &path) : file(std::fopen(path.c_str(), "wb")) {
    if (file != nullptr)
      std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  }
  ~ByteWriter() {
    if (file != nullptr)
      std::fclose(file);
  }
  ByteWriter(const ByteWriter &) = delete;
  ByteWriter &operator=(const ByteWriter &) = delete;

  bool isOpen() const { return file != nullptr; }
  void bytes(const void *data, std::size_t size) {
    if (file != nullptr && std::fwrite(data, 1, size, file) != size)
      ok = false;
  }
  void u8(std::uint8_t value) { bytes(&value, 1); }
  void u32(std::uint32_t value) {
    const unsigned char b[4] = {std::uint8_t(value), std::uint8_t(value >> 8),
                                std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    bytes(b, 4);
  }
  void f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    u32(bits);
  }
  void f64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    u32(std::uint32_t(bits));
    u32(std::uint32_t(bits >> 32));
  }
  void string(const std::string &text) {
    u32(std::uint32_t(text.size()));
    bytes(text.data(), text.size());
  }
  /// True when every write went through and the file closed cleanly.
  bool close() {
    if (file == nullptr)
      return false;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return ok && closed;
  }

private:
  std::FILE *file;
  bool ok = true;
};

struct Options {
  std::uint32_t nodes = 1000000;
  std::uint32_t edges = 10000000;
  std::uint64_t seed = 20120713;
  std::string peerDir;
  std::string output;
};

struct Colour {
  std::uint8_t r, g, b, a;
  bool operator==(const Colour &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  /// The four bytes as one little-endian word, as the peer stores a colour.
  std::uint32_t packed() const {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 |
           std::uint32_t(a) << 24;
  }
};

const Colour NODE_COLOUR = {255, 95, 95, 255};
const Colour EDGE_COLOUR = {180, 180, 180, 255};
const std::uint32_t SUBGRAPH_ID = 1;
const std::uint32_t RANGE_LENGTH = 100;
const std::uint32_t RANGE_STRIDE = 200;

/// Everything drawn at random, kept so that the VMRB file and the peer's
/// arrays say the same.
struct Content {
  std::vector<std::uint32_t> ends; // source, target, source, target, ...
  std::vector<Colour> colour;      // the default where a node has no record
  std::vector<std::uint8_t> coloured;
  std::vector<double> weight;
  std::vector<std::string> label;
  std::vector<std::uint8_t> selected;
  std::vector<float> layout; // x, y, z per node
  std::vector<double> edgeWeight;
  std::vector<std::uint8_t> subNodes; // membership of subgraph 1, as the host builds it
  std::vector<std::uint8_t> subEdges;
};

Colour randomColour(Random &random) {
  for (;;) {
    const std::uint64_t bits = random.next();
    const Colour c = {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16), 255};
    if (!(c == NODE_COLOUR))
      return c;
  }
}

std::uint32_t subGraphEdgeCount(const Options &o) { return o.edges / 10; }

Content draw(const Options &o) {
  Random random(o.seed);
  Content c;
  c.ends.resize(2ull * o.edges);
  for (std::uint32_t e = 0; e < o.edges; ++e) {
    c.ends[2ull * e] = random.below(o.nodes);
    c.ends[2ull * e + 1] = random.below(o.nodes);
  }
  c.colour.assign(o.nodes, NODE_COLOUR);
  c.coloured.assign(o.nodes, 0);
  c.weight.resize(o.nodes);
  c.label.resize(o.nodes);
  c.selected.assign(o.nodes, 0);
  c.layout.resize(3ull * o.nodes);
  for (std::uint32_t n = 0; n < o.nodes; ++n) {
    if (random.next() & 1) {
      c.coloured[n] = 1;
      c.colour[n] = randomColour(random);
    }
    c.weight[n] = random.unit() * 100.0;
    c.label[n] = "node " + std::to_string(n);
    c.selected[n] = random.below(10) == 0;
    for (int k = 0; k < 3; ++k)
      c.layout[3ull * n + k] = k == 2 ? 0.0f : float(random.unit() * 1000.0);
  }
  c.edgeWeight.resize(o.edges);
  for (std::uint32_t e = 0; e < o.edges; ++e)
    c.edgeWeight[e] = random.unit();
  c.subNodes.assign(o.nodes, 0);
  for (std::uint32_t first = 0; first < o.nodes; first += RANGE_STRIDE)
    for (std::uint32_t n = first; n < o.nodes && n < first + RANGE_LENGTH; ++n)
      c.subNodes[n] = 1;
  c.subEdges.assign(o.edges, 0);
  for (std::uint32_t e = 0; e < subGraphEdgeCount(o); ++e) {
    c.subEdges[e] = 1;
    c.subNodes[c.ends[2ull * e]] = 1;
    c.subNodes[c.ends[2ull * e + 1]] = 1;
  }
  return c;
}

void propertyHead(ByteWriter &w, const char *name, const char *type) {
  w.string(name);
  w.u32(0); // the root graph
  w.string(type);
}

void colourBytes(ByteWriter &w, const Colour &c) {
  const std::uint8_t b[4] = {c.r, c.g, c.b, c.a};
  w.bytes(b, 4);
}

std::uint32_t countOf(const std::vector<std::uint8_t> &flags) {
  std::uint32_t n = 0;
  for (std::uint8_t f : flags)
    n += f;
  return n;
}

bool writeVmrb(const Options &o, const Content &c) {
  ByteWriter w(o.output);
  if (!w.isOpen())
    return false;
  // Header.
  w.u32(0x22794C1B);
  w.u8(1);
  w.u8(0);
  w.u8(0);
  w.u8(0);
  w.u32(o.nodes);
  w.u32(o.edges);
  // Edges.
  for (std::uint64_t i = 0; i < c.ends.size(); ++i)
    w.u32(c.ends[i]);
  // One subgraph.
  w.u32(1);
  w.u32(SUBGRAPH_ID);
  w.u32(0);
  const std::uint32_t ranges = (o.nodes + RANGE_STRIDE - 1) / RANGE_STRIDE;
  w.u32(ranges);
  for (std::uint32_t first = 0; first < o.nodes; first += RANGE_STRIDE) {
    w.u32(first);
    w.u32(std::min(o.nodes - 1, first + RANGE_LENGTH - 1));
  }
  const std::uint32_t subEdges = subGraphEdgeCount(o);
  w.u32(subEdges == 0 ? 0 : 1);
  if (subEdges != 0) {
    w.u32(0);
    w.u32(subEdges - 1);
  }
  // Properties.
  w.u32(6);
  propertyHead(w, "viewColor", "color");
  colourBytes(w, NODE_COLOUR);
  colourBytes(w, EDGE_COLOUR);
  w.u32(countOf(c.coloured));
  for (std::uint32_t n = 0; n < o.nodes; ++n)
    if (c.coloured[n]) {
      w.u32(n);
      colourBytes(w, c.colour[n]);
    }
  w.u32(0);

  propertyHead(w, "weight", "double");
  w.f64(0.0);
  w.f64(0.0);
  w.u32(o.nodes);
  for (std::uint32_t n = 0; n < o.nodes; ++n) {
    w.u32(n);
    w.f64(c.weight[n]);
  }
  w.u32(0);

  propertyHead(w, "viewLabel", "string");
  w.string("");
  w.string("");
  w.u32(o.nodes);
  for (std::uint32_t n = 0; n < o.nodes; ++n) {
    w.u32(n);
    w.string(c.label[n]);
  }
  w.u32(0);

  propertyHead(w, "selected", "boolean");
  w.u8(0);
  w.u8(0);
  w.u32(countOf(c.selected));
  for (std::uint32_t n = 0; n < o.nodes; ++n)
    if (c.selected[n]) {
      w.u32(n);
      w.u8(1);
    }
  w.u32(0);

  propertyHead(w, "viewLayout", "layout");
  for (int k = 0; k < 3; ++k)
    w.f32(0.0f);
  w.u32(0); // no bends
  w.u32(o.nodes);
  for (std::uint32_t n = 0; n < o.nodes; ++n) {
    w.u32(n);
    for (int k = 0; k < 3; ++k)
      w.f32(c.layout[3ull * n + k]);
  }
  w.u32(0);

  propertyHead(w, "edgeWeight", "double");
  w.f64(0.0);
  w.f64(0.0);
  w.u32(0);
  w.u32(o.edges);
  for (std::uint32_t e = 0; e < o.edges; ++e) {
    w.u32(e);
    w.f64(c.edgeWeight[e]);
  }
  // Attributes: the root, then the subgraph.
  w.u32(0);
  const std::string attributes = "(string \"name\" \"bench\")";
  w.bytes(attributes.data(), attributes.size());
  w.u8(')');
  w.u32(SUBGRAPH_ID);
  w.u8(')');
  return w.close();
}

template <typename T>
bool writeArray(const std::string &path, const std::vector<T> &values) {
  ByteWriter w(path);
  w.bytes(values.data(), values.size() * sizeof(T));
  return w.close();
}

/// The peer's input: one raw little-endian array per property, the labels one
/// a line, and the counts in a small text file.
bool writePeer(const Options &o, const Content &c) {
  const std::string d = o.peerDir + "/";
  std::vector<std::uint32_t> colour(o.nodes);
  for (std::uint32_t n = 0; n < o.nodes; ++n)
    colour[n] = c.colour[n].packed();
  std::string labels;
  for (const std::string &l : c.label)
    labels += l + "\n";
  const std::string counts = std::to_string(o.nodes) + " " + std::to_string(o.edges) + "\n";
  ByteWriter text(d + "labels.txt");
  text.bytes(labels.data(), labels.size());
  ByteWriter meta(d + "counts.txt");
  meta.bytes(counts.data(), counts.size());
  return text.close() && meta.close() && writeArray(d + "edges.u32", c.ends) &&
         writeArray(d + "viewColor.u32", colour) && writeArray(d + "weight.f64", c.weight) &&
         writeArray(d + "selected.u8", c.selected) && writeArray(d + "viewLayout.f32", c.layout) &&
         writeArray(d + "edgeWeight.f64", c.edgeWeight) &&
         writeArray(d + "subNodes.u8", c.subNodes) && writeArray(d + "subEdges.u8", c.subEdges);
}

bool parseCount(const char *text, std::uint64_t limit, std::uint64_t &value) {
  char *end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v > limit)
    return false;
  value = v;
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: generate_vmrb [--nodes N] [--edges M] [--seed S] [--peer DIR] OUT.vmrb\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::uint64_t value = 0;
    if ((arg == "--nodes" || arg == "--edges" || arg == "--seed") && i + 1 < argc) {
      const std::uint64_t limit = arg == "--seed" ? ~0ull : 0xFFFFFFFEull;
      if (!parseCount(argv[++i], limit, value))
        return usage();
      if (arg == "--nodes")
        o.nodes = std::uint32_t(value);
      else if (arg == "--edges")
        o.edges = std::uint32_t(value);
      else
        o.seed = value;
    } else if (arg == "--peer" && i + 1 < argc) {
      o.peerDir = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && o.output.empty()) {
      o.output = arg;
    } else {
      return usage();
    }
  }
  if (o.output.empty() || (o.nodes == 0 && o.edges != 0))
    return usage();
  const Content content = draw(o);
  if (!writeVmrb(o, content)) {
    std::fprintf(stderr, "generate_vmrb: cannot write %s: %s\n", o.output.c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (!o.peerDir.empty() && !writePeer(o, content)) {
    std::fprintf(stderr, "generate_vmrb: cannot write the peer arrays in %s: %s\n",
                 o.peerDir.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
