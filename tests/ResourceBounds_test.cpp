// What a hostile file can make the importer spend. A count or length that the
// rest of the file cannot back must fail without allocating for it; deep
// hierarchies and nested attribute sets must neither overflow the stack nor
// be refused below their documented bounds; a node count past the harness's
// cap never reaches the importer.
//
// This program counts the bytes of every operator new of the process (the
// plug-in and the host library included) while an import runs, and compares
// the peak of live bytes with the size of the file.

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "../fuzz/FuzzHarness.h"
#include <vemra/GraphAbstract.h>
#include "LoadedImporter.h"
#include "VmrbBuilder.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void noteAllocated(void *p) {
  if (!counting)
    return;
  const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes;
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}

void noteFreed(void *p) {
  if (counting && p != nullptr)
    liveBytes -= static_cast<long long>(malloc_usable_size(p));
}

} // namespace

void *operator new(std::size_t size) {
  void *p = std::malloc(size ? size : 1);
  if (p == nullptr)
    throw std::bad_alloc();
  noteAllocated(p);
  return p;
}
void operator delete(void *p) noexcept {
  noteFreed(p);
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  noteFreed(p);
  std::free(p);
}

using namespace vmrbtest;
using vmrbfuzz::ImportOutcome;

namespace {

/// Buffers of fixed size an import may hold whatever the file: the file
/// stream's and the reader's chunks, a block of records, a list's read chunk,
/// the graph and the plug-in object.
const long long FIXED_OVERHEAD = 256 * 1024;
/// Bytes allowed per byte of the file.
const long long PER_FILE_BYTE = 8;

/// Outcome, reason and peak live bytes of one import.
struct Measured {
  ImportOutcome outcome;
  std::string reason;
  long long peak;
};

Measured measureImport(const std::string &bytes,
                       std::uint32_t nodeCap = vmrbfuzz::MAX_NODE_COUNT) {
  vmrbfuzz::ImportRun run;
  run.nodeCap = nodeCap;
  liveBytes = 0;
  peakBytes = 0;
  counting = true;
  const ImportOutcome outcome = vmrbfuzz::importBytes(bytes, &run);
  counting = false;
  return {outcome, run.reason, peakBytes};
}

class ResourceBounds : public vmrbtest::LoadedImporterTest {};

const std::uint32_t HUGE_COUNT = 0x7FFFFFF0u;

// Two nodes, one edge, no subgraph: the start of most cases below.
VmrbBuilder smallGraph() {
  VmrbBuilder b;
  b.header(2, 1).edges({{0, 1}}).subGraphCount(0);
  return b;
}

// A property whose node default is the given bytes (a list or a string in
// binary form) and which has nothing else, so that the file ends inside it.
std::string propertyWithNodeDefault(const char *type, const std::string &defaultBytes) {
  VmrbBuilder b = smallGraph();
  b.propertyCount(1).propertyHead("p", 0, type).bytes(defaultBytes);
  return b.data();
}

std::string u32(std::uint32_t v) { return VmrbBuilder().u32(v).data(); }

struct LyingCount {
  const char *name;
  std::string bytes;
};

void PrintTo(const LyingCount &c, std::ostream *os) { *os << c.name; }

// Each file announces HUGE_COUNT of one thing and holds only a few bytes of it.
std::vector<LyingCount> lyingCounts() {
  std::vector<LyingCount> cases;
  cases.push_back({"EdgeCount", VmrbBuilder().header(2, HUGE_COUNT).edges({{0, 1}, {1, 0}}).data()});
  cases.push_back({"SubGraphCount",
                   VmrbBuilder().header(2, 0).subGraphCount(HUGE_COUNT).subgraph(1, 0, {}, {}).data()});
  cases.push_back({"NodeRangeCount", VmrbBuilder().header(2, 1).edges({{0, 1}}).subGraphCount(1)
                                         .u32(1).u32(0).u32(HUGE_COUNT).u32(0).u32(1).data()});
  cases.push_back({"EdgeRangeCount", VmrbBuilder().header(2, 1).edges({{0, 1}}).subGraphCount(1)
                                         .u32(1).u32(0).u32(0).u32(HUGE_COUNT).u32(0).u32(0).data()});
  cases.push_back({"PropertyCount", smallGraph().propertyCount(HUGE_COUNT).data()});
  cases.push_back({"PropertyNameLength",
                   smallGraph().propertyCount(1).u32(HUGE_COUNT).bytes("name").data()});
  cases.push_back({"TypeNameLength", smallGraph().propertyCount(1).str("p").u32(0)
                                         .u32(HUGE_COUNT).bytes("col").data()});
  {
    VmrbBuilder b = smallGraph();
    b.propertyCount(1).propertyHead("p", 0, TYPE_COLOR).colorValue(0, 0, 0, 0).colorValue(0, 0, 0, 0);
    b.valueCount(HUGE_COUNT).nodeRecord(0).colorValue(1, 1, 1, 1);
    cases.push_back({"FixedSizeValueCount", b.data()});
  }
  {
    VmrbBuilder b = smallGraph();
    b.propertyCount(1).propertyHead("p", 0, TYPE_STRING).stringValue("").stringValue("");
    b.valueCount(HUGE_COUNT).nodeRecord(0).stringValue("v");
    cases.push_back({"VariableSizeValueCount", b.data()});
  }
  cases.push_back({"StringLength", propertyWithNodeDefault(TYPE_STRING, u32(HUGE_COUNT) + "abc")});
  cases.push_back({"PathStringLength",
                   smallGraph().propertyCount(1).propertyHead("viewFont", 0, TYPE_STRING)
                       .u32(HUGE_COUNT).bytes("VemraBitmapDir/").data()});
  cases.push_back({"StringListCount",
                   propertyWithNodeDefault(TYPE_STRING_LIST, u32(HUGE_COUNT) + u32(1) + "a")});
  cases.push_back({"StringListElementLength",
                   propertyWithNodeDefault(TYPE_STRING_LIST, u32(1) + u32(HUGE_COUNT) + "a")});
  cases.push_back({"BooleanListCount",
                   propertyWithNodeDefault(TYPE_BOOLEAN_LIST, u32(HUGE_COUNT) + "\x01")});
  cases.push_back({"IntegerListCount",
                   propertyWithNodeDefault(TYPE_INTEGER_LIST, u32(HUGE_COUNT) + u32(7))});
  cases.push_back({"CoordListCount",
                   propertyWithNodeDefault(TYPE_COORD_LIST, u32(HUGE_COUNT) + std::string(12, '\0'))});
  {
    // An edge of a layout is a list of bends, read one by one from the file.
    VmrbBuilder b = smallGraph();
    b.propertyCount(1).propertyHead("p", 0, TYPE_LAYOUT).coordValue(0, 0, 0).coordList({});
    b.valueCount(0).valueCount(1).edgeRecord(0).u32(HUGE_COUNT).coordValue(1, 1, 1);
    cases.push_back({"EdgeBendCount", b.data()});
  }
  {
    VmrbBuilder b = smallGraph();
    b.propertyCount(1).propertyHead("g", 0, TYPE_GRAPH).graphIdValue(0).u32(HUGE_COUNT).u32(0);
    cases.push_back({"EdgeSetCount", b.data()});
  }
  return cases;
}

class LyingCountTest : public ResourceBounds, public ::testing::WithParamInterface<LyingCount> {};

TEST_P(LyingCountTest, FailsAsTruncatedWithinTheDataPresent) {
  const std::string &bytes = GetParam().bytes;
  const Measured m = measureImport(bytes);
  EXPECT_EQ(m.outcome, ImportOutcome::Failed);
  EXPECT_EQ(m.reason.rfind("truncated", 0), 0u) << m.reason;
  EXPECT_LE(m.peak, PER_FILE_BYTE * static_cast<long long>(bytes.size()) + FIXED_OVERHEAD)
      << "peak live bytes for a file of " << bytes.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(ResourceBounds, LyingCountTest, ::testing::ValuesIn(lyingCounts()),
                         [](const ::testing::TestParamInfo<LyingCount> &info) {
                           return std::string(info.param.name);
                         });

// Nodes carry no data, so a tiny file may announce billions: the harness
// stands for the host that refuses such a graph before the import starts.
TEST_F(ResourceBounds, NodeCapLetsThroughOnlyHeadersWithinIt) {
  const std::uint32_t cap = vmrbfuzz::MAX_NODE_COUNT;
  const std::string withinCap = VmrbBuilder().header(cap, 0).data();
  const std::string pastCap = VmrbBuilder().header(cap + 1, 0).data();
  const std::string allBits = VmrbBuilder().header(0xFFFFFFFFu, 0).data();
  const auto within = [](const std::string &b, std::size_t size) {
    return vmrbfuzz::withinNodeCap(reinterpret_cast<const std::uint8_t *>(b.data()), size);
  };
  EXPECT_TRUE(within(withinCap, withinCap.size()));
  EXPECT_FALSE(within(pastCap, pastCap.size()));
  EXPECT_FALSE(within(allBits, allBits.size()));
  // A header cut before its node count is the importer's to refuse.
  EXPECT_TRUE(within(allBits, 11));
  EXPECT_FALSE(within(allBits, 12));
}

TEST_F(ResourceBounds, NodeCountPastTheCapNeverReachesTheImporter) {
  VmrbBuilder b;
  b.header(0xFFFFFFFFu, 0).subGraphCount(0).propertyCount(0).attributes(0, "");
  const Measured refused = measureImport(b.data());
  EXPECT_EQ(refused.outcome, ImportOutcome::Refused);
  EXPECT_EQ(refused.peak, 0);
  // Nothing is left behind that would spoil the next import.
  EXPECT_EQ(measureImport(VmrbBuilder::emptyGraph().data()).outcome, ImportOutcome::Imported);
}

// Past the harness, the importer itself makes the largest count cost no
// memory of its own: nodes are created a block of ids at a time, and the
// root only counts them.
TEST_F(ResourceBounds, TheLargestNodeCountCostsOnlyABlockOfIds) {
  VmrbBuilder b;
  b.header(0xFFFFFFFFu, 0).subGraphCount(0).propertyCount(0).attributes(0, "");
  const Measured m = measureImport(b.data(), 0xFFFFFFFFu);
  EXPECT_EQ(m.outcome, ImportOutcome::Imported) << m.reason;
  EXPECT_LE(m.peak, 1024 * 1024) << "peak live bytes";
}

// Subgraph i + 1 is a child of subgraph i, and every one holds node i % 4 and
// the edge: each addition walks up to ancestors that may lack the element.
TEST_F(ResourceBounds, ChainOfOneHundredThousandNestedSubgraphs) {
  const std::uint32_t depth = 100000;
  VmrbBuilder b;
  b.header(4, 1).edges({{0, 1}}).subGraphCount(depth);
  for (std::uint32_t id = 1; id <= depth; ++id)
    b.subgraph(id, id - 1, {{id % 4, id % 4}}, {{0, 0}});
  b.propertyCount(0);
  for (std::uint32_t id = 0; id <= depth; ++id)
    b.attributes(id, "");
  vmrbfuzz::ImportRun run;
  run.inspect = [&](vmr::Graph &root) {
    const vmr::Graph *deepest = root.descendantGraph(depth);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->getSuperGraph()->getId(), depth - 1);
    // Node 0 of its own and the edge's ends 0 and 1; its parent adds node 3.
    EXPECT_EQ(deepest->numberOfNodes(), 2u);
    EXPECT_EQ(root.descendantGraph(depth - 1)->numberOfNodes(), 3u);
    EXPECT_EQ(root.descendantGraph(1)->numberOfNodes(), 4u);
    EXPECT_EQ(root.descendantGraph(1)->numberOfEdges(), 1u);
  };
  EXPECT_EQ(vmrbfuzz::importBytes(b.data(), &run), ImportOutcome::Imported) << run.reason;
}

// The cheapest subgraph record is 16 bytes; a million of them, nested one in
// the other, must build and be destroyed without recursion.
TEST_F(ResourceBounds, MillionSubgraphRecordsWithEmptyRanges) {
  const std::uint32_t count = 1000000;
  VmrbBuilder b;
  b.header(0, 0).subGraphCount(count);
  for (std::uint32_t id = 1; id <= count; ++id)
    b.subgraph(id, id - 1, {}, {});
  b.propertyCount(0);
  for (std::uint32_t id = 0; id <= count; ++id)
    b.attributes(id, "");
  vmrbfuzz::ImportRun run;
  run.inspect = [&](vmr::Graph &root) {
    const vmr::Graph *deepest = root.descendantGraph(count);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->getSuperGraph()->getId(), count - 1);
  };
  EXPECT_EQ(vmrbfuzz::importBytes(b.data(), &run), ImportOutcome::Imported) << run.reason;
}

// levels data sets, each the only entry of the one around it, as the root's
// attributes.
std::string nestedAttributes(unsigned int levels) {
  std::string text;
  for (unsigned int i = 0; i < levels; ++i)
    text += "(dataset \"k\" ";
  text += "(integer \"deepest\" 1)";
  text += std::string(levels, ')');
  VmrbBuilder b;
  b.header(0, 0).subGraphCount(0).propertyCount(0).attributes(0, text);
  return b.data();
}

TEST_F(ResourceBounds, AttributeSetsNestedAtTheLimitAreRead) {
  const unsigned int levels = vmr::DataSet::MAX_NESTING;
  ASSERT_EQ(levels, 64u);
  vmrbfuzz::ImportRun run;
  run.inspect = [&](vmr::Graph &root) {
    vmr::DataSet set = root.getAttributes();
    for (unsigned int i = 0; i < levels; ++i) {
      vmr::DataSet inner;
      ASSERT_TRUE(set.get("k", inner)) << "level " << i + 1;
      set = inner;
    }
    int deepest = 0;
    EXPECT_TRUE(set.get("deepest", deepest));
    EXPECT_EQ(deepest, 1);
  };
  EXPECT_EQ(vmrbfuzz::importBytes(nestedAttributes(levels), &run), ImportOutcome::Imported)
      << run.reason;
}

TEST_F(ResourceBounds, AttributeSetsNestedPastTheLimitAreRefused) {
  vmrbfuzz::ImportRun run;
  EXPECT_EQ(vmrbfuzz::importBytes(nestedAttributes(vmr::DataSet::MAX_NESTING + 1), &run),
            ImportOutcome::Failed);
  EXPECT_EQ(run.reason.rfind("malformed", 0), 0u) << run.reason;
}

} // namespace
