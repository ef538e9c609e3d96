// The GraphML writer: what it writes for the host's types, and graphs that
// come back whole through our reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/BooleanProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/ColorVectorProperty.h>
#include <vemra/CoordVectorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/DoubleProperty.h>
#include <vemra/DoubleVectorProperty.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include "GraphMLNames.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"
#include <vemra/GraphProperty.h>
#include <vemra/IntegerProperty.h>
#include <vemra/IntegerVectorProperty.h>
#include <vemra/LayoutProperty.h>
#include <vemra/SizeProperty.h>
#include <vemra/SizeVectorProperty.h>
#include <vemra/StringProperty.h>
#include <vemra/StringVectorProperty.h>
#include <vemra/BooleanVectorProperty.h>
#include <vemra/ProgressReporter.h>

#include "IdListIterator.h"

using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

// A failed write fails the test with the writer's reason, but the text written up to then is still
// returned, so the checks after it run too.
std::string exported(Graph &graph) {
  std::ostringstream out;
  std::string reason;
  EXPECT_TRUE(graphml::writeGraphML(out, graph, nullptr, reason)) << reason;
  return out.str();
}

// Fills a new graph from the document. A refusal fails the test and prints the reader's reason
// with the whole document, and the graph is returned in whatever state the reader left it.
std::unique_ptr<Graph> imported(const std::string &document) {
  std::unique_ptr<Graph> graph(vmr::newGraph());
  graphml::ReadFailure failure;
  EXPECT_TRUE(graphml::readGraphMLBytes(document.data(), document.size(), graph.get(), failure))
      << failure.text() << "\n" << document;
  return graph;
}

// The pairs in ends are node ids, source first. They can be written down in advance because a new
// graph numbers its nodes from 0, and the edges get their ids in the order of the pairs.
std::unique_ptr<Graph> withElements(unsigned int nodes, const std::vector<std::pair<unsigned, unsigned>> &ends) {
  std::unique_ptr<Graph> graph(vmr::newGraph());
  std::vector<node> added(nodes);
  graph->createNodes(nodes, added);
  std::vector<std::pair<node, node>> pairs;
  for (const auto &e : ends)
    pairs.emplace_back(node(e.first), node(e.second));
  std::vector<edge> addedEdges(pairs.size());
  graph->createEdges(pairs, addedEdges);
  return graph;
}

// Takes over the iterator and deletes it. The ids are sorted because a subgraph may list its
// members in another order after a round trip, which should not count as a difference.
template <typename T>
std::vector<unsigned int> idsOf(vmr::Iterator<T> *it) {
  std::vector<unsigned int> ids;
  while (it->hasNext())
    ids.push_back(it->next().id);
  delete it;
  std::sort(ids.begin(), ids.end());
  return ids;
}

/// Everything a graph holds, in text: elements, the hierarchy with its
/// memberships and attributes, every local property with both defaults and
/// every value.
std::string describe(const Graph &root) {
  // Two graphs count as equal when these texts are equal, so whatever a round trip has to keep
  // must be printed here. Elements are addressed by counting from 0 to their number, which needs
  // ids without gaps; the graphs of these tests have them, as nothing is deleted.
  std::ostringstream d;
  d << root.numberOfNodes() << " nodes;";
  for (unsigned int e = 0; e < root.numberOfEdges(); ++e)
    d << " " << root.source(edge(e)).id << "-" << root.target(edge(e)).id;
  // The list grows while it is walked, which visits the hierarchy level by level. The outer loop
  // goes by index because push_back may move the elements and would leave an iterator dangling.
  std::vector<const Graph *> graphs{&root};
  for (std::size_t i = 0; i < graphs.size(); ++i)
    for (const Graph *g : graphs[i]->subGraphs())
      graphs.push_back(g);
  for (const Graph *g : graphs) {
    // The ids of the graph and of its parent are part of the text, so a subgraph that came back
    // under another number or in another place would show.
    d << "\ngraph " << g->getId() << " of " << g->getSuperGraph()->getId() << " nodes";
    for (unsigned int n : idsOf(g->nodeIterator()))
      d << " " << n;
    d << " edges";
    for (unsigned int e : idsOf(g->edgeIterator()))
      d << " " << e;
    d << " attributes ";
    vmr::DataSet::write(d, g->getAttributes());
    for (const std::string &name : g->localPropertyNames()) {
      const vmr::PropertyInterface *p = g->localProperty(name);
      d << "\n  " << name << " " << p->getTypename() << " [" << p->getNodeDefaultStringValue() << "] ["
        << p->getEdgeDefaultStringValue() << "]";
      // Values are asked for every element of the root, even where the property belongs to a
      // subgraph that does not hold the element, so a value kept outside the membership is
      // compared too.
      for (unsigned int n = 0; n < root.numberOfNodes(); ++n)
        d << " n" << n << "=" << p->getNodeStringValue(node(n));
      for (unsigned int e = 0; e < root.numberOfEdges(); ++e)
        d << " e" << e << "=" << p->getEdgeStringValue(edge(e));
    }
  }
  return d.str();
}

TEST(GraphMLExport, ElementsWithCanonicalIds) {
  // The second edge is a loop on node 2, and node 2 is also the last node: both have to be written
  // as n2. No property is made, so no key can bring in a vmr:type.
  auto graph = withElements(3, {{0, 1}, {2, 2}});
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("<graph edgedefault=\"directed\">"), std::string::npos);
  EXPECT_NE(text.find("<node id=\"n2\"></node>"), std::string::npos);
  EXPECT_NE(text.find("<edge source=\"n0\" target=\"n1\"></edge>"), std::string::npos);
  EXPECT_NE(text.find("<edge source=\"n2\" target=\"n2\"></edge>"), std::string::npos);
  EXPECT_EQ(text.find("vmr:type"), std::string::npos);
}

TEST(GraphMLExport, GraphMLTypesNativelyOthersAsStringsNamingOurType) {
  auto graph = withElements(2, {{0, 1}});
  // The properties are each set on one side only, so the for attribute of their keys is known.
  // setAllNodeValue also sets the default, which is why i is declared with -5 below, while w keeps
  // the default 0 beside its one value of 0.1.
  graph->getLocalProperty<vmr::DoubleProperty>("w")->setNodeValue(node(1), 0.1);
  graph->getLocalProperty<vmr::IntegerProperty>("i")->setAllNodeValue(-5);
  graph->getLocalProperty<vmr::BooleanProperty>("b")->setEdgeValue(edge(0), true);
  graph->getLocalProperty<vmr::ColorProperty>("viewColor")->setNodeValue(node(0), vmr::Color(1, 2, 3, 4));
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("for=\"node\" attr.name=\"w\" attr.type=\"double\"><default>0</default>"), std::string::npos);
  EXPECT_NE(text.find("attr.name=\"i\" attr.type=\"int\"><default>-5</default>"), std::string::npos);
  EXPECT_NE(text.find("for=\"edge\" attr.name=\"b\" attr.type=\"boolean\"><default>false</default>"),
            std::string::npos);
  // GraphML has no colour type, so the key says string and vmr:type names the class to restore.
  // The default is the property's own, opaque black, and not a value set here.
  EXPECT_NE(text.find("attr.name=\"viewColor\" attr.type=\"string\" vmr:type=\"color\"><default>(0,0,0,255)</default>"),
            std::string::npos);
  EXPECT_NE(text.find(">0.1</data>"), std::string::npos);
  EXPECT_NE(text.find(">(1,2,3,4)</data>"), std::string::npos);
}

TEST(GraphMLExport, RealsAreWrittenExactly) {
  // The list covers a fraction without an exact binary form, the smallest subnormal, a negative
  // zero, the largest finite double and both infinities. NaN stays last, since the loop that
  // compares for equality stops one short of the end.
  const std::vector<double> values = {0.1, 1.0 / 3.0, 1e300, 5e-324, -0.0,
                                      std::numeric_limits<double>::max(), HUGE_VAL, -HUGE_VAL,
                                      std::nan("")};
  auto graph = withElements(unsigned(values.size()), {});
  auto *x = graph->getLocalProperty<vmr::DoubleProperty>("x");
  for (std::size_t i = 0; i < values.size(); ++i)
    x->setNodeValue(node(i), values[i]);
  auto back = imported(exported(*graph));
  auto *y = dynamic_cast<vmr::DoubleProperty *>(back->localProperty("x"));
  ASSERT_NE(y, nullptr);
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_EQ(y->getNodeValue(node(i)), x->getNodeValue(node(i)));
    // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; signbit can. NaN is
    // unequal even to itself and is therefore tested with isnan after the loop.
    EXPECT_EQ(std::signbit(y->getNodeValue(node(i))), std::signbit(x->getNodeValue(node(i))));
  }
  EXPECT_TRUE(std::isnan(y->getNodeValue(node(values.size() - 1))));
}

TEST(GraphMLExport, TextIsEscaped) {
  auto graph = withElements(1, {});
  // A carriage return has to be written as a character reference, because an XML parser turns a
  // literal CR LF into a single LF. The sequence ]]> may not stand in character data, so its > is
  // escaped. Quotes need escaping in the attribute that holds the name, but not in the text of a
  // value.
  graph->getLocalProperty<vmr::StringProperty>("a&b\"<c>")->setNodeValue(node(0), "x<y & \"z\"\r\n\t]]>");
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("attr.name=\"a&amp;b&quot;&lt;c&gt;\""), std::string::npos);
  EXPECT_NE(text.find(">x&lt;y &amp; \"z\"&#13;\n\t]]&gt;</data>"), std::string::npos);
  auto back = imported(text);
  EXPECT_EQ(describe(*back), describe(*graph));
}

TEST(GraphMLExport, StringsXmlCannotHoldFailTheExport) {
  // In turn: a control character, a byte that occurs nowhere in UTF-8, a lead byte without its
  // second byte, an encoded surrogate, and U+FFFE, which is well-formed UTF-8 but no XML
  // character. The first literal is split because b would otherwise be read as another hex digit
  // of the escape.
  const std::vector<std::string> bad = {std::string("a\x01" "b"), "\xff", "\xc3", "\xed\xa0\x80", "\xef\xbf\xbe"};
  for (const std::string &value : bad) {
    auto graph = withElements(1, {});
    graph->getLocalProperty<vmr::StringProperty>("s")->setNodeValue(node(0), value);
    std::ostringstream out;
    std::string reason;
    EXPECT_FALSE(graphml::writeGraphML(out, *graph, nullptr, reason));
    // The reason quotes the value byte for byte, so the message itself may hold invalid UTF-8.
    EXPECT_EQ(reason, "the string \"" + value + "\" of property \"s\" is not valid UTF-8 or holds a character "
                      "XML 1.0 cannot hold");
  }
}

TEST(GraphMLExport, KeptIdsAndDirectionsAreWrittenBack) {
  // The graph is undirected by default and only e1 says otherwise. On the way back both edges
  // carry their direction: e1 the true it was given, the loop an explicit false that the document
  // left to the default.
  const std::string document =
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"><graph id=\"net\" edgedefault=\"undirected\">"
      "<node id=\"alpha\"/><node id=\"b&amp;c\"/><edge id=\"e1\" source=\"b&amp;c\" target=\"alpha\" "
      "directed=\"true\"/><edge source=\"alpha\" target=\"alpha\"/></graph></graphml>";
  auto graph = imported(document);
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("<graph id=\"net\" edgedefault=\"undirected\">"), std::string::npos);
  EXPECT_NE(text.find("<node id=\"b&amp;c\">"), std::string::npos);
  EXPECT_NE(text.find("<edge id=\"e1\" source=\"b&amp;c\" target=\"alpha\" directed=\"true\">"), std::string::npos);
  EXPECT_NE(text.find("<edge source=\"alpha\" target=\"alpha\" directed=\"false\">"), std::string::npos);
  // The ids appear as id attributes, so the property that keeps them must not be written a second
  // time as a key.
  EXPECT_EQ(text.find(graphml::ID_PROPERTY), std::string::npos);
  EXPECT_EQ(describe(*imported(text)), describe(*graph));
}

TEST(GraphMLExport, IdsThatAreNotUniqueGiveWayToCanonicalOnes) {
  auto graph = withElements(2, {{0, 1}});
  auto *ids = graph->getLocalProperty<vmr::StringProperty>(graphml::ID_PROPERTY);
  // Both nodes now hold the id "same", and an edge naming it as an end could mean either. The
  // writer falls back to n0 and n1 for the nodes.
  ids->setAllNodeValue("same");
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("<edge source=\"n0\" target=\"n1\">"), std::string::npos);
}

// Every property class, local to the root and to subgraphs, every data-set
// kind as attributes of the root and of subgraphs: all of it comes back.
TEST(GraphMLExport, EverythingOursComesBack) {
  auto graph = withElements(5, {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {0, 1}});
  auto *root = dynamic_cast<vmr::GraphAbstract *>(graph.get());
  // The ids 4, 9 and 2 are neither consecutive nor in the order of creation, and 9 lies inside 4.
  // Numbering the subgraphs afresh on import would therefore change the description.
  Graph *a = root->addSubGraph(4, nullptr, "");
  Graph *b = dynamic_cast<vmr::GraphAbstract *>(a)->addSubGraph(9, nullptr, "");
  Graph *c = root->addSubGraph(2, nullptr, "");
  addNodes(a, {0, 4});
  addEdges(b, {1});
  addNodes(c, {3});
  addEdges(c, {3});

  // The value refers to a subgraph, here b with the id 9, so the round trip holds only if that
  // subgraph comes back under the same id.
  graph->getLocalProperty<vmr::GraphProperty>("viewMetaGraph")->setNodeValue(node(4), b);
  graph->getLocalProperty<vmr::GraphProperty>("viewMetaGraph")->setEdgeStringValue(edge(0), "(1, 4)");
  graph->getLocalProperty<vmr::DoubleProperty>("viewMetric")->setNodeValue(node(1), 2.5);
  graph->getLocalProperty<vmr::LayoutProperty>("viewLayout")->setNodeValue(node(2), vmr::Coord(1.5f, -2, 0.1f));
  graph->getLocalProperty<vmr::LayoutProperty>("viewLayout")->setEdgeStringValue(edge(1), "((1,2,3),(4,5,6))");
  graph->getLocalProperty<vmr::SizeProperty>("viewSize")->setAllNodeValue(vmr::Coord(3, 3, 3));
  graph->getLocalProperty<vmr::ColorProperty>("viewColor")->setEdgeValue(edge(2), vmr::Color(9, 8, 7, 6));
  graph->getLocalProperty<vmr::IntegerProperty>("viewShape")->setNodeValue(node(0), 14);
  // The default for edges becomes true and edge 4 alone differs, so both the default and the
  // exception have to survive.
  graph->getLocalProperty<vmr::BooleanProperty>("viewSelection")->setAllEdgeValue(true);
  graph->getLocalProperty<vmr::BooleanProperty>("viewSelection")->setEdgeValue(edge(4), false);
  // The blank at the end and the letters outside ASCII show whether values are trimmed or
  // re-encoded on the way.
  graph->getLocalProperty<vmr::StringProperty>("viewLabel")->setNodeValue(node(3), "Ünïcode \"q\" ");
  graph->getLocalProperty<vmr::SizeVectorProperty>("sizes")->setNodeStringValue(node(1), "((1,2,3))");
  graph->getLocalProperty<vmr::ColorVectorProperty>("colors")->setEdgeStringValue(edge(0), "((1,2,3,4),(5,6,7,8))");
  graph->getLocalProperty<vmr::CoordVectorProperty>("coords")->setAllNodeStringValue("((0,0,1))");
  graph->getLocalProperty<vmr::DoubleVectorProperty>("reals")->setNodeStringValue(node(2), "(0.1, -1e300)");
  graph->getLocalProperty<vmr::IntegerVectorProperty>("ints")->setNodeStringValue(node(2), "(1, -2)");
  graph->getLocalProperty<vmr::BooleanVectorProperty>("bools")->setNodeStringValue(node(2), "(true, false)");
  graph->getLocalProperty<vmr::StringVectorProperty>("strings")->setNodeStringValue(node(2), "(\"a\", \"b\\\"\")");
  a->getLocalProperty<vmr::ColorProperty>("viewColor")->setNodeValue(node(4), vmr::Color(1, 1, 1, 1));
  // A property local to the innermost subgraph, with nothing but a changed edge default: it is
  // lost if the exporter looks only at the root's properties or only at single values.
  b->getLocalProperty<vmr::DoubleProperty>("local")->setAllEdgeValue(7);

  vmr::DataSet &attributes = graph->mutableAttributes();
  attributes.set("name", std::string("tiny <&>"));
  attributes.set("flag", true);
  attributes.set("year", 1862);
  // Above the largest signed 32-bit integer, 2147483647, so it comes back right only if the
  // unsigned kind is kept. The next value is beyond 32 bits altogether.
  attributes.set("count", 4000000000u);
  attributes.set("long", std::int64_t(-9000000000LL));
  attributes.set("real", 0.1);
  // As a float, 0.1 is another number than the double above, so the two kinds must not be merged.
  attributes.set("float", 0.1f);
  attributes.set("color", vmr::Color(1, 2, 3, 4));
  attributes.set("coord", vmr::Coord(1, 2, 3));
  attributes.set("size", vmr::DataSet::Size{vmr::Coord(4, 5, 6)});
  attributes.set("strings", std::vector<std::string>{"x", "y\""});
  attributes.set("ints", std::vector<int>{1, -2});
  attributes.set("reals", std::vector<double>{0.5, 1e300});
  vmr::DataSet nested;
  nested.set("bg", vmr::Color(255, 255, 255, 255));
  attributes.set("view", nested);
  a->mutableAttributes().set("name", std::string("sub a"));
  b->mutableAttributes().set("view", nested);

  const std::string text = exported(*graph);
  auto back = imported(text);
  EXPECT_EQ(describe(*back), describe(*graph)) << text;
  // And the same document again: the writer is deterministic.
  EXPECT_EQ(exported(*back), text);
}

// networkx applies no <default>: every element gets its value, the ones
// equal to the default too; a side that holds nothing gets no key.
TEST(GraphMLExport, EveryElementHasItsValueAndEmptySidesHaveNoKey) {
  auto graph = withElements(3, {{0, 1}});
  auto *w = graph->getLocalProperty<vmr::DoubleProperty>("w");
  w->setAllNodeValue(2.5);
  w->setNodeValue(node(1), 1.0);
  graph->getLocalProperty<vmr::IntegerProperty>("club")->setNodeValue(node(0), 1);
  graph->getLocalProperty<vmr::DoubleProperty>("weight")->setEdgeValue(edge(0), 0.5);
  graph->getLocalProperty<vmr::StringProperty>("unused");
  const std::string text = exported(*graph);
  // Node 2 was given no value of its own, so all three entries are defaults: d0 is club with 0, d1
  // is unused with an empty text and d2 is w with 2.5. The property weight has no entry, as it
  // holds something for edges only.
  EXPECT_NE(text.find("<node id=\"n2\"><data key=\"d0\">0</data><data key=\"d1\"></data><data key=\"d2\">2.5</data></node>"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("for=\"edge\" attr.name=\"club\""), std::string::npos);
  EXPECT_EQ(text.find("for=\"node\" attr.name=\"weight\""), std::string::npos);
  EXPECT_EQ(text.find("for=\"edge\" attr.name=\"w\""), std::string::npos);
  // A property that holds nothing at all keeps a node key, so that it comes back.
  EXPECT_NE(text.find("for=\"node\" attr.name=\"unused\""), std::string::npos);
  EXPECT_EQ(describe(*imported(text)), describe(*graph));
}

// A class of the host's may override the getters: what they say is
// written, a negative zero against a default of zero included.
TEST(GraphMLExport, ANegativeZeroAgainstADefaultOfZeroIsWritten) {
  struct SignedZeros : vmr::DoubleProperty {
    using vmr::DoubleProperty::DoubleProperty;
    // Edge 1 reports -0.0 although nothing is stored for it. A writer that looks only at stored
    // values, or that compares with the default by ==, would write 0 here.
    EdgeReturn getEdgeValue(const edge e) const override { return e.id == 1 ? -0.0 : 0.0; }
  };
  auto graph = withElements(2, {{0, 1}, {1, 0}});
  // The graph owns what is registered in it.
  auto *zeros = new SignedZeros(graph.get(), "z");
  ASSERT_TRUE(graph->registerLocalProperty("z", zeros));
  // Gives the node side something to hold, so it gets the key d0 and the edge side d1, the key
  // looked for below.
  zeros->setNodeValue(node(0), 1.0);
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("<edge source=\"n1\" target=\"n0\"><data key=\"d1\">-0</data></edge>"), std::string::npos)
      << text;
}

// The reserved names: a property the document's ids and directions cannot
// say is written as an ordinary key of that name, which comes back as it was.
TEST(GraphMLExport, ReservedNamesThatIdsCannotSayComeBackAsTheyWere) {
  {
    auto graph = withElements(2, {{0, 1}});
    // The reserved name with integer values: ids are strings, so this property cannot be what the
    // id attributes say.
    graph->getLocalProperty<vmr::IntegerProperty>(graphml::ID_PROPERTY)->setNodeValue(node(1), 7);
    EXPECT_EQ(describe(*imported(exported(*graph))), describe(*graph));
  }
  {
    auto graph = withElements(3, {{0, 1}});
    auto *ids = graph->getLocalProperty<vmr::StringProperty>(graphml::ID_PROPERTY);
    // Nodes 0 and 2 share an id and node 1 has none of its own, so the node ids cannot be used;
    // the edge id is fine by itself and still has to come back with the others.
    ids->setNodeValue(node(0), "a");
    ids->setNodeValue(node(2), "a"); // not distinct
    ids->setEdgeValue(edge(0), "e");
    EXPECT_EQ(describe(*imported(exported(*graph))), describe(*graph));
  }
  {
    auto graph = withElements(2, {{0, 1}, {1, 0}});
    auto *directed = graph->getLocalProperty<vmr::BooleanProperty>(graphml::DIRECTED_PROPERTY);
    // A value on a node has no place in the document, since only edges have a directed attribute.
    // The property has to travel as a key to keep it.
    directed->setNodeValue(node(0), true);
    directed->setAllEdgeValue(false);
    EXPECT_EQ(describe(*imported(exported(*graph))), describe(*graph));
  }
}

TEST(GraphMLExport, ADocumentWithAnEmptyNodeIdKeepsItsIds) {
  auto graph = imported("<graphml><graph><node id=\"\"/><node id=\"b\"/><edge source=\"\" target=\"b\"/></graph></graphml>");
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("<node id=\"\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<edge source=\"\" target=\"b\">"), std::string::npos);
  EXPECT_EQ(describe(*imported(text)), describe(*graph));
}

// A clash the reader settled as "NAME (edge)" is written as NAME again on
// that side, so that other readers see the document's names, and a second
// round trip gives the same document.
TEST(GraphMLExport, ASettledClashOfNamesGivesTheDocumentsNamesBack) {
  // Two keys share the id and the name label, one an int for nodes, the other a string for edges.
  // A graph here holds one property under a name, so the edge side is read in as "label (edge)".
  const std::string document =
      "<graphml><key id=\"label\" for=\"node\" attr.name=\"label\" attr.type=\"int\"/>"
      "<key id=\"label\" for=\"edge\" attr.name=\"label\" attr.type=\"string\"/><graph>"
      "<node id=\"n0\"><data key=\"label\">1</data></node>"
      "<edge source=\"n0\" target=\"n0\"><data key=\"label\">x</data></edge></graph></graphml>";
  auto graph = imported(document);
  const std::string text = exported(*graph);
  EXPECT_NE(text.find("for=\"node\" attr.name=\"label\" attr.type=\"int\"><default>0</default>"), std::string::npos) << text;
  // attr.name gives the document's name, and vmr:name carries the name the property has in the
  // graph, so the next import need not settle the clash again.
  EXPECT_NE(text.find("for=\"edge\" attr.name=\"label\" attr.type=\"string\" vmr:name=\"label (edge)\"/>"),
            std::string::npos);
  EXPECT_EQ(exported(*imported(text)), text);
}

// The view properties are also written in yEd's and Gephi's forms, which
// our reader passes over: our own typed keys say the same exactly.
TEST(GraphMLExport, TheDrawingIsWrittenForYEdAndGephiToo) {
  auto graph = withElements(2, {{0, 1}});
  graph->getLocalProperty<vmr::LayoutProperty>("viewLayout")->setNodeValue(node(1), vmr::Coord(10, 20, 0));
  graph->getLocalProperty<vmr::LayoutProperty>("viewLayout")->setEdgeStringValue(edge(0), "((5,6,0))");
  graph->getLocalProperty<vmr::SizeProperty>("viewSize")->setAllNodeValue(vmr::Size(4, 2, 0));
  graph->getLocalProperty<vmr::ColorProperty>("viewColor")->setNodeValue(node(1), vmr::Color(255, 0, 16, 255));
  graph->getLocalProperty<vmr::StringProperty>("viewLabel")->setNodeValue(node(1), "B");
  const std::string text = exported(*graph);
  // Layout positions are centres with y pointing up, while the geometry gives the upper left
  // corner with y pointing down. For the centre (10, 20) and the size 4 by 2, x is 10 - 2 = 8 and
  // y is -20 - 1 = -21. The colour (255, 0, 16) becomes FF0010. The bend (5, 6) only changes the
  // sign of y.
  EXPECT_NE(text.find("<node id=\"n1\"><data key=\"d0\"><y:ShapeNode><y:Geometry x=\"8\" y=\"-21\" width=\"4\" "
                      "height=\"2\"/><y:Fill color=\"#FF0010\" transparent=\"false\"/><y:NodeLabel>B</y:NodeLabel>"
                      "</y:ShapeNode></data>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<y:Point x=\"5\" y=\"-6\"/>"), std::string::npos);
  for (const char *gephi : {"\"x\" attr.type=\"float\"", "\"y\" attr.type=\"float\"", "\"size\" attr.type=\"float\"",
                            "\"r\" attr.type=\"int\"", "\"label\" attr.type=\"string\""})
    EXPECT_NE(text.find(std::string("attr.name=") + gephi), std::string::npos) << gephi;
  EXPECT_EQ(text.find("attr.name=\"z\""), std::string::npos); // a flat drawing
  const std::size_t x = text.find("attr.name=\"x\"");
  // The number of the key depends on which other keys are written, so it is looked up: back from
  // the name to the start of its key element, then past the 9 characters of <key id=" to the id
  // itself, which ends at the next quote.
  const std::size_t id = text.rfind("<key id=\"", x) + 9;
  EXPECT_NE(text.find("<data key=\"" + text.substr(id, text.find('"', id) - id) + "\">10</data>"), std::string::npos);
  EXPECT_EQ(describe(*imported(text)), describe(*graph));
}

// Gephi's own attributes say the drawing read from them: nothing of ours
// is added, so other readers see the document as it came.
TEST(GraphMLExport, AGephiDocumentGetsNoKeysOfOurs) {
  std::ifstream in(std::string(VMRB_EXAMPLES_DIR) + "/../tests/fixtures/graphml/gephi.graphml");
  std::ostringstream document;
  document << in.rdbuf();
  auto graph = imported(document.str());
  // Checked first, because the absence of our keys below would prove nothing if the import had
  // made no layout at all.
  ASSERT_NE(graph->localProperty("viewLayout"), nullptr);
  const std::string text = exported(*graph);
  for (const char *ours : {"viewLayout", "viewColor", "viewSize", "viewLabel", "yfiles.type", "vmr:view"})
    EXPECT_EQ(text.find(ours), std::string::npos) << ours << "\n" << text;
  EXPECT_EQ(describe(*imported(text)), describe(*graph));
}

TEST(GraphMLExport, ProgressCanCancel) {
  // Refuses at the first question. The graph has 200000 nodes, so a writer that reports only now
  // and then still asks before it is done.
  struct Refusing : vmr::SilentProgressReporter {
    bool progress(unsigned long long, unsigned long long) override { return false; }
  } refusing;
  auto graph = withElements(200000, {});
  std::ostringstream out;
  std::string reason;
  EXPECT_FALSE(graphml::writeGraphML(out, *graph, &refusing, reason));
  EXPECT_EQ(reason, "cancelled");
}

} // namespace
