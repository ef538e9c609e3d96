// The GEXF reader: what documents of the field (networkx, Gephi 1.2 and 1.3,
// Gephi's hierarchy, dynamic graphs) become, value by value, and the
// documents it refuses, each for one defect, with where and why.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/PropertyClasses.h>

#include "GexfNames.h"
#include "GexfReader.h"
#include "GexfValues.h"
#include "NodeIds.h"

namespace {

// Feeds small GEXF documents, written as string literals, to the reader and compares what comes
// back: the graph with its properties, attributes and notes, or a failure with line, column and
// reason. doc() wraps a fragment in HEAD and the closing tags, Read imports the result into a
// graph of its own, and the checks fetch typed properties from that graph. A few tests go past the
// reader and call the value parsers, the root element check and the id table directly. HEAD is
// exactly two lines long, and the expected line numbers count on that.
const std::string HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<gexf xmlns=\"http://www.gexf.net/1.2draft\" "
                         "xmlns:viz=\"http://www.gexf.net/1.2draft/viz\" version=\"1.2\">\n";

// One import and all it produced. The constructor does the reading, so a test builds a const Read
// and only inspects it afterwards.
struct Read {
  // Each Read starts from a new graph, because the reader refuses one that already holds nodes.
  std::unique_ptr<vmr::Graph> graph{vmr::newGraph()};
  gexf::ReadFailure failure;
  // Remarks on content that was read with a loss or not at all. They come with a successful
  // import, so ok can be true while notes is not empty.
  std::vector<std::string> notes;
  bool ok = false;
  explicit Read(const std::string &document) {
    ok = gexf::readGexfBytes(document.data(), document.size(), graph.get(), failure, &notes);
  }
  // Gives null both when no local property has this name and when it has one of another class than
  // P. A test that follows the pointer at once therefore checks class and name together, but
  // crashes instead of failing when either is wrong.
  template <typename P>
  P *property(const std::string &name) const {
    return dynamic_cast<P *>(graph->localProperty(name));
  }
};

std::string doc(const std::string &graphContent, const std::string &graphAttributes = "") {
  return HEAD + "<graph" + graphAttributes + ">\n" + graphContent + "</graph>\n</gexf>\n";
}

TEST(GexfImport, ReadsANetworkxDocument) {
  const Read r(doc("<attributes mode=\"static\" class=\"node\">"
                   "<attribute id=\"0\" title=\"club\" type=\"string\"/></attributes>\n"
                   "<attributes mode=\"static\" class=\"edge\">"
                   "<attribute id=\"1\" title=\"count\" type=\"long\"/></attributes>\n"
                   "<nodes><node id=\"0\" label=\"0\"><attvalues><attvalue for=\"0\" value=\"Mr. Hi\"/>"
                   "</attvalues></node><node id=\"1\" label=\"1\"/></nodes>\n"
                   "<edges><edge source=\"0\" target=\"1\" id=\"0\" weight=\"4\">"
                   "<attvalues><attvalue for=\"1\" value=\"7\"/></attvalues></edge></edges>\n",
                   " defaultedgetype=\"undirected\" mode=\"static\" name=\"\""));
  // ASSERT leaves the test when the import failed, with the reason printed, before the lines below
  // follow property pointers that would be null.
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 2u);
  EXPECT_EQ(r.graph->numberOfEdges(), 1u);
  // Ids that are their index need no property; labels are viewLabel.
  EXPECT_EQ(r.graph->localProperty(gexf::ID_PROPERTY), nullptr);
  // Nodes and edges are numbered from 0 in document order, so node(1) is the second node element.
  EXPECT_EQ(r.property<vmr::StringProperty>("viewLabel")->getNodeValue(vmr::node(1)), "1");
  EXPECT_EQ(r.property<vmr::StringProperty>("club")->getNodeValue(vmr::node(0)), "Mr. Hi");
  // The attribute is declared long, but its only value, 7, fits 32 bits, so the property is an
  // integer one.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("count")->getEdgeValue(vmr::edge(0)), 7);
  auto *weight = r.property<vmr::DoubleProperty>("weight");
  EXPECT_EQ(weight->getEdgeValue(vmr::edge(0)), 4.0);
  // An edge that states no weight weighs 1, which is why the default is not the 0 a number would
  // usually start from.
  EXPECT_EQ(weight->getEdgeDefaultValue(), 1.0);
  std::string type;
  // No edge states a type of its own, so the default is kept once on the graph.
  // KeepsEdgeTypesBesideTheDefault shows the other case.
  EXPECT_TRUE(r.graph->getAttributes().get(gexf::DEFAULT_EDGE_TYPE_ATTRIBUTE, type));
  EXPECT_EQ(type, "undirected");
  EXPECT_FALSE(r.graph->getAttributes().exist("name"));
}

// A single id that differs from its index is enough to create the id property, and then the other
// nodes are stored in it too: "0" and "2" appear although they match their positions.
TEST(GexfImport, KeepsNodeAndEdgeIdsThatAreNotTheirIndex) {
  const Read r(doc("<nodes><node id=\"0\"/><node id=\"Bob\"/><node id=\"2\"/></nodes>"
                   "<edges><edge source=\"Bob\" target=\"2\"/><edge id=\"x\" source=\"0\" target=\"Bob\"/>"
                   "</edges>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *ids = r.property<vmr::StringProperty>(gexf::ID_PROPERTY);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->getNodeValue(vmr::node(0)), "0");
  EXPECT_EQ(ids->getNodeValue(vmr::node(1)), "Bob");
  EXPECT_EQ(ids->getNodeValue(vmr::node(2)), "2");
  EXPECT_EQ(ids->getEdgeValue(vmr::edge(0)), "");
  EXPECT_EQ(ids->getEdgeValue(vmr::edge(1)), "x");
  // Edge 0 names its source "Bob", which was the second node declared, hence node 1.
  EXPECT_EQ(r.graph->source(vmr::edge(0)), vmr::node(1));
}

// GEXF's declared types, each into its class, with the value's text there.
TEST(GexfImport, MapsEveryDeclaredTypeToItsClass) {
  // For long the class depends on the value: -5 fits 32 bits and gives an integer property,
  // 4294967296 is 2^32 and needs a double. A float shows the binary32 neighbour of 0.1 written out
  // as a double. Lists, dates and bigdecimal stay text, since a double would drop the last digit
  // of 1.00000000000000000001.
  struct Case {
    const char *type, *value, *typeName, *text;
  } cases[] = {
      {"integer", "-2147483648", "integer", "-2147483648"},
      {"short", "-32768", "integer", "-32768"},
      {"byte", "127", "integer", "127"},
      {"long", "4294967296", "double", "4294967296"},
      {"long", "-5", "integer", "-5"},
      {"double", "0.1", "double", "0.1"},
      {"float", "0.1", "double", "0.10000000149011612"},
      {"boolean", "TRUE", "boolean", "true"},
      {"string", "a b", "string", "a b"},
      {"anyURI", "http://x/", "string", "http://x/"},
      {"liststring", "a|b", "string", "a|b"},
      {"date", "2009-03-20", "string", "2009-03-20"},
      {"listinteger", "[1, 2]", "string", "[1, 2]"},
      {"bigdecimal", "1.00000000000000000001", "string", "1.00000000000000000001"},
  };
  for (const Case &c : cases) {
    const Read r(doc(std::string("<attributes class=\"node\"><attribute id=\"a\" title=\"v\" type=\"") + c.type +
                     "\"/></attributes><nodes><node id=\"0\"><attvalues><attvalue for=\"a\" value=\"" +
                     c.value + "\"/></attvalues></node></nodes>"));
    ASSERT_TRUE(r.ok) << c.type << ": " << r.failure.text();
    // The class differs from case to case, so the check goes through the common interface and
    // compares the type name and the text form instead of casting.
    const vmr::PropertyInterface *p = r.graph->localProperty("v");
    ASSERT_NE(p, nullptr) << c.type;
    EXPECT_EQ(p->getTypename(), c.typeName) << c.type;
    EXPECT_EQ(p->getNodeStringValue(vmr::node(0)), c.text) << c.type;
    // A known type that is kept as a string, such as date, is no loss to report; only an unknown
    // type earns a note.
    EXPECT_TRUE(r.notes.empty()) << c.type;
  }
}

TEST(GexfImport, ReadsAnUnknownTypeAsStringsWithANote) {
  const Read r(doc("<attributes class=\"node\"><attribute id=\"a\" title=\"v\" type=\"decimal128\"/>"
                   "</attributes><nodes><node id=\"0\"><attvalues><attvalue for=\"a\" value=\"1.5\"/>"
                   "</attvalues></node></nodes>"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.property<vmr::StringProperty>("v")->getNodeValue(vmr::node(0)), "1.5");
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0], "line 4, column 26: attribute \"a\" has the unknown type \"decimal128\"; its values "
                        "are kept as strings");
}

// A float is rounded once, to binary32: a double first and then a float
// would round this one to its neighbour.
TEST(GexfImport, ReadsFloatsAsBinary32AndRealsExactly) {
  // The values of d test the edges of a double: 1e-331, written with 330 zeros after the point,
  // lies below the least subnormal and becomes 0, 4.9406564584124654e-324 is that subnormal and
  // must survive, -1e-400 underflows from below, and -INF is accepted as a value.
  const Read r(doc("<attributes class=\"node\"><attribute id=\"f\" title=\"f\" type=\"float\"/>"
                   "<attribute id=\"d\" title=\"d\" type=\"double\"/></attributes><nodes>"
                   "<node id=\"0\"><attvalues><attvalue for=\"f\" value=\"7.038531e-26\"/>"
                   "<attvalue for=\"d\" value=\"0." + std::string(330, '0') + "1\"/></attvalues></node>"
                   "<node id=\"1\"><attvalues><attvalue for=\"d\" value=\"4.9406564584124654e-324\"/>"
                   "</attvalues></node><node id=\"2\"><attvalues><attvalue for=\"d\" value=\"-1e-400\"/>"
                   "</attvalues></node><node id=\"3\"><attvalues><attvalue for=\"d\" value=\"-INF\"/>"
                   "</attvalues></node></nodes>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // The property stores the float widened to a double, so narrowing it again is exact and brings
  // back the bits the parser chose.
  const float f = float(r.property<vmr::DoubleProperty>("f")->getNodeValue(vmr::node(0)));
  std::uint32_t bits;
  // Compared as bits, because a neighbouring float would look nearly the same in a decimal
  // message.
  std::memcpy(&bits, &f, sizeof bits);
  EXPECT_EQ(bits, 0x15ae43fdu);
  auto *d = r.property<vmr::DoubleProperty>("d");
  EXPECT_EQ(d->getNodeValue(vmr::node(0)), 0.0);
  EXPECT_EQ(d->getNodeValue(vmr::node(1)), 4.9406564584124654e-324);
  // 0.0 equals -0.0, so this check says nothing of the sign; the GexfValues test looks at that.
  EXPECT_EQ(d->getNodeValue(vmr::node(2)), 0.0);
  EXPECT_EQ(d->getNodeValue(vmr::node(3)), -HUGE_VAL);
}

// The value parsers on their own, where the property would hide a sign.
TEST(GexfValues, ReadRealsRoundedOnceAndRefuseOverflow) {
  // Starts at 1 so that the zero expected next can only come from the parser.
  double d = 1;
  EXPECT_EQ(gexf::parseDouble("-1e-400", d), gexf::RealRead::Read);
  // Comparing with 0 holds for either zero; signbit is what shows that the minus of -1e-400 was
  // kept.
  EXPECT_TRUE(d == 0 && std::signbit(d));
  // Blanks around the number are allowed, and so is a point with digits on one side only.
  EXPECT_EQ(gexf::parseDouble(" .5 ", d), gexf::RealRead::Read);
  EXPECT_EQ(d, 0.5);
  EXPECT_EQ(gexf::parseDouble("+5.", d), gexf::RealRead::Read);
  EXPECT_EQ(d, 5.0);
  EXPECT_EQ(gexf::parseDouble("Infinity", d), gexf::RealRead::Read);
  EXPECT_EQ(d, HUGE_VAL);
  // The two ends of the range are treated differently: 1e309 is above the largest double, about
  // 1.8e308, and is refused, while a number too small rounds to zero and counts as read.
  EXPECT_EQ(gexf::parseDouble("1e309", d), gexf::RealRead::OutOfRange);
  // Hexadecimal is refused although strtod would take it, and so is an exponent without digits.
  EXPECT_EQ(gexf::parseDouble("0x10", d), gexf::RealRead::Malformed);
  EXPECT_EQ(gexf::parseDouble("1e", d), gexf::RealRead::Malformed);
  EXPECT_EQ(gexf::parseDouble("", d), gexf::RealRead::Malformed);
  float f = 0;
  // The largest float is about 3.4028235e38. This value lies more than half a step above it, so it
  // would round to infinity.
  EXPECT_EQ(gexf::parseFloat("3.4028236e38", f), gexf::RealRead::OutOfRange);
  // The least positive float is about 1.4e-45; 1e-46 is under half of it and rounds to 0, whereas
  // 1.4e-45 itself rounds to that float.
  EXPECT_EQ(gexf::parseFloat("1e-46", f), gexf::RealRead::Read);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(gexf::parseFloat("1.4e-45", f), gexf::RealRead::Read);
  EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
}

TEST(GexfImport, AppliesDefaultsAndSharesATitleBetweenNodesAndEdges) {
  // Attribute ids count separately for nodes and edges, so id "0" may be declared once for each.
  // Both are titled w and are doubles, so they share one property, the node attribute filling its
  // node side and the edge attribute its edge side.
  const Read r(doc("<attributes class=\"node\"><attribute id=\"0\" title=\"w\" type=\"double\">"
                   "<default>2.5</default></attribute></attributes>"
                   "<attributes class=\"edge\"><attribute id=\"0\" title=\"w\" type=\"double\"/>"
                   "<attribute id=\"1\" title=\"w\" type=\"string\"/></attributes>"
                   "<nodes><node id=\"0\"/><node id=\"1\"><attvalues><attvalue for=\"0\" value=\"1\"/>"
                   "</attvalues></node></nodes><edges><edge source=\"0\" target=\"1\"><attvalues>"
                   "<attvalue for=\"0\" value=\"3\"/><attvalue for=\"1\" value=\"s\"/></attvalues></edge>"
                   "</edges>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *w = r.property<vmr::DoubleProperty>("w");
  // Node 0 has no attvalue and takes the declared default; node 1 overrides it with 1.
  EXPECT_EQ(w->getNodeValue(vmr::node(0)), 2.5);
  EXPECT_EQ(w->getNodeValue(vmr::node(1)), 1.0);
  EXPECT_EQ(w->getEdgeValue(vmr::edge(0)), 3.0);
  // The third use of the title, of another class, is told apart by its id.
  EXPECT_EQ(r.property<vmr::StringProperty>("w (1)")->getEdgeValue(vmr::edge(0)), "s");
}

TEST(GexfImport, MapsVizToTheViewProperties) {
  const Read r(doc("<nodes><node id=\"0\" label=\"A\"><viz:position x=\"1.5\" y=\"-2\"/>"
                   "<viz:color r=\"255\" g=\"128\" b=\"0\" a=\"0.5\"/><viz:size value=\"3\"/></node>"
                   "<node id=\"1\"><viz:color hex=\"#0a0B0c\"/><viz:shape value=\"disc\"/></node></nodes>"
                   "<edges><edge source=\"0\" target=\"1\" label=\"e\"><viz:color r=\"1\" g=\"2\" b=\"3\"/>"
                   "<viz:thickness value=\"0.25\"/></edge></edges>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // The position gives no z, which is read as 0.
  EXPECT_EQ(r.property<vmr::LayoutProperty>("viewLayout")->getNodeValue(vmr::node(0)), vmr::Coord(1.5f, -2, 0));
  auto *color = r.property<vmr::ColorProperty>("viewColor");
  // Alpha goes from the range 0 to 1 to the range 0 to 255: 0.5 * 255 = 127.5, rounded up to 128.
  // The colours below state no alpha and are opaque, 255.
  EXPECT_EQ(color->getNodeValue(vmr::node(0)), vmr::Color(255, 128, 0, 128));
  // The hex form takes digits of either case: 0a, 0B and 0c are 10, 11 and 12.
  EXPECT_EQ(color->getNodeValue(vmr::node(1)), vmr::Color(10, 11, 12, 255));
  EXPECT_EQ(color->getEdgeValue(vmr::edge(0)), vmr::Color(1, 2, 3, 255));
  auto *size = r.property<vmr::SizeProperty>("viewSize");
  // GEXF has one number for a size, which is used for all three dimensions. An edge's thickness is
  // treated the same way and shares the property with the node sizes.
  EXPECT_EQ(size->getNodeValue(vmr::node(0)), vmr::Size(3, 3, 3));
  EXPECT_EQ(size->getEdgeValue(vmr::edge(0)), vmr::Size(0.25f, 0.25f, 0.25f));
  auto *label = r.property<vmr::StringProperty>("viewLabel");
  EXPECT_EQ(label->getNodeValue(vmr::node(0)), "A");
  EXPECT_EQ(label->getEdgeValue(vmr::edge(0)), "e");
  // The shape is the only element here that is skipped, so it accounts for the single note.
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("viz:shape elements are not read"), std::string::npos);
}

TEST(GexfImport, RenamesAForeignAttributeNamedLikeAViewSide) {
  const Read r(doc("<attributes class=\"node\"><attribute id=\"c\" title=\"viewColor\" type=\"string\"/>"
                   "</attributes><nodes><node id=\"0\"><attvalues><attvalue for=\"c\" value=\"red\"/>"
                   "</attvalues><viz:color r=\"1\" g=\"2\" b=\"3\"/></node></nodes>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // The view property must keep its name and class for the viz colours, so the document's own
  // string attribute moves aside and gets its id in brackets, as a clashing title does.
  EXPECT_EQ(r.property<vmr::StringProperty>("viewColor (c)")->getNodeValue(vmr::node(0)), "red");
  EXPECT_EQ(r.property<vmr::ColorProperty>("viewColor")->getNodeValue(vmr::node(0)), vmr::Color(1, 2, 3, 255));
}

// Sorted ids of the graph's nodes, so that a comparison does not depend on the order of iteration.
// The caller owns the iterator that nodeIterator returns, hence the unique_ptr.
std::vector<unsigned int> nodesOf(const vmr::Graph &g) {
  std::vector<unsigned int> ids;
  std::unique_ptr<vmr::Iterator<vmr::node>> it(g.nodeIterator());
  while (it->hasNext())
    ids.push_back(it->next().id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The counterpart of nodesOf for edges: sorted for the same reason, with the iterator owned here
// as well.
std::vector<unsigned int> edgesOf(const vmr::Graph &g) {
  std::vector<unsigned int> ids;
  std::unique_ptr<vmr::Iterator<vmr::edge>> it(g.edgeIterator());
  while (it->hasNext())
    ids.push_back(it->next().id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The answer of get is dropped, so a key that is not there shows up only as a value that does not
// match.
std::string attribute(const vmr::Graph &g, const char *key) {
  std::string v;
  g.getAttributes().get(key, v);
  return v;
}

// Nested nodes and pid say the same hierarchy: each group node's
// descendants, with every edge between two of them.
TEST(GexfImport, MakesSubgraphsOfGephisHierarchy) {
  // In document order g1 is node 0, a 1, g2 2, b 3, c 4 and d 5. The flat form declares the nodes
  // in the same order, so one set of expected ids serves both.
  const std::string nested = doc(
      "<nodes><node id=\"g1\" label=\"One\"><nodes><node id=\"a\"/><node id=\"g2\"><nodes>"
      "<node id=\"b\"/><node id=\"c\"/></nodes></node></nodes></node><node id=\"d\"/></nodes>"
      "<edges><edge source=\"b\" target=\"c\"/><edge source=\"a\" target=\"b\"/>"
      "<edge source=\"a\" target=\"d\"/><edge source=\"g1\" target=\"a\"/></edges>");
  const std::string flat = doc(
      "<nodes><node id=\"g1\" label=\"One\"/><node id=\"a\" pid=\"g1\"/><node id=\"g2\" pid=\"g1\"/>"
      "<node id=\"b\" pid=\"g2\"/><node id=\"c\" pid=\"g2\"/><node id=\"d\"/></nodes>"
      "<edges><edge source=\"b\" target=\"c\"/><edge source=\"a\" target=\"b\"/>"
      "<edge source=\"a\" target=\"d\"/><edge source=\"g1\" target=\"a\"/></edges>");
  for (const std::string &document : {nested, flat}) {
    const Read r(document);
    ASSERT_TRUE(r.ok) << r.failure.text();
    ASSERT_EQ(r.graph->subGraphs().size(), 1u);
    const vmr::Graph &one = *r.graph->subGraphs()[0];
    EXPECT_EQ(one.getId(), 1u);
    // The group node itself, 0, stays outside its own subgraph, but g2, node 2, is a member here
    // because it descends from g1.
    EXPECT_EQ(nodesOf(one), (std::vector<unsigned int>{1, 2, 3, 4}));
    // Edges 0 and 1 join descendants of g1. Edge 2 leads out to d and edge 3 starts at g1 itself,
    // so neither belongs.
    EXPECT_EQ(edgesOf(one), (std::vector<unsigned int>{0, 1}));
    EXPECT_EQ(attribute(one, gexf::PID_ATTRIBUTE), "g1");
    EXPECT_EQ(attribute(one, "name"), "One");
    ASSERT_EQ(one.subGraphs().size(), 1u);
    const vmr::Graph &two = *one.subGraphs()[0];
    EXPECT_EQ(two.getId(), 2u);
    EXPECT_EQ(nodesOf(two), (std::vector<unsigned int>{3, 4}));
    EXPECT_EQ(edgesOf(two), (std::vector<unsigned int>{0}));
    // g2 has no label, so its id stands in as the subgraph's name; g1 above is named by its label.
    EXPECT_EQ(attribute(two, "name"), "g2");
  }
}

TEST(GexfImport, KeepsTimesAndDropsWhatIsDynamicWithNotes) {
  const Read r(doc("<attributes class=\"node\" mode=\"dynamic\"><attribute id=\"0\" title=\"p\" "
                   "type=\"double\"/></attributes><nodes><node id=\"0\" start=\"1\" end=\"5\"><attvalues>"
                   "<attvalue for=\"0\" value=\"10\" start=\"1\" end=\"2\"/><attvalue for=\"0\" value=\"11\" "
                   "start=\"2\"/><attvalue for=\"0\" value=\"12\"/></attvalues><spells><spell start=\"1\" "
                   "end=\"2\"/></spells></node></nodes>",
                   " mode=\"dynamic\" timeformat=\"double\""));
  ASSERT_TRUE(r.ok) << r.failure.text();
  // Only the value without a time span is kept. 10 and 11 carry a start and are dropped, so the
  // three attvalues do not clash as two untimed ones would.
  EXPECT_EQ(r.property<vmr::DoubleProperty>("p")->getNodeValue(vmr::node(0)), 12.0);
  EXPECT_EQ(r.property<vmr::StringProperty>(gexf::START_PROPERTY)->getNodeValue(vmr::node(0)), "1");
  EXPECT_EQ(r.property<vmr::StringProperty>(gexf::END_PROPERTY)->getNodeValue(vmr::node(0)), "5");
  EXPECT_EQ(attribute(*r.graph, gexf::MODE_ATTRIBUTE), "dynamic");
  EXPECT_EQ(attribute(*r.graph, gexf::TIME_FORMAT_ATTRIBUTE), "double");
  // Notes come in the order of reading: one at the first timed value, one for the spells, and a
  // closing one with the total, here 2 for the values 10 and 11.
  ASSERT_EQ(r.notes.size(), 3u);
  EXPECT_NE(r.notes[0].find("timed attribute values"), std::string::npos);
  EXPECT_NE(r.notes[1].find("spells are not read"), std::string::npos);
  EXPECT_EQ(r.notes[2], "2 timed attribute values in all were dropped");
}

TEST(GexfImport, KeepsEdgeTypesBesideTheDefault) {
  const Read r(doc("<nodes><node id=\"0\"/><node id=\"1\"/></nodes><edges><edge source=\"0\" target=\"1\"/>"
                   "<edge source=\"1\" target=\"0\" type=\"mutual\"/></edges>",
                   " defaultedgetype=\"directed\""));
  ASSERT_TRUE(r.ok);
  auto *types = r.property<vmr::StringProperty>(gexf::TYPE_PROPERTY);
  // The mutual edge forces a type per edge, so the first edge gets the default written out. The
  // graph attribute is then left unset, as the property already says it all.
  EXPECT_EQ(types->getEdgeValue(vmr::edge(0)), "directed");
  EXPECT_EQ(types->getEdgeValue(vmr::edge(1)), "mutual");
  EXPECT_FALSE(r.graph->getAttributes().exist(gexf::DEFAULT_EDGE_TYPE_ATTRIBUTE));
}

TEST(GexfImport, ReadsOtherEncodingsAsDeclared) {
  // The byte E9 is e with an acute accent in ISO-8859-1 and is not valid UTF-8 at this place, so
  // the import can only succeed if the declared encoding is used.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                             "<gexf xmlns=\"http://gexf.net/1.3\"><graph><nodes><node id=\"\xE9\" label=\"caf\xE9\"/>"
                             "</nodes></graph></gexf>";
  const Read r(latin1);
  ASSERT_TRUE(r.ok) << r.failure.text();
  // Strings in the graph are UTF-8, where the same letter takes the two bytes C3 A9.
  EXPECT_EQ(r.property<vmr::StringProperty>(gexf::ID_PROPERTY)->getNodeValue(vmr::node(0)), "\xC3\xA9");
  EXPECT_EQ(r.property<vmr::StringProperty>("viewLabel")->getNodeValue(vmr::node(0)), "caf\xC3\xA9");
}

TEST(GexfImport, RecognizesADocumentByItsRootElement) {
  // HEAD stops after the opening tag, so the start of a document is enough to recognise it.
  EXPECT_TRUE(gexf::looksLikeGexf(HEAD));
  // A byte order mark, comments and processing instructions may come before the root, and the root
  // may have any namespace prefix; only its local name counts.
  EXPECT_TRUE(gexf::looksLikeGexf("\xEF\xBB\xBF<!-- c --><?pi x?>\n<g:gexf xmlns:g=\"u\">"));
  EXPECT_TRUE(gexf::looksLikeGexf("<gexf>"));
  EXPECT_FALSE(gexf::looksLikeGexf("<?xml version=\"1.0\"?><graphml>"));
  // The whole name must match, not just its first four letters.
  EXPECT_FALSE(gexf::looksLikeGexf("<gexfx>"));
  EXPECT_FALSE(gexf::looksLikeGexf("VMRB"));
  EXPECT_FALSE(gexf::looksLikeGexf("<!-- unclosed"));
}

TEST(GexfIdTable, FindsEveryIdItHoldsAndNoOther) {
  // The ids step by 7, so the table holds id0, id7, id14 and so on, with gaps such as id8 to look
  // up in vain.
  textformats::NodeIdTable table;
  for (std::uint32_t i = 0; i < 5000; ++i)
    ASSERT_TRUE(table.insert("id" + std::to_string(i * 7), i));
  // id7 was inserted with index 1. The refused insert must also leave that index alone, which the
  // loop below confirms.
  EXPECT_FALSE(table.insert("id7", 99));
  for (std::uint32_t i = 0; i < 5000; ++i)
    ASSERT_EQ(table.find("id" + std::to_string(i * 7)), i);
  EXPECT_EQ(table.find("id8"), textformats::NodeIdTable::ABSENT);
  EXPECT_EQ(table.find(""), textformats::NodeIdTable::ABSENT);
}

// --- refusals ----------------------------------------------------------------------

struct Refusal {
  const char *name;
  std::string document;
  // Both count from 1. Most defects are placed at the start of the tag at fault, but a bad default
  // is reported at its end tag, where its text is complete, and what only the whole document can
  // show is reported at its end.
  unsigned long long line, column;
  // The word before the colon sorts the failure: malformed for a broken document, unsupported for
  // one the reader does not take, truncated for one that stops early.
  std::string reason;
};

TEST(GexfImport, RefusesEachDefectWithItsPlaceAndReason) {
  // 43 characters long. After it and the edges tag, 7 more, the first edge starts at column 51,
  // the place expected in the edge cases below.
  const std::string n2 = "<nodes><node id=\"0\"/><node id=\"1\"/></nodes>";
  // Breaks off inside the quotes of the type, so each case using it supplies the type name and
  // closes the tag itself.
  const std::string attr = "<attributes class=\"node\"><attribute id=\"a\" title=\"v\" type=\"";
  // The place follows from the text. For an integer overflow, attr has 59 characters, the rest of
  // the attribute 10, the end tag 13, and the nodes, node and attvalues tags 7, 13 and 11: 113 in
  // all, so the attvalue starts at column 114. Any change to attr, n2 or HEAD shifts these
  // numbers. The pid cases and the long without an exact double are found only after the last
  // line, at 6, 1.
  const Refusal cases[] = {
      {"a DTD", "<?xml version=\"1.0\"?>\n<!DOCTYPE gexf [<!ENTITY e \"x\">]>\n<gexf/>", 2, 16,
       "unsupported: document type declarations"},
      {"another root", "<graphml/>", 1, 1, "malformed: the root element is <graphml>, not <gexf>"},
      {"no graph", HEAD + "</gexf>", 3, 8, "malformed: the document holds no <graph>"},
      {"truncated", HEAD + "<graph><nodes><node id=\"0\"/>", 3, 29, "truncated: the document ends inside <nodes>"},
      {"not well-formed", HEAD + "<graph><nodes></graph>", 3, 17, "malformed: mismatched tag"},
      {"node without id", doc("<nodes><node label=\"x\"/></nodes>"), 4, 8, "malformed: <node> without an id"},
      {"node id twice", doc("<nodes><node id=\"a\"/><node id=\"a\"/></nodes>"), 4, 22,
       "malformed: the node id \"a\" is used twice"},
      {"unknown source", doc(n2 + "<edges><edge source=\"7\" target=\"0\"/></edges>"), 4, 51,
       "malformed: the edge source \"7\" names no node declared before it"},
      {"bad edge type", doc(n2 + "<edges><edge source=\"0\" target=\"1\" type=\"both\"/></edges>"), 4, 51,
       "malformed: edge type \"both\", not directed, undirected or mutual"},
      {"bad weight", doc(n2 + "<edges><edge source=\"0\" target=\"1\" weight=\"heavy\"/></edges>"), 4, 51,
       "malformed: the weight \"heavy\" is no number"},
      {"weight overflow", doc(n2 + "<edges><edge source=\"0\" target=\"1\" weight=\"1e400\"/></edges>"), 4, 51,
       "malformed: the weight \"1e400\" is beyond the range of a double"},
      {"undeclared attribute", doc("<nodes><node id=\"0\"><attvalues><attvalue for=\"q\" value=\"1\"/>"
                                   "</attvalues></node></nodes>"),
       4, 32, "malformed: <attvalue> for the undeclared node attribute \"q\""},
      {"integer overflow", doc(attr + "integer\"/></attributes><nodes><node id=\"0\"><attvalues>"
                               "<attvalue for=\"a\" value=\"2147483648\"/></attvalues></node></nodes>"),
       4, 114, "malformed: the value \"2147483648\" of attribute \"a\" is not of type integer"},
      {"byte overflow", doc(attr + "byte\"/></attributes><nodes><node id=\"0\"><attvalues>"
                            "<attvalue for=\"a\" value=\"128\"/></attvalues></node></nodes>"),
       4, 111, "malformed: the value \"128\" of attribute \"a\" is not of type byte"},
      {"long without a double", doc(attr + "long\"/></attributes><nodes><node id=\"0\"><attvalues>"
                                    "<attvalue for=\"a\" value=\"9007199254740993\"/></attvalues></node>"
                                    "</nodes>"),
       6, 1, "unsupported: the long value 9007199254740993 of \"v\" is beyond 32 bits and has no exact "
               "double (|v| <= 2^53)"},
      {"bad boolean", doc(attr + "boolean\"/></attributes><nodes><node id=\"0\"><attvalues>"
                          "<attvalue for=\"a\" value=\"yes\"/></attvalues></node></nodes>"),
       4, 114, "malformed: the value \"yes\" of attribute \"a\" is not of type boolean"},
      {"bad default", doc(attr + "double\"><default>x</default></attribute></attributes>"), 4, 78,
       "malformed: the default \"x\" of attribute \"a\" is not of type double"},
      {"two values", doc(attr + "string\"/></attributes><nodes><node id=\"0\"><attvalues>"
                         "<attvalue for=\"a\" value=\"1\"/><attvalue for=\"a\" value=\"2\"/></attvalues>"
                         "</node></nodes>"),
       4, 142, "malformed: the node has two values of attribute \"a\""},
      {"attribute twice", doc(attr + "string\"/><attribute id=\"a\"/></attributes>"), 4, 69,
       "malformed: the node attribute \"a\" is declared twice"},
      {"attributes late", doc(n2 + "<attributes class=\"node\"/>"), 4, 44,
       "malformed: <attributes> after the nodes or edges; attributes are declared first"},
      {"colour channel", doc("<nodes><node id=\"0\"><viz:color r=\"256\" g=\"0\" b=\"0\"/></node></nodes>"), 4, 21,
       "malformed: viz:color r \"256\", not an integer from 0 to 255"},
      {"colour alpha", doc("<nodes><node id=\"0\"><viz:color r=\"0\" g=\"0\" b=\"0\" a=\"2\"/></node></nodes>"),
       4, 21, "malformed: viz:color a \"2\", not a number from 0 to 1"},
      {"colour hex", doc("<nodes><node id=\"0\"><viz:color hex=\"red\"/></node></nodes>"), 4, 21,
       "malformed: viz:color hex \"red\", not #RRGGBB"},
      {"position overflow", doc("<nodes><node id=\"0\"><viz:position x=\"1e39\"/></node></nodes>"), 4, 21,
       "malformed: viz:position x \"1e39\" is beyond the range of a float"},
      {"position NaN", doc("<nodes><node id=\"0\"><viz:position y=\"NaN\"/></node></nodes>"), 4, 21,
       "malformed: viz:position y \"NaN\" is no finite number"},
      {"pid unknown", doc("<nodes><node id=\"0\" pid=\"9\"/></nodes>"), 6, 1,
       "malformed: the pid \"9\" of node 0 names no node"},
      {"pid cycle", doc("<nodes><node id=\"0\" pid=\"1\"/><node id=\"1\" pid=\"0\"/></nodes>"), 6, 1,
       "malformed: the pids of node \"1\" form a cycle"},
      {"second graph", HEAD + "<graph/><graph/></gexf>", 3, 9,
       "unsupported: a second <graph>; a document holds one graph here"},
      {"bad defaultedgetype", doc("", " defaultedgetype=\"sideways\""), 3, 1,
       "malformed: defaultedgetype \"sideways\", not directed, undirected or mutual"},
  };
  for (const Refusal &c : cases) {
    const Read r(c.document);
    // An accepted document ends the loop here, since its failure has nothing to compare; a wrong
    // reason or place is reported and the next case still runs.
    ASSERT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.failure.reason, c.reason) << c.name;
    EXPECT_EQ(r.failure.line, c.line) << c.name;
    EXPECT_EQ(r.failure.column, c.column) << c.name;
  }
}

TEST(GexfImport, RefusesAHierarchyNestedBeyondItsMembershipBudget) {
  std::string nested;
  // Each group holds all its descendants, so the memberships grow with the square of the depth: n0
  // has 3000 descendants, n2999 only the leaf, 4501500 in all from a document of just 3001 nodes.
  const int depth = 3000;
  for (int i = 0; i < depth; ++i)
    nested += "<node id=\"n" + std::to_string(i) + "\"><nodes>";
  nested += "<node id=\"leaf\"/>";
  for (int i = 0; i < depth; ++i)
    nested += "</nodes></node>";
  const Read r(doc("<nodes>" + nested + "</nodes>"));
  ASSERT_FALSE(r.ok);
  // Only the opening words are compared, as the rest of the reason is left free. The 42 must stay
  // the length of the literal, or the comparison fails even for the right text.
  EXPECT_EQ(r.failure.reason.compare(0, 42, "unsupported: the hierarchy puts elements i"), 0)
      << r.failure.reason;
}

TEST(GexfImport, RefusesAGraphThatIsNotEmpty) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> added;
  graph->createNodes(1, added);
  gexf::ReadFailure failure;
  const std::string d = doc("");
  EXPECT_FALSE(gexf::readGexfBytes(d.data(), d.size(), graph.get(), failure));
  // The reason starts with "rejected" because the fault lies with the caller's graph, not with the
  // document.
  EXPECT_EQ(failure.reason, "rejected: the graph to fill is not empty (1 nodes, 0 edges)");
}

} // namespace
