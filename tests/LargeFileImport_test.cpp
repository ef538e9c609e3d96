// Files of a few megabytes: the size at which the reader copies the file
// ahead in a second thread and a property's array grows past the slab size
// at which its next slab is made resident in the background. What such an
// import builds must be what the file says, wherever it stops: at the end,
// at a defect deep inside, or where the file is cut. The ThreadSanitizer
// build runs these together with the tests of those two threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../fuzz/FuzzHarness.h"
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include "LoadedImporter.h"
#include "VmrbBuilder.h"

using namespace vmrbtest;
using vmrbfuzz::ImportOutcome;

namespace {

const std::uint32_t NODES = 200000;
const std::uint32_t EDGES = 300000;

vmrbtest::IdPair endsOf(std::uint32_t edge) { return {edge % NODES, (edge * 7 + 1) % NODES}; }

double valueOf(std::uint32_t node) { return 0.5 * node - 1000; }

/// NODES nodes, EDGES edges, one subgraph over half of them and a double
/// property with a value for every node: about 4.8 MB. With badEdge below
/// EDGES, that edge's target is the node count.
std::string largeFile(std::uint32_t badEdge = EDGES) {
  std::vector<IdPair> ends;
  ends.reserve(EDGES);
  for (std::uint32_t e = 0; e < EDGES; ++e)
    ends.push_back(e == badEdge ? IdPair{0, NODES} : endsOf(e));
  VmrbBuilder b;
  b.header(NODES, EDGES).edges(ends).subGraphCount(1).subgraph(1, 0, {{0, NODES / 2 - 1}}, {});
  b.propertyCount(1).propertyHead("weight", 0, TYPE_DOUBLE).doubleValue(0).doubleValue(0);
  b.valueCount(NODES);
  for (std::uint32_t n = 0; n < NODES; ++n)
    b.nodeRecord(n).doubleValue(valueOf(n));
  b.valueCount(0).attributes(0, "(string \"name\" \"large\")").attributes(1, "");
  return b.data();
}

class LargeFileImport : public LoadedImporterTest {};

TEST_F(LargeFileImport, BuildsWhatTheFileSays) {
  const std::string bytes = largeFile();
  ASSERT_GT(bytes.size(), 2u * 1024 * 1024);
  vmrbfuzz::ImportRun run;
  run.checkValues = true;
  run.inspect = [](vmr::Graph &root) {
    ASSERT_EQ(root.numberOfNodes(), NODES);
    ASSERT_EQ(root.numberOfEdges(), EDGES);
    for (std::uint32_t e = 0; e < EDGES; e += 997) {
      EXPECT_EQ(root.source(vmr::edge(e)).id, endsOf(e).first) << "edge " << e;
      EXPECT_EQ(root.target(vmr::edge(e)).id, endsOf(e).second) << "edge " << e;
    }
    vmr::DoubleProperty *weight = dynamic_cast<vmr::DoubleProperty *>(root.localProperty("weight"));
    ASSERT_NE(weight, nullptr);
    std::uint32_t wrong = 0;
    for (std::uint32_t n = 0; n < NODES; ++n)
      wrong += weight->getNodeValue(vmr::node(n)) != valueOf(n);
    EXPECT_EQ(wrong, 0u);
    ASSERT_NE(root.descendantGraph(1), nullptr);
    EXPECT_GE(root.descendantGraph(1)->numberOfNodes(), NODES / 2);
  };
  EXPECT_EQ(vmrbfuzz::importBytes(bytes, &run), ImportOutcome::Imported) << run.reason;
}

// The reader stops with most of the file unread, and the thread reading
// ahead with it.
TEST_F(LargeFileImport, DefectDeepInsideStopsTheImportThere) {
  const std::uint32_t badEdge = EDGES - 1000;
  vmrbfuzz::ImportRun run;
  EXPECT_EQ(vmrbfuzz::importBytes(largeFile(badEdge), &run), ImportOutcome::Failed);
  EXPECT_EQ(run.reason.rfind("malformed: edge " + std::to_string(badEdge) + " target", 0), 0u)
      << run.reason;
}

TEST_F(LargeFileImport, CutFileFailsAsTruncated) {
  const std::string bytes = largeFile();
  for (const std::size_t length : {std::size_t(3u * 1024 * 1024 + 5), bytes.size() - 1}) {
    vmrbfuzz::ImportRun run;
    EXPECT_EQ(vmrbfuzz::importBytes(bytes.substr(0, length), &run), ImportOutcome::Failed) << length;
    EXPECT_EQ(run.reason.rfind("truncated", 0), 0u) << length << ": " << run.reason;
  }
}

// A file on disk and one spooled from a pipe read the same as a memory file;
// the pipe itself is never read as a file.
TEST_F(LargeFileImport, EveryWayToTheFile) {
  const std::string bytes = largeFile();
  for (const vmrbfuzz::InputWay way : {vmrbfuzz::InputWay::RegularFile, vmrbfuzz::InputWay::SpooledPipe}) {
    vmrbfuzz::ImportRun run;
    run.way = way;
    EXPECT_EQ(vmrbfuzz::importBytes(bytes, &run), ImportOutcome::Imported) << run.reason;
  }
  vmrbfuzz::ImportRun run;
  run.way = vmrbfuzz::InputWay::Pipe;
  EXPECT_EQ(vmrbfuzz::importBytes(bytes, &run), ImportOutcome::Failed);
  EXPECT_EQ(run.reason.rfind("unreadable: ", 0), 0u) << run.reason;
  EXPECT_NE(run.reason.find("is not a regular file"), std::string::npos) << run.reason;
}

} // namespace
