// The DOT writer: what it writes for graphs from DOT and from elsewhere,
// and that cgraph reads back exactly what was written: names and values of
// any text, subgraphs and the edges they hold, the view properties.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/BooleanProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringProperty.h>

#include "DotNames.h"
#include "DotReader.h"
#include "DotWriter.h"
#include "../fuzz/GraphEquality.h"

using ::testing::HasSubstr;
using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

// Writes to memory without a progress reporter. A refusal is recorded as a failure with its
// reason, yet whatever reached the stream is still returned, because ASSERT cannot be used in a
// function with a result.
std::string written(Graph &graph) {
  std::ostringstream out;
  std::string reason;
  EXPECT_TRUE(dot::writeDot(out, graph, nullptr, reason)) << reason;
  return out.str();
}

// The text is added to the failure message because in most uses it was produced by the writer and
// stands nowhere in the test source.
std::unique_ptr<Graph> read(const std::string &text) {
  std::unique_ptr<Graph> graph(vmr::newGraph());
  dot::ReadFailure failure;
  std::vector<std::string> notes;
  EXPECT_TRUE(dot::readDotText(text, graph.get(), nullptr, failure, notes)) << failure.text() << "\n" << text;
  return graph;
}

/// Read, written, read again: the same graph, and written again the same text.
void expectRoundTrip(const std::string &text) {
  std::unique_ptr<Graph> first = read(text);
  const std::string once = written(*first);
  std::unique_ptr<Graph> second = read(once);
  // graphDifference describes the first difference it meets in words, and an empty answer means
  // equal. The second check compares the two written texts and not the source, whose spacing and
  // statement order the writer need not keep.
  EXPECT_EQ(vmrbcompare::graphDifference(*first, *second), "") << once;
  EXPECT_EQ(written(*second), once);
}

// Builds a graph through the API, without any DOT. The pairs in ends name nodes by number, which
// works because a new graph numbers its nodes from 0; each number must be below nodes. Edges are
// numbered in the order of the pairs, so edge(1) is the second one.
std::unique_ptr<Graph> graphOf(unsigned int nodes, const std::vector<std::pair<unsigned, unsigned>> &ends) {
  std::unique_ptr<Graph> graph(vmr::newGraph());
  std::vector<node> added;
  graph->createNodes(nodes, added);
  std::vector<std::pair<node, node>> pairs;
  for (const auto &e : ends)
    pairs.emplace_back(node(e.first), node(e.second));
  std::vector<edge> made;
  graph->createEdges(pairs, made);
  return graph;
}

// Keywords count in any case, so "STRICT" needs its quotes as much as "node" does; "1a" needs them
// because it is neither an identifier nor a numeral. "a" + "b" is one name, ab, while <c> is an
// HTML name. "<b>" in quotes is plain text and must not turn into HTML.
TEST(DotExport, TextsOfEveryShapeComeBackAsTheyWere) {
  // Names and values with quotes, backslashes, line feeds, keywords,
  // numerals, HTML, and none at all.
  expectRoundTrip("digraph \"the \\\"graph\\\"\" {\n"
                  "  \"node\" -> \"graph\" -> \"subgraph\" -> \"STRICT\"; \"\" -> \"-1.5\" -> \"1a\" -> \"01\";\n"
                  "  a [x=\"back\\\\slash\", y=\"a\\b\\\\\\c\", z=\"two\nlines\", w=\"\\\"\", v=\"\\\\\"];\n"
                  "  b [label=<<b>bold</b> &amp; <br/>>, t=\"tab\there\", u=\"caf\xC3\xA9\", q=\"x\n\ny\"];\n"
                  "  \"a\" + \"b\" -> <c>; e [x=\"<not html\"]; f [x=\"<b>\"]; }");
}

// The first statement makes a loop on one nameless node and then an edge from it, so the writer
// has to mention that node several times and still mean the same one.
TEST(DotExport, ObjectsCgraphKeepsNoNameForStayNameless) {
  // cgraph finds "%a" again by its text but keeps no name for it, as for an
  // anonymous object; the empty name is a name.
  expectRoundTrip("digraph { \"%a\" -> \"%a\" -> b; \"%b\"; \"\" -> \"%c\"; subgraph \"%s\" { b } "
                  "a -> b [key=\"%k\"] }");
}

// cluster_a and inner are each opened twice, and the second body adds to the first. Groups used as
// edge operands are subgraphs as well, but the edges they produce belong to the graph around them.
TEST(DotExport, SubgraphsAndTheEdgesTheyHoldComeBack) {
  expectRoundTrip("digraph { subgraph cluster_a { label=A; x -> y; subgraph inner { z -> x } }\n"
                  "  {rank=same; y; w} a -> b\n  subgraph cluster_a { w -> x; subgraph inner { q } }\n"
                  "  a -> {b c} -> d; { e -> f { g -> h } i } }");
  // Strict allows one edge between two ends, so the a -> b between the groups and the c -> d in s
  // are the edges made before and not new ones.
  expectRoundTrip("strict digraph { a -> b; {c -> d} {a -> b} subgraph s { c -> d } }");
  // The key makes the three statements one edge, held by the root, s and t.
  expectRoundTrip("digraph { a -> b [key=k]; subgraph s { a -> b [key=k] } subgraph t { a -> b [key=k] } }");
  expectRoundTrip("graph { a -- b; subgraph s { b -- a } }");
}

// The clusters are the edge cases here: one has an empty label under a root that has a label, the
// other a label equal to the root's.
TEST(DotExport, AttributesOfEveryGraphComeBack) {
  expectRoundTrip("digraph G { label=\"G\"; bgcolor=red; node [shape=box, color=blue]; edge [style=dashed];\n"
                  "  a [shape=circle, pos=\"1,2!\"]; a -> b [color=\"red:green\", pos=\"0,0 1,1 2,2 3,3\"];\n"
                  "  subgraph cluster_s { label=\"\"; color=green; c } subgraph cluster_t { label=G; d } }");
}

// In a quoted DOT string a backslash before a quote makes the quote part of the text. A value that
// ends in a single backslash would therefore swallow the closing quote, so the writer refuses such
// a value and gives a reason.
TEST(DotExport, ATextDotCannotHoldIsRefusedByName) {
  for (const std::string &value : {std::string("ends in \\"), std::string("\\\"quoted"),
                                   std::string("\n"), std::string("x\\\\\n\"")}) {
    std::unique_ptr<Graph> graph = graphOf(1, {});
    graph->getLocalProperty<vmr::StringProperty>("s")->setNodeValue(node(0), value);
    std::ostringstream out;
    std::string reason;
    EXPECT_FALSE(dot::writeDot(out, *graph, nullptr, reason)) << value;
    EXPECT_THAT(reason, HasSubstr("cannot be written in DOT so that cgraph reads it back")) << value;
  }
}

// Outer angle brackets mark a stored value as HTML, and each value here is the inner text of the
// next: a, <a>, <<a>>. Taking every bracketed value for HTML would write <a> with the same inner
// text as the plain a, so the writer has to quote it.
TEST(DotExport, PlainTextThatEqualsAnHtmlStringIsKeptApart) {
  // cgraph keeps one kind per text: "a" written plain and <a> as HTML would
  // read back as one of the two.
  std::unique_ptr<Graph> graph = graphOf(3, {});
  auto *label = graph->getLocalProperty<vmr::StringProperty>("label");
  label->setNodeValue(node(0), "<a>");
  label->setNodeValue(node(1), "a");
  label->setNodeValue(node(2), "<<a>>");
  const std::string text = written(*graph);
  EXPECT_THAT(text, HasSubstr("label=\"<a>\""));
  std::unique_ptr<Graph> back = read(text);
  auto *again = dynamic_cast<vmr::StringProperty *>(back->localProperty("label"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getNodeValue(node(0)), "<a>");
  EXPECT_EQ(again->getNodeValue(node(1)), "a");
  EXPECT_EQ(again->getNodeValue(node(2)), "<<a>>");
}

// The graph is made through the API and has no pos, color or width of its own. The writer derives
// them: pos from viewLayout, color and fillcolor from viewColor, label from viewLabel, width and
// height from viewSize.
TEST(DotExport, AGraphFromElsewhereIsDrawnFromItsViewProperties) {
  std::unique_ptr<Graph> graph = graphOf(3, {{0, 1}, {1, 2}, {2, 0}});
  graph->mutableAttributes().set(dot::NAME_ATTRIBUTE, std::string("tri"));
  graph->mutableAttributes().set(dot::EDGEDEFAULT_ATTRIBUTE, std::string(dot::UNDIRECTED));
  graph->mutableAttributes().set("year", 1977);
  auto *layout = graph->getLocalProperty<vmr::LayoutProperty>(dot::VIEW_LAYOUT);
  layout->setNodeValue(node(1), vmr::Coord(1, -0.5f, 0));
  // 0.1f is stored as about 0.1000000015, and times 72 that is 7.200000107288361. The writer gives
  // that many digits so that reading returns the same float and not its neighbour.
  layout->setNodeValue(node(2), vmr::Coord(0.1f, 2, 0));
  layout->setEdgeValue(edge(1), {vmr::Coord(2, 2, 0)});
  auto *color = graph->getLocalProperty<vmr::ColorProperty>(dot::VIEW_COLOR);
  color->setAllNodeValue(vmr::Color(255, 0, 0, 255));
  color->setNodeValue(node(2), vmr::Color(0, 0, 255, 128));
  auto *label = graph->getLocalProperty<vmr::StringProperty>(dot::VIEW_LABEL);
  label->setNodeValue(node(0), "first\n\"one\" \\");
  auto *size = graph->getLocalProperty<vmr::SizeProperty>(dot::VIEW_SIZE);
  // The depth of 1 has no place in DOT, so it comes back as 0; the size check at the end replaces
  // it for that reason.
  size->setAllNodeValue(vmr::Coord(1, 1, 1));
  size->setNodeValue(node(1), vmr::Coord(0.5f, 0.25f, 1));
  graph->getLocalProperty<vmr::DoubleProperty>("weight")->setEdgeValue(edge(0), 0.1);
  auto *root = static_cast<vmr::GraphAbstract *>(graph.get());
  // The id 5 is chosen to differ from the 1 that a first subgraph gets on reading. In the text the
  // id shows in the name cluster_5, and the name given here becomes the label.
  Graph *part = root->addSubGraph(5, nullptr, "Part \"A\"");
  std::vector<unsigned int> members{0, 1};
  // addNodesFrom takes its nodes from an iterator, and this one walks a list of numbers. It goes
  // through the list once, since at only grows, so ids must be filled before the call.
  struct Ids : vmr::Iterator<node> {
    std::vector<unsigned int> ids;
    std::size_t at = 0;
    node next() override { return node(ids[at++]); }
    bool hasNext() override { return at < ids.size(); }
  } nodes;
  nodes.ids = members;
  part->addNodesFrom(&nodes);

  const std::string text = written(*graph);
  EXPECT_THAT(text, HasSubstr("graph tri {\n"));
  EXPECT_THAT(text, HasSubstr("graph [year=1977];\n"));
  // style=filled and fixedsize=true are expected among the defaults only; the node lines below do
  // not repeat them.
  EXPECT_THAT(text, HasSubstr("node [pos=\"0,0!\", color=\"#ff0000ff\", fillcolor=\"#ff0000ff\", style=filled, "
                              "label=\"\", width=1, height=1, fixedsize=true];\n"));
  EXPECT_THAT(text, HasSubstr("edge [weight=0, color=\"#000000ff\"];\n"));
  // Every element carries every value, for readers that apply no defaults.
  EXPECT_THAT(text, HasSubstr(R"(n0 [pos="0,0!", color="#ff0000ff", fillcolor="#ff0000ff", )"
                              R"(label="first\n\"one\" \\", width=1, height=1];)"));
  EXPECT_THAT(text, HasSubstr(R"(n1 [pos="72,-36!", color="#ff0000ff", fillcolor="#ff0000ff", width=0.5, height=0.25];)"));
  EXPECT_THAT(text, HasSubstr(R"(n2 [pos="7.200000107288361,144!", color="#0000ff80", fillcolor="#0000ff80", )"
                              R"(width=1, height=1];)"));
  EXPECT_THAT(text, HasSubstr(R"(n0 -- n1 [weight=0.1, color="#000000ff"];)"));
  // A Bézier route takes one point plus three for each piece. The two straight pieces, source to
  // bend and bend to target, give 1 + 2 * 3 = 7 points, with the control points lying on the ends:
  // the source twice, the bend at 144,144 three times, the target twice.
  EXPECT_THAT(text, HasSubstr(R"(n1 -- n2 [weight=0, pos="72,-36 72,-36 144,144 144,144 144,144 )"
                              R"(7.200000107288361,144 7.200000107288361,144", color="#000000ff"];)"));
  // Only nodes were added to the part, so it lists n0 and n1 and no edge, although the root has
  // one between them.
  EXPECT_THAT(text, HasSubstr("subgraph cluster_5 {\nlabel=\"Part \\\"A\\\"\";\nn0;\nn1;\n}\n"));

  // What DOT keeps comes back: positions, bends, colours and sizes exactly.
  std::unique_ptr<Graph> back = read(text);
  auto *layoutBack = dynamic_cast<vmr::LayoutProperty *>(back->localProperty(dot::VIEW_LAYOUT));
  auto *colorBack = dynamic_cast<vmr::ColorProperty *>(back->localProperty(dot::VIEW_COLOR));
  auto *labelBack = dynamic_cast<vmr::StringProperty *>(back->localProperty(dot::VIEW_LABEL));
  auto *sizeBack = dynamic_cast<vmr::SizeProperty *>(back->localProperty(dot::VIEW_SIZE));
  ASSERT_TRUE(layoutBack && colorBack && labelBack && sizeBack);
  for (unsigned int n = 0; n < 3; ++n) {
    EXPECT_TRUE(vmrbcompare::equalInMemory(layoutBack->getNodeValue(node(n)), layout->getNodeValue(node(n)))) << n;
    EXPECT_EQ(colorBack->getNodeValue(node(n)), color->getNodeValue(node(n))) << n;
    const vmr::Coord extent = size->getNodeValue(node(n));
    EXPECT_TRUE(vmrbcompare::equalInMemory(sizeBack->getNodeValue(node(n)), vmr::Coord(extent[0], extent[1], 0))) << n;
  }
  EXPECT_EQ(layoutBack->getEdgeValue(edge(1)), layout->getEdgeValue(edge(1)));
  EXPECT_EQ(labelBack->getNodeValue(node(0)), "first\n\"one\" \\");
  // The reader numbers subgraphs in the order they are made, so the part that had id 5 is found
  // under 1.
  EXPECT_EQ(back->descendantGraph(1)->getAttributes().exist("label"), true);
}

// Two nodes with the same id would merge into one on reading, so the writer falls back to n0 and
// n1 for both. Once the ids differ they are used, quoted where a space requires it, and an edge's
// id becomes its key.
TEST(DotExport, NodesAreNamedByTheKeptIdsOnlyWhenTheyAreAllTheirOwn) {
  std::unique_ptr<Graph> graph = graphOf(2, {{0, 1}});
  auto *ids = graph->getLocalProperty<vmr::StringProperty>(dot::ID_PROPERTY);
  ids->setNodeValue(node(0), "x");
  ids->setNodeValue(node(1), "x");
  EXPECT_THAT(written(*graph), HasSubstr("n0 -> n1;\n"));
  ids->setNodeValue(node(1), "y y");
  ids->setEdgeValue(edge(0), "e7");
  EXPECT_THAT(written(*graph), HasSubstr("x -> \"y y\" [key=e7];\n"));
}

// Without a key, the same n0 -> n1 written in two subgraphs would be read as two edges. The edge
// has no id here, so the writer makes up the key e0, and reading finds one edge in both.
TEST(DotExport, AnEdgeTwoSiblingsHoldIsNamedInBothByItsKey) {
  std::unique_ptr<Graph> graph = graphOf(2, {{0, 1}});
  auto *root = static_cast<vmr::GraphAbstract *>(graph.get());
  struct One : vmr::Iterator<edge> {
    bool done = false;
    edge next() override { done = true; return edge(0); }
    bool hasNext() override { return !done; }
  };
  // Each iterator is spent after one edge, so the two subgraphs need one each.
  One first, second;
  root->addSubGraph(1)->addEdgesFrom(&first);
  root->addSubGraph(2)->addEdgesFrom(&second);
  const std::string text = written(*graph);
  EXPECT_THAT(text, HasSubstr("n0 -> n1 [key=e0];"));
  std::unique_ptr<Graph> back = read(text);
  ASSERT_EQ(back->numberOfEdges(), 1u);
  EXPECT_TRUE(back->descendantGraph(1)->containsEdge(edge(0)));
  EXPECT_TRUE(back->descendantGraph(2)->containsEdge(edge(0)));
}

} // namespace
