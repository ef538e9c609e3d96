// The importer as a plug-in object, and the structure of a file: header,
// nodes, edges and the subgraph hierarchy.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/PluginContext.h>
#include <vemra/ProgressReporter.h>
#include "PluginTestSupport.h"
#include "VMRBExportImport.h"
#include "VmrbBuilder.h"

using namespace vmrbtest;
using ::testing::ElementsAre;
using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

using plugintest::idsOf;

// One import of builder bytes into a graph (by default a fresh root).
struct Import {
  std::unique_ptr<Graph> root{vmr::newGraph()};
  vmr::DataSet parameters;
  vmr::RecordingProgressReporter progress;
  TempFile file;

  // With a graph given in "into", the member root stays unused and the caller keeps ownership of
  // its graph. The result, any failure reason and the offsets are left in parameters, and the
  // reporter's calls in progress, to be read after the run.
  bool run(const VmrbBuilder &bytes, Graph *into = nullptr) {
    EXPECT_TRUE(bytes.writeTo(file.path()));
    parameters.set("file::filename", file.path());
    vmr::AlgorithmContext context(into ? into : root.get(), &parameters, &progress);
    VMRBImport importer(&context);
    return importer.importGraph();
  }
  // The exact list of calls expected from a run with nothing to report between start and end: the
  // preview is switched off first, then the loading message is set. The path differs from run to
  // run, so the list is built from this object's file.
  std::vector<std::string> loadingCalls() const {
    return {"enablePreview(false)", "setMessage(Loading " + file.path() + "...)"};
  }
};

// A root that counts the calls the reader makes to create elements, and
// can be told to throw when a block of edges comes.
class CallCountingGraph : public Graph {
public:
  // Each vector gets one entry per call, in call order, so a test can check the sizes of the
  // blocks and not just the totals.
  std::vector<unsigned int> reserved, createdNodes;
  std::vector<std::size_t> edgeBlocks;
  // Called with the number of the block before it is created.
  std::function<void(std::size_t)> beforeEdgeBlock;

  // Work goes to the inner graph, so the reader meets a real graph while this class only watches.
  // Subgraphs handed out here belong to the inner graph, and calls made on them are not recorded.
  Graph *descendantGraph(unsigned int id) const override { return inner->descendantGraph(id); }
  void createNodes(unsigned int count, std::vector<node> &added) override {
    createdNodes.push_back(count);
    inner->createNodes(count, added);
  }
  void addNodesFrom(vmr::Iterator<node> *nodes) override { inner->addNodesFrom(nodes); }
  void createEdges(const std::vector<std::pair<node, node>> &ends,
                   std::vector<edge> &added) override {
    // The hook runs before the block is recorded or created. If it throws, the block leaves no
    // entry in edgeBlocks and no edges in the graph, and the blocks before it remain. The number
    // passed is the count of blocks so far, so the first block is 0.
    if (beforeEdgeBlock)
      beforeEdgeBlock(edgeBlocks.size());
    edgeBlocks.push_back(ends.size());
    inner->createEdges(ends, added);
  }
  void addEdgesFrom(vmr::Iterator<edge> *edges) override { inner->addEdgesFrom(edges); }
  void reserveNodeCapacity(unsigned int count) override {
    reserved.push_back(count);
    inner->reserveNodeCapacity(count);
  }
  vmr::Iterator<node> *nodeIterator() const override { return inner->nodeIterator(); }
  vmr::Iterator<edge> *edgeIterator() const override { return inner->edgeIterator(); }
  bool containsNode(const node n) const override { return inner->containsNode(n); }
  bool containsEdge(const edge e) const override { return inner->containsEdge(e); }
  bool registerLocalProperty(const std::string &name, vmr::PropertyInterface *p) override {
    return inner->registerLocalProperty(name, p);
  }
  vmr::PropertyInterface *findProperty(const std::string &name) const override {
    return inner->findProperty(name);
  }
  bool hasLocalProperty(const std::string &name) const override {
    return inner->hasLocalProperty(name);
  }
  vmr::DataSet &mutableAttributes() override { return inner->mutableAttributes(); }
  const vmr::DataSet &getAttributes() const override { return inner->getAttributes(); }
  // Answers 0 itself instead of asking the inner graph, since 0 is the id by which a file names
  // its root.
  unsigned int getId() const override { return 0; }
  Graph *getRoot() const override { return inner->getRoot(); }
  Graph *getSuperGraph() const override { return inner->getSuperGraph(); }
  const std::vector<Graph *> &subGraphs() const override { return inner->subGraphs(); }
  const std::string &getName() const override { return inner->getName(); }
  unsigned int numberOfNodes() const override { return inner->numberOfNodes(); }
  unsigned int numberOfEdges() const override { return inner->numberOfEdges(); }
  node source(const edge e) const override { return inner->source(e); }
  node target(const edge e) const override { return inner->target(e); }
  unsigned int deg(const node n) const override { return inner->deg(n); }
  unsigned int indeg(const node n) const override { return inner->indeg(n); }
  unsigned int outdeg(const node n) const override { return inner->outdeg(n); }
  std::vector<std::string> localPropertyNames() const override {
    return inner->localPropertyNames();
  }
  vmr::PropertyInterface *localProperty(const std::string &name) const override {
    return inner->localProperty(name);
  }

private:
  // Holds all nodes, edges, subgraphs and properties that an import makes, and releases them when
  // this wrapper goes out of scope, after a failed import too.
  std::unique_ptr<Graph> inner{vmr::newGraph()};
};

// The plug-in is made without a context, as a host may do just to list it, so the answers must not
// depend on a graph. Note that group() and getGroup() differ: the first gives "File", the second
// the same "Import" as category(). The numeric release parts must agree with the strings, "1.0"
// with 1 and 0, "4.5" with 4 and 5.
TEST(VMRBImportPlugin, AnswersItsMetadata) {
  VMRBImport plugin(nullptr);
  EXPECT_EQ(plugin.name(), "VMRB Import");
  EXPECT_EQ(plugin.group(), "File");
  EXPECT_FALSE(plugin.author().empty());
  EXPECT_EQ(plugin.date(), "13/07/2012");
  EXPECT_EQ(plugin.info(), "Reads a graph in Vemra binary format");
  EXPECT_EQ(plugin.release(), "1.0");
  EXPECT_EQ(plugin.vemraRelease(), "4.5");
  EXPECT_EQ(plugin.icon(), ":/vmrb/vmrb_icon.png");
  EXPECT_THAT(plugin.fileExtensions(), ElementsAre("vmrb"));
  EXPECT_EQ(plugin.category(), "Import");
  EXPECT_EQ(plugin.getGroup(), "Import");
  EXPECT_EQ(plugin.major(), 1);
  EXPECT_EQ(plugin.minor(), 0);
  EXPECT_EQ(plugin.vemraMajor(), 4);
  EXPECT_EQ(plugin.vemraMinor(), 5);
}

TEST(VMRBImportPlugin, DeclaresTheFileNameParameterOnly) {
  VMRBImport plugin(nullptr);
  ASSERT_EQ(plugin.getParameters().size(), 1u);
  const vmr::ParameterDescription &p = *plugin.getParameters().begin();
  EXPECT_EQ(p.getName(), "file::filename");
  // The type is identified by the name the compiler's runtime type information gives, which
  // differs between compilers, so it is computed here rather than written out.
  EXPECT_EQ(p.getTypeName(), typeid(std::string).name());
  EXPECT_EQ(p.getDefaultValue(), "");
  EXPECT_TRUE(p.isMandatory());
  EXPECT_EQ(p.getDirection(), vmr::IN_PARAM);

  const std::string &help = p.getHelp();
  // The length covers the parts of the text that the searches below do not look at. Any edit of
  // the help text that changes its size has to change this number as well.
  EXPECT_EQ(help.size(), 508u);
  EXPECT_EQ(help.rfind("<!DOCTYPE html><html><head><style type=\"text/css\">.body { font-family: "
                       "\"Segoe UI\", Candara,",
                       0),
            0u);
  EXPECT_NE(help.find("sans-serif; }    .paramtable { width: 100%;"), std::string::npos);
  EXPECT_NE(help.find("padding: 5px; }    .help { font-style: italic; font-size: 90%; }"),
            std::string::npos);
  EXPECT_NE(help.find("<tr><td><b>type</b><td>pathname</td></tr></table>"), std::string::npos);
  const std::string ending = "</table><p class=\"help\">The file to import.</p></body></html>";
  EXPECT_EQ(help.substr(help.size() - ending.size()), ending);
}

// Without a context the three pointers must be null and importGraph() must return false instead of
// using them. With one, the plug-in must take over the very same pointers.
TEST(VMRBImportPlugin, TakesItsContextAndToleratesNone) {
  VMRBImport bare(nullptr);
  EXPECT_EQ(bare.graph, nullptr);
  EXPECT_EQ(bare.progress, nullptr);
  EXPECT_EQ(bare.dataSet, nullptr);
  EXPECT_FALSE(bare.importGraph());

  std::unique_ptr<Graph> g(vmr::newGraph());
  vmr::DataSet ds;
  vmr::SilentProgressReporter pr;
  vmr::AlgorithmContext context(g.get(), &ds, &pr);
  VMRBImport plugin(&context);
  EXPECT_EQ(plugin.graph, g.get());
  EXPECT_EQ(plugin.dataSet, &ds);
  EXPECT_EQ(plugin.progress, &pr);
}

// Both runs read the same file through the same parameter set, so the missing graph is the only
// reason left for the second one to fail. The reason must reach the parameters even though there
// is no graph and no reporter.
TEST(VMRBImportPlugin, RunsWithoutAProgressReporterButNotWithoutAGraph) {
  TempFile file;
  ASSERT_TRUE(VmrbBuilder::emptyGraph().writeTo(file.path()));
  vmr::DataSet ds;
  ds.set("file::filename", file.path());
  std::unique_ptr<Graph> g(vmr::newGraph());

  vmr::AlgorithmContext silent(g.get(), &ds, nullptr);
  EXPECT_TRUE(VMRBImport(&silent).importGraph());

  vmr::AlgorithmContext noGraph(nullptr, &ds, nullptr);
  EXPECT_FALSE(VMRBImport(&noGraph).importGraph());
  std::string reason;
  EXPECT_TRUE(ds.get("import::error::reason", reason));
  EXPECT_EQ(reason, "rejected: no graph to fill");
}

// Both ends belong to the range, so {7, 7} gives one id and a first id above the last, as in {5,
// 4}, gives none. The last case ends at 4294967294, the largest valid id; one step further is
// 4294967295, which still fits 32 bits, so the end can be detected without wrapping to 0.
TEST(RangeIterator, YieldsEveryIdOfTheInclusiveRange) {
  struct Case {
    unsigned int first, last;
    std::vector<unsigned int> ids;
  };
  for (const Case &c : std::vector<Case>{{5, 4, {}}, {7, 7, {7}}, {0, 3, {0, 1, 2, 3}},
                                         {4294967293u, 4294967294u, {4294967293u, 4294967294u}}}) {
    RangeIterator<node> range(c.first, c.last);
    std::vector<unsigned int> ids;
    while (range.hasNext())
      ids.push_back(range.next().id);
    EXPECT_EQ(ids, c.ids) << c.first << ".." << c.last;
  }
}

// Zero nodes still lead to one reservation and one creation call, each with 0, whereas zero edges
// lead to no call at all. A change to the node loop that skips the empty block would show up here.
TEST(VMRBImport, EmptyGraphMakesOneNodeCallAndNoEdge) {
  Import run;
  CallCountingGraph counting;
  ASSERT_TRUE(run.run(VmrbBuilder::emptyGraph(), &counting));
  EXPECT_THAT(counting.reserved, ElementsAre(0u));
  EXPECT_THAT(counting.createdNodes, ElementsAre(0u));
  EXPECT_TRUE(counting.edgeBlocks.empty());
  EXPECT_EQ(run.progress.calls(), run.loadingCalls());
  EXPECT_FALSE(run.parameters.exist("import::error::reason"));
}

// The ends are chosen so that neighboring edges differ: edge 999 runs from 5 to 2, edge 1000 from
// 6 to 1 and edge 1001 from 0 to 0. An edge lost, doubled or moved at the seam between two blocks
// would therefore give the wrong ends at the ids checked below.
TEST(VMRBImport, EdgesAreCreatedInBlocksOfAThousandInFileOrder) {
  std::vector<IdPair> ends;
  for (std::uint32_t i = 0; i < 2500; ++i)
    ends.push_back({i % 7, (i * 13) % 7});
  Import run;
  CallCountingGraph counting;
  ASSERT_TRUE(run.run(
      VmrbBuilder().header(7, 2500).edges(ends).subGraphCount(0).propertyCount(0).attributes(0, ""),
      &counting));
  EXPECT_THAT(counting.reserved, ElementsAre(7u));
  EXPECT_THAT(counting.createdNodes, ElementsAre(7u));
  EXPECT_THAT(counting.edgeBlocks, ElementsAre(1000u, 1000u, 500u));
  ASSERT_EQ(counting.numberOfEdges(), 2500u);
  for (std::uint32_t e : {0u, 999u, 1000u, 1001u, 2499u}) {
    EXPECT_EQ(counting.source(edge(e)).id, ends[e].first) << e;
    EXPECT_EQ(counting.target(edge(e)).id, ends[e].second) << e;
  }
}

// The count 131077 is two full blocks of 65536 and a rest of 5. The sizes of the calls show that
// no single call asks for all nodes at once, and the total shows that none is lost between blocks.
TEST(VMRBImport, NodesAreCreatedInBlocksWithoutAVectorOfTheirCount) {
  Import run;
  CallCountingGraph counting;
  const std::uint32_t nodes = 2 * 65536 + 5;
  ASSERT_TRUE(run.run(VmrbBuilder().header(nodes, 0).subGraphCount(0).propertyCount(0).attributes(0, ""),
                      &counting));
  EXPECT_THAT(counting.createdNodes, ElementsAre(65536u, 65536u, 5u));
  EXPECT_EQ(counting.numberOfNodes(), nodes);
}

// The largest count names every valid id, 0 to 4294967294; nodes cost the
// root nothing each, so this takes only the time to number them.
TEST(VMRBImport, TheLargestNodeCountCreatesEveryValidId) {
  Import run;
  ASSERT_TRUE(run.run(
      VmrbBuilder().header(NO_ID, 0).subGraphCount(0).propertyCount(0).attributes(0, "")));
  // The count equals NO_ID, so the last id created is NO_ID - 1, and NO_ID itself must still name
  // no node.
  EXPECT_EQ(run.root->numberOfNodes(), NO_ID);
  EXPECT_TRUE(run.root->containsNode(node(NO_ID - 1)));
  EXPECT_FALSE(run.root->containsNode(node(NO_ID)));
}

// An empty subgraph of a root that has nodes numbers new nodes after them,
// which is not what the file's ids mean.
TEST(VMRBImport, AGraphThatNumbersNodesOtherwiseIsRefused) {
  // The root gets nodes 0 to 2 first, so the two nodes of the file receive the ids 3 and 4. The
  // edges and ranges of a file refer to ids from 0, and would point at the three older nodes,
  // which is why the import has to stop here.
  Import run;
  std::vector<node> added;
  run.root->createNodes(3, added);
  Graph *sub = static_cast<vmr::GraphAbstract *>(run.root.get())->addSubGraph(1);
  ASSERT_NE(sub, nullptr);
  EXPECT_FALSE(run.run(VmrbBuilder().header(2, 0).subGraphCount(0).propertyCount(0).attributes(0, ""),
                       sub));
  std::string reason;
  run.parameters.get("import::error::reason", reason);
  EXPECT_EQ(reason, "rejected: the graph gave the new nodes the ids 3 to 4, not 0 to 1");
}

// What the host throws ends the import with a failure at the record it was
// made for; the graph keeps what was built, for its owner to release.
TEST(VMRBImport, AnExceptionFromTheGraphIsAFailureAtItsRecord) {
  // The three cases are a failed allocation, a standard exception with a text, and a thrown value
  // that is no exception object. Each has its own wording, but all must name the same record, and
  // none may leave importGraph() as an exception.
  struct Case {
    const char *name;
    std::function<void()> raise;
    const char *reason;
  };
  const std::vector<Case> cases = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "out of memory: reading edge 1000 of 2500"},
      {"runtime_error", [] { throw std::runtime_error("the disk is full"); },
       "failed: the disk is full (reading edge 1000 of 2500)"},
      {"int", [] { throw 7; }, "failed: an exception of unknown type (reading edge 1000 of 2500)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Import run;
    CallCountingGraph counting;
    // Throws at block 1, the second one, when the first 1000 edges already exist. The failure is
    // then reported at edge 1000, the first of the refused block, at byte 16 + 1000 * 8 = 8016:
    // the header, then 8 bytes for each edge before it. The 1000 edges of the first block must
    // still be in the graph.
    counting.beforeEdgeBlock = [&](std::size_t block) {
      if (block == 1)
        c.raise();
    };
    std::vector<IdPair> ends(2500, IdPair{0, 1});
    EXPECT_FALSE(run.run(
        VmrbBuilder().header(2, 2500).edges(ends).subGraphCount(0).propertyCount(0).attributes(0, ""),
        &counting));
    std::string reason;
    std::int64_t offset = -1;
    run.parameters.get("import::error::reason", reason);
    run.parameters.get("import::error::offset", offset);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(offset, 16 + 1000 * 8);
    EXPECT_EQ(counting.numberOfEdges(), 1000u);
  }
}

TEST(VMRBImport, AnyReservedHeaderBytesAndTrailingBytesAreIgnored) {
  Import run;
  ASSERT_TRUE(run.run(VmrbBuilder()
                          .header(2, 1, VMRB_MAGIC, 1, 0, 0xBEEF)
                          .edges({{1, 0}})
                          .subGraphCount(0)
                          .propertyCount(0)
                          .attributes(0, "")
                          .bytes("trailing garbage)")));
  std::int64_t end = -1;
  EXPECT_TRUE(run.parameters.get("import::end::offset", end));
  // The sum is 37: the header, one edge of 8 bytes, the subgraph count, the property count, and an
  // attribute record made of a 4-byte id and its \")\". The trailing text ends with another \")\",
  // which must not move this offset.
  EXPECT_EQ(end, 16 + 8 + 4 + 4 + 5) << "just after the last record's \")\"";
  EXPECT_EQ(run.root->numberOfNodes(), 2u);
  EXPECT_EQ(run.root->source(edge(0)).id, 1u);
}

// Five nodes 0..4 and five edges, the path 0-1-2-3-4 and a loop on 4.
VmrbBuilder fiveNodeHead() {
  // Returns the builder with only the header and edges written, so the caller has to go on with
  // the subgraph count. The loop, edge 4, is an edge whose two ends are one node.
  VmrbBuilder b;
  b.header(5, 5).edges({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}});
  return b;
}

// The ranges {4, 3} and {1, 0} have their first id above the last and add nothing, though each
// still takes its place in the record. The node ranges are also out of order, which must not
// matter. The nodes are sorted before the comparison, so their order in the subgraph is left open,
// while the edges must come as 3, 4.
TEST(VMRBImport, RangesAddTheirIdsAndEmptyRangesNothing) {
  Import run;
  ASSERT_TRUE(run.run(fiveNodeHead()
                          .subGraphCount(1)
                          .subgraph(3, 0, {{4, 3}, {2, 2}, {0, 0}}, {{1, 0}, {3, 4}})
                          .propertyCount(0)
                          .attributes(0, "")
                          .attributes(3, "")));
  Graph *sub = run.root->descendantGraph(3);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->getSuperGraph(), run.root.get());
  std::vector<unsigned int> nodes = idsOf(sub->nodeIterator());
  std::sort(nodes.begin(), nodes.end());
  EXPECT_THAT(nodes, ElementsAre(0u, 2u, 3u, 4u)) << "edges 3 and 4 bring their ends 3 and 4";
  EXPECT_THAT(idsOf(sub->edgeIterator()), ElementsAre(3u, 4u));
}

// Subgraph 2 lists only node 3 and edge 0, but edge 0 brings its ends 0 and 1, hence three nodes.
// Node 3 is not in the range of subgraph 1 and gets there only through its child. Subgraph 9 shows
// that ids may leave gaps and that a subgraph may be empty.
TEST(VMRBImport, NestedSubgraphsJoinTheirAncestors) {
  Import run;
  ASSERT_TRUE(run.run(fiveNodeHead()
                          .subGraphCount(3)
                          .subgraph(1, 0, {{0, 1}}, {})
                          .subgraph(2, 1, {{3, 3}}, {{0, 0}})
                          .subgraph(9, 2, {}, {})
                          .propertyCount(0)
                          .attributes(0, "")
                          .attributes(1, "")
                          .attributes(2, "")
                          .attributes(9, "")));
  Graph *one = run.root->descendantGraph(1);
  Graph *two = run.root->descendantGraph(2);
  Graph *nine = run.root->descendantGraph(9);
  ASSERT_TRUE(one && two && nine);
  EXPECT_EQ(two->getSuperGraph(), one);
  EXPECT_EQ(nine->getSuperGraph(), two);
  EXPECT_EQ(nine->numberOfNodes(), 0u);
  EXPECT_EQ(two->numberOfNodes(), 3u);
  EXPECT_EQ(two->numberOfEdges(), 1u);
  EXPECT_TRUE(one->containsNode(node(3))) << "a node of a subgraph is in its parent too";
  EXPECT_TRUE(one->containsEdge(edge(0)));
  EXPECT_FALSE(one->containsNode(node(4)));
}

TEST(VMRBImport, ManyRangesCrossTheBlockBoundaries) {
  // 2,500 single-node ranges over 2,500 nodes: three blocks of ranges.
  std::vector<IdPair> ranges;
  // Leaves out nodes 1, 4, 7 and so on up to 2497, which are 833 of the 2500, so 1667 ranges with
  // one node each remain. The empty range {2, 1} then fills the list up to 2500.
  for (std::uint32_t n = 0; n < 2500; n += 1)
    if (n % 3 != 1)
      ranges.push_back({n, n});
  while (ranges.size() < 2500)
    ranges.push_back({2, 1});
  Import run;
  ASSERT_TRUE(run.run(VmrbBuilder()
                          .header(2500, 0)
                          .subGraphCount(1)
                          .subgraph(1, 0, ranges, {})
                          .propertyCount(0)
                          .attributes(0, "")
                          .attributes(1, "")));
  Graph *sub = run.root->descendantGraph(1);
  ASSERT_NE(sub, nullptr);
  // The total is what covers the first seam between blocks: range 1000 holds node 1500, which is
  // not among the nodes checked one by one below. The second seam, at range 2000, falls among the
  // empty ranges that start at 1667.
  EXPECT_EQ(sub->numberOfNodes(), 1667u);
  for (std::uint32_t n : {0u, 999u, 1000u, 1001u, 1998u, 2001u, 2499u})
    EXPECT_EQ(sub->containsNode(node(n)), n % 3 != 1) << n;
}

} // namespace
