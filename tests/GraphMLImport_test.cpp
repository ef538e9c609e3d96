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
#include <vemra/IntegerProperty.h>
#include <vemra/StringProperty.h>

using ::testing::ElementsAre;
using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

const std::string HEAD = "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
const std::string TAIL = "</graphml>\n";

struct Read {
  std::unique_ptr<Graph> graph{vmr::newGraph()};
  graphml::ReadFailure failure;
  bool ok = false;

  explicit Read(const std::string &document) {
    ok = graphml::readGraphMLBytes(document.data(), document.size(), graph.get(), failure);
  }
  template <typename P>
  P *property(const std::string &name, const Graph *in = nullptr) const {
    return dynamic_cast<P *>((in ? in : graph.get())->localProperty(name));
  }
};

std::string doc(const std::string &keys, const std::string &body,
                const std::string &graphAttributes = " edgedefault=\"directed\"") {
  return HEAD + keys + "<graph id=\"G\"" + graphAttributes + ">\n" + body + "</graph>\n" + TAIL;
}

template <typename T>
std::vector<unsigned int> idsOf(vmr::Iterator<T> *it) {
  std::vector<unsigned int> ids;
  while (it->hasNext())
    ids.push_back(it->next().id);
  delete it;
  return ids;
}

TEST(GraphMLImport, NodesAndEdgesKeepTheirOrderParallelEdgesAndLoops) {
  Read r(doc("", "<node id=\"n0\"/><node id=\"n1\"/><node id=\"n2\"/>"
                 "<edge source=\"n0\" target=\"n1\"/><edge source=\"n0\" target=\"n1\"/>"
                 "<edge source=\"n2\" target=\"n2\"/><edge source=\"n1\" target=\"n0\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 3u);
  ASSERT_EQ(r.graph->numberOfEdges(), 4u);
  const unsigned int ends[4][2] = {{0, 1}, {0, 1}, {2, 2}, {1, 0}};
  for (unsigned int e = 0; e < 4; ++e) {
    EXPECT_EQ(r.graph->source(edge(e)).id, ends[e][0]);
    EXPECT_EQ(r.graph->target(edge(e)).id, ends[e][1]);
  }
  // Ids n0, n1, ... in order are what the exporter writes anyway: nothing kept.
  EXPECT_EQ(r.graph->localProperty(graphml::ID_PROPERTY), nullptr);
}

TEST(GraphMLImport, OtherNodeIdsAndEdgeIdsAreKept) {
  Read r(doc("", "<node id=\"n0\"/><node id=\"b\"/><node id=\"n2\"/><node id=\"n1\"/>"
                 "<edge id=\"e7\" source=\"b\" target=\"n1\"/><edge source=\"n2\" target=\"n0\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *ids = r.property<vmr::StringProperty>(graphml::ID_PROPERTY);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->getNodeValue(node(0)), "n0");
  EXPECT_EQ(ids->getNodeValue(node(1)), "b");
  EXPECT_EQ(ids->getNodeValue(node(2)), "n2");
  EXPECT_EQ(ids->getNodeValue(node(3)), "n1");
  EXPECT_EQ(r.graph->source(edge(0)).id, 1u);
  EXPECT_EQ(r.graph->target(edge(0)).id, 3u);
  EXPECT_EQ(r.graph->source(edge(1)).id, 2u);
  EXPECT_EQ(ids->getEdgeValue(edge(0)), "e7");
  EXPECT_EQ(ids->getEdgeValue(edge(1)), "");
}

TEST(GraphMLImport, EdgeIdsAloneKeepTheCanonicalNodeIdsToo) {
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
  for (unsigned int i = 0; i < count; ++i)
    body += "<node id=\"v" + std::to_string(i * 7919 % count) + "\"/>";
  for (unsigned int i = 0; i + 1 < count; ++i)
    body += "<edge source=\"v" + std::to_string(i) + "\" target=\"v" + std::to_string(i + 1) + "\"/>";
  Read r(doc("", body));
  ASSERT_TRUE(r.ok) << r.failure.text();
  ASSERT_EQ(r.graph->numberOfEdges(), count - 1);
  auto *ids = r.property<vmr::StringProperty>(graphml::ID_PROPERTY);
  ASSERT_NE(ids, nullptr);
  for (unsigned int e = 0; e + 1 < count; ++e) {
    ASSERT_EQ(ids->getNodeValue(r.graph->source(edge(e))), "v" + std::to_string(e));
    ASSERT_EQ(ids->getNodeValue(r.graph->target(edge(e))), "v" + std::to_string(e + 1));
  }
}

TEST(GraphMLImport, KeysBecomePropertiesOfTheirTypeWithDefaults) {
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
  EXPECT_EQ(count->getNodeValue(node(0)), 42);
  EXPECT_EQ(count->getNodeValue(node(1)), -3);
  EXPECT_EQ(ratio->getEdgeValue(edge(0)), 0.1); // a float key is read as a double
  EXPECT_EQ(weight->getNodeValue(node(0)), 1e300);
  EXPECT_EQ(weight->getNodeValue(node(1)), 0.5);
  EXPECT_EQ(weight->getEdgeDefaultValue(), 0.5);
  EXPECT_EQ(weight->getEdgeValue(edge(0)), -HUGE_VAL);
  EXPECT_EQ(label->getNodeValue(node(0)), "  a <b> é  "); // strings exactly as written
  EXPECT_EQ(label->getNodeValue(node(1)), "none");
}

TEST(GraphMLImport, RealsInEveryLexicalForm) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"1", 1.0},        {"+2.5", 2.5},   {".5", 0.5},       {"-.25", -0.25},
      {"1E3", 1000.0},   {"INF", HUGE_VAL}, {"-inf", -HUGE_VAL}, {"1e-400", 0.0},
      {"0.30000000000000004", 0.30000000000000004}};
  std::string body;
  for (std::size_t i = 0; i < cases.size(); ++i)
    body += "<node id=\"n" + std::to_string(i) + "\"><data key=\"d\">" + cases[i].first + "</data></node>";
  body += "<node id=\"nan\"><data key=\"d\">NaN</data></node>";
  Read r(doc("<key id=\"d\" for=\"node\" attr.name=\"x\" attr.type=\"double\"/>", body));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *x = r.property<vmr::DoubleProperty>("x");
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(x->getNodeValue(node(i)), cases[i].second) << cases[i].first;
  EXPECT_TRUE(std::isnan(x->getNodeValue(node(cases.size()))));
}

TEST(GraphMLImport, LongKeysAreIntegersWhileTheyFitAndRealsBeyond) {
  Read r(doc("<key id=\"a\" for=\"node\" attr.name=\"small\" attr.type=\"long\"><default>7</default></key>"
             "<key id=\"b\" for=\"node\" attr.name=\"big\" attr.type=\"long\"/>",
             "<node id=\"n0\"><data key=\"a\">-2147483648</data><data key=\"b\">1</data></node>"
             "<node id=\"n1\"><data key=\"b\">9007199254740993</data></node><node id=\"n2\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *small = r.property<vmr::IntegerProperty>("small");
  auto *big = r.property<vmr::DoubleProperty>("big");
  ASSERT_TRUE(small && big);
  EXPECT_EQ(small->getNodeValue(node(0)), -2147483647 - 1);
  EXPECT_EQ(small->getNodeValue(node(2)), 7);
  EXPECT_EQ(big->getNodeValue(node(0)), 1.0);
  EXPECT_EQ(big->getNodeValue(node(1)), 9007199254740992.0); // the nearest double
  EXPECT_EQ(big->getNodeValue(node(2)), 0.0);
}

TEST(GraphMLImport, BooleanSpellings) {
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
  // Another type needs another property: named after the key.
  EXPECT_EQ(r.property<vmr::IntegerProperty>("c")->getNodeValue(node(0)), 5);
  EXPECT_EQ(r.property<vmr::StringProperty>("c (k3)")->getEdgeValue(edge(0)), "x");
}

TEST(GraphMLImport, GraphKeysAreRootAttributes) {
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
  std::int64_t big = 0;
  double real = 0;
  bool b = false;
  EXPECT_TRUE(a.get("title", title));
  EXPECT_EQ(title, "Les Misérables");
  EXPECT_TRUE(a.get("year", year));
  EXPECT_EQ(year, 1862);
  EXPECT_TRUE(a.get("big", big));
  EXPECT_EQ(big, -9000000000LL);
  EXPECT_TRUE(a.get("r", real));
  EXPECT_EQ(real, 0.25);
  EXPECT_TRUE(a.get("b", b));
  EXPECT_TRUE(b);
  std::string id;
  EXPECT_TRUE(a.get(graphml::GRAPH_ID_ATTRIBUTE, id));
  EXPECT_EQ(id, "G");
  // Directed is what our graphs are anyway.
  EXPECT_FALSE(a.exist(graphml::EDGEDEFAULT_ATTRIBUTE));
}

TEST(GraphMLImport, EdgeDirectionsOtherThanTheDefaultAreKept) {
  Read r(doc("", "<node id=\"n0\"/><edge source=\"n0\" target=\"n0\"/>"
                 "<edge source=\"n0\" target=\"n0\" directed=\"true\"/><edge source=\"n0\" target=\"n0\"/>",
             " edgedefault=\"undirected\""));
  ASSERT_TRUE(r.ok) << r.failure.text();
  auto *directed = r.property<vmr::BooleanProperty>(graphml::DIRECTED_PROPERTY);
  ASSERT_NE(directed, nullptr);
  EXPECT_FALSE(directed->getEdgeValue(edge(0)));
  EXPECT_TRUE(directed->getEdgeValue(edge(1)));
  EXPECT_FALSE(directed->getEdgeValue(edge(2)));
  std::string edgeDefault;
  r.graph->getAttributes().get(graphml::EDGEDEFAULT_ATTRIBUTE, edgeDefault);
  EXPECT_EQ(edgeDefault, "undirected");
}

TEST(GraphMLImport, NestedGraphsBecomeSubgraphs) {
  Read r(doc("", "<node id=\"a\"><graph id=\"a:\" edgedefault=\"undirected\">"
                 "<node id=\"a::x\"/><node id=\"a::y\"><graph id=\"a::y:\"><node id=\"a::y::z\"/></graph></node>"
                 "<edge source=\"a::x\" target=\"a::y\"/></graph></node>"
                 "<node id=\"b\"/><edge source=\"a\" target=\"b\"/>"));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 5u);
  ASSERT_EQ(r.graph->subGraphs().size(), 1u);
  Graph *outer = r.graph->subGraphs()[0];
  EXPECT_THAT(idsOf(outer->nodeIterator()), ElementsAre(1, 2, 3));
  EXPECT_THAT(idsOf(outer->edgeIterator()), ElementsAre(0));
  ASSERT_EQ(outer->subGraphs().size(), 1u);
  EXPECT_THAT(idsOf(outer->subGraphs()[0]->nodeIterator()), ElementsAre(3));
  std::string id;
  outer->getAttributes().get(graphml::GRAPH_ID_ATTRIBUTE, id);
  EXPECT_EQ(id, "a:");
  // The inner edge follows its own graph's edgedefault.
  auto *directed = r.property<vmr::BooleanProperty>(graphml::DIRECTED_PROPERTY);
  ASSERT_NE(directed, nullptr);
  EXPECT_FALSE(directed->getEdgeValue(edge(0)));
  EXPECT_TRUE(directed->getEdgeValue(edge(1)));
}

TEST(GraphMLImport, MarkupOfOtherVocabulariesIsPassedOver) {
  Read r("<?xml version=\"1.0\"?><graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
         "xmlns:y=\"http://www.yworks.com/xml/graphml\"><desc>about <b>it</b></desc>"
         "<key id=\"g\" for=\"node\" yfiles.type=\"nodegraphics\"/>"
         "<key id=\"s\" for=\"node\" attr.name=\"s\"><desc>text</desc></key>"
         "<graph edgedefault=\"directed\"><desc>a graph</desc><y:extra><node id=\"ignored\"/></y:extra>"
         "<node id=\"n0\"><data key=\"g\"><y:ShapeNode><y:Label>L</y:Label></y:ShapeNode></data>"
         "<data key=\"s\">v<y:b>w</y:b>x</data></node></graph></graphml>");
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 1u);
  EXPECT_EQ(r.property<vmr::StringProperty>("s")->getNodeValue(node(0)), "vx");
}

TEST(GraphMLImport, PiecesOfAnySizeReadAsTheWhole) {
  const std::string document =
      doc("<key id=\"d\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>",
          "<node id=\"n0\"><data key=\"d\">h&#233;llo w&amp;rld</data></node><node id=\"q\"/>"
          "<edge source=\"n0\" target=\"q\"/>");
  std::unique_ptr<Graph> graph(vmr::newGraph());
  graphml::GraphMLReader reader(graph.get(), nullptr, document.size());
  for (char c : document)
    ASSERT_TRUE(reader.feed(&c, 1, false)) << reader.failure().text();
  ASSERT_TRUE(reader.feed(nullptr, 0, true)) << reader.failure().text();
  EXPECT_EQ(graph->numberOfEdges(), 1u);
  auto *label = dynamic_cast<vmr::StringProperty *>(graph->localProperty("label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getNodeValue(node(0)), "héllo w&rld");
}

TEST(GraphMLImport, AnEmptyGraph) {
  Read r(doc("", ""));
  ASSERT_TRUE(r.ok) << r.failure.text();
  EXPECT_EQ(r.graph->numberOfNodes(), 0u);
}

} // namespace
