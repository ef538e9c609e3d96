// The tables writer: what each table holds, in what text, and what it
// refuses; and the samples through the tables and back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/PropertyClasses.h>

#include "TableReader.h"
#include "TableWriter.h"
#include "TablesNames.h"

namespace {

// Checks the tables writer by building small graphs in memory, writing them to strings and
// comparing the exact text or the refusal reason. Most tests go through graphOf() to make a graph,
// set property values on it, and pass it to written(), which brings back both tables, the success
// flag and the reason together. The closing test works on sample graphs instead: it imports one,
// writes it, reads the text into a fresh graph and compares the two graphs, then writes again to
// see that the text is stable.
struct Tables {
  bool ok = false;
  std::string nodes, edges, reason;
};

// Without a node table the writer gets a null node stream, which is how it learns that the edge
// table stands alone; out.nodes is then empty.
Tables written(vmr::Graph &graph, bool withNodeTable = true, char delimiter = ',') {
  std::ostringstream nodes, edges;
  tables::WriteOptions options;
  options.delimiter = delimiter;
  Tables out;
  out.ok = tables::writeTables(withNodeTable ? &nodes : nullptr, edges, graph, options, nullptr, out.reason);
  out.nodes = nodes.str();
  out.edges = edges.str();
  return out;
}

// A fresh graph numbers its nodes and edges from 0, so the pairs in ends can name nodes that were
// just made, and pair i becomes edge i. The tests rely on this when they set a value on
// vmr::edge(1). Each end must be below nodes.
std::unique_ptr<vmr::Graph> graphOf(unsigned int nodes, const std::vector<std::pair<unsigned, unsigned>> &ends) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> added;
  graph->createNodes(nodes, added);
  std::vector<std::pair<vmr::node, vmr::node>> pairs;
  for (const auto &e : ends)
    pairs.emplace_back(vmr::node(e.first), vmr::node(e.second));
  std::vector<vmr::edge> made;
  graph->createEdges(pairs, made);
  return graph;
}

TEST(TablesExport, TypedHeadersAndExactReals) {
  auto graph = graphOf(2, {{0, 1}, {1, 1}});
  // This property gets edge values alone, so its column is expected in the edge table and not in
  // the node table.
  auto *w = graph->getLocalProperty<vmr::DoubleProperty>("w");
  w->setEdgeValue(vmr::edge(0), 0.1);
  w->setEdgeValue(vmr::edge(1), 1e300);
  auto *r = graph->getLocalProperty<vmr::DoubleProperty>("r");
  // The sum is not the double nearest to 0.3, so its text needs 17 significant digits:
  // 0.30000000000000004. Fewer digits would read back as another number.
  r->setNodeValue(vmr::node(0), 0.1 + 0.2);
  r->setNodeValue(vmr::node(1), std::numeric_limits<double>::quiet_NaN());
  auto *x = graph->getLocalProperty<vmr::DoubleProperty>("x");
  // The smallest positive double: a writer that flushed subnormal numbers to zero would lose it.
  x->setNodeValue(vmr::node(0), 5e-324);
  x->setNodeValue(vmr::node(1), -std::numeric_limits<double>::infinity());
  // Coordinates are floats. 0.1f must come out as 0.1 and not as the longer digits of its double
  // value, while 16777218 (2^24 + 2) needs all eight of its digits.
  graph->getLocalProperty<vmr::LayoutProperty>("viewLayout")->setNodeValue(vmr::node(1), vmr::Coord(0.1f, 16777218.0f, -1.5f));
  graph->getLocalProperty<vmr::BooleanProperty>("b")->setNodeValue(vmr::node(1), true);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest int cannot be
  // written as one negated int literal.
  graph->getLocalProperty<vmr::IntegerProperty>("i")->setNodeValue(vmr::node(0), -2147483647 - 1);
  const Tables out = written(*graph);
  ASSERT_TRUE(out.ok) << out.reason;
  // The columns stand in name order, not in the order the properties were made above. Node 0 was
  // given no layout and shows the default, quoted because its text has commas.
  EXPECT_EQ(out.nodes, "id,b:boolean,i:integer,r:double,viewLayout:layout,x:double\n"
                       "0,false,-2147483648,0.30000000000000004,\"(0,0,0)\",5e-324\n"
                       "1,true,0,nan,\"(0.1,16777218,-1.5)\",-inf\n");
  EXPECT_EQ(out.edges, "src,dst,w:double\n0,1,0.1\n1,1,1e+300\n");
}

TEST(TablesExport, FieldsAreQuotedAsRfc4180Wants) {
  auto graph = graphOf(5, {});
  auto *s = graph->getLocalProperty<vmr::StringProperty>("s,t");
  // One value for each reason to quote: the delimiter, a quote, a line break and a leading byte
  // order mark, after a plain value that needs none. The property name has a comma too, so the
  // header field is quoted as a whole, type included.
  const char *values[] = {"plain", "a,b", "say \"hi\"", "two\nlines", "\xEF\xBB\xBFmark"};
  for (unsigned int n = 0; n < 5; ++n)
    s->setNodeValue(vmr::node(n), values[n]);
  const Tables out = written(*graph);
  ASSERT_TRUE(out.ok) << out.reason;
  EXPECT_EQ(out.nodes, "id,\"s,t:string\"\n0,plain\n1,\"a,b\"\n2,\"say \"\"hi\"\"\"\n3,\"two\nlines\"\n"
                       "4,\"\xEF\xBB\xBFmark\"\n");
  // With another delimiter a comma needs no quotes.
  const Tables semicolons = written(*graph, true, ';');
  // 22 is the length of the header line (14 bytes) and the first row (8 bytes), both with their
  // line breaks.
  EXPECT_EQ(semicolons.nodes.substr(0, 22), "id;s,t:string\n0;plain\n");
  EXPECT_NE(semicolons.nodes.find("\n1;a,b\n"), std::string::npos);
}

TEST(TablesExport, APropertyHasAColumnOnlyWhereItHoldsSomething) {
  auto graph = graphOf(2, {{0, 1}});
  graph->getLocalProperty<vmr::StringProperty>("nodeOnly")->setNodeValue(vmr::node(1), "x");
  graph->getLocalProperty<vmr::DoubleProperty>("edgeOnly")->setEdgeValue(vmr::edge(0), 2);
  // A default set for all edges counts as holding something: the edge table gets the column with 3
  // in it, and the node table gets none.
  graph->getLocalProperty<vmr::IntegerProperty>("edgeDefault")->setAllEdgeValue(3);
  graph->getLocalProperty<vmr::ColorProperty>("nothing");
  const Tables out = written(*graph);
  ASSERT_TRUE(out.ok) << out.reason;
  // A property that holds nothing stays, in the node table.
  EXPECT_EQ(out.nodes, "id,nodeOnly:string,nothing:color\n0,,\"(0,0,0,255)\"\n1,x,\"(0,0,0,255)\"\n");
  EXPECT_EQ(out.edges, "src,dst,edgeDefault:integer,edgeOnly:double\n0,1,3,2\n");
}

// The id property supplies the id, src and dst cells and gets no column of its own. The single
// edge runs from node 1 to node 0, so its row starts with the quoted "x,y".
TEST(TablesExport, IdsComeFromTheIdPropertyWhenItNamesEveryNodeOnce) {
  auto graph = graphOf(2, {{1, 0}});
  auto *ids = graph->getLocalProperty<vmr::StringProperty>(tables::ID_PROPERTY);
  ids->setNodeValue(vmr::node(0), "a b");
  ids->setNodeValue(vmr::node(1), "x,y");
  Tables out = written(*graph);
  ASSERT_TRUE(out.ok) << out.reason;
  EXPECT_EQ(out.nodes, "id\na b\n\"x,y\"\n");
  EXPECT_EQ(out.edges, "src,dst\n\"x,y\",a b\n");

  // Both nodes are now called "a b", so an edge row could not tell them apart, and the writer
  // refuses the graph.
  ids->setNodeValue(vmr::node(1), "a b");
  out = written(*graph);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.reason, "the node id \"a b\" of graphml::id names node 1 and another");
  ids->setNodeValue(vmr::node(1), "");
  out = written(*graph);
  EXPECT_EQ(out.reason, "node 1 has no id in graphml::id (an empty string), which holds the node ids");
}

// A subgraph column is named by the subgraph's id and then its parent's: 4::0 lies under the root,
// 9::4 inside subgraph 4.
TEST(TablesExport, SubgraphsAreColumnsOfMembers) {
  auto graph = graphOf(3, {{0, 1}, {1, 2}});
  vmr::GraphAbstract *root = dynamic_cast<vmr::GraphAbstract *>(graph.get());
  vmr::Graph *one = root->addSubGraph(4);
  vmr::GraphAbstract *oneHierarchy = dynamic_cast<vmr::GraphAbstract *>(one);
  vmr::Graph *inner = oneHierarchy->addSubGraph(9);
  std::vector<vmr::node> none;
  // A one-shot iterator that yields edge 1 and then ends, since addEdgesFrom() takes its edges
  // from an iterator.
  struct One : vmr::Iterator<vmr::edge> {
    bool done = false;
    vmr::edge next() override {
      done = true;
      return vmr::edge(1);
    }
    bool hasNext() override { return !done; }
  } edge1;
  // No node is added to the subgraph directly. Adding edge 1 brings its ends along, which is why
  // nodes 1 and 2 read true in the node table below.
  one->addEdgesFrom(&edge1);
  (void)inner;
  const Tables out = written(*graph);
  ASSERT_TRUE(out.ok) << out.reason;
  EXPECT_EQ(out.nodes, "id,csv::subgraph::4::0:boolean,csv::subgraph::9::4:boolean\n"
                       "0,false,false\n1,true,false\n2,true,false\n");
  // An empty subgraph has no edge column; its node column keeps it.
  EXPECT_EQ(out.edges, "src,dst,csv::subgraph::4::0:boolean\n0,1,false\n1,2,true\n");
}

// Rows of an edge table can name a node only as the end of an edge, so a node without edges or a
// node value would be lost. The writer refuses such graphs instead of dropping data.
TEST(TablesExport, TheEdgeTableAloneRefusesWhatOnlyANodeTableHolds) {
  auto graph = graphOf(3, {{0, 1}, {1, 0}});
  Tables out = written(*graph, false);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.reason, "node 2 has no edge, so only a node table holds it: there is no node table "
                        "without an output file to put it beside (as on standard output)");
  auto edgeGraph = graphOf(2, {{0, 1}});
  // A property without values normally goes to the node table; with no node table its column moves
  // to the edge table, so the property and its type are kept.
  edgeGraph->getLocalProperty<vmr::StringProperty>("unused");
  out = written(*edgeGraph, false);
  ASSERT_TRUE(out.ok) << out.reason;
  EXPECT_EQ(out.edges, "src,dst,unused:string\n0,1,\n");
  edgeGraph->getLocalProperty<vmr::StringProperty>("label")->setNodeValue(vmr::node(0), "a");
  out = written(*edgeGraph, false);
  EXPECT_EQ(out.reason, "the graph has node values (property \"label\"), which only a node table holds: "
                        "there is no node table without an output file to put it beside (as on standard "
                        "output)");
}

TEST(TablesExport, WhatTheTablesCannotHoldIsRefused) {
  auto graph = graphOf(1, {});
  // 0xC3 opens a two-byte UTF-8 sequence, and here nothing follows it.
  graph->getLocalProperty<vmr::StringProperty>("s")->setNodeValue(vmr::node(0), "\xC3");
  EXPECT_EQ(written(*graph).reason, "the value of node 0 in column \"s:string\" is not valid UTF-8");
  auto other = graphOf(1, {});
  // On reading, a column with this name would be taken for subgraph membership, so the property
  // could not come back as one.
  other->getLocalProperty<vmr::IntegerProperty>("csv::subgraph::1::0");
  EXPECT_EQ(written(*other).reason, "the property name \"csv::subgraph::1::0\" starts with csv::subgraph::, "
                                    "which names the columns of subgraph members");
  auto typed = graphOf(1, {});
  typed->getLocalProperty<vmr::IntegerProperty>(tables::ID_PROPERTY);
  EXPECT_EQ(written(*typed).reason, "the property graphml::id holds the node ids and must be a string property, "
                                    "not integer");
}

// --- the samples through the tables ---

std::unique_ptr<vmr::Graph> readBack(const Tables &out) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  tables::ReadFailure failure;
  const std::string_view nodes = out.nodes;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns the graph. After a failure the graph is still handed back and the comparison goes
  // on.
  EXPECT_TRUE(tables::readTableBytes(out.edges, &nodes, tables::ReadOptions(), graph.get(), failure))
      << failure.text();
  return graph;
}

/// Whether every element holds the same value in both graphs' root
/// properties (defaults aside: the tables hold values, not defaults).
void expectSameValues(const vmr::Graph &a, const vmr::Graph &b) {
  // The counts come first, with ASSERT, because the loops below index both graphs by the counts of
  // a. A failed ASSERT leaves this helper alone; the calling test runs on.
  ASSERT_EQ(a.numberOfNodes(), b.numberOfNodes());
  ASSERT_EQ(a.numberOfEdges(), b.numberOfEdges());
  for (unsigned int e = 0; e < a.numberOfEdges(); ++e) {
    // Elements are matched by number, so the round trip must keep the order of nodes and edges and
    // not just the shape of the graph.
    ASSERT_EQ(a.source(vmr::edge(e)), b.source(vmr::edge(e)));
    ASSERT_EQ(a.target(vmr::edge(e)), b.target(vmr::edge(e)));
  }
  EXPECT_EQ(a.localPropertyNames(), b.localPropertyNames());
  for (const std::string &name : a.localPropertyNames()) {
    const vmr::PropertyInterface *p = a.localProperty(name);
    const vmr::PropertyInterface *q = b.localProperty(name);
    ASSERT_NE(q, nullptr) << name;
    EXPECT_EQ(p->getTypename(), q->getTypename()) << name;
    for (unsigned int n = 0; n < a.numberOfNodes(); ++n)
      ASSERT_EQ(p->getNodeStringValue(vmr::node(n)), q->getNodeStringValue(vmr::node(n))) << name << " node " << n;
    for (unsigned int e = 0; e < a.numberOfEdges(); ++e)
      ASSERT_EQ(p->getEdgeStringValue(vmr::edge(e)), q->getEdgeStringValue(vmr::edge(e))) << name << " edge " << e;
  }
  ASSERT_EQ(a.subGraphs().size(), b.subGraphs().size());
  for (std::size_t i = 0; i < a.subGraphs().size(); ++i) {
    const vmr::Graph &s = *a.subGraphs()[i];
    // Found by id, because ids are what the column names carry. Below, the direct subgraphs of the
    // root are compared by their node and edge counts.
    const vmr::Graph *t = b.descendantGraph(s.getId());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s.numberOfNodes(), t->numberOfNodes());
    EXPECT_EQ(s.numberOfEdges(), t->numberOfEdges());
  }
}

// Runs the import plugin registered for the extension "vmrb". The path reaches it through the data
// set, under the key "file::filename", and the context ties the plugin to the graph it fills.
std::unique_ptr<vmr::Graph> importedSample(const std::string &path) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  vmr::DataSet run;
  run.set("file::filename", path);
  vmr::AlgorithmContext context(graph.get(), &run, nullptr);
  std::unique_ptr<vmr::Plugin> plugin(
      vmr::PluginLister::createPlugin(vmr::PluginLister::importPluginForExtension("vmrb"), &context));
  auto *importer = dynamic_cast<vmr::ImportModule *>(plugin.get());
  // The null test stands first, so a plugin that is missing or of another kind fails the check
  // here instead of being called.
  EXPECT_TRUE(importer != nullptr && importer->importGraph()) << path;
  return graph;
}

TEST(TablesExport, TheSamplesComeBackValueForValue) {
  for (const char *sample : {"karate.vmrb", "lesmis.vmrb"}) {
    const std::unique_ptr<vmr::Graph> original = importedSample(std::string(VMRB_EXAMPLES_DIR) + "/" + sample);
    const Tables out = written(*original);
    ASSERT_TRUE(out.ok) << out.reason;
    const std::unique_ptr<vmr::Graph> back = readBack(out);
    expectSameValues(*original, *back);
    // And what was read writes the same tables again.
    const Tables again = written(*back);
    // Comparing the text as well catches what the value comparison passes over, such as which
    // table a column stands in and the members of the subgraphs.
    EXPECT_EQ(again.nodes, out.nodes) << sample;
    EXPECT_EQ(again.edges, out.edges) << sample;
  }
}

} // namespace
