// Graphviz's own programs as the clients of our DOT: dot and sfdp draw our
// export of the samples, neato -n puts the nodes where viewLayout says, and
// what dot -Tdot writes reads back with its clusters, attributes and HTML
// labels. Skipped when Graphviz (Debian's graphviz) is not installed.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/ColorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringProperty.h>

#include "DotNames.h"
#include "DotReader.h"

using vmr::node;

namespace {

// Owns a fresh directory for one test and removes it, with all it holds, when it goes out of
// scope. Hand it on by pointer or reference: a copy would delete the same directory when the copy
// goes. file() only joins a name to the directory, while write() also creates the file.
class TempDir {
public:
  TempDir() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/dot-clients-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string &name) const { return path + "/" + name; }
  std::string write(const std::string &name, const std::string &content) const {
    // The stream is a temporary that is flushed and closed at the end of this statement, so a
    // program started with the returned path finds the whole content.
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
  }
  std::string path;
};

/// Runs a shell command; its status, and its standard error in err.
int run(const std::string &command, std::string *err = nullptr, const TempDir *dir = nullptr) {
  // Standard error is captured only when both err and dir are given. The redirection goes at the
  // end of the text, so in a chain joined by && it covers just the last command.
  std::string full = command;
  if (err != nullptr && dir != nullptr)
    full += " 2>'" + dir->file("stderr") + "'";
  const int raw = std::system(full.c_str());
  if (err != nullptr && dir != nullptr) {
    // std::system has waited for the command, so the file is complete here. The next captured run
    // in the same directory overwrites it, which is why the text is copied out at once.
    std::ifstream in(dir->file("stderr"));
    std::stringstream text;
    text << in.rdbuf();
    *err = text.str();
  }
  // A command that ended by a signal has no exit status and gives -1, so a crash cannot pass for
  // the 0 the tests ask for.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The chain gives 0 only if the shell finds all three programs; one missing is enough to skip the
// tests.
bool haveGraphviz() { return run("command -v dot >/dev/null && command -v neato >/dev/null && command -v sfdp >/dev/null") == 0; }

// A file that cannot be opened gives an empty string, so a search for expected text in it fails in
// the caller's check.
std::string contentOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The check is EXPECT because gtest's ASSERT returns without a value and cannot stand in a
// function that returns one. After a failed read the caller still gets the graph, so callers
// assert on its counts or properties before they go into it.
std::unique_ptr<vmr::Graph> readDot(const std::string &path) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  dot::ReadFailure failure;
  std::vector<std::string> notes;
  EXPECT_TRUE(dot::readDotFile(path, graph.get(), nullptr, failure, notes)) << path << ": " << failure.text();
  return graph;
}

const char *const SAMPLES[] = {"karate", "lesmis"};

// This is a macro because GTEST_SKIP returns from the function it stands in: inside a helper it
// would leave only the helper, and the test would go on.
#define NEED_GRAPHVIZ()                                                                   \
  if (!haveGraphviz())                                                                    \
  GTEST_SKIP() << "Graphviz (dot, neato, sfdp) is not installed: apt-get install graphviz"

// Each sample goes through the command line tool to DOT and from there through each program to
// SVG. Exit status, closing tag and standard error are checked apart, since a program may report
// trouble and still leave a file.
TEST(DotClients, DotAndSfdpDrawOurExportOfTheSamples) {
  NEED_GRAPHVIZ();
  TempDir dir;
  for (const char *sample : SAMPLES) {
    const std::string in = std::string(VMRB_EXAMPLES_DIR) + "/" + sample + ".vmrb";
    const std::string out = dir.file(std::string(sample) + ".dot");
    // Fatal, because the drawing steps below have no input without this file.
    ASSERT_EQ(run(std::string("'") + VMRB_TOOL + "' convert '" + in + "' '" + out + "'"), 0) << sample;
    for (const char *program : {"dot", "sfdp"}) {
      std::string err;
      const std::string svg = dir.file(std::string(sample) + "." + program + ".svg");
      EXPECT_EQ(run(std::string(program) + " -Tsvg '" + out + "' -o '" + svg + "'", &err, &dir), 0)
          << program << " " << sample << ": " << err;
      // The closing tag stands at the end of an SVG, so finding it shows that the picture was
      // written to its end and not cut short.
      EXPECT_NE(contentOf(svg).find("</svg>"), std::string::npos) << program << " " << sample;
      EXPECT_EQ(err.find("Error"), std::string::npos) << program << " " << sample << ": " << err;
    }
  }
}

// With -n neato takes the positions from the file instead of computing a layout. Our export and
// neato's output are then both read by our reader, so the comparison is between two viewLayout
// properties in the same units.
TEST(DotClients, NeatoPlacesTheNodesWhereTheLayoutSays) {
  NEED_GRAPHVIZ();
  TempDir dir;
  for (const char *sample : SAMPLES) {
    const std::string in = std::string(VMRB_EXAMPLES_DIR) + "/" + sample + ".vmrb";
    const std::string ours = dir.file(std::string(sample) + ".dot");
    const std::string placed = dir.file(std::string(sample) + ".neato.dot");
    ASSERT_EQ(run(std::string("'") + VMRB_TOOL + "' convert '" + in + "' '" + ours + "'"), 0);
    ASSERT_EQ(run("neato -n -Tdot '" + ours + "' -o '" + placed + "' 2>/dev/null"), 0) << sample;
    std::unique_ptr<vmr::Graph> before = readDot(ours);
    std::unique_ptr<vmr::Graph> after = readDot(placed);
    // dynamic_cast gives null for a property of another type, so the assertion below has to come
    // before the first use of these four pointers.
    auto *wanted = dynamic_cast<vmr::LayoutProperty *>(before->localProperty(dot::VIEW_LAYOUT));
    auto *got = dynamic_cast<vmr::LayoutProperty *>(after->localProperty(dot::VIEW_LAYOUT));
    auto *wantedIds = dynamic_cast<vmr::StringProperty *>(before->localProperty(dot::ID_PROPERTY));
    auto *gotIds = dynamic_cast<vmr::StringProperty *>(after->localProperty(dot::ID_PROPERTY));
    ASSERT_TRUE(wanted && got && wantedIds && gotIds) << sample;
    ASSERT_EQ(after->numberOfNodes(), before->numberOfNodes()) << sample;
    // neato moves the whole drawing so that it starts at its margin, every
    // node alike, and its arithmetic and two decimals leave less than a
    // tenth of a point (1/720 inch) of difference. It may write the nodes in
    // another order: they are matched by name.
    std::map<std::string, vmr::Coord> placedAt;
    // Nodes of a freshly read graph are numbered from 0 without gaps, so counting reaches them
    // all. The name is the key because the same number may mean different nodes in the two graphs.
    for (unsigned int n = 0; n < after->numberOfNodes(); ++n)
      placedAt[gotIds->getNodeValue(node(n))] = got->getNodeValue(node(n));
    double dx = 0, dy = 0;
    for (unsigned int n = 0; n < before->numberOfNodes(); ++n) {
      const auto found = placedAt.find(wantedIds->getNodeValue(node(n)));
      ASSERT_NE(found, placedAt.end()) << sample << " node " << n;
      const vmr::Coord w = wanted->getNodeValue(node(n)), g = found->second;
      // The coordinates become double before the subtraction, and the difference is scaled to
      // points, so that the tolerance of 0.1 below is in points too.
      const double x = (double(g[0]) - double(w[0])) * dot::POINTS_PER_UNIT;
      const double y = (double(g[1]) - double(w[1])) * dot::POINTS_PER_UNIT;
      // The shift of the first node becomes the measure for the others. If node 0 moved by (27,
      // 18), a node that moved by (27.05, 18) passes and one that moved by (27.2, 18) fails.
      if (n == 0) {
        dx = x;
        dy = y;
      }
      EXPECT_NEAR(x, dx, 0.1) << sample << " node " << n;
      EXPECT_NEAR(y, dy, 0.1) << sample << " node " << n;
    }
  }
}

TEST(DotClients, WeReadWhatDotWrites) {
  NEED_GRAPHVIZ();
  TempDir dir;
  // The source mixes what has to survive dot: a default shape, a cluster with a plain label and
  // one with an HTML label, an edge inside a cluster, and three edges written outside both.
  const std::string source = dir.write(
      "g.dot",
      "digraph G {\n  label=\"Two parts\"; node [shape=box];\n"
      "  subgraph cluster_left { label=\"Left\"; color=blue; a; b; a -> b [color=red, label=\"a to b\"]; }\n"
      "  subgraph cluster_right { label=<<i>Right</i>>; c [label=<<b>C</b><br/>below>]; d [width=2, height=1]; }\n"
      "  b -> c [weight=3]; c -> d; d -> a [style=dashed];\n}\n");
  const std::string laidOut = dir.file("laid.dot");
  ASSERT_EQ(run("dot -Tdot '" + source + "' -o '" + laidOut + "'"), 0);
  std::unique_ptr<vmr::Graph> g = readDot(laidOut);
  ASSERT_EQ(g->numberOfNodes(), 4u);
  ASSERT_EQ(g->numberOfEdges(), 4u);
  ASSERT_EQ(g->subGraphs().size(), 2u);
  std::string value;
  EXPECT_TRUE(g->getAttributes().get(dot::NAME_ATTRIBUTE, value) && value == "G");
  EXPECT_TRUE(g->getAttributes().get("label", value) && value == "Two parts");
  // The source has no bb; dot adds it when it lays the graph out, so its presence shows that the
  // layout's own output was read.
  EXPECT_TRUE(g->getAttributes().get("bb", value) && !value.empty());
  // Subgraphs are numbered from 1 in the order they are made, which puts cluster_left at 1 and
  // cluster_right at 2.
  const vmr::Graph *left = g->descendantGraph(1), *right = g->descendantGraph(2);
  ASSERT_TRUE(left && right);
  EXPECT_TRUE(left->getAttributes().get(dot::NAME_ATTRIBUTE, value) && value == "cluster_left");
  EXPECT_TRUE(left->getAttributes().get("label", value) && value == "Left");
  EXPECT_TRUE(right->getAttributes().get("label", value) && value == "<<i>Right</i>>");
  EXPECT_EQ(left->numberOfNodes(), 2u);
  // Only a -> b is written inside cluster_left. The edge b -> c leaves it and belongs to the root
  // alone.
  EXPECT_EQ(left->numberOfEdges(), 1u);
  EXPECT_EQ(right->numberOfNodes(), 2u);

  auto *ids = dynamic_cast<vmr::StringProperty *>(g->localProperty(dot::ID_PROPERTY));
  auto *labels = dynamic_cast<vmr::StringProperty *>(g->localProperty("label"));
  auto *shapes = dynamic_cast<vmr::StringProperty *>(g->localProperty("shape"));
  auto *layout = dynamic_cast<vmr::LayoutProperty *>(g->localProperty(dot::VIEW_LAYOUT));
  auto *size = dynamic_cast<vmr::SizeProperty *>(g->localProperty(dot::VIEW_SIZE));
  auto *color = dynamic_cast<vmr::ColorProperty *>(g->localProperty(dot::VIEW_COLOR));
  ASSERT_TRUE(ids && labels && shapes && layout && size && color);
  // Four is one past the last node and stands for "not found". The two ASSERT_LT checks below stop
  // the test before such a number is used as a node.
  unsigned int c = 4, d = 4;
  for (unsigned int n = 0; n < 4; ++n) {
    if (ids->getNodeValue(node(n)) == "c")
      c = n;
    if (ids->getNodeValue(node(n)) == "d")
      d = n;
    EXPECT_EQ(shapes->getNodeValue(node(n)), "box");
    // dot places every node; each has a position other than the origin.
    EXPECT_FALSE(layout->getNodeValue(node(n)) == vmr::Coord(0, 0, 0)) << n;
  }
  ASSERT_LT(c, 4u);
  ASSERT_LT(d, 4u);
  EXPECT_EQ(labels->getNodeValue(node(c)), "<<b>C</b><br/>below>");
  // width=2 and height=1 become the first two coordinates as they are, without the scaling by
  // points that positions get; DOT has no depth, so the third is 0.
  EXPECT_EQ(size->getNodeValue(node(d)), vmr::Coord(2, 1, 0));
  // An edge's pos is kept as text beside the bends in viewLayout, so the route can be compared as
  // dot wrote it.
  auto *routes = dynamic_cast<vmr::StringProperty *>(g->localProperty("pos"));
  ASSERT_NE(routes, nullptr);
  // The test does not rely on the order in which dot writes edges; it asks only that one of the
  // four is red.
  bool redEdge = false;
  for (unsigned int e = 0; e < 4; ++e) {
    redEdge = redEdge || color->getEdgeValue(vmr::edge(e)) == vmr::Color(255, 0, 0, 255);
    // dot routes every edge; the spline stays as it was written.
    EXPECT_EQ(routes->getEdgeValue(vmr::edge(e)).compare(0, 2, "e,"), 0) << e;
  }
  EXPECT_TRUE(redEdge);
}

// In a strict undirected graph b -- a is the same edge as a -- b, so the four edge statements
// leave three edges: a-b, b-c and c-a. The last is written inside s, which is why s holds one
// edge. -Tcanon rewrites the text without computing a layout.
TEST(DotClients, AnUndirectedStrictGraphOfDotComesBack) {
  NEED_GRAPHVIZ();
  TempDir dir;
  const std::string source = dir.write("u.dot", "strict graph { a -- b; b -- a; b -- c; subgraph s { c -- a } }\n");
  const std::string canon = dir.file("canon.dot");
  ASSERT_EQ(run("dot -Tcanon '" + source + "' -o '" + canon + "'"), 0);
  std::unique_ptr<vmr::Graph> g = readDot(canon);
  EXPECT_EQ(g->numberOfNodes(), 3u);
  EXPECT_EQ(g->numberOfEdges(), 3u);
  std::string edgeDefault;
  bool strict = false;
  EXPECT_TRUE(g->getAttributes().get(dot::EDGEDEFAULT_ATTRIBUTE, edgeDefault) && edgeDefault == dot::UNDIRECTED);
  EXPECT_TRUE(g->getAttributes().get(dot::STRICT_ATTRIBUTE, strict) && strict);
  ASSERT_EQ(g->subGraphs().size(), 1u);
  EXPECT_EQ(g->subGraphs()[0]->numberOfEdges(), 1u);
}

} // namespace
