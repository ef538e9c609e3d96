// The GraphML reader on valid documents: keys and their types, defaults,
// graph attributes, the document's ids, directions, nested graphs.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vemra/BooleanProperty.h>
#include <vemra/DataSet.h>
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include "GraphMLNames.h"
#include "GraphMLReader.h"
#include "PluginTestSupport.h"
#include <vemra/BooleanVectorProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/DoubleVectorProperty.h>
#include <vemra/IntegerProperty.h>
#include <vemra/IntegerVectorProperty.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringProperty.h>
#include <vemra/StringVectorProperty.h>

#include <cstring>
#include <fstream>
#include <sstream>

using ::testing::ElementsAre;
using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

const std::string HEAD = "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
const std::string TAIL = "</graphml>\n";

// One reading of one document: the constructor fills a fresh graph and the members keep the
// outcome. The graph is owned here, so the pointers that property() or subGraphs() hand out are
// good as long as this object lives. Tests check ok first, since after a failure the graph's
// contents are not what they describe.
struct Read {
  std::unique_ptr<Graph> graph{vmr::newGraph()};
  graphml::ReadFailure failure;
  std::vector<std::string> notes;
  bool ok = false;

  // Passes pointer and length rather than a C string, because the UTF-16 documents below hold zero
  // bytes in the middle of their text.
  explicit Read(const std::string &document) {
    ok = graphml::readGraphMLBytes(document.data(), document.size(), graph.get(), failure, &notes);
  }
  // Gives null both when the graph has no local property of that name and when it has one of
  // another class. A test that finds a non-null P has therefore checked the class the reader chose
  // as well as the name.
  template <typename P>
  P *property(const std::string &name, const Graph *in = nullptr) const {
    return dynamic_cast<P *>((in ? in : graph.get())->localProperty(name));
  }
};

// Puts the keys before the graph element and the body inside it; the graph's id is fixed as "G".
// The attributes are joined directly to that id, so a replacement must begin with a space, as "
// edgedefault=\"undirected\"" does.
std::string doc(const std::string &keys, const std::string &body,
                const std::string &graphAttributes = " edgedefault=\"directed\"") {
  return HEAD + keys + "<graph id=\"G\"" + graphAttributes + ">\n" + body + "</graph>\n" + TAIL;
}

using plugintest::idsOf;

TEST(GraphMLImport, NodesAndEdgesKeepTheirOrderParallelEdgesAndLoops) {
  Read r(doc("", "<node id=\"n0\"/><node id=\"n1\"/><node id=\"n2\"/>"
                 "<edge source=\"n0\" target=\"n1\"/><edge source=\"n0\" target=\"n1\"/>"
                 "<edge source=\"n2\" target=\"n2\"/><edge source=\"n1\" target=\"n0\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 3u);
  ASSERT_EQ(r.graph->numberOfEdges(), 4u);
  // Pairs of node numbers in document order: the first two edges are parallel and the third is a
  // loop on n2. Merging duplicates or dropping loops would change the count as well as the ends.
  const unsigned int ends[4][2] = {{0, 1}, {0, 1}, {2, 2}, {1, 0}};
  // A fresh graph numbers its edges from 0 as they are made, so the edge number stands for the
  // position in the document as long as no edge has to wait for a node.
  for (unsigned int e = 0; e < 4; ++e) {
    EXPECT_EQ(r.graph->source(edge(e)).id, ends[e][0]);
    EXPECT_EQ(r.graph->target(edge(e)).id, ends[e][1]);
  }
  // Ids n0, n1, ... in order are what the exporter writes anyway: nothing kept.
  EXPECT_EQ(r.graph->localProperty(graphml::ID_PROPERTY), nullptr);
}

TEST(GraphMLImport, OtherNodeIdsAndEdgeIdsAreKept) {
  // The fourth node is called n1 but gets number 3. An id is thus canonical only at its own
  // position, and a reader that took the number out of the name would join the edge to the wrong
  // node.
  Read r(doc("", "<node id=\"n0\"/><node id=\"b\"/><node id=\"n2\"/><node id=\"n1\"/>"
                 "<edge id=\"e7\" source=\"b\" target=\"n1\"/><edge source=\"n2\" target=\"n0\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *ids = r.property<vmr::StringProperty>(graphml::ID_PROPERTY);
  ASSERT_NE(ids, nullptr);
  // One id out of the ordinary makes the reader keep them for the canonical nodes too, so n0 is
  // stored although its position alone would give it.
  EXPECT_EQ(ids->getNodeValue(node(0)), "n0");
  EXPECT_EQ(ids->getNodeValue(node(1)), "b");
  EXPECT_EQ(ids->getNodeValue(node(2)), "n2");
  EXPECT_EQ(ids->getNodeValue(node(3)), "n1");
  // The ends are found by id, not by number: "b" is the second node, hence 1, and "n1" the fourth,
  // hence 3.
  EXPECT_EQ(r.graph->source(edge(0)).id, 1u);
  EXPECT_EQ(r.graph->target(edge(0)).id, 3u);
  EXPECT_EQ(r.graph->source(edge(1)).id, 2u);
  EXPECT_EQ(ids->getEdgeValue(edge(0)), "e7");
  // An edge without an id holds the empty string in the same property, which tells it from the
  // edge that was named.
  EXPECT_EQ(ids->getEdgeValue(edge(1)), "");
}

TEST(GraphMLImport, EdgeIdsAloneKeepTheCanonicalNodeIdsToo) {
  // The node ids are canonical here, so it is the edge's id that calls for the property. The edge
  // stands between the nodes on purpose: n0 and n1 precede the moment an id has to be kept, n2
  // follows it, and both sides must end up with theirs.
  Read r(doc("", "<node id=\"n0\"/><node id=\"n1\"/><edge id=\"a\" source=\"n0\" target=\"n1\"/>"
                 "<node id=\"n2\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *ids = r.property<vmr::StringProperty>(graphml::ID_PROPERTY);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->getNodeValue(node(0)), "n0");
  EXPECT_EQ(ids->getNodeValue(node(2)), "n2");
  EXPECT_EQ(ids->getEdgeValue(edge(0)), "a");
}

TEST(GraphMLImport, ManyIdsOfOtherFormsAllResolve) {
  std::string body;
  const unsigned int count = 5000;
  // 7919 shares no factor with 5000, so i * 7919 % 5000 takes each value from 0 to 4999 once, in a
  // scrambled order: v0, v2919, v838 and so on. The ids are unique, yet a node's number says
  // nothing of its id. The largest product, 4999 * 7919, fits in 32 bits.
  for (unsigned int i = 0; i < count; ++i)
    body += "<node id=\"v" + std::to_string(i * 7919 % count) + "\"/>";
  // A chain from v0 to v4999, one edge fewer than there are nodes. All nodes stand before the
  // edges, so the edges are made at once and edge e starts at "v" + e.
  for (unsigned int i = 0; i + 1 < count; ++i)
    body += "<edge source=\"v" + std::to_string(i) + "\" target=\"v" + std::to_string(i + 1) + "\"/>";
  Read r(doc("", body));
  ASSERT_TRUE(r.ok) << r.failure.text();
  ASSERT_EQ(r.graph->numberOfEdges(), count - 1);
  auto *ids = r.property<vmr::StringProperty>(graphml::ID_PROPERTY);
  ASSERT_NE(ids, nullptr);
  // Compares through the kept ids because node numbers are scrambled. ASSERT stops at the first
  // wrong edge, where EXPECT could print thousands of failures.
  for (unsigned int e = 0; e + 1 < count; ++e) {
    ASSERT_EQ(ids->getNodeValue(r.graph->source(edge(e))), "v" + std::to_string(e));
    ASSERT_EQ(ids->getNodeValue(r.graph->target(edge(e))), "v" + std::to_string(e + 1));
  }
}

TEST(GraphMLImport, KeysBecomePropertiesOfTheirTypeWithDefaults) {
  // The keys cover the cases that differ: with and without a default, for one side or for all, and
  // "label" with no attr.type, which is read as a string. Node n1 has no data at all, so its
  // values can come from the defaults alone.
  Read r(doc("<key id=\"b\" for=\"node\" attr.name=\"flag\" attr.type=\"boolean\"><default>true</default></key>"
             "<key id=\"i\" for=\"node\" attr.name=\"count\" attr.type=\"int\"><default>-3</default></key>"
             "<key id=\"f\" for=\"edge\" attr.name=\"ratio\" attr.type=\"float\"/>"
             "<key id=\"d\" for=\"all\" attr.name=\"weight\" attr.type=\"double\"><default>0.5</default></key>"
             "<key id=\"s\" for=\"node\" attr.name=\"label\"><default>none</default></key>",
             "<node id=\"n0\"><data key=\"b\">false</data><data key=\"i\"> 42 </data>"
             "<data key=\"d\">1e300</data><data key=\"s\">  a &lt;b&gt; é  </data></node>"
             "<node id=\"n1\"/>"
             "<edge source=\"n0\" target=\"n1\"><data key=\"f\">0.1</data><data key=\"d\">-INF</data></edge>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *flag = r.property<vmr::BooleanProperty>("flag");
  auto *count = r.property<vmr::IntegerProperty>("count");
  auto *ratio = r.property<vmr::DoubleProperty>("ratio");
  auto *weight = r.property<vmr::DoubleProperty>("weight");
  auto *label = r.property<vmr::StringProperty>("label");
  ASSERT_TRUE(flag && count && ratio && weight && label);
  EXPECT_FALSE(flag->getNodeValue(node(0)));
  EXPECT_TRUE(flag->getNodeValue(node(1)));
  // The text is " 42 ": space around a number is dropped, while the string value further down
  // keeps its own.
  EXPECT_EQ(count->getNodeValue(node(0)), 42);
  EXPECT_EQ(count->getNodeValue(node(1)), -3);
  // Exact equality matters here. Had the text passed through a float, the value would be about
  // 0.10000000149 and differ from the double 0.1.
  EXPECT_EQ(ratio->getEdgeValue(edge(0)), 0.1); // a float key is read as a double
  EXPECT_EQ(weight->getNodeValue(node(0)), 1e300);
  EXPECT_EQ(weight->getNodeValue(node(1)), 0.5);
  // A key for all gives its default to both sides of the property, so the edge default is checked
  // apart from the node's.
  EXPECT_EQ(weight->getEdgeDefaultValue(), 0.5);
  EXPECT_EQ(weight->getEdgeValue(edge(0)), -HUGE_VAL);
  EXPECT_EQ(label->getNodeValue(node(0)), "  a <b> é  "); // strings exactly as written
  EXPECT_EQ(label->getNodeValue(node(1)), "none");
}

TEST(GraphMLImport, RealsInEveryLexicalForm) {
  // Text and expected value, compared exactly. The list covers a sign, a missing leading digit, an
  // upper-case exponent, infinity in either case, and magnitudes too small for a double, which are
  // accepted and rounded rather than refused. For instance 4e-324 becomes the smallest subnormal,
  // while 1e-400 becomes zero.
  const std::vector<std::pair<std::string, double>> cases = {
      {"1", 1.0},        {"+2.5", 2.5},   {".5", 0.5},       {"-.25", -0.25},
      {"1E3", 1000.0},   {"INF", HUGE_VAL}, {"-inf", -HUGE_VAL}, {"1e-400", 0.0},
      {"0.30000000000000004", 0.30000000000000004},
      // Below the smallest double: the nearest value, zero or a subnormal.
      {"0." + std::string(330, '0') + "1", 0.0}, {"-1e-330", -0.0}, {"4e-324", 4.9406564584124654e-324},
      {"2.5e-320", 2.5e-320}};
  std::string body;
  for (std::size_t i = 0; i < cases.size(); ++i)
    body += "<node id=\"n" + std::to_string(i) + "\"><data key=\"d\">" + cases[i].first + "</data></node>";
  // NaN stands outside the table since it equals nothing, not even itself, and would fail the
  // loop's comparison. Its node comes last and so has the number cases.size().
  body += "<node id=\"nan\"><data key=\"d\">NaN</data></node>";
  Read r(doc("<key id=\"d\" for=\"node\" attr.name=\"x\" attr.type=\"double\"/>", body));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *x = r.property<vmr::DoubleProperty>("x");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(x->getNodeValue(node(i)), cases[i].second) << cases[i].first;
    // 0.0 == -0.0 is true, so equality alone would let "-1e-330" come back as a positive zero. The
    // sign bit tells them apart.
    EXPECT_EQ(std::signbit(x->getNodeValue(node(i))), std::signbit(cases[i].second)) << cases[i].first;
  }
  EXPECT_TRUE(std::isnan(x->getNodeValue(node(cases.size()))));
}

TEST(GraphMLImport, LongKeysAreIntegersWhileTheyFitAndRealsBeyond) {
  // The class of a long key depends on the values met. Those of "small" stay within a 32-bit int,
  // its lowest value included. "big" starts with 1, which would fit, and a later node brings
  // 9007199254740993, which does not.
  Read r(doc("<key id=\"a\" for=\"node\" attr.name=\"small\" attr.type=\"long\"><default>7</default></key>"
             "<key id=\"b\" for=\"node\" attr.name=\"big\" attr.type=\"long\"/>",
             "<node id=\"n0\"><data key=\"a\">-2147483648</data><data key=\"b\">1</data></node>"
             "<node id=\"n1\"><data key=\"b\">9007199254740993</data></node><node id=\"n2\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *small = r.property<vmr::IntegerProperty>("small");
  auto *big = r.property<vmr::DoubleProperty>("big");
  ASSERT_TRUE(small && big);
  // Written as a subtraction because 2147483648 is no int literal: negating it would give a value
  // of a wider type.
  EXPECT_EQ(small->getNodeValue(node(0)), -2147483647 - 1);
  EXPECT_EQ(small->getNodeValue(node(2)), 7);
  // The 1 was read before the large value that makes the key real, and it must come through that
  // choice unchanged.
  EXPECT_EQ(big->getNodeValue(node(0)), 1.0);
  // The text is 2^53 + 1, halfway between two doubles. The tie goes to the even one, 2^53, so the
  // last digit turns from 3 to 2.
  EXPECT_EQ(big->getNodeValue(node(1)), 9007199254740992.0); // the nearest double
  // A long key without a default gives 0 where a node has no value, even after becoming real. A
  // key declared double gives NaN in that place, as a later test for edges shows.
  EXPECT_EQ(big->getNodeValue(node(2)), 0.0);
}

TEST(GraphMLImport, BooleanSpellings) {
  // Digits, upper case, mixed case and surrounding space are all accepted. A false value equals
  // what a missing one would likely give, so the two true spellings carry most of the weight.
  Read r(doc("<key id=\"b\" for=\"node\" attr.name=\"f\" attr.type=\"boolean\"/>",
             "<node id=\"n0\"><data key=\"b\">1</data></node><node id=\"n1\"><data key=\"b\">TRUE</data></node>"
             "<node id=\"n2\"><data key=\"b\"> False </data></node><node id=\"n3\"><data key=\"b\">0</data></node>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *f = r.property<vmr::BooleanProperty>("f");
  EXPECT_TRUE(f->getNodeValue(node(0)));
  EXPECT_TRUE(f->getNodeValue(node(1)));
  EXPECT_FALSE(f->getNodeValue(node(2)));
  EXPECT_FALSE(f->getNodeValue(node(3)));
}

TEST(GraphMLImport, NodeAndEdgeKeysOfOneNameShareAPropertyWhenTheirTypesAgree) {
  // Two names, each declared once per side. "w" has one type on both sides and needs one property;
  // "c" is an int for nodes and a string for edges, which no single property can hold. The node
  // key, declared first, takes the plain name.
  Read r(doc("<key id=\"k0\" for=\"node\" attr.name=\"w\" attr.type=\"double\"/>"
             "<key id=\"k1\" for=\"edge\" attr.name=\"w\" attr.type=\"double\"/>"
             "<key id=\"k2\" for=\"node\" attr.name=\"c\" attr.type=\"int\"/>"
             "<key id=\"k3\" for=\"edge\" attr.name=\"c\" attr.type=\"string\"/>",
             "<node id=\"n0\"><data key=\"k0\">2</data><data key=\"k2\">5</data></node>"
             "<edge source=\"n0\" target=\"n0\"><data key=\"k1\">3</data><data key=\"k3\">x</data></edge>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *w = r.property<vmr::DoubleProperty>("w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getNodeValue(node(0)), 2.0);
  EXPECT_EQ(w->getEdgeValue(edge(0)), 3.0);
  // Another type needs another property: named for its side, which the
  // writer gives back as "c" on that side.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("c")->getNodeValue(node(0)), 5);
  // Checked for null before the value is read, since a reader that gave the edge key another name
  // would otherwise crash the run instead of failing this test.
  ASSERT_NE(r.property<vmr::StringProperty>("c (edge)"), nullptr);
  EXPECT_EQ(r.property<vmr::StringProperty>("c (edge)")->getEdgeValue(edge(0)), "x");
}

TEST(GraphMLImport, GraphKeysAreRootAttributes) {
  // One key for each scalar type, all for the graph itself, so their values go to the root's
  // attribute set instead of to properties. The boolean has no data element and depends on its
  // default.
  Read r(doc("<key id=\"t\" for=\"graph\" attr.name=\"title\" attr.type=\"string\"/>"
             "<key id=\"y\" for=\"graph\" attr.name=\"year\" attr.type=\"int\"/>"
             "<key id=\"l\" for=\"graph\" attr.name=\"big\" attr.type=\"long\"/>"
             "<key id=\"r\" for=\"graph\" attr.name=\"r\" attr.type=\"float\"/>"
             "<key id=\"b\" for=\"graph\" attr.name=\"b\" attr.type=\"boolean\"><default>true</default></key>",
             "<data key=\"t\">Les Mis&#233;rables</data><data key=\"y\">1862</data>"
             "<data key=\"l\">-9000000000</data><data key=\"r\">0.25</data><node id=\"n0\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  const vmr::DataSet &a = r.graph->getAttributes();
  std::string title;
  int year = 0;
  // A long attribute is stored as a 64-bit integer, unlike a long key for nodes, which chooses
  // between int and double. The value -9000000000 is outside the 32-bit range, so a narrower path
  // would change it.
  std::int64_t big = 0;
  // A float key is stored as a double unless vmr:type asks for a float, which another test covers.
  double real = 0;
  // Starts as false while the expected value is true, so a get() that left the variable alone
  // could not pass.
  bool b = false;
  EXPECT_TRUE(a.get("title", title));
  // The character reference &#233; is resolved to é, in the UTF-8 that this literal uses.
  EXPECT_EQ(title, "Les Misérables");
  EXPECT_TRUE(a.get("year", year));
  EXPECT_EQ(year, 1862);
  EXPECT_TRUE(a.get("big", big));
  EXPECT_EQ(big, -9000000000LL);
  EXPECT_TRUE(a.get("r", real));
  EXPECT_EQ(real, 0.25);
  // No data element gives "b" a value: the key's default alone must put it among the attributes.
  EXPECT_TRUE(a.get("b", b));
  EXPECT_TRUE(b);
  std::string id;
  EXPECT_TRUE(a.get(graphml::GRAPH_ID_ATTRIBUTE, id));
  EXPECT_EQ(id, "G");
  // Directed is what our graphs are anyway.
  EXPECT_FALSE(a.exist(graphml::EDGEDEFAULT_ATTRIBUTE));
}

TEST(GraphMLImport, EdgeDirectionsOtherThanTheDefaultAreKept) {
  // The graph is undirected by default and the middle edge alone says otherwise. That one
  // exception makes the reader keep a direction for the edges, and the two around it must show the
  // graph's default.
  Read r(doc("", "<node id=\"n0\"/><edge source=\"n0\" target=\"n0\"/>"
                 "<edge source=\"n0\" target=\"n0\" directed=\"true\"/><edge source=\"n0\" target=\"n0\"/>",
             " edgedefault=\"undirected\""));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *directed = r.property<vmr::BooleanProperty>(graphml::DIRECTED_PROPERTY);
  ASSERT_NE(directed, nullptr);
  EXPECT_FALSE(directed->getEdgeValue(edge(0)));
  EXPECT_TRUE(directed->getEdgeValue(edge(1)));
  EXPECT_FALSE(directed->getEdgeValue(edge(2)));
  // Starts empty, so the comparison below also fails when the attribute was not stored. An
  // undirected default has to be kept on the graph, whereas the directed one is left out.
  std::string edgeDefault;
  r.graph->getAttributes().get(graphml::EDGEDEFAULT_ATTRIBUTE, edgeDefault);
  EXPECT_EQ(edgeDefault, "undirected");
}

TEST(GraphMLImport, NestedGraphsBecomeSubgraphs) {
  // Nodes are numbered as their start tags come, going into nested graphs on the way: a is 0, a::x
  // 1, a::y 2, a::y::z 3 and b 4. The edge inside the nested graph precedes the one from a to b,
  // so they are 0 and 1.
  Read r(doc("", "<node id=\"a\"><graph id=\"a:\" edgedefault=\"undirected\">"
                 "<node id=\"a::x\"/><node id=\"a::y\"><graph id=\"a::y:\"><node id=\"a::y::z\"/></graph></node>"
                 "<edge source=\"a::x\" target=\"a::y\"/></graph></node>"
                 "<node id=\"b\"/><edge source=\"a\" target=\"b\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 5u);
  ASSERT_EQ(r.graph->subGraphs().size(), 1u);
  Graph *outer = r.graph->subGraphs()[0];
  // A subgraph holds the nodes of the graphs nested in it as well, hence 3 for a::y::z. The node
  // that carries the graph, a with number 0, is not part of it.
  EXPECT_THAT(idsOf(outer->nodeIterator()), ElementsAre(1, 2, 3));
  EXPECT_THAT(idsOf(outer->edgeIterator()), ElementsAre(0));
  ASSERT_EQ(outer->subGraphs().size(), 1u);
  // The innermost graph has a::y::z alone; a::y, which carries it, belongs to the level above.
  EXPECT_THAT(idsOf(outer->subGraphs()[0]->nodeIterator()), ElementsAre(3));
  std::string id;
  outer->getAttributes().get(graphml::GRAPH_ID_ATTRIBUTE, id);
  EXPECT_EQ(id, "a:");
  // The inner edge follows its own graph's edgedefault.
  auto *directed = r.property<vmr::BooleanProperty>(graphml::DIRECTED_PROPERTY);
  // The inner graph is undirected and the root directed, so the two edges differ and a direction
  // must be kept. The property is looked up on the root, where edges of nested graphs are found
  // too.
  ASSERT_NE(directed, nullptr);
  EXPECT_FALSE(directed->getEdgeValue(edge(0)));
  EXPECT_TRUE(directed->getEdgeValue(edge(1)));
}

TEST(GraphMLImport, MarkupOfOtherVocabulariesIsPassedOver) {
  // Written out in full because it needs a second namespace, which doc() does not declare. Foreign
  // elements stand at several levels: in the graph, in a data element that holds nothing else, and
  // in the middle of a string value. The first key has neither a name nor a type of GraphML's own.
  Read r("<?xml version=\"1.0\"?><graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
         "xmlns:y=\"http://www.yworks.com/xml/graphml\"><desc>about <b>it</b></desc>"
         "<key id=\"g\" for=\"node\" yfiles.type=\"nodegraphics\"/>"
         "<key id=\"s\" for=\"node\" attr.name=\"s\"><desc>text</desc></key>"
         "<graph edgedefault=\"directed\"><desc>a graph</desc><y:extra><node id=\"ignored\"/></y:extra>"
         "<node id=\"n0\"><data key=\"g\"><y:ShapeNode><y:Label>L</y:Label></y:ShapeNode></data>"
         "<data key=\"s\">v<y:b>w</y:b>x</data></node></graph></graphml>");
  ASSERT_TRUE(r.ok) << r.failure.text();
  // The node called "ignored" carries no foreign prefix itself, but lies inside y:extra. Passing
  // over an element therefore means passing over everything within it.
  EXPECT_EQ(r.graph->numberOfNodes(), 1u);
  // The text around a foreign element is joined and the text inside it dropped: "v", then "w"
  // skipped, then "x".
  EXPECT_EQ(r.property<vmr::StringProperty>("s")->getNodeValue(node(0)), "vx");
}

TEST(GraphMLImport, PiecesOfAnySizeReadAsTheWhole) {
  const std::string document =
      doc("<key id=\"d\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>",
          "<node id=\"n0\"><data key=\"d\">h&#233;llo w&amp;rld</data></node><node id=\"q\"/>"
          "<edge source=\"n0\" target=\"q\"/>");
  std::unique_ptr<Graph> graph(vmr::newGraph());
  // Uses the reader directly, since readGraphMLBytes takes a document in one piece and could not
  // show what happens between pieces.
  graphml::GraphMLReader reader(graph.get(), nullptr, document.size());
  // One byte at a time is the hardest split: it cuts through tags, attribute values and the
  // references &#233; and &amp;. The reader must keep its state between calls and gather a value's
  // text until its element ends.
  for (char c : document)
    ASSERT_TRUE(reader.feed(&c, 1, false)) << reader.failure().text();
  // The flag marks the end of the document, and it may come with no bytes at all. Until then the
  // reader cannot know that nothing more follows.
  ASSERT_TRUE(reader.feed(nullptr, 0, true)) << reader.failure().text();
  EXPECT_EQ(graph->numberOfEdges(), 1u);
  auto *label = dynamic_cast<vmr::StringProperty *>(graph->localProperty("label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getNodeValue(node(0)), "héllo w&rld");
}

// The float an attribute of ours says is rounded once, from the text: read
// as a double first it would be 7.0385313e-26 (0x15ae43fe).
TEST(GraphMLImport, AFloatAttributeIsReadAsBinary32) {
  // vmr:type="float" is what makes this a float attribute; attr.type="float" alone gives a double,
  // as for "r" in the test of graph keys.
  Read r(doc("<key id=\"f\" for=\"graph\" attr.name=\"f\" attr.type=\"float\" vmr:type=\"float\"/>",
             "<data key=\"f\">7.038531e-26</data>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  float f = 0;
  ASSERT_TRUE(r.graph->getAttributes().get("f", f));
  std::uint32_t bits;
  // Copies the bits so that the comparison is exact and a failure shows both patterns. The right
  // result and the twice-rounded one are neighbours, differing by one in the last place.
  std::memcpy(&bits, &f, sizeof bits);
  EXPECT_EQ(bits, 0x15ae43fdu);
}

// networkx's named_key_ids and Cytoscape give a node key and an edge key
// the same id.
TEST(GraphMLImport, KeyIdsAreUniquePerDomain) {
  // The id of a key is looked up together with the kind of element that holds the data. "label"
  // inside the node means the int key and inside the edge the string key. "name" has the same type
  // in both domains, so its two keys share one property.
  Read r(doc("<key id=\"label\" for=\"node\" attr.name=\"label\" attr.type=\"int\"/>"
             "<key id=\"label\" for=\"edge\" attr.name=\"label\" attr.type=\"string\"/>"
             "<key id=\"name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>"
             "<key id=\"name\" for=\"edge\" attr.name=\"name\" attr.type=\"string\"/>",
             "<node id=\"a\"><data key=\"label\">7</data><data key=\"name\">A</data></node>"
             "<edge source=\"a\" target=\"a\"><data key=\"label\">loop</data><data key=\"name\">L</data></edge>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.property<vmr::IntegerProperty>("label")->getNodeValue(node(0)), 7);
  ASSERT_NE(r.property<vmr::StringProperty>("label (edge)"), nullptr);
  EXPECT_EQ(r.property<vmr::StringProperty>("label (edge)")->getEdgeValue(edge(0)), "loop");
  EXPECT_EQ(r.property<vmr::StringProperty>("name")->getNodeValue(node(0)), "A");
  EXPECT_EQ(r.property<vmr::StringProperty>("name")->getEdgeValue(edge(0)), "L");
}

TEST(GraphMLImport, EveryEncodingExpatReadsAsDeclared) {
  // The accented letters are written as UTF-8 bytes, so the test does not depend on the encoding
  // of this source. A hex escape takes in all hex digits after it: a letter from a to f or a digit
  // placed right behind one would become part of it.
  const std::string body = "<graphml><key id=\"s\" for=\"node\" attr.name=\"s\"/><graph>"
                           "<node id=\"caf\xc3\xa9\"><data key=\"s\">\xc3\xa9t\xc3\xa9</data></node></graph></graphml>";
  // Turns UTF-8 into Latin-1 for U+00C0 to U+00FF, whose UTF-8 form is 0xC3 and a second byte
  // lower by 0x40 than the code: 0xA9 + 0x40 = 0xE9, é. Other bytes are copied, so text with other
  // lead bytes must not be given to it.
  const auto latin1 = [](const std::string &utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i)
      if (static_cast<unsigned char>(utf8[i]) == 0xc3)
        out += char(static_cast<unsigned char>(utf8[++i]) + 0x40);
      else
        out += utf8[i];
    return out;
  };
  // Widens each byte to a 16-bit unit behind a byte order mark. That is right for Latin-1 input
  // because its codes are the first 256 of Unicode; UTF-8 bytes would come out as separate
  // characters, so the callers apply latin1 first.
  const auto utf16 = [](const std::string &ascii_or_latin1, bool big) {
    std::string out = big ? "\xfe\xff" : "\xff\xfe";
    for (char c : ascii_or_latin1) {
      const char units[2] = {big ? '\0' : c, big ? c : '\0'};
      // The count is given because one of the two bytes is zero for this text, and an append that
      // looked for a terminator would stop there.
      out.append(units, 2);
    }
    return out;
  };
  // The same content in each encoding, with a name for the failure message. Two entries differ in
  // form: the one with a byte order mark has no XML declaration, so the mark is its sole sign of
  // encoding, and US-ASCII has no é and must use character references.
  const std::vector<std::pair<const char *, std::string>> documents = {
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
      {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + body},
      {"ISO-8859-1", latin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body)},
      {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><graphml><key id=\"s\" for=\"node\" attr.name=\"s\"/>"
                   "<graph><node id=\"caf&#233;\"><data key=\"s\">&#233;t&#233;</data></node></graph></graphml>"},
      {"UTF-16LE", utf16(latin1("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body), false)},
      {"UTF-16BE", utf16(latin1("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body), true)},
  };
  for (const auto &d : documents) {
    Read r(d.second);
    ASSERT_TRUE(r.ok) << d.first << ": " << r.failure.text();
    // The expected bytes are UTF-8 for all documents: whatever the input's encoding, ids and
    // values reach the graph in one form.
    EXPECT_EQ(r.property<vmr::StringProperty>(graphml::ID_PROPERTY)->getNodeValue(node(0)), "caf\xc3\xa9") << d.first;
    EXPECT_EQ(r.property<vmr::StringProperty>("s")->getNodeValue(node(0)), "\xc3\xa9t\xc3\xa9") << d.first;
  }
}

// Where a value starts is told in the document's own characters, whatever
// its encoding.
TEST(GraphMLImport, AValueRefusedInUTF16IsPlacedInItsCharacters) {
  // Starts with the little-endian byte order mark, so the loop below must write the low byte of
  // each character first.
  std::string utf16 = "\xff\xfe";
  // The newline after the graph tag puts the refused value on the second line, so the test covers
  // both the line count and the column within it.
  for (char c : std::string("<graphml><key id=\"i\" for=\"node\" attr.type=\"int\"/><graph>\n"
                            "<node id=\"a\"><data key=\"i\">x</data></node></graph></graphml>"))
    utf16 += std::string{c, '\0'};
  Read r(utf16);
  ASSERT_FALSE(r.ok);
  // The key has no attr.name, and the message names it by its id.
  EXPECT_EQ(r.failure.reason, "malformed: value \"x\" of key \"i\" is not of type int");
  EXPECT_EQ(r.failure.line, 2u);
  // Columns count from 1. The tag <node id="a"> takes 13 characters, so the data element starts at
  // column 14. Counted in bytes it would be 27, as each character takes two here.
  EXPECT_EQ(r.failure.column, 14u);
}

TEST(GraphMLImport, KeysForAllHoldGraphValuesToo) {
  // "label" receives a value on the graph and another on a node. They are kept apart, one in the
  // attribute set and one in the property, so sharing a name does not let either overwrite the
  // other.
  Read r(doc("<key id=\"l\" for=\"all\" attr.name=\"label\" attr.type=\"string\"/>"
             "<key id=\"w\" for=\"all\" attr.name=\"w\" attr.type=\"int\"/>",
             "<data key=\"l\">the graph</data><data key=\"w\">3</data><node id=\"n0\"><data key=\"l\">a node</data></node>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  std::string label;
  int w = 0;
  EXPECT_TRUE(r.graph->getAttributes().get("label", label));
  EXPECT_EQ(label, "the graph");
  EXPECT_TRUE(r.graph->getAttributes().get("w", w));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(r.property<vmr::StringProperty>("label")->getNodeValue(node(0)), "a node");
}

// GraphML's order is free: an edge may name a node declared after it, in
// its graph or in a nested one (yEd puts a group's inner edges at the top).
TEST(GraphMLImport, EdgesMayNameNodesDeclaredLater) {
  // The edge called "first" must wait for the end of the root. In g, the edge from g::x to g::y
  // can be made when g ends, but the one to b must wait further, as b comes after g. The loop on a
  // needs no wait. That gives the order 0 for g::x to g::y, 1 for the loop, 2 for "first" and 3
  // for g::y to b.
  Read r(doc("<key id=\"w\" for=\"edge\" attr.name=\"w\" attr.type=\"double\"/>"
             "<key id=\"c\" for=\"edge\" attr.name=\"c\" attr.type=\"long\"><default>9</default></key>",
             "<edge id=\"first\" source=\"a\" target=\"g::x\" directed=\"false\"><data key=\"w\">0.5</data>"
             "<data key=\"c\">-3</data></edge>"
             "<node id=\"a\"/>"
             "<node id=\"g\"><graph id=\"g:\"><edge source=\"g::x\" target=\"g::y\"/><node id=\"g::x\"/>"
             "<edge source=\"g::y\" target=\"b\"/><node id=\"g::y\"/></graph></node>"
             "<edge source=\"a\" target=\"a\"/><node id=\"b\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  ASSERT_EQ(r.graph->numberOfEdges(), 4u);
  auto *ids = r.property<vmr::StringProperty>(graphml::ID_PROPERTY);
  // Edges are numbered as they are made: the waiting ones at the end of
  // their graph.
  const std::vector<std::pair<std::string, std::string>> ends = {
      {"g::x", "g::y"}, {"a", "a"}, {"a", "g::x"}, {"g::y", "b"}};
  for (unsigned int e = 0; e < 4; ++e) {
    EXPECT_EQ(ids->getNodeValue(r.graph->source(edge(e))), ends[e].first) << e;
    EXPECT_EQ(ids->getNodeValue(r.graph->target(edge(e))), ends[e].second) << e;
  }
  // Id, data and direction of "first" are read long before the edge exists. They must be held with
  // it and set once it has a number, here 2 although it stands first in the document.
  EXPECT_EQ(ids->getEdgeValue(edge(2)), "first");
  EXPECT_EQ(r.property<vmr::DoubleProperty>("w")->getEdgeValue(edge(2)), 0.5);
  EXPECT_EQ(r.property<vmr::IntegerProperty>("c")->getEdgeValue(edge(2)), -3);
  // The loop has no data of its own and takes the key's default of 9, which shows that the waiting
  // edge's -3 has not landed on another edge.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("c")->getEdgeValue(edge(1)), 9);
  EXPECT_FALSE(r.property<vmr::BooleanProperty>(graphml::DIRECTED_PROPERTY)->getEdgeValue(edge(2)));
  // The nested graph holds its own edges, the one to b (and b) included.
  Graph *group = r.graph->subGraphs()[0];
  // Edge 3 is made when the root ends, after its own graph has closed, and still has to be added
  // to that graph. A subgraph must contain both ends of its edges, so b joins the group too.
  EXPECT_THAT(idsOf(group->edgeIterator()), ElementsAre(0, 3));
  EXPECT_TRUE(group->containsNode(r.graph->target(edge(3))));
}

TEST(GraphMLImport, AnEmptyValueOfANumberIsNoValue) {
  // Empty content is given in its different forms: no text, a single space and a self-closed
  // element. The keys differ in whether they have a default, and that of "l" is itself blank.
  Read r(doc("<key id=\"i\" for=\"node\" attr.name=\"i\" attr.type=\"int\"><default>4</default></key>"
             "<key id=\"d\" for=\"node\" attr.name=\"d\" attr.type=\"double\"/>"
             "<key id=\"b\" for=\"node\" attr.name=\"b\" attr.type=\"boolean\"><default>true</default></key>"
             "<key id=\"l\" for=\"node\" attr.name=\"l\" attr.type=\"long\"><default> </default></key>"
             "<key id=\"s\" for=\"node\" attr.name=\"s\" attr.type=\"string\"><default>x</default></key>",
             "<node id=\"n0\"><data key=\"i\"></data><data key=\"d\"> </data><data key=\"b\"/>"
             "<data key=\"l\"></data><data key=\"s\"></data></node>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // The default applies as if the data element were absent, here 4.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("i")->getNodeValue(node(0)), 4);
  // A real without a default falls back to NaN, which marks a missing value where 0 would look
  // like a measured one.
  EXPECT_TRUE(std::isnan(r.property<vmr::DoubleProperty>("d")->getNodeValue(node(0))));
  EXPECT_TRUE(r.property<vmr::BooleanProperty>("b")->getNodeValue(node(0)));
  // The blank default counts as none, so this falls to 0. With no value that needs a double, the
  // key keeps the integer class.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("l")->getNodeValue(node(0)), 0);
  // A string's empty text is a value: the empty string.
  EXPECT_EQ(r.property<vmr::StringProperty>("s")->getNodeValue(node(0)), "");
}

TEST(GraphMLImport, GraphToolsTypesBecomeOurClasses) {
  // The values of the vector types are lists separated by a comma and a space. Node n1 gives "pos"
  // an empty text, which for a vector is a value, namely the empty list.
  Read r(doc("<key id=\"k0\" for=\"node\" attr.name=\"short\" attr.type=\"short\"/>"
             "<key id=\"k1\" for=\"node\" attr.name=\"pos\" attr.type=\"vector_float\"/>"
             "<key id=\"k2\" for=\"node\" attr.name=\"ints\" attr.type=\"vector_int\"/>"
             "<key id=\"k3\" for=\"node\" attr.name=\"words\" attr.type=\"vector_string\"/>"
             "<key id=\"k4\" for=\"node\" attr.name=\"flags\" attr.type=\"vector_boolean\"/>"
             "<key id=\"k5\" for=\"graph\" attr.name=\"sizes\" attr.type=\"vector_long\"/>",
             "<data key=\"k5\">1, 2</data>"
             "<node id=\"n0\"><data key=\"k0\">-12</data><data key=\"k1\">1.5, -2</data><data key=\"k2\">3, 4</data>"
             "<data key=\"k3\">a,b, , c</data><data key=\"k4\">1, 0</data></node>"
             "<node id=\"n1\"><data key=\"k1\"></data></node>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // A type the reader does not know would pass as strings with a note, so empty notes show that
  // each of these was recognised.
  EXPECT_TRUE(r.notes.empty());
  EXPECT_EQ(r.property<vmr::IntegerProperty>("short")->getNodeValue(node(0)), -12);
  EXPECT_EQ(r.property<vmr::DoubleVectorProperty>("pos")->getNodeValue(node(0)), (std::vector<double>{1.5, -2}));
  EXPECT_TRUE(r.property<vmr::DoubleVectorProperty>("pos")->getNodeValue(node(1)).empty());
  EXPECT_EQ(r.property<vmr::IntegerVectorProperty>("ints")->getNodeValue(node(0)), (std::vector<int>{3, 4}));
  // graph-tool splits strings at ", ", as it joined them.
  EXPECT_EQ(r.property<vmr::StringVectorProperty>("words")->getNodeValue(node(0)),
            (std::vector<std::string>{"a,b", "", "c"}));
  EXPECT_EQ(r.property<vmr::BooleanVectorProperty>("flags")->getNodeValue(node(0)), (std::vector<bool>{true, false}));
  // A vector_long attribute is asked for as a vector of int, since both its values fit.
  std::vector<int> sizes;
  EXPECT_TRUE(r.graph->getAttributes().get("sizes", sizes));
  EXPECT_EQ(sizes, (std::vector<int>{1, 2}));
}

TEST(GraphMLImport, ATypeThisReaderDoesNotKnowIsReadAsStringsWithANote) {
  Read r(doc("<key id=\"p\" for=\"node\" attr.name=\"obj\" attr.type=\"python_object\"/>\n"
             "<key id=\"q\" for=\"node\" attr.name=\"c\" attr.type=\"string\" vmr:type=\"colour\"/>",
             "<node id=\"n0\"><data key=\"p\">gAVOLg==</data><data key=\"q\">red</data></node>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.property<vmr::StringProperty>("obj")->getNodeValue(node(0)), "gAVOLg==");
  EXPECT_EQ(r.property<vmr::StringProperty>("c")->getNodeValue(node(0)), "red");
  // The notes come in the order of the keys, and the reading still succeeds: an unknown type costs
  // the values their type, not the user the document.
  EXPECT_THAT(r.notes, ElementsAre("line 3, column 1: key \"p\" has the type \"python_object\", which this reader "
                                   "does not know: its values are read as strings",
                                   "line 4, column 1: key \"q\" names the property type \"colour\", which this "
                                   "reader does not know: its values are read as strings"));
}

// One value each that no other test gives (the faults they catch once
// passed every test).
TEST(GraphMLImport, AnEdgeRealWithoutDefaultThatAnEdgeLacksIsNaN) {
  // The first edge has a value and the second none, so the NaN asked for below cannot come from a
  // key that was never used.
  Read r(doc("<key id=\"w\" for=\"edge\" attr.name=\"w\" attr.type=\"double\"/>",
             "<node id=\"n0\"/><edge source=\"n0\" target=\"n0\"><data key=\"w\">2</data></edge>"
             "<edge source=\"n0\" target=\"n0\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_TRUE(std::isnan(r.property<vmr::DoubleProperty>("w")->getEdgeValue(edge(1))));
}

TEST(GraphMLImport, AnEdgeOnlyLongKeyHasItsEdgeDefault) {
  Read r(doc("<key id=\"l\" for=\"edge\" attr.name=\"l\" attr.type=\"long\"><default>5</default></key>",
             "<node id=\"n0\"/><edge source=\"n0\" target=\"n0\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // No edge gives a value, so the default alone must both create the property and fill it.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("l")->getEdgeValue(edge(0)), 5);
  // The default belongs to the edge side of the property; a node, which the key does not cover,
  // has 0 and not 5.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("l")->getNodeValue(node(0)), 0);
}

TEST(GraphMLImport, ANestedGraphWithoutEdgeDefaultHasItsParents) {
  // The inner graph names no edgedefault while the root is undirected. If it fell back to directed
  // instead, its edge would differ from the root's default and be kept as directed.
  Read r(doc("", "<node id=\"g\"><graph id=\"g:\"><node id=\"a\"/><edge source=\"a\" target=\"a\"/></graph></node>",
             " edgedefault=\"undirected\""));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // Undirected like the root: nothing to keep per edge.
  auto *directed = r.property<vmr::BooleanProperty>(graphml::DIRECTED_PROPERTY);
  // Accepts either form of the same answer: no property at all, or one that says the edge is not
  // directed. The null test comes first, so the property is not used when absent.
  EXPECT_TRUE(directed == nullptr || !directed->getEdgeValue(edge(0)));
}

// Reads a file whole and in binary, so that no newline translation changes its bytes. A file that
// cannot be opened gives an empty string with no error raised here.
std::string fixture(const std::string &name) {
  std::ifstream in(std::string(VMRB_EXAMPLES_DIR) + "/../tests/fixtures/graphml/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// yEd's graphics go to the view properties, its y axis turned up; the keys
// that only carried graphics leave no property behind.
TEST(GraphMLImport, YEdsDrawingIsReadIntoTheViewProperties) {
  Read r(fixture("yed.graphml"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *layout = r.property<vmr::LayoutProperty>("viewLayout");
  auto *size = r.property<vmr::SizeProperty>("viewSize");
  auto *color = r.property<vmr::ColorProperty>("viewColor");
  auto *label = r.property<vmr::StringProperty>("viewLabel");
  ASSERT_TRUE(layout && size && color && label);
  // The y is negative because the axis is turned: what lies further down in the drawing has a
  // smaller y in the layout.
  EXPECT_EQ(layout->getNodeValue(node(0)), vmr::Coord(115, -65, 0));
  EXPECT_EQ(size->getNodeValue(node(0)), vmr::Size(30, 30, 0));
  EXPECT_EQ(color->getNodeValue(node(0)), vmr::Color(255, 204, 0, 255));
  EXPECT_EQ(label->getNodeValue(node(0)), "Start");
  EXPECT_EQ(color->getEdgeValue(edge(0)), vmr::Color(255, 0, 0, 255));
  // An edge's layout value is the list of its bends, here a single one, with its y turned like a
  // node's.
  EXPECT_EQ(layout->getEdgeValue(edge(0)), (std::vector<vmr::Coord>{vmr::Coord(150, -120, 0)}));
  EXPECT_EQ(label->getEdgeValue(edge(0)), "goes");
  // Looks for the ids of the graphics keys as property names, since that is the name a leftover
  // property would be expected to have.
  for (const char *graphicsKey : {"d1", "d6", "d7", "d10"})
    EXPECT_EQ(r.graph->localProperty(graphicsKey), nullptr) << graphicsKey;
  // The group's nodes and the edge between them, declared at the top.
  ASSERT_EQ(r.graph->subGraphs().size(), 1u);
  EXPECT_EQ(r.graph->subGraphs()[0]->numberOfNodes(), 2u);
  EXPECT_EQ(r.graph->subGraphs()[0]->numberOfEdges(), 0u);
  EXPECT_EQ(r.graph->numberOfEdges(), 2u);
}

TEST(GraphMLImport, GephisAttributesGiveTheViewPropertiesToo) {
  Read r(fixture("gephi.graphml"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *layout = r.property<vmr::LayoutProperty>("viewLayout");
  auto *size = r.property<vmr::SizeProperty>("viewSize");
  auto *color = r.property<vmr::ColorProperty>("viewColor");
  auto *label = r.property<vmr::StringProperty>("viewLabel");
  ASSERT_TRUE(layout && size && color && label);
  // Both coordinates are exact in binary, so the comparison does not depend on whether they were
  // held as float or double.
  EXPECT_EQ(layout->getNodeValue(node(1)), vmr::Coord(-52.5f, 18.25f, 0));
  // The single size value is used for width and height, and the depth stays 0.
  EXPECT_EQ(size->getNodeValue(node(1)), vmr::Size(12, 12, 0));
  EXPECT_EQ(color->getNodeValue(node(1)), vmr::Color(0, 128, 255, 255));
  EXPECT_EQ(label->getNodeValue(node(1)), "Beta");
  // The attributes themselves stay, as the document says them.
  EXPECT_EQ(r.property<vmr::DoubleProperty>("x")->getNodeValue(node(1)), -52.5);
}

TEST(GraphMLImport, AnEmptyGraph) {
  // The graph element holds nothing but a newline. White space alone must be accepted, and a graph
  // without nodes is a success, not a failure.
  Read r(doc("", ""));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 0u);
}

} // namespace
