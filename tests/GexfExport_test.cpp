// The GEXF writer: what it writes for other readers (a value on every
// element, GEXF's own forms for the view properties, Gephi's pid), that our
// reader gives back the very graph written, value by value, and what it
// refuses to write.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/PropertyClasses.h>

#include "../fuzz/GraphEquality.h"
#include "GexfNames.h"
#include "GexfReader.h"
#include "GexfWriter.h"

namespace {

// Edges name their ends by node id. This relies on a new graph numbering its nodes from 0, as the
// tests do when they speak of node(0) or edge(1).
std::unique_ptr<vmr::Graph> graphOf(unsigned int nodes, const std::vector<std::pair<int, int>> &edges) {
  std::unique_ptr<vmr::Graph> g(vmr::newGraph());
  std::vector<vmr::node> added;
  g->createNodes(nodes, added);
  std::vector<std::pair<vmr::node, vmr::node>> ends;
  for (const auto &e : edges)
    ends.emplace_back(vmr::node(e.first), vmr::node(e.second));
  std::vector<vmr::edge> made;
  g->createEdges(ends, made);
  return g;
}

// A refusal is recorded with the writer's reason but does not stop the test; the caller then gets
// whatever text was written.
std::string written(vmr::Graph &g) {
  std::ostringstream out;
  std::string reason;
  EXPECT_TRUE(gexf::writeGexf(out, g, nullptr, reason)) << reason;
  return out.str();
}

// Reads into a new graph and returns it even after a failure, with the document printed, so a
// later comparison may fail as well.
std::unique_ptr<vmr::Graph> readBack(const std::string &document) {
  std::unique_ptr<vmr::Graph> g(vmr::newGraph());
  gexf::ReadFailure failure;
  EXPECT_TRUE(gexf::readGexfBytes(document.data(), document.size(), g.get(), failure))
      << failure.text() << "\n" << document;
  return g;
}

// The search goes on one character after each find, so overlapping finds count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string &text, const std::string &part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The graph keeps the property it returns; callers use the pointer while the graph lives and do
// not delete it.
template <typename P>
P *add(vmr::Graph &g, const std::string &name) {
  return g.getLocalProperty<P>(name);
}

// Every class, on both sides, at the root and local to a subgraph, with
// defaults and values of every kind: what comes back is the same graph.
TEST(GexfExport, GivesBackEveryPropertyClassValueByValue) {
  auto g = graphOf(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
  // The id is given and not left to the graph, because the value of the graph property below
  // refers to this subgraph as "3".
  vmr::Graph *sub = static_cast<vmr::GraphAbstract *>(g.get())->addSubGraph(3, nullptr, "");
  std::vector<vmr::node> none;
  // The calls below pick these rows by position, so a row put in the middle would hand later
  // classes the wrong texts.
  struct Text {
    // Each text must parse for its class, or fill reports it. The rows take the values that are
    // easiest to lose: nan and inf, both ends of the int range, a size with unequal sides, empty
    // vectors, and a string with an accent, markup characters, a newline and a tab.
    const char *type, *nodeDefault, *nodeValue, *edgeDefault, *edgeValue;
  } texts[] = {
      {"double", "nan", "-0.5", "1", "inf"},
      {"layout", "(0,0,0)", "(1.5,-2,1e-7)", "()", "((0,0,0),(1,1,1))"},
      {"size", "(1,1,1)", "(1,2,3)", "(0.5,0.5,0.5)", "(2,2,2)"},
      {"color", "(0,0,0,255)", "(1,2,3,4)", "(9,9,9,9)", "(255,255,255,0)"},
      {"int", "-7", "2147483647", "0", "-2147483648"},
      {"bool", "true", "false", "false", "true"},
      {"string", "", "\xC3\xA9 \"<&>\"\n\t", "x", ""},
      {"vector<size>", "()", "((1,1,1))", "()", "((2,3,4))"},
      {"vector<color>", "()", "((1,2,3,4))", "()", "((5,6,7,8))"},
      {"vector<coord>", "()", "((1,2,3))", "()", "((4,5,6))"},
      {"vector<double>", "()", "(0.1, nan)", "(1)", "()"},
      {"vector<int>", "()", "(1, -2)", "()", "(3)"},
      {"vector<bool>", "()", "(true, false)", "()", "(true)"},
      {"vector<string>", "()", "(\"a\", \"b,c\")", "()", "(\"\")"},
  };
  // Sets both defaults, then one node and one edge that differ from them. The order matters, as
  // setting all values afterwards would wipe out the single ones. A null property ends only this
  // lambda and not the test around it.
  const auto fill = [&](vmr::Graph &owner, vmr::PropertyInterface *p, const Text &t) {
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->setAllNodeStringValue(t.nodeDefault)) << p->getTypename() << " " << t.nodeDefault;
    EXPECT_TRUE(p->setAllEdgeStringValue(t.edgeDefault)) << p->getTypename() << " " << t.edgeDefault;
    EXPECT_TRUE(p->setNodeStringValue(vmr::node(1), t.nodeValue)) << p->getTypename() << " " << t.nodeValue;
    EXPECT_TRUE(p->setEdgeStringValue(vmr::edge(1), t.edgeValue)) << p->getTypename() << " " << t.edgeValue;
    (void)owner;
  };
  const char *classes[] = {"double", "layout", "size", "color", "int", "bool", "string", "vector<size>",
                           "vector<color>", "vector<coord>", "vector<double>", "vector<int>",
                           "vector<bool>", "vector<string>"};
  (void)classes;
  fill(*g, add<vmr::DoubleProperty>(*g, "d"), texts[0]);
  fill(*g, add<vmr::LayoutProperty>(*g, "l"), texts[1]);
  fill(*g, add<vmr::SizeProperty>(*g, "s"), texts[2]);
  fill(*g, add<vmr::ColorProperty>(*g, "c"), texts[3]);
  fill(*g, add<vmr::IntegerProperty>(*g, "i"), texts[4]);
  fill(*g, add<vmr::BooleanProperty>(*g, "b"), texts[5]);
  fill(*g, add<vmr::StringProperty>(*g, "t"), texts[6]);
  fill(*g, add<vmr::SizeVectorProperty>(*g, "sv"), texts[7]);
  fill(*g, add<vmr::ColorVectorProperty>(*g, "cv"), texts[8]);
  fill(*g, add<vmr::CoordVectorProperty>(*g, "pv"), texts[9]);
  fill(*g, add<vmr::DoubleVectorProperty>(*g, "dv"), texts[10]);
  fill(*g, add<vmr::IntegerVectorProperty>(*g, "iv"), texts[11]);
  fill(*g, add<vmr::BooleanVectorProperty>(*g, "bv"), texts[12]);
  fill(*g, add<vmr::StringVectorProperty>(*g, "tv"), texts[13]);
  vmr::GraphProperty *graphs = add<vmr::GraphProperty>(*g, "g");
  // The value is the id of a subgraph, so subgraph 3 must exist by now.
  ASSERT_TRUE(graphs->setNodeStringValue(vmr::node(2), "3"));
  // The view properties and weight, beside their GEXF forms.
  fill(*g, add<vmr::LayoutProperty>(*g, "viewLayout"), texts[1]);
  // The values have a form of their own in GEXF, but defaults do not, so the round trip also
  // checks that the default (0,0,0,255) is kept apart from the one value (1,2,3,4).
  fill(*g, add<vmr::ColorProperty>(*g, "viewColor"), texts[3]);
  fill(*g, add<vmr::SizeProperty>(*g, "viewSize"), texts[2]);
  fill(*g, add<vmr::StringProperty>(*g, "viewLabel"), texts[6]);
  // Gives edge 1 the weight inf, the other edges the default 1, and the nodes values too, though
  // GEXF's own weight is a matter of edges.
  fill(*g, add<vmr::DoubleProperty>(*g, "weight"), texts[0]);
  // No value is ever set here: a property must come back even if it holds nothing but its class
  // defaults.
  add<vmr::IntegerProperty>(*g, "empty");
  // A subgraph with a local property, values outside it included.
  static_cast<vmr::GraphAbstract *>(sub)->addSubGraph(7, nullptr, "");
  std::vector<vmr::node> members{vmr::node(1), vmr::node(2)};
  for (vmr::node n : members) {
    // Yields its node once: next() marks it done before returning, and hasNext() is false from
    // then on. A used one stays empty, so each member gets a new one.
    struct One : vmr::Iterator<vmr::node> {
      vmr::node n;
      bool done = false;
      vmr::node next() override { return done = true, n; }
      bool hasNext() override { return !done; }
    } one;
    one.n = n;
    sub->addNodesFrom(&one);
  }
  // The name is also taken at the root, so the two must be kept apart by their owner. Only nodes 1
  // and 2 were added to the subgraph, so the value that fill sets on edge 1 lies outside it.
  fill(*sub, add<vmr::ColorProperty>(*sub, "viewColor"), texts[3]);
  sub->mutableAttributes().set("name", std::string("part"));
  // One attribute is text and one a number, and "name" is set on the root as well with another
  // value, so both the types and the graph each belongs to must survive.
  sub->mutableAttributes().set("n", 3);
  g->mutableAttributes().set("year", 1977);
  g->mutableAttributes().set("name", std::string("all"));

  const std::string once = written(*g);
  const auto back = readBack(once);
  // The difference is a text that is empty for equal graphs, so a failure prints what differs.
  EXPECT_EQ(vmrbcompare::graphDifference(*g, *back), "");
  // Writing the graph read back must give the same bytes, which also catches output that depends
  // on anything the comparison does not look at, such as the order of the declarations.
  EXPECT_EQ(written(*back), once);
}

TEST(GexfExport, WritesAValueOnEveryElementAndNothingForAnEmptySide) {
  auto g = graphOf(3, {{0, 1}});
  auto *p = add<vmr::IntegerProperty>(*g, "n");
  p->setAllNodeValue(5);
  // With the default 5 on three nodes and 6 on node 1, the document must hold 5 twice and 6 once.
  p->setNodeValue(vmr::node(1), 6);
  const std::string d = written(*g);
  EXPECT_EQ(count(d, "title=\"n\""), 1u);
  // The property has no edge value of its own, so the edge side is not declared at all, even
  // though the graph has an edge.
  EXPECT_EQ(count(d, "<attributes class=\"edge\""), 0u);
  // The pattern takes in the end of the tag, so it finds values on elements and not the 5 inside
  // the default element.
  EXPECT_EQ(count(d, "value=\"5\"/>"), 2u);
  EXPECT_EQ(count(d, "value=\"6\"/>"), 1u);
  EXPECT_NE(d.find("<default>5</default>"), std::string::npos);
}

TEST(GexfExport, WritesTheViewPropertiesInGexfsOwnForms) {
  auto g = graphOf(2, {{0, 1}});
  // The z of 0.1f must come out as "0.1": widened to double and printed in full it would be
  // 0.10000000149.
  add<vmr::LayoutProperty>(*g, "viewLayout")->setNodeValue(vmr::node(0), vmr::Coord(1.5f, -2, 0.1f));
  // Alpha goes from 0..255 to 0..1, so 51 becomes 51 / 255 = 0.2.
  add<vmr::ColorProperty>(*g, "viewColor")->setNodeValue(vmr::node(1), vmr::Color(255, 0, 128, 51));
  // viz:size holds one number, which is enough here because the three sides are equal.
  add<vmr::SizeProperty>(*g, "viewSize")->setNodeValue(vmr::node(0), vmr::Size(3, 3, 3));
  add<vmr::StringProperty>(*g, "viewLabel")->setNodeValue(vmr::node(0), "A & B");
  add<vmr::DoubleProperty>(*g, "weight")->setEdgeValue(vmr::edge(0), 0.1);
  const std::string d = written(*g);
  // Node 0 has no colour of its own and still gets the default one written, with alpha 255 as 1.
  // The whole element is compared, so the order of size, position and colour is fixed too.
  EXPECT_NE(d.find("<node id=\"0\" label=\"A &amp; B\"><viz:size value=\"3\"/>"
                   "<viz:position x=\"1.5\" y=\"-2\" z=\"0.1\"/><viz:color r=\"0\" g=\"0\" b=\"0\" a=\"1\"/></node>"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("<viz:color r=\"255\" g=\"0\" b=\"128\" a=\"0.2\"/>"), std::string::npos) << d;
  EXPECT_NE(d.find("<edge id=\"0\" source=\"0\" target=\"1\" weight=\"0.1\">"), std::string::npos) << d;
  // The class defaults need no word of ours; the weight's edge default
  // does, as GEXF's weight of an edge without one is 1.
  EXPECT_EQ(count(d, "<attribute "), 1u) << d;
  // This is the one declaration counted above. The space after "<attribute" in that pattern keeps
  // the enclosing attributes element out of the count.
  EXPECT_NE(d.find("<attribute id=\"0\" title=\"weight\" type=\"double\" vmr:type=\"double\" "
                   "vmr:native=\"true\"><default>0</default></attribute>"),
            std::string::npos);
  // The readers' forms alone must be enough to rebuild the four view properties, as none of them
  // is declared.
  EXPECT_EQ(vmrbcompare::graphDifference(*g, *readBack(d)), "");
}

TEST(GexfExport, WritesGephisHierarchyBackAsPid) {
  // Nodes a and b are nested in g, while c stands beside it, so the document has one group and an
  // edge that leaves it.
  const std::string nested =
      "<gexf xmlns=\"http://www.gexf.net/1.2draft\"><graph defaultedgetype=\"directed\"><nodes>"
      "<node id=\"g\" label=\"G\"><nodes><node id=\"a\"/><node id=\"b\"/></nodes></node><node id=\"c\"/>"
      "</nodes><edges><edge id=\"0\" source=\"a\" target=\"b\"/><edge id=\"1\" source=\"b\" target=\"c\"/>"
      "</edges></graph></gexf>";
  const auto first = readBack(nested);
  const std::string d = written(*first);
  // One pid each for a and b. The leading space keeps the pattern from matching the end of a
  // longer attribute name.
  EXPECT_EQ(count(d, " pid=\"g\""), 2u) << d;
  // What pid already says must not be said a second time as membership.
  EXPECT_EQ(count(d, "vmr:subgraph"), 0u) << d;
  EXPECT_EQ(vmrbcompare::graphDifference(*first, *readBack(d)), "");
}

TEST(GexfExport, WritesOtherHierarchiesAsMembership) {
  auto g = graphOf(3, {{0, 1}});
  vmr::Graph *sub = static_cast<vmr::GraphAbstract *>(g.get())->addSubGraph(5, nullptr, "");
  // Yields edge 0 once and is then used up, as the node iterator in the first test.
  struct All : vmr::Iterator<vmr::edge> {
    bool done = false;
    vmr::edge next() override { return done = true, vmr::edge(0); }
    bool hasNext() override { return !done; }
  } edge0;
  sub->addEdgesFrom(&edge0);
  const std::string d = written(*g);
  // Membership is written as a boolean attribute that carries the subgraph's id, 5, and its
  // parent's, where 0 is the root.
  EXPECT_NE(d.find("title=\"subgraph 5\" type=\"boolean\" vmr:type=\"boolean\" vmr:subgraph=\"5\" "
                   "vmr:parent=\"0\""),
            std::string::npos)
      << d;
  EXPECT_EQ(count(d, " pid="), 0u);
  EXPECT_EQ(vmrbcompare::graphDifference(*g, *readBack(d)), "");
}

// What a document says twice (the edge types' default, and our data set of
// the graph's attributes) comes back as the reader first made it.
TEST(GexfExport, GivesBackEdgeTypesWhoseAttributeSaysOtherwise) {
  // The graph element says undirected and the data set says mutual. The first edge has a type of
  // its own and the second has none, so it depends on the graph's default.
  const std::string document =
      "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:vmr=\"urn:vemra:gexf\">"
      "<graph defaultedgetype=\"undirected\"><vmr:dataset graph=\"0\">(string \"gexf::defaultedgetype\" "
      "\"mutual\")(integer \"year\" 3)</vmr:dataset><nodes><node id=\"0\"/><node id=\"1\"/></nodes><edges>"
      "<edge source=\"0\" target=\"1\" type=\"directed\"/><edge source=\"1\" target=\"0\"/></edges>"
      "</graph></gexf>";
  const auto first = readBack(document);
  const std::string d = written(*first);
  // The element must keep undirected: with the data set's mutual written here, the edge without a
  // type would be read differently the next time.
  EXPECT_NE(d.find("defaultedgetype=\"undirected\""), std::string::npos) << d;
  EXPECT_EQ(vmrbcompare::graphDifference(*first, *readBack(d)), "");
}

TEST(GexfExport, RefusesWhatItsReservedPlacesCannotSay) {
  // Each case spoils a sound graph of two nodes and one edge in one way and gives the full reason
  // expected. Where only node 0 gets an id, node 1 is the one named; "up" is set on all edges and
  // reported on edge 0; the byte FF can stand nowhere in UTF-8 and is shown escaped.
  struct Case {
    const char *name;
    std::function<void(vmr::Graph &)> make;
    std::string reason;
  } cases[] = {
      {"ids of another class", [](vmr::Graph &g) { add<vmr::IntegerProperty>(g, gexf::ID_PROPERTY); },
       "unwritable: the property \"graphml::id\" is kept for GEXF's ids and must be a string property, not integer"},
      {"a node without id",
       [](vmr::Graph &g) { add<vmr::StringProperty>(g, gexf::ID_PROPERTY)->setNodeValue(vmr::node(0), "a"); },
       "unwritable: node 1 has no \"graphml::id\" value"},
      {"an id twice",
       [](vmr::Graph &g) {
         auto *ids = add<vmr::StringProperty>(g, gexf::ID_PROPERTY);
         // Setting the value for all nodes is enough to make a duplicate, so the check must look
         // at the value each node has and not only at those set singly.
         ids->setAllNodeValue("same");
       },
       "unwritable: nodes 0 and 1 have the same \"graphml::id\" \"same\""},
      {"an edge type",
       [](vmr::Graph &g) { add<vmr::StringProperty>(g, gexf::TYPE_PROPERTY)->setAllEdgeValue("up"); },
       "unwritable: the property \"gexf::type\" holds \"up\" on edge 0, not directed, undirected or mutual"},
      {"invalid UTF-8", [](vmr::Graph &g) { add<vmr::StringProperty>(g, "t")->setAllNodeValue("\xFF"); },
       "unwritable: the string \"\\xff\" of the default of property \"t\" is not valid UTF-8 or holds a "
       "character XML 1.0 cannot hold"},
  };
  for (const Case &c : cases) {
    // A new graph for each case, so that one fault cannot hide the next.
    auto g = graphOf(2, {{0, 1}});
    c.make(*g);
    std::ostringstream out;
    std::string reason;
    EXPECT_FALSE(gexf::writeGexf(out, *g, nullptr, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(GexfExport, FailsOnAStreamThatFails) {
  auto g = graphOf(2, {{0, 1}});
  std::ostringstream out;
  // The stream is bad from the start and its exceptions are off, so writes are dropped in silence
  // and the writer has to look at the stream's state to notice.
  out.setstate(std::ios::badbit);
  std::string reason;
  EXPECT_FALSE(gexf::writeGexf(out, *g, nullptr, reason));
  // The graph itself can be written, so the reason must name the output and not a value.
  EXPECT_EQ(reason, "unwritable: the output cannot be written");
}

} // namespace
