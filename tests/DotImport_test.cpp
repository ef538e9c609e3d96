// The DOT reader: what cgraph builds, copied in cgraph's order, the view
// properties DOT's drawing attributes map onto, and the texts refused, with
// where and why, before or by cgraph.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vemra/ColorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/LayoutProperty.h>
#include <vemra/ProgressReporter.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringProperty.h>

#include "DotNames.h"
#include "DotReader.h"
#include "DotScan.h"
#include "PluginTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

// Reads one text in its constructor and keeps everything the reader gave, so a test can look at
// the graph, the failure and the notes together. The pointers from property() belong to the graph
// and are good only while this object lives.
struct Read {
  std::unique_ptr<Graph> graph{vmr::newGraph()};
  dot::ReadFailure failure;
  std::vector<std::string> notes;
  dot::ReadStatistics statistics;
  bool ok = false;

  explicit Read(const std::string &text, vmr::ProgressReporter *progress = nullptr) {
    ok = dot::readDotText(text, graph.get(), progress, failure, notes, &statistics);
  }
  // Gives null when the property is missing and also when it has another type than P. Without the
  // second argument it looks in the root, with it in that subgraph, and only among the properties
  // local to that graph.
  template <typename P = vmr::StringProperty>
  P *property(const std::string &name, const Graph *in = nullptr) const {
    return dynamic_cast<P *>((in ? in : graph.get())->localProperty(name));
  }
  // "(none)" tells a missing property from one whose value is the empty string, which would
  // otherwise look alike in a failed check.
  std::string nodeText(const std::string &name, unsigned int n) const {
    auto *p = property(name);
    return p == nullptr ? "(none)" : p->getNodeValue(node(n));
  }
  std::string edgeText(const std::string &name, unsigned int e) const {
    auto *p = property(name);
    return p == nullptr ? "(none)" : p->getEdgeValue(edge(e));
  }
  // The value starts as "(none)" and stays so if the key is not there. For a subgraph this shows
  // whether the attribute is its own, which the tests on inheritance rely on.
  std::string attribute(const std::string &key, const Graph *in = nullptr) const {
    std::string value = "(none)";
    (in ? in : graph.get())->getAttributes().get(key, value);
    return value;
  }
};

using plugintest::idsOf;

// Nodes are numbered by first mention: b is 0, a is 1, "c d" is 2. The graph is not strict, so the
// second b -> a is an edge of its own, and the ends come out as 0-1, 1-0, 0-1, 0-0.
TEST(DotImport, NodesEdgesAndNamesComeInCgraphsOrder) {
  const Read r("digraph G { b -> a [key=k1]; a -> b; \"c d\"; b -> a; b -> b }");
  ASSERT_TRUE(r.ok) << r.failure.text();
  ASSERT_EQ(r.graph->numberOfNodes(), 3u);
  ASSERT_EQ(r.graph->numberOfEdges(), 4u);
  EXPECT_EQ(r.nodeText(dot::ID_PROPERTY, 0), "b");
  EXPECT_EQ(r.nodeText(dot::ID_PROPERTY, 1), "a");
  EXPECT_EQ(r.nodeText(dot::ID_PROPERTY, 2), "c d");
  const std::vector<std::pair<unsigned, unsigned>> ends = {{0, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (unsigned int e = 0; e < 4; ++e) {
    EXPECT_EQ(r.graph->source(edge(e)).id, ends[e].first) << e;
    EXPECT_EQ(r.graph->target(edge(e)).id, ends[e].second) << e;
  }
  EXPECT_EQ(r.edgeText(dot::ID_PROPERTY, 0), "k1");
  // An edge without a key has an empty id.
  EXPECT_EQ(r.edgeText(dot::ID_PROPERTY, 1), "");
  EXPECT_EQ(r.attribute(dot::NAME_ATTRIBUTE), "G");
  // Directed is what a graph is without the attribute, so only undirected graphs carry it.
  EXPECT_FALSE(r.graph->getAttributes().exist(dot::EDGEDEFAULT_ATTRIBUTE));
}

TEST(DotImport, AttributesBecomeStringPropertiesWithTheirDefaults) {
  const Read r("digraph { node [shape=box]; a [weight=2]; b [shape=circle]; "
               "a -> b [weight=3]; edge [style=dashed]; b -> a; c [label=<<b>x</b>>] }");
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *shape = r.property("shape");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->getNodeDefaultValue(), "box");
  EXPECT_EQ(shape->getNodeValue(node(1)), "circle");
  // Only b differs from the default; a and c take box from it without a stored value.
  EXPECT_EQ(shape->numberOfNonDefaultValuatedNodes(), 1u);
  auto *weight = r.property("weight");
  ASSERT_NE(weight, nullptr);
  // One property serves nodes and edges: the 2 of node a and the 3 of the edge a -> b are both in
  // weight.
  EXPECT_EQ(weight->getNodeValue(node(0)), "2");
  EXPECT_EQ(weight->getEdgeValue(edge(0)), "3");
  // An edge made before the default was given keeps what it had.
  auto *style = r.property("style");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->getEdgeValue(edge(0)), "");
  EXPECT_EQ(style->getEdgeValue(edge(1)), "dashed");
  // An HTML string keeps its brackets, so that it is written back as one.
  EXPECT_EQ(r.nodeText("label", 2), "<<b>x</b>>");
}

// Strict turns b -- a into the a -- b made before, so one edge is left. A graph without a name
// gets no name attribute, not an empty one, and an empty root attribute is dropped in the same
// way.
TEST(DotImport, GraphsOfEveryKindKeepWhatTheySay) {
  const Read undirected("strict graph { a -- b; b -- a }");
  ASSERT_TRUE(undirected.ok) << undirected.failure.text();
  EXPECT_EQ(undirected.graph->numberOfEdges(), 1u);
  EXPECT_EQ(undirected.attribute(dot::EDGEDEFAULT_ATTRIBUTE), dot::UNDIRECTED);
  bool strict = false;
  EXPECT_TRUE(undirected.graph->getAttributes().get(dot::STRICT_ATTRIBUTE, strict) && strict);
  EXPECT_EQ(undirected.attribute(dot::NAME_ATTRIBUTE), "(none)");

  const Read attributed("digraph { label=\"The \\\"graph\\\"\"; graph [rankdir=LR, empty=\"\"] }");
  ASSERT_TRUE(attributed.ok) << attributed.failure.text();
  EXPECT_EQ(attributed.attribute("label"), "The \"graph\"");
  EXPECT_EQ(attributed.attribute("rankdir"), "LR");
  EXPECT_FALSE(attributed.graph->getAttributes().exist("empty"));
}

// Subgraphs are numbered when first opened: cluster_a 1, inner 2, the rank group 3, the operand {b
// c} 4. The root has three children, since inner belongs to cluster_a, and opening cluster_a again
// makes no fifth.
TEST(DotImport, SubgraphsOfEveryKindInTheOrderCgraphMadeThem) {
  const Read r("digraph { label=G; subgraph cluster_a { label=A; x -> y; subgraph inner { z } }\n"
               "  {rank=same; y; w}\n  subgraph cluster_a { w -> x }\n  a -> {b c} }");
  ASSERT_TRUE(r.ok) << r.failure.text();
  const Graph *a = r.graph->descendantGraph(1);
  const Graph *inner = r.graph->descendantGraph(2);
  const Graph *rank = r.graph->descendantGraph(3);
  const Graph *operand = r.graph->descendantGraph(4);
  ASSERT_TRUE(a && inner && rank && operand);
  EXPECT_EQ(r.graph->subGraphs().size(), 3u);
  EXPECT_EQ(inner->getSuperGraph(), a);
  EXPECT_EQ(r.attribute(dot::NAME_ATTRIBUTE, a), "cluster_a");
  EXPECT_EQ(r.attribute(dot::SUBGRAPH_ID_ATTRIBUTE, a), "cluster_a");
  EXPECT_EQ(r.attribute("label", a), "A");
  // An unnamed subgraph is marked by an empty id attribute and has no name attribute at all, which
  // keeps it apart from a named one.
  EXPECT_EQ(r.attribute(dot::SUBGRAPH_ID_ATTRIBUTE, rank), "");
  EXPECT_EQ(r.attribute(dot::NAME_ATTRIBUTE, rank), "(none)");
  EXPECT_EQ(r.attribute("rank", rank), "same");
  // What a subgraph inherits is not its own.
  EXPECT_EQ(r.attribute("label", inner), "(none)");
  EXPECT_EQ(r.attribute("label", rank), "(none)");
  // Nodes by first mention are x 0, y 1, z 2, w 3, a 4, b 5, c 6. cluster_a holds z through inner
  // and w through its second body.
  EXPECT_THAT(idsOf(a->nodeIterator()), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(idsOf(a->edgeIterator()), ElementsAre(0, 1));
  EXPECT_THAT(idsOf(operand->nodeIterator()), ElementsAre(5, 6));
  // The edges a -> b and a -> c belong to the graph in which the statement stands, so the operand
  // group holds its two nodes and no edge.
  EXPECT_THAT(idsOf(operand->edgeIterator()), ElementsAre());
}

// Each node tries another form of the same few attributes, and the checks follow in the order a to
// g, numbered 0 to 6.
TEST(DotImport, DrawingAttributesMapOntoTheViewProperties) {
  const Read r("digraph G {\n"
               "  a [pos=\"72,-144!\", color=red, width=2, height=1, label=\"\\N in \\G\\nnext\"];\n"
               "  b [pos=\"36,36,72\", fillcolor=\"#00ff0080\", color=blue, width=0.5];\n"
               "  c [color=\"/accent3/2\", label=<<i>c</i>>]; d [color=3, colorscheme=accent8];\n"
               "  e [color=\"0.5 1 1\", pos=\"nowhere\"]; f [color=\"red:blue\"]; g [color=bogus];\n"
               "  a -> b [pos=\"e,1,1 0,0 72,72 144,144 216,216 288,288 360,360 432,432\", "
               "color=\"#102030\", label=\"\\E\"];\n}");
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *layout = r.property<vmr::LayoutProperty>(dot::VIEW_LAYOUT);
  auto *color = r.property<vmr::ColorProperty>(dot::VIEW_COLOR);
  auto *label = r.property<vmr::StringProperty>(dot::VIEW_LABEL);
  auto *size = r.property<vmr::SizeProperty>(dot::VIEW_SIZE);
  ASSERT_TRUE(layout && color && label && size);
  // Positions are divided by 72: "72,-144!" gives (1, -2, 0), the mark at the end having no part
  // in the number, and "36,36,72" gives (0.5, 0.5, 1).
  EXPECT_EQ(layout->getNodeValue(node(0)), vmr::Coord(1, -2, 0));
  EXPECT_EQ(layout->getNodeValue(node(1)), vmr::Coord(0.5, 0.5, 1));
  // Only a and b have a readable pos. The "nowhere" of e leaves the default in place and adds the
  // note checked at the end.
  EXPECT_EQ(layout->numberOfNonDefaultValuatedNodes(), 2u);
  // After the arrow's end point "e,1,1" the route has seven points, that is two curves of three
  // points after the start. Only the joint between them, 216,216, becomes a bend: (3, 3, 0). The
  // ends are the nodes' own, and the control points are left out.
  EXPECT_EQ(layout->getEdgeValue(edge(0)), (std::vector<vmr::Coord>{{3, 3, 0}}));
  // In node order: a name, fillcolor taken before color with 0x80 = 128 as alpha, the second
  // colour of accent3, the third of accent8 chosen through colorscheme, hue 0.5 at full saturation
  // and value, and the first colour of a list.
  const std::vector<vmr::Color> colors = {{255, 0, 0, 255},   {0, 255, 0, 128}, {190, 174, 212, 255},
                                          {253, 192, 134, 255}, {0, 255, 255, 255}, {255, 0, 0, 255}};
  for (unsigned int n = 0; n < colors.size(); ++n)
    EXPECT_EQ(color->getNodeValue(node(n)), colors[n]) << n;
  // An unknown colour name leaves the default and gives no note.
  EXPECT_EQ(color->getNodeValue(node(6)), color->getNodeDefaultValue());
  EXPECT_EQ(color->getEdgeValue(edge(0)), vmr::Color(16, 32, 48, 255));
  // \N stands for the node's name, \G for the graph's and \E for the edge's. They are filled in
  // for viewLabel, where an HTML label also loses its outer brackets.
  EXPECT_EQ(label->getNodeValue(node(0)), "a in G\nnext");
  EXPECT_EQ(label->getNodeValue(node(2)), "<i>c</i>");
  EXPECT_EQ(label->getNodeValue(node(1)), "");
  EXPECT_EQ(label->getEdgeValue(edge(0)), "a->b");
  EXPECT_EQ(size->getNodeValue(node(0)), vmr::Coord(2, 1, 0));
  // b gives only a width; its height is 0.5, the height Graphviz uses when none is given.
  EXPECT_EQ(size->getNodeValue(node(1)), vmr::Coord(0.5, 0.5, 0));
  // The attributes themselves stay as they were written.
  EXPECT_EQ(r.nodeText("pos", 4), "nowhere");
  EXPECT_THAT(r.notes, ElementsAre("node \"e\": pos \"nowhere\" is no position"));
}

// The attribute viewLayout becomes a string property of that name, so the positions from pos
// cannot have a layout property there. The reader keeps the attribute and says so in a note.
TEST(DotImport, AnAttributeOfAReservedNameWinsOverTheMapping) {
  const Read r("digraph { a [viewLayout=here, pos=\"1,1\"] }");
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.nodeText(dot::VIEW_LAYOUT, 0), "here");
  EXPECT_THAT(r.notes, ElementsAre(HasSubstr("viewLayout holds what it says")));
}

// The scanner splits 1a into 1 and a, which makes three nodes, 1, a and b, where the text seems to
// name two. The reading still succeeds.
TEST(DotImport, WhatCgraphWarnsAboutBecomesNotes) {
  const Read r("digraph {\n 1a -> b\n}");
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 3u);
  EXPECT_THAT(r.notes, ElementsAre("line 2: syntax ambiguity - badly delimited number '1a' of input "
                                   "splits into two tokens"));
}

// One text and the exact failure expected for it. Line and column count from 1, and both are 0
// when the failure has no place. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits.
struct Refused {
  const char *name;
  std::string text;
  unsigned long long line, column;
  std::string reason;
};

// Gives names such as "n0 n1 n2 ", each a node statement of its own in DOT.
std::string manyNodes(const char *prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::string(prefix) + std::to_string(i) + " ";
  return text;
}

std::vector<Refused> refusals() {
  return {
      {"SyntaxError", "digraph {\n a -> b\n c -> ; }", 3, 7,
       "malformed: syntax error near ';'"},
      {"EdgeOperatorOfTheOtherKind", "graph {\n a -> b }", 2, 4,
       "malformed: syntax error near '->'"},
      {"UnterminatedString", "digraph { a [label=\"open }\n", 1, 20,
       "truncated: the text ends inside a quoted string that starts here"},
      {"UnterminatedComment", "digraph { a } /* open", 1, 15,
       "truncated: the text ends inside a comment that starts here"},
      {"UnclosedBody", "digraph {\n  { a -> b }\n  { a", 3, 3, "truncated: the text ends before the '}' of the '{' here"},
      {"NoGraph", "/* nothing */", 0, 0, "malformed: the text holds no graph"},
      {"SecondGraph", "digraph { a }\ndigraph { b }", 2, 1,
       "malformed: a second graph follows the first; a DOT file here holds one"},
      {"TrailingText", "digraph { a } x", 1, 15, "malformed: syntax error near 'x'"},
      {"NulByte", std::string("digraph { a\0b }", 15), 1, 12,
       "malformed: a NUL byte (DOT text holds none)"},
      {"LongUnquotedName", "digraph {\n  " + std::string(600, 'x') + " }", 2, 3,
       "resources: an unquoted name of 600 bytes, more than the 512 cgraph can report on; quote it"},
      {"HugeQuotedString", "digraph {\n a [label=\"" + std::string(dot::MAX_PIECE_BYTES, 'x') + "\"] }", 2, 11,
       "resources: a quoted string of more than 67108864 bytes, more than cgraph's scanner takes at once"},
      {"LongUnquotedNumeral", "digraph { " + std::string(513, '7') + " }", 1, 11,
       "resources: an unquoted numeral of 513 bytes, more than the 512 cgraph can report on; quote it"},
  };
}

class DotRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(DotRefused, WithLineColumnAndReason) {
  const Refused &c = GetParam();
  const Read r(c.text);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.failure.reason, c.reason);
  EXPECT_EQ(r.failure.line, c.line);
  EXPECT_EQ(r.failure.column, c.column);
  // The graph handed in has to stay empty after a refusal, so a caller does not find half of a
  // text in it.
  EXPECT_EQ(r.graph->numberOfNodes(), 0u) << "a refused text builds nothing";
}

// Without this function the tests would be numbered; with it a failure shows the case by name.
INSTANTIATE_TEST_SUITE_P(Texts, DotRefused, ::testing::ValuesIn(refusals()),
                         [](const auto &info) { return std::string(info.param.name); });

// Both texts are small, and the danger lies in what they describe, so the refusal has to come from
// an estimate made before anything is built. An edge between two groups joins each node to each:
// 20000 * 20000 = 400000000. In the second text 60000 names on 60000 nodes would need 3600000000
// slots.
TEST(DotRefusedText, ThatWouldMakeCgraphBuildTooMuch) {
  // Twenty thousand nodes of a named subgraph against themselves: 400
  // million edges from 150 kB of text.
  const Read products("digraph { subgraph s { " + manyNodes("n", 20000) + "} subgraph s -> subgraph s }");
  ASSERT_FALSE(products.ok);
  EXPECT_THAT(products.failure.reason, HasSubstr("resources: the graph this text describes could take cgraph"));
  EXPECT_THAT(products.failure.reason, HasSubstr("400000000 edges"));
  // As many attribute names as nodes: a slot for each in each.
  std::string names = "digraph { node [";
  for (int i = 0; i < 60000; ++i)
    names += "a" + std::to_string(i) + "=1 ";
  const Read slots(names + "] " + manyNodes("n", 60000) + "}");
  ASSERT_FALSE(slots.ok);
  EXPECT_THAT(slots.failure.reason, HasSubstr("60000 attribute names"));
}

// A parse that stops in the middle must leave nothing behind in the scanner or parser. Each bad
// text is therefore followed by a good one, and a failure there names the bad text before it.
TEST(DotRefusedText, LeavesCgraphReadyForTheNext) {
  for (const std::string &bad : {std::string("digraph { a -> ; }"), std::string("digraph {\n{{{\n"),
                                 std::string("digraph { a } \"open"), std::string("graph {} graph {}")}) {
    EXPECT_FALSE(Read(bad).ok) << bad;
    const Read good("digraph {\n a -> b }");
    EXPECT_TRUE(good.ok) << "after " << bad << ": " << good.failure.text();
  }
  // The braces are balanced, so the text is not refused as unclosed; it is the depth of 20000 that
  // exhausts the parser's stack. A plain text has to be readable after that as well.
  const Read deep("digraph { " + std::string(20000, '{') + std::string(20000, '}') + " }");
  EXPECT_FALSE(deep.ok);
  EXPECT_EQ(deep.failure.reason, "malformed: memory exhausted near '{'");
  EXPECT_TRUE(Read("digraph { a }").ok);
}

// A reporter that returns false asks the reader to stop. The result is a failure with the reason
// "interrupted", so it cannot be taken for a complete graph.
TEST(DotRefusedText, ThatAReporterStops) {
  struct Stopping : vmr::SilentProgressReporter {
    bool progress(unsigned long long, unsigned long long) override { return false; }
  } stopping;
  const Read r("digraph { " + manyNodes("n", 40000) + "}", &stopping);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.failure.reason, "interrupted");
}

// The test looks past a byte order mark, blanks, comments and # lines for the keyword, in any case
// and with at most one strict before it. "graph{" needs no space, while "graphs" is another word.
// A comment that does not end hides whatever might follow, so the answer is no.
TEST(DotScan, RecognisesDotText) {
  EXPECT_TRUE(dot::startsLikeDot("digraph { a }"));
  EXPECT_TRUE(dot::startsLikeDot("\xEF\xBB\xBF /* c */ // d\n# e\n  STRICT Graph g {"));
  EXPECT_TRUE(dot::startsLikeDot("graph{"));
  EXPECT_FALSE(dot::startsLikeDot("graphs { }"));
  EXPECT_FALSE(dot::startsLikeDot("strict strict graph {"));
  EXPECT_FALSE(dot::startsLikeDot("/* open"));
  EXPECT_FALSE(dot::startsLikeDot("<graphml>"));
  EXPECT_FALSE(dot::startsLikeDot(""));
}

TEST(DotScan, BlanksLineDirectivesSoThatLinesStayTheFilesOwn) {
  const Read r("# 100 \"elsewhere\"\ndigraph {\n a -> ;\n}");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.failure.line, 3u);
  EXPECT_EQ(r.failure.reason, "malformed: syntax error near ';'");
}

} // namespace
