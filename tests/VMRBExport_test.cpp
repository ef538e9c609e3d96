// The exporter: the bytes it writes, and round trips through the importer.
//
// A round trip of a graph G is checked twice over: import(export(G)) holds
// the same graph as G, compared in memory value by value (reals by their
// bits, NaN equal to NaN), and export(import(export(G))) is export(G) byte
// for byte. Expected bytes are built with the byte-level builder, never with
// the exporter itself.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "../fuzz/GraphEquality.h"
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>
#include "VMRBExportImport.h"
#include <vemra/Vemra.h>
#include "VmrbBuilder.h"
#include "Watchdog.h"

#include <vemra/ColorProperty.h>
#include <vemra/DoubleProperty.h>
#include <vemra/IntegerProperty.h>
#include <vemra/StringProperty.h>

using namespace vmrbtest;
using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

namespace fs = std::filesystem;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const float NaNf = std::numeric_limits<float>::quiet_NaN();

/// The bitmap directory for one test, given back afterwards.
class BitmapDir {
public:
  explicit BitmapDir(const std::string &dir) : saved(vmr::VemraBitmapDir) {
    vmr::VemraBitmapDir = dir;
  }
  ~BitmapDir() { vmr::VemraBitmapDir = saved; }

private:
  std::string saved;
};

std::unique_ptr<Graph> importFile(const std::string &path, std::string *reason = nullptr) {
  std::unique_ptr<Graph> graph(vmr::newGraph());
  vmr::DataSet parameters;
  parameters.set("file::filename", path);
  vmr::AlgorithmContext context(graph.get(), &parameters, nullptr);
  VMRBImport importer(&context);
  if (importer.importGraph())
    return graph;
  if (reason != nullptr)
    parameters.get("import::error::reason", *reason);
  return nullptr;
}

std::unique_ptr<Graph> importBytes(const std::string &bytes) {
  TempFile file;
  EXPECT_TRUE(writeFile(file.path(), bytes));
  std::string reason;
  std::unique_ptr<Graph> graph = importFile(file.path(), &reason);
  EXPECT_NE(graph, nullptr) << reason;
  return graph;
}

/// One export of a graph into a stream.
struct Export {
  vmr::DataSet parameters;
  std::string reason;

  bool run(Graph *graph, std::ostream &os, vmr::ProgressReporter *progress = nullptr) {
    // A large graph is encoded on a second thread, which the export waits for.
    const Watchdog watchdog("the export");
    vmr::AlgorithmContext context(graph, &parameters, progress);
    VMRBExport exporter(&context);
    const bool written = exporter.exportGraph(os);
    reason.clear();
    parameters.get("export::error::reason", reason);
    return written;
  }
};

std::string exported(Graph &graph) {
  std::ostringstream out;
  Export run;
  EXPECT_TRUE(run.run(&graph, out)) << run.reason;
  return out.str();
}

/// Checks both halves of a round trip of graph.
void expectRoundTrip(Graph &graph) {
  const std::string first = exported(graph);
  std::unique_ptr<Graph> again = importBytes(first);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(vmrbcompare::graphDifference(graph, *again), "");
  EXPECT_TRUE(exported(*again) == first) << "the second export differs from the first";
}

/// A root with the given number of edges (8 bytes each in the file) on 100
/// nodes, and one edge value.
std::unique_ptr<Graph> graphOfManyEdges(unsigned int count = 20000) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  std::vector<node> nodes;
  root->createNodes(100, nodes);
  std::vector<std::pair<node, node>> ends;
  for (unsigned int i = 0; i < count; ++i)
    ends.push_back({node(i % 100), node(i % 97)});
  std::vector<edge> edges;
  root->createEdges(ends, edges);
  root->getLocalProperty<vmr::IntegerProperty>("i")->setEdgeValue(edge(5), 5);
  return root;
}

// --- the plug-in ---

TEST(VMRBExport, IsFoundAsTheExporterOfVmrbFiles) {
  EXPECT_EQ(vmr::PluginLister::exportPluginForExtension("vmrb"), "VMRB Export");
  EXPECT_EQ(vmr::PluginLister::importPluginForExtension("vmrb"), "VMRB Import");
  VMRBExport exporter(nullptr);
  EXPECT_EQ(exporter.name(), "VMRB Export");
  EXPECT_EQ(exporter.group(), "File");
  EXPECT_EQ(exporter.category(), "Export");
  EXPECT_EQ(exporter.icon(), ":/vmrb/vmrb_icon.png");
  EXPECT_EQ(exporter.fileExtensions(), std::list<std::string>{"vmrb"});
  EXPECT_EQ(exporter.release(), "1.0");
  EXPECT_EQ(exporter.graph, nullptr);
}

// --- exact bytes ---

// The worked example of the format's documentation, built through the host's
// API: two nodes, one edge, a subgraph holding node 1 and a colour property
// local to it.
TEST(VMRBExport, WritesTheDocumentedExampleByteForByte) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  std::vector<node> nodes;
  root->createNodes(2, nodes);
  std::vector<edge> edges;
  root->createEdges({{node(0), node(1)}}, edges);
  Graph *sub = static_cast<vmr::GraphAbstract *>(root.get())->addSubGraph(1);
  RangeIterator<node> one(1, 1);
  sub->addNodesFrom(&one);
  vmr::ColorProperty *color = sub->getLocalProperty<vmr::ColorProperty>("viewColor");
  color->setAllNodeValue(vmr::Color(255, 0, 0, 255));
  color->setAllEdgeValue(vmr::Color(0, 0, 0, 255));
  color->setNodeValue(node(1), vmr::Color(0, 0, 255, 255));
  root->mutableAttributes().set("name", std::string("tiny"));

  VmrbBuilder expected;
  expected.header(2, 1).edges({{0, 1}}).subGraphCount(1).subgraph(1, 0, {{1, 1}}, {})
      .propertyCount(1).propertyHead("viewColor", 1, TYPE_COLOR)
      .colorValue(255, 0, 0, 255).colorValue(0, 0, 0, 255)
      .valueCount(1).nodeRecord(1).colorValue(0, 0, 255, 255).valueCount(0)
      .attributes(0, "(string \"name\" \"tiny\")").attributes(1, "");
  ASSERT_EQ(expected.size(), 138u);
  EXPECT_EQ(hex(exported(*root)), hex(expected.data()));
}

TEST(VMRBExport, WritesAnEmptyGraphAsTheSmallestFile) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  EXPECT_EQ(hex(exported(*root)), hex(VmrbBuilder::emptyGraph().data()));
}

// Elements and values given in any order come out ascending; members as
// maximal runs, values only where they differ from the default, and values
// of ids the graph does not have not at all.
TEST(VMRBExport, WritesMembersAsAscendingRangesAndValuesByAscendingId) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  std::vector<node> nodes;
  root->createNodes(12, nodes);
  std::vector<edge> edges;
  root->createEdges({{node(0), node(1)}, {node(1), node(2)}, {node(10), node(11)}}, edges);
  vmr::GraphAbstract *hierarchy = static_cast<vmr::GraphAbstract *>(root.get());
  Graph *sub = hierarchy->addSubGraph(7);
  for (unsigned int id : {9u, 3u, 5u, 4u}) {
    RangeIterator<node> one(id, id);
    sub->addNodesFrom(&one);
  }
  RangeIterator<edge> last(2, 2); // brings nodes 10 and 11
  sub->addEdgesFrom(&last);
  vmr::IntegerProperty *weight = root->getLocalProperty<vmr::IntegerProperty>("weight");
  weight->setAllNodeValue(7);
  weight->setNodeValue(node(11), 1);
  weight->setNodeValue(node(2), 2);
  weight->setNodeValue(node(5), 7); // the default: no record
  weight->setNodeValue(node(40), 4); // no such node: no record

  VmrbBuilder expected;
  expected.header(12, 3).edges({{0, 1}, {1, 2}, {10, 11}}).subGraphCount(1)
      .subgraph(7, 0, {{3, 5}, {9, 11}}, {{2, 2}})
      .propertyCount(1).propertyHead("weight", 0, TYPE_INTEGER).intValue(7).intValue(0)
      .valueCount(2).nodeRecord(2).intValue(2).nodeRecord(11).intValue(1).valueCount(0)
      .attributes(0, "").attributes(7, "");
  EXPECT_EQ(hex(exported(*root)), hex(expected.data()));
}

// Ids far apart put a property's values in a hash table, which hands them
// out in no particular order; and enough of them to need several windows of
// the ordering walk.
TEST(VMRBExport, OrdersValuesThatTheContainerHandsOutOfOrder) {
  const unsigned int nodeCount = 4000000;
  std::unique_ptr<Graph> root(vmr::newGraph());
  std::vector<node> nodes;
  root->createNodes(nodeCount, nodes);
  vmr::DoubleProperty *sparse = root->getLocalProperty<vmr::DoubleProperty>("sparse");
  std::vector<unsigned int> ids;
  for (unsigned int i = 0; i < 1200000; ++i)
    ids.push_back((i * 2654435761u) % nodeCount);
  for (unsigned int id : ids)
    sparse->setNodeValue(node(id), id + 0.5);
  const std::string bytes = exported(*root);
  std::unique_ptr<Graph> again = importBytes(bytes);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(vmrbcompare::graphDifference(*root, *again), "");
}


/// An ordinary property class that, like a plug-in's own class might, offers
/// no ascending records: the exporter takes its per-element path.
class PlainDoubleProperty : public vmr::DoubleProperty {
public:
  using vmr::DoubleProperty::DoubleProperty;
  RecordWalk writeNodeValueRecords(vmr::ValueRecordSink &, unsigned int) const override {
    return RecordWalk::NotOffered;
  }
  RecordWalk writeEdgeValueRecords(vmr::ValueRecordSink &, unsigned int) const override {
    return RecordWalk::NotOffered;
  }
};

// The same values, dense, sparse, and at ids the root lacks, give the same
// bytes whether the property hands out records or is read element by element.
TEST(VMRBExport, APropertyWithoutRecordsIsWrittenTheSameWay) {
  const auto build = [](bool plain) {
    std::unique_ptr<Graph> root(vmr::newGraph());
    std::vector<node> nodes;
    root->createNodes(3000, nodes);
    std::vector<edge> edges;
    root->createEdges({{node(0), node(1)}, {node(2), node(2)}, {node(5), node(0)}}, edges);
    vmr::DoubleProperty *p = plain ? root->getLocalProperty<PlainDoubleProperty>("w")
                                   : root->getLocalProperty<vmr::DoubleProperty>("w");
    p->setAllNodeValue(-1);
    for (unsigned int id = 0; id < 40; ++id)
      p->setNodeValue(node(id), id * 0.25);
    p->setNodeValue(node(2999), 7);
    p->setNodeValue(node(5000), 8); // not in the root: left out
    p->setEdgeValue(edge(1), 3);
    return root;
  };
  std::unique_ptr<Graph> offered = build(false);
  std::unique_ptr<Graph> plain = build(true);
  EXPECT_EQ(exported(*offered), exported(*plain));
}

// --- round trips ---

TEST(VMRBExportRoundTrip, EverySample) {
  const fs::path examples = fs::path(__FILE__).parent_path().parent_path() / "examples";
  unsigned int samples = 0;
  for (const auto &entry : fs::directory_iterator(examples)) {
    if (entry.path().extension() != ".vmrb")
      continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++samples;
    std::string reason;
    std::unique_ptr<Graph> sample = importFile(entry.path().string(), &reason);
    ASSERT_NE(sample, nullptr) << reason;
    expectRoundTrip(*sample);
  }
  EXPECT_GT(samples, 0u) << "no sample found in " << examples;
}

/// A file holding the fifteen property classes, on the root and on
/// subgraphs nested three deep, with NaN and -0, empty and non-ASCII
/// strings, paths with the marker, and attributes with nested data sets.
VmrbBuilder everyKindOfValue() {
  const std::string marker = "VemraBitmapDir/";
  VmrbBuilder b;
  b.header(5, 4).edges({{0, 1}, {1, 2}, {2, 3}, {3, 3}}).subGraphCount(4)
      .subgraph(1, 0, {{0, 2}}, {{0, 1}})
      .subgraph(2, 1, {{1, 2}}, {{1, 1}})
      .subgraph(9, 2, {{2, 2}}, {})
      .subgraph(4, 0, {{3, 4}}, {{3, 3}})
      .propertyCount(18);
  b.propertyHead("g", 0, TYPE_GRAPH).graphIdValue(0).edgeSetValue({})
      .valueCount(2).nodeRecord(1).graphIdValue(2).nodeRecord(4).graphIdValue(9)
      .valueCount(1).edgeRecord(0).edgeSetValue({0, 2, 3});
  b.propertyHead("d", 0, TYPE_DOUBLE).doubleValue(-0.0).doubleValue(NaN)
      .valueCount(4).nodeRecord(0).doubleValue(NaN).nodeRecord(1).doubleValue(0.0)
      .nodeRecord(2).doubleValue(1e-300).nodeRecord(3).doubleValue(0.1)
      .valueCount(2).edgeRecord(1).doubleValue(-0.0).edgeRecord(3).doubleValue(5e-324);
  b.propertyHead("viewLayout", 0, TYPE_LAYOUT).coordValue(0, 0, 0).coordList({})
      .valueCount(1).nodeRecord(1).coordValue(1.5f, -0.0f, NaNf)
      .valueCount(1).edgeRecord(2).coordList({{1, 2, 3}, {4, 5, 6}});
  b.propertyHead("viewSize", 0, TYPE_SIZE).coordValue(1, 1, 1).coordValue(0.125f, 1, 1)
      .valueCount(1).nodeRecord(0).coordValue(2, 2, 2)
      .valueCount(1).edgeRecord(0).coordValue(0.5f, 0.5f, 0.5f);
  b.propertyHead("viewColor", 1, TYPE_COLOR).colorValue(255, 0, 0, 255).colorValue(0, 0, 0, 255)
      .valueCount(1).nodeRecord(1).colorValue(0, 0, 255, 255).valueCount(0);
  b.propertyHead("i", 0, TYPE_INTEGER).intValue(-1).intValue(0)
      .valueCount(1).nodeRecord(3).intValue(2147483647)
      .valueCount(1).edgeRecord(1).intValue(-2147483647 - 1);
  b.propertyHead("b", 0, TYPE_BOOLEAN).boolValue(false).boolValue(true)
      .valueCount(1).nodeRecord(2).boolValue(true).valueCount(1).edgeRecord(0).boolValue(false);
  b.propertyHead("viewLabel", 0, TYPE_STRING).stringValue("").stringValue("\xc3\xa9")
      .valueCount(2).nodeRecord(0).stringValue("Zo\xc3\xab \xe2\x9c\x93").nodeRecord(1)
      .stringValue("x\"y\\z")
      .valueCount(1).edgeRecord(2).stringValue("");
  b.propertyHead("viewFont", 0, TYPE_STRING).stringValue(marker + "font.ttf").stringValue("")
      .valueCount(2).nodeRecord(1).stringValue(marker + "a/" + marker + "b.png")
      .nodeRecord(2).stringValue("plain/path.png")
      .valueCount(1).edgeRecord(0).stringValue("x" + marker + "y");
  b.propertyHead("viewTexture", 2, TYPE_STRING).stringValue("").stringValue(marker)
      .valueCount(1).nodeRecord(1).stringValue(marker + "t.png").valueCount(0);
  b.propertyHead("sl", 0, TYPE_SIZE_LIST).coordList({}).coordList({{1, 1, 1}})
      .valueCount(1).nodeRecord(0).coordList({{1, 2, 3}})
      .valueCount(1).edgeRecord(1).coordList({{0, 0, 0}, {1, 1, 1}});
  b.propertyHead("cl", 0, TYPE_COLOR_LIST).colorList({}).colorList({{255, 255, 255, 255}})
      .valueCount(1).nodeRecord(1).colorList({{1, 2, 3, 4}}).valueCount(0);
  b.propertyHead("col", 4, TYPE_COORD_LIST).coordList({}).coordList({})
      .valueCount(1).nodeRecord(3).coordList({{NaNf, -0.0f, 1e-30f}}).valueCount(0);
  b.propertyHead("dl", 0, TYPE_DOUBLE_LIST).doubleList({-0.0}).doubleList({})
      .valueCount(1).nodeRecord(2).doubleList({NaN, 1e300, 5e-324, 0.0}).valueCount(0);
  b.propertyHead("il", 0, TYPE_INTEGER_LIST).intList({}).intList({})
      .valueCount(0).valueCount(1).edgeRecord(0).intList({1, -1});
  b.propertyHead("bl", 9, TYPE_BOOLEAN_LIST).boolList({}).boolList({true})
      .valueCount(1).nodeRecord(2).boolList({true, false, true}).valueCount(0);
  b.propertyHead("stl", 0, TYPE_STRING_LIST).stringList({""}).stringList({})
      .valueCount(1).nodeRecord(0).stringList({"\xc3\xa9", "", "a\"b\\c"})
      .valueCount(1).edgeRecord(2).stringList({});
  // The same name as a root property, local to a subgraph nested two deep.
  b.propertyHead("d", 9, TYPE_DOUBLE).doubleValue(2.5).doubleValue(0)
      .valueCount(1).nodeRecord(4).doubleValue(-1e-310).valueCount(0);
  b.attributes(0, "(string \"name\" \"Les Mis\\\"\xc3\xa9rables\")(string \"empty\" \"\")"
                  "(double \"nan\" nan)(double \"negative zero\" -0)(double \"tiny\" 5e-324)"
                  "(float \"f\" 0.1)(float \"fnan\" nan)(long \"l\" -9000000000)"
                  "(unsigned \"u\" 4294967295)(integer \"i\" -2147483648)(boolean \"t\" true)"
                  "(color \"c\" (1,2,3,4))(coord \"p\" (1.5,-0,3))(size \"s\" (0.1,2,3))"
                  "(string-list \"sl\" (\"a\", \"\", \"\xc3\xa9\"))(integer-list \"il\" (1, -2))"
                  "(double-list \"dl\" (0.1, -0, nan, 1e+300))"
                  "(dataset \"view\" (color \"bg\" (255,255,255,255))"
                  "(dataset \"deeper\" (long \"l\" -1)(dataset \"empty\" )))");
  b.attributes(1, "(string \"name\" \"one\")").attributes(2, "").attributes(9, "(double \"x\" -0)")
      .attributes(4, "(dataset \"d\" (dataset \"e\" (float \"f\" -0)))");
  return b;
}

TEST(VMRBExportRoundTrip, EveryPropertyClassAndAttributeKind) {
  for (const std::string dir : {"/opt/vemra/bitmaps/", "", "/b/VemraBitmapDir"}) {
    SCOPED_TRACE("bitmap directory \"" + dir + "\"");
    BitmapDir bitmaps(dir);
    std::unique_ptr<Graph> graph = importBytes(everyKindOfValue().data());
    ASSERT_NE(graph, nullptr);
    expectRoundTrip(*graph);
  }
}

// A file in the exporter's own form comes back as it was.
TEST(VMRBExportRoundTrip, AFileInTheWrittenFormComesBackByteForByte) {
  BitmapDir bitmaps("/opt/vemra/bitmaps/");
  const std::string first = exported(*importBytes(everyKindOfValue().data()));
  EXPECT_EQ(hex(exported(*importBytes(first))), hex(first));
}

TEST(VMRBExportRoundTrip, AGraphBuiltInMemory) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  std::vector<node> nodes;
  root->createNodes(3000, nodes);
  std::vector<std::pair<node, node>> ends;
  for (unsigned int i = 0; i + 1 < 3000; ++i)
    ends.push_back({node(i), node((i * 7 + 1) % 3000)});
  std::vector<edge> edges;
  root->createEdges(ends, edges);
  vmr::GraphAbstract *hierarchy = static_cast<vmr::GraphAbstract *>(root.get());
  Graph *sub = hierarchy->addSubGraph(5);
  for (unsigned int id = 2999; id > 1000; id -= 3) {
    RangeIterator<edge> one(id, id);
    sub->addEdgesFrom(&one);
  }
  Graph *inner = static_cast<vmr::GraphAbstract *>(sub)->addSubGraph(3);
  RangeIterator<node> some(1500, 1600);
  inner->addNodesFrom(&some);
  // 2500 fixed-size values: blocks of 1000, 1000 and 500.
  vmr::DoubleProperty *d = root->getLocalProperty<vmr::DoubleProperty>("d");
  for (unsigned int i = 0; i < 2500; ++i)
    d->setNodeValue(node(2999 - i), i % 7 == 0 ? -0.0 : i / 3.0);
  vmr::StringProperty *s = inner->getLocalProperty<vmr::StringProperty>("s");
  for (unsigned int i = 0; i < 2000; i += 3)
    s->setEdgeValue(edge(i), std::string(i % 50, 'a'));
  root->mutableAttributes().set("weight", 1.0 / 3);
  vmr::DataSet view;
  view.set("f", 0.1f);
  sub->mutableAttributes().set("view", view);
  expectRoundTrip(*root);
}

// Large enough to be encoded on a second thread: subgraphs whose members
// came in out of order (an edge brings its ends), values of every size.
TEST(VMRBExportRoundTrip, AGraphEncodedAhead) {
  std::unique_ptr<Graph> root = graphOfManyEdges(300000);
  std::vector<node> more;
  root->createNodes(100000, more);
  vmr::GraphAbstract *hierarchy = static_cast<vmr::GraphAbstract *>(root.get());
  Graph *sub = hierarchy->addSubGraph(2);
  RangeIterator<node> late(50000, 60000);
  sub->addNodesFrom(&late);
  for (unsigned int id = 299999; id > 100000; id -= 7) {
    RangeIterator<edge> one(id, id);
    sub->addEdgesFrom(&one);
  }
  vmr::DoubleProperty *w = root->getLocalProperty<vmr::DoubleProperty>("w");
  for (unsigned int i = 0; i < 300000; i += 2)
    w->setEdgeValue(edge(i), i / 7.0);
  vmr::StringProperty *label = sub->getLocalProperty<vmr::StringProperty>("label");
  for (unsigned int i = 50000; i < 60000; ++i)
    label->setNodeValue(node(i), std::to_string(i));
  label->setNodeValue(node(55555), std::string(100000, 'l')); // larger than a block of records
  expectRoundTrip(*root);
}

// The hierarchy is walked in a loop, never by recursion.
TEST(VMRBExportRoundTrip, AChainOfNestedSubgraphs) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  std::vector<node> nodes;
  root->createNodes(1, nodes);
  Graph *g = root.get();
  for (unsigned int id = 1; id <= 200000; ++id)
    g = static_cast<vmr::GraphAbstract *>(g)->addSubGraph(id);
  RangeIterator<node> only(0, 0);
  g->addNodesFrom(&only);
  expectRoundTrip(*root);
}

// --- paths ---

struct PathCase {
  const char *dir;
  const char *path;     // in memory
  const char *written;  // in the file
};

TEST(VMRBExportPaths, TheBitmapDirectoryBecomesTheMarkerAndEveryPathReadsBack) {
  const PathCase cases[] = {
      {"/opt/bitmaps/", "/opt/bitmaps/cube.png", "VemraBitmapDir/cube.png"},
      {"/opt/bitmaps/", "cube.png", "cube.png"},
      // Wherever the reader put the folder for a marker, the marker goes back.
      {"/opt/bitmaps/", "/elsewhere/opt/bitmaps/x", "/elsewhereVemraBitmapDir/x"},
      {"/opt/bitmaps/", "pre//opt/bitmaps/mid.png", "pre/VemraBitmapDir/mid.png"},
      {"/opt/bitmaps/", "/opt/bitmaps/VemraBitmapDir/x", "VemraBitmapDir/VemraBitmapDir/x"},
      {"/b/", "a/b/VemraBitmapDir/c", "aVemraBitmapDir/VemraBitmapDir/c"},
      {"", "plain", "plain"},
      {"", "VemraBitmapDir/x", "VemraBitmapDir/VemraBitmapDir/x"},
      {"", "", ""},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(std::string("dir \"") + c.dir + "\", path \"" + c.path + "\"");
    BitmapDir bitmaps(c.dir);
    std::unique_ptr<Graph> root(vmr::newGraph());
    root->getLocalProperty<vmr::StringProperty>("viewTexture")->setAllNodeValue(c.path);
    VmrbBuilder expected;
    expected.header(0, 0).subGraphCount(0).propertyCount(1)
        .propertyHead("viewTexture", 0, TYPE_STRING).stringValue(c.written).stringValue("")
        .valueCount(0).valueCount(0).attributes(0, "");
    const std::string bytes = exported(*root);
    EXPECT_EQ(hex(bytes), hex(expected.data()));
    std::unique_ptr<Graph> again = importBytes(bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(vmrbcompare::graphDifference(*root, *again), "");
  }
}

// --- failures ---

/// Takes the first limit bytes, then refuses everything.
class FailingBuffer : public std::streambuf {
public:
  explicit FailingBuffer(std::size_t limit) : limit(limit) {}
  std::size_t taken = 0;

protected:
  std::streamsize xsputn(const char *, std::streamsize n) override {
    const std::streamsize room = std::streamsize(limit - taken);
    const std::streamsize accepted = n < room ? n : room;
    taken += std::size_t(accepted);
    return accepted;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    return xsputn(nullptr, 1) == 1 ? c : traits_type::eof();
  }

private:
  std::size_t limit;
};

struct StreamFailureCase {
  long long limit; // below 0: that many bytes short of the whole file
  const char *reason;
};

void expectStreamFailures(Graph &root, const std::vector<StreamFailureCase> &cases) {
  const std::size_t size = exported(root).size();
  for (const StreamFailureCase &c : cases) {
    const std::size_t limit = c.limit < 0 ? size - std::size_t(-c.limit) : std::size_t(c.limit);
    SCOPED_TRACE("limit " + std::to_string(limit));
    FailingBuffer failing(limit);
    std::ostream out(&failing);
    Export run;
    EXPECT_FALSE(run.run(&root, out));
    EXPECT_EQ(run.reason, c.reason);
    EXPECT_LE(failing.taken, limit);
  }
  FailingBuffer enough(size);
  std::ostream out(&enough);
  Export run;
  EXPECT_TRUE(run.run(&root, out)) << run.reason;
  EXPECT_EQ(enough.taken, size);
}

// 20000 edges, 160 KB: a small graph, whose blocks of 65536 bytes are written
// as they fill, each when the byte after it comes: the first amid edge block
// 8 (the header's 16 bytes and 8 blocks of 8000 are 64016 bytes), the second
// amid edge block 16. The failure is seen at once.
TEST(VMRBExportFailures, AStreamThatFailsEndsTheExportWithItsReason) {
  std::unique_ptr<Graph> root = graphOfManyEdges();
  expectStreamFailures(
      *root,
      {
          {0, "unwritable: the stream failed at byte 0 or later, while writing edge block 8"},
          {65535, "unwritable: the stream failed at byte 0 or later, while writing edge block 8"},
          {65536,
           "unwritable: the stream failed at byte 65536 or later, while writing edge block 16"},
          {-1,
           "unwritable: the stream failed at byte 131072 or later, while writing the last bytes"},
      });
}

// 300000 edges, 2.4 MB: encoded ahead on a second thread in blocks of 262144
// bytes, eight at a time, so a block that fails is seen when the encoding
// needs its place again, eight blocks on: block 0 amid edge block 262
// (2097152 - 16 over 8000), block 1 amid edge block 294. One near the end is
// seen only when everything has been handed on. The same every time,
// whatever the two threads' timing.
TEST(VMRBExportFailures, AStreamThatFailsBehindTheEncodingIsSeenAtTheSamePlace) {
  std::unique_ptr<Graph> root = graphOfManyEdges(300000);
  for (int repeat = 0; repeat < 3; ++repeat)
    expectStreamFailures(
        *root,
        {
            {0, "unwritable: the stream failed at byte 0 or later, while writing edge block 262"},
            {262144, "unwritable: the stream failed at byte 262144 or later, while writing edge "
                     "block 294"},
            {-1, "unwritable: the stream failed at byte 2359296 or later, while writing the "
                 "last bytes"},
        });
}

TEST(VMRBExportFailures, AStreamFailedBeforehandIsNotWritten) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  Export run;
  EXPECT_FALSE(run.run(root.get(), out));
  EXPECT_EQ(run.reason, "unwritable: the stream has failed before anything was written");
}

TEST(VMRBExportFailures, ASuccessAfterAFailureClearsTheReason) {
  std::unique_ptr<Graph> root(vmr::newGraph());
  Export run;
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_FALSE(run.run(root.get(), bad));
  std::ostringstream good;
  EXPECT_TRUE(run.run(root.get(), good));
  EXPECT_FALSE(run.parameters.exist("export::error::reason"));
}

/// Answers no from the given call of progress() on.
class StoppingReporter : public vmr::SilentProgressReporter {
public:
  explicit StoppingReporter(unsigned int stopAt) : stopAt(stopAt) {}
  std::vector<std::pair<unsigned long long, unsigned long long>> calls;
  bool progress(unsigned long long done, unsigned long long total) override {
    calls.push_back({done, total});
    return calls.size() < stopAt;
  }

private:
  unsigned int stopAt;
};

TEST(VMRBExportFailures, ANoFromTheProgressReporterCancels) {
  for (unsigned int edges : {20000u, 300000u}) {
    SCOPED_TRACE(std::to_string(edges) + " edges");
    std::unique_ptr<Graph> root = graphOfManyEdges(edges);
    StoppingReporter stopping(2);
    std::ostringstream out;
    Export run;
    EXPECT_FALSE(run.run(root.get(), out, &stopping));
    EXPECT_EQ(run.reason, "cancelled");
    EXPECT_EQ(stopping.calls.size(), 2u);
  }
}

// The reporter hears the records done as each block of the file is written:
// blocks of 65536 bytes for a small graph, of 262144 for one encoded ahead.
TEST(VMRBExport, ReportsProgressPerBlockUpToTheTotal) {
  for (unsigned int edges : {20000u, 300000u}) {
    SCOPED_TRACE(std::to_string(edges) + " edges");
    std::unique_ptr<Graph> root = graphOfManyEdges(edges);
    StoppingReporter never(0xFFFFFFFFu);
    std::ostringstream out;
    Export run;
    ASSERT_TRUE(run.run(root.get(), out, &never));
    const std::size_t block = edges < 100000 ? 65536 : 262144;
    ASSERT_GE(never.calls.size(), out.str().size() / block);
    for (std::size_t i = 1; i < never.calls.size(); ++i)
      EXPECT_LE(never.calls[i - 1].first, never.calls[i].first);
    EXPECT_EQ(never.calls.back().first, never.calls.back().second);
    EXPECT_EQ(never.calls.back().second, edges + 1 + 1ull); // the edges, a value, the attributes
  }
}

/// A property class of a plug-in of its own, which no file can name.
class RatingProperty : public vmr::IntegerProperty {
public:
  using vmr::IntegerProperty::IntegerProperty;
  std::string getTypename() const override { return "rating"; }
};

/// A class without records of its own whose values come out a byte short of
/// the 8 it announces: written as they are, every record after one would be
/// read shifted.
class ShortValueProperty : public PlainDoubleProperty {
public:
  using PlainDoubleProperty::PlainDoubleProperty;
  void writeNodeValue(std::ostream &os, const node) const override {
    os.write("\x01\x02\x03\x04\x05\x06\x07", 7);
  }
};

TEST(VMRBExportFailures, GraphsThatNoFileCanHoldAreRefused) {
  BitmapDir bitmaps("/b/");
  std::unique_ptr<Graph> withSubgraph(vmr::newGraph());
  Graph *sub = static_cast<vmr::GraphAbstract *>(withSubgraph.get())->addSubGraph(3);
  std::unique_ptr<Graph> badPathType(vmr::newGraph());
  badPathType->getLocalProperty<vmr::IntegerProperty>("viewFont");
  std::unique_ptr<Graph> badPath(vmr::newGraph());
  badPath->getLocalProperty<vmr::StringProperty>("viewFont")
      ->setNodeValue(node(0), "x/VemraBitmapDir/y");
  std::vector<node> one;
  badPath->createNodes(1, one);
  std::unique_ptr<Graph> unknownType(vmr::newGraph());
  unknownType->getLocalProperty<RatingProperty>("stars");
  std::unique_ptr<Graph> shortValue(vmr::newGraph());
  shortValue->createNodes(1, one);
  shortValue->getLocalProperty<ShortValueProperty>("w")->setNodeValue(node(0), 1.0);
  const struct {
    Graph *graph;
    const char *reason;
  } cases[] = {
      {nullptr, "rejected: no graph to write"},
      {sub, "rejected: graph 3 is a subgraph; only a root graph is written"},
      {badPathType.get(),
       "rejected: path property \"viewFont\" has type \"integer\", not \"string\""},
      {unknownType.get(),
       "rejected: property \"stars\" has type \"rating\", which the file format does not know"},
      {badPath.get(), "rejected: node value 0 of 1 of property \"viewFont\" "
                      "\"x/VemraBitmapDir/y\" holds \"VemraBitmapDir/\" where no form of it "
                      "reads back the same"},
      {shortValue.get(),
       "rejected: node values 0 to 1 of 1 of property \"w\": a value is not 8 bytes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    std::ostringstream out;
    Export run;
    EXPECT_FALSE(run.run(c.graph, out));
    EXPECT_EQ(run.reason, c.reason);
  }
}

} // namespace
