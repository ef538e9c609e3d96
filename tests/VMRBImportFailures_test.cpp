// Every way a file can fail the import: the two failures told to the user,
// the silent ones (one defect per file), and the record of the first
// problem that the run's data set receives.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/Log.h>
#include <vemra/PluginContext.h>
#include <vemra/ProgressReporter.h>
#include "VMRBExportImport.h"
#include "VmrbBuilder.h"

using namespace vmrbtest;
using ::testing::ElementsAre;
using vmr::edge;
using vmr::Graph;
using vmr::node;

namespace {

// The host's error stream, captured for one test.
class CapturedErrors {
public:
  // The host is given a pointer to the member text, not a copy, so this object has to stay in
  // place for as long as anything logs. Two of them must not overlap: the second would redirect
  // the first one's output, and either destructor ends the capture for both.
  CapturedErrors() { vmr::setErrorStream(&text); }
  ~CapturedErrors() { vmr::setErrorStream(nullptr); }
  std::string str() const { return text.str(); }

private:
  std::ostringstream text;
};

// Holds everything one import needs, so that a test can inspect it afterwards. The graph and the
// data set survive from one run to the next on the same object, which is what lets a test check
// how a second import treats the record left by the first.
struct Import {
  std::unique_ptr<Graph> root{vmr::newGraph()};
  vmr::DataSet parameters;
  vmr::RecordingProgressReporter progress;
  TempFile file;
  CapturedErrors errors;

  // The importer receives the address of parameters and writes its failure record there, which is
  // where reason() and offset() find it. A reporter passed in replaces progress altogether, so
  // progress.calls() tells nothing about such a run.
  bool runOn(const std::string &path, vmr::ProgressReporter *reporter = nullptr) {
    parameters.set("file::filename", path);
    vmr::AlgorithmContext context(root.get(), &parameters, reporter ? reporter : &progress);
    return VMRBImport(&context).importGraph();
  }
  bool run(const VmrbBuilder &bytes, vmr::ProgressReporter *reporter = nullptr) {
    EXPECT_TRUE(bytes.writeTo(file.path()));
    return runOn(file.path(), reporter);
  }
  // The calls of an import that got past opening and told the user nothing more. Tests compare the
  // whole list with it, so an unexpected reportError or errorMessage fails them too. Progress
  // calls do not appear in the list unless recordProgress(true) was set, as the long edge files
  // below show.
  std::vector<std::string> loadingCalls(const std::string &path) const {
    return {"enablePreview(false)", "setMessage(Loading " + path + "...)"};
  }
  std::string reason() const {
    std::string r;
    parameters.get("import::error::reason", r);
    return r;
  }
  std::int64_t offset() const {
    // Starts at -1, which no file position can be, so that a missing record is not mistaken for
    // offset 0, a value some cases expect.
    std::int64_t at = -1;
    parameters.get("import::error::offset", at);
    return at;
  }
};

// One message has to arrive in three forms: bare at the reporter, with a newline on the error
// stream, and behind "unreadable: " in the record. The exact list of calls also shows that the
// failure comes before enablePreview and the loading message.
TEST(VMRBImportReported, AMissingFileIsToldWithTheSystemsText) {
  Import run;
  const std::string path = run.file.path() + ".absent";
  EXPECT_FALSE(run.runOn(path));
  const std::string message = path + ": No such file or directory";
  EXPECT_THAT(run.progress.calls(), ElementsAre("reportError(" + message + ")", "errorMessage()"))
      << "no loading message for a file that is not there";
  EXPECT_EQ(run.errors.str(), message + "\n");
  EXPECT_EQ(run.root->numberOfNodes(), 0u);
  EXPECT_EQ(run.reason(), "unreadable: " + message);
}

TEST(VMRBImportReported, AnIncompatibleHeaderIsToldAfterTheLoadingMessage) {
  struct Case {
    const char *name;
    std::uint32_t magic;
    std::uint8_t major, minor;
  };
  // Each case spoils one header field and leaves the other two acceptable. Major is tried on both
  // sides of 1, and a minor of 1 is refused as well, so a newer minor version is not read as if it
  // were 1.0.
  for (const Case &c : {Case{"magic", 0x22794C1C, 1, 0}, Case{"major 2", VMRB_MAGIC, 2, 0},
                        Case{"major 0", VMRB_MAGIC, 0, 0}, Case{"minor 1", VMRB_MAGIC, 1, 1}}) {
    SCOPED_TRACE(c.name);
    Import run;
    VmrbBuilder b;
    // The sections after the header are complete, so only the header can be the cause. It promises
    // one node, and the check for zero nodes below therefore proves that nothing was created
    // before the refusal.
    b.header(1, 0, c.magic, c.major, c.minor).subGraphCount(0).propertyCount(0).attributes(0, "");
    EXPECT_FALSE(run.run(b));
    std::vector<std::string> expected = run.loadingCalls(run.file.path());
    expected.push_back("reportError(file is not compatible)");
    expected.push_back("errorMessage()");
    EXPECT_EQ(run.progress.calls(), expected);
    EXPECT_EQ(run.errors.str(), "file is not compatible\n");
    EXPECT_EQ(run.root->numberOfNodes(), 0u);
  }
}

TEST(VMRBImportSilent, AFileThatCannotBeReadFailsAfterTheLoadingMessage) {
  Import run;
  // A directory exists, so the import gets as far as the loading message, but it has no bytes to
  // read as a file. Unlike the missing file above, this failure reaches neither the reporter nor
  // the error stream.
  const std::string folder = run.file.path() + ".d";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_FALSE(run.runOn(folder));
  EXPECT_EQ(run.progress.calls(), run.loadingCalls(folder));
  EXPECT_EQ(run.errors.str(), "");
  rmdir(folder.c_str());
}

TEST(VMRBImportSilent, WithoutAFileNameNothingIsOpened) {
  // Set up by hand because Import::runOn always stores file::filename, and this test needs the
  // parameter to be absent. The loading message then has an empty path between "Loading " and the
  // dots.
  std::unique_ptr<Graph> root(vmr::newGraph());
  vmr::DataSet parameters;
  vmr::RecordingProgressReporter progress;
  CapturedErrors errors;
  vmr::AlgorithmContext context(root.get(), &parameters, &progress);
  EXPECT_FALSE(VMRBImport(&context).importGraph());
  EXPECT_THAT(progress.calls(), ElementsAre("enablePreview(false)", "setMessage(Loading ...)"));
  EXPECT_EQ(errors.str(), "");
  std::string reason;
  EXPECT_TRUE(parameters.get("import::error::reason", reason));
  EXPECT_EQ(reason, "unreadable: no file::filename parameter");
}

TEST(VMRBImportSilent, AFileEndingInTheThirdEdgeBlockKeepsWhatWasBuilt) {
  // 2,000 whole edges and half of the next one.
  std::vector<IdPair> ends(2000, IdPair{0, 2});
  Import run;
  // The header promises 2,500 edges, but after 2,000 whole ones only a four-byte source id
  // follows. Edges are read in blocks of 1,000, so two blocks are already in the graph when the
  // third comes up short, and they stay there. The recorded offset is 16016, where the broken edge
  // begins, not the end of the file at 16020.
  EXPECT_FALSE(run.run(VmrbBuilder().header(3, 2500).edges(ends).u32(1)));
  EXPECT_EQ(run.progress.calls(), run.loadingCalls(run.file.path()));
  EXPECT_EQ(run.errors.str(), "");
  EXPECT_EQ(run.root->numberOfNodes(), 3u);
  EXPECT_EQ(run.root->numberOfEdges(), 2000u);
  EXPECT_EQ(run.reason(), "truncated: file ends inside edge 2000 of 2500");
  EXPECT_EQ(run.offset(), 16 + 2000 * 8);
}

TEST(VMRBImportSilent, AGraphThatIsNotEmptyIsRefusedBeforeAnythingChanges) {
  Import run;
  std::vector<node> added;
  run.root->createNodes(1, added);
  // The file is valid and carries a subgraph, a property and an attribute, so each of these would
  // leave a trace if the import started work before noticing the node already in the graph.
  VmrbBuilder b;
  b.header(2, 0).subGraphCount(1).subgraph(1, 0, {{0, 1}}, {}).propertyCount(1);
  b.propertyHead("w", 0, TYPE_INTEGER).intValue(0).intValue(0).valueCount(0).valueCount(0);
  b.attributes(0, "(integer \"a\" 1)").attributes(1, "");
  EXPECT_FALSE(run.run(b));
  EXPECT_EQ(run.root->numberOfNodes(), 1u);
  EXPECT_TRUE(run.root->subGraphs().empty());
  EXPECT_TRUE(run.root->localPropertyNames().empty());
  EXPECT_FALSE(run.root->getAttributes().exist("a"));
  EXPECT_EQ(run.reason(), "rejected: the graph to fill is not empty (1 nodes, 0 edges)");
}

// --- One defect per file ---

struct Defect {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as googletest requires.
  const char *name;
  // A function rather than finished bytes: the file is built when its own test runs, and the table
  // stays cheap to set up.
  std::function<VmrbBuilder()> file;
  // "truncated" or "malformed"
  const char *kind;
  // The whole recorded reason and offset, where a case pins them.
  const char *reason = nullptr;
  // A negative offset means that the case does not pin one. Zero cannot serve for that, because
  // HeaderCutShort really expects 0.
  std::int64_t offset = -1;
};

// Googletest prints a parameter through this operator when a case fails; without it the output
// would be a dump of the struct's bytes.
std::ostream &operator<<(std::ostream &os, const Defect &d) { return os << d.name; }

// Two nodes, one edge 0 -> 1; the sections after the edges follow.
VmrbBuilder twoNodes() {
  // The header takes 16 bytes and the edge 8, so whatever a case appends starts at byte 24. Many
  // offsets in the table are counted from here, and a change to this prefix shifts them all.
  VmrbBuilder b;
  b.header(2, 1).edges({{0, 1}});
  return b;
}

VmrbBuilder noSubgraphs() {
  // Adds a four-byte count to twoNodes, so the property count lies at byte 28 and the first
  // property or attribute record at byte 32.
  VmrbBuilder b = twoNodes();
  b.subGraphCount(0);
  return b;
}

VmrbBuilder oneProperty(const std::string &name, const std::string &typeName) {
  VmrbBuilder b = noSubgraphs();
  b.propertyCount(1).propertyHead(name, 0, typeName);
  return b;
}

// "flag": 2,500 boolean node records, record `bad` holding the byte `value`.
VmrbBuilder flags(std::uint32_t bad, std::uint8_t value) {
  // Passing NO_ID as bad gives a file without a defect, since n never gets that high.
  // FixedSizeValuesCutShort does so and then cuts the bytes: each record is 5 bytes long, a
  // four-byte id and the value, so 53 + 1600 * 5 + 3 ends the file inside the id of record 1600.
  VmrbBuilder b;
  b.header(2500, 0).subGraphCount(0).propertyCount(1);
  b.propertyHead("flag", 0, TYPE_BOOLEAN).boolValue(false).boolValue(false).valueCount(2500);
  for (std::uint32_t n = 0; n < 2500; ++n)
    b.nodeRecord(n).u8(n == bad ? value : 1);
  b.valueCount(0).attributes(0, "");
  return b;
}

const std::vector<Defect> &defects() {
  // Pinned offsets name the field at fault. With one subgraph after twoNodes, its id is at 28, its
  // parent at 32, the number of node ranges at 36 and the first range at 40. Ranges include both
  // ends: {0, 2} on two nodes fails at 44, on its last id, while {0, 1} would be accepted. A range
  // whose first id exceeds its last, such as {5, 1}, holds nothing but is still checked.
  static const std::vector<Defect> table = {
      // Header, edges, subgraphs.
      {"HeaderCutShort", [] { return VmrbBuilder().bytes(VmrbBuilder::emptyGraph().data().substr(0, 10)); },
       "truncated", "truncated: file ends inside the header", 0},
      {"EdgeTargetBeyondNodeCount",
       [] {
         // Seven good edges come first, so the message must name the right one. Edge 7 starts at
         // 16 + 7 * 8 = 72 and its target is the second id in the pair, hence offset 76.
         std::vector<IdPair> ends(8, IdPair{1, 2});
         ends[7].second = 12;
         VmrbBuilder b;
         b.header(10, 8).edges(ends).subGraphCount(0).propertyCount(0).attributes(0, "");
         return b;
       },
       "malformed", "malformed: edge 7 target 12 >= node count 10", 16 + 7 * 8 + 4},
      {"EdgeSourceBeyondNodeCount",
       [] {
         // Two nodes have the ids 0 and 1, so 2 is the smallest source that must be refused. The
         // source is the first id of the pair, so the offset is the start of the edge itself.
         VmrbBuilder b;
         b.header(2, 1).edges({{2, 0}}).subGraphCount(0).propertyCount(0).attributes(0, "");
         return b;
       },
       "malformed", "malformed: edge 0 source 2 >= node count 2", 16},
      {"SubgraphCountMissing", [] { return twoNodes(); }, "truncated",
       "truncated: file ends inside the subgraph count", 24},
      {"SubgraphRecordCutShort", [] { return twoNodes().subGraphCount(1).u32(1); }, "truncated"},
      {"ParentDefinedLater",
       [] { return twoNodes().subGraphCount(2).subgraph(1, 2, {}, {}).subgraph(2, 0, {}, {}); },
       "malformed", "malformed: subgraph 1 parent 2 names no graph", 32},
      {"SubgraphIdZero", [] { return twoNodes().subGraphCount(1).subgraph(0, 0, {}, {}); },
       "malformed", "malformed: subgraph id 0 is 0 or already used", 28},
      {"SubgraphIdUsedTwice",
       [] { return twoNodes().subGraphCount(2).subgraph(4, 0, {}, {}).subgraph(4, 0, {}, {}); },
       "malformed"},
      {"NodeRangeCountMissing", [] { return twoNodes().subGraphCount(1).u32(1).u32(0); },
       "truncated"},
      {"NodeRangesCutShort",
       [] { return twoNodes().subGraphCount(1).u32(1).u32(0).u32(2).u32(0).u32(1).u32(1); },
       "truncated", "truncated: file ends inside node range 1 of 2 of subgraph 1", 48},
      {"NodeRangeBeyondNodeCount", [] { return twoNodes().subGraphCount(1).subgraph(1, 0, {{0, 2}}, {}); },
       "malformed", "malformed: node range 0 of subgraph 1 id 2 >= node count 2", 44},
      {"EmptyNodeRangeBeyondNodeCount",
       [] { return twoNodes().subGraphCount(1).subgraph(1, 0, {{5, 1}}, {}); }, "malformed"},
      {"NodeRangeEndingAtTheInvalidId",
       [] { return twoNodes().subGraphCount(1).subgraph(1, 0, {{1, NO_ID}}, {}); }, "malformed",
       "malformed: node range 0 of subgraph 1 ends at 4294967295", 44},
      {"EdgeRangeBeyondEdgeCount",
       [] { return twoNodes().subGraphCount(1).subgraph(1, 0, {}, {{1, 1}}); }, "malformed",
       "malformed: edge range 0 of subgraph 1 id 1 >= edge count 1", 44},
      // Properties.
      {"PropertyCountMissing", [] { return noSubgraphs(); }, "truncated"},
      {"NameLongerThanTheFile",
       [] { return noSubgraphs().propertyCount(1).u32(1000000).bytes("abc"); }, "truncated",
       "truncated: the name of property 0 of 1 is 1000000 bytes, 3 remain", 32},
      {"NameLongerThanWhatRemainsButNotThanTheFile",
       [] {
         // A first property of 5,000 bytes leaves the file larger than the
         // second name, but what remains of it is not.
         VmrbBuilder b = noSubgraphs();
         // The first property ends at byte 5069, where the second name's length is stored. That
         // length, 3000, is less than the whole file of 5076 bytes but more than the 3 bytes left
         // after it, so a check against the file size alone would let it through.
         b.propertyCount(2).propertyHead("big", 0, TYPE_STRING).stringValue(std::string(5000, 'a'));
         b.stringValue("").valueCount(0).valueCount(0).u32(3000).bytes("abc");
         return b;
       },
       "truncated", "truncated: the name of property 1 of 2 is 3000 bytes, 3 remain", 5069},
      {"TypeNameLongerThanTheFile",
       [] { return noSubgraphs().propertyCount(1).str("p").u32(0).u32(0xFFFFFFF0u); },
       "truncated"},
      {"PropertyGraphUnknown", [] { return noSubgraphs().propertyCount(1).str("p").u32(3); },
       "malformed", "malformed: property \"p\" graph 3 names no graph", 37},
      {"TypeNameUnknown",
       [] {
         return oneProperty("p", "colour").colorValue(0, 0, 0, 0).colorValue(0, 0, 0, 0);
       },
       "malformed", "malformed: property \"p\" type \"colour\" is unknown", 41},
      {"TypeNameDiffersInCase", [] { return oneProperty("p", "Color"); }, "malformed"},
      {"PathPropertyNotAString",
       [] {
         // Complete and readable as a colour property; what fails is the rule that a path property
         // such as viewFont must have the string type.
         return oneProperty("viewFont", TYPE_COLOR)
             .colorValue(0, 0, 0, 0)
             .colorValue(0, 0, 0, 0)
             .valueCount(0)
             .valueCount(0)
             .attributes(0, "");
       },
       "malformed", "malformed: path property \"viewFont\" has type \"color\", not \"string\""},
      {"NodeDefaultUnreadable", [] { return oneProperty("b", TYPE_BOOLEAN).u8(2).u8(0); },
       "malformed", "malformed: the node default of property \"b\" cannot be read"},
      {"EdgeDefaultCutShort", [] { return oneProperty("c", TYPE_COLOR).colorValue(1, 2, 3, 4).u8(9); },
       "truncated", "truncated: file ends inside the edge default of property \"c\""},
      {"PathDefaultCutShort", [] { return oneProperty("viewTexture", TYPE_STRING).u32(40).bytes("tex"); },
       "truncated"},
      {"NodeValueCountMissing", [] { return oneProperty("i", TYPE_INTEGER).intValue(0).intValue(0); },
       "truncated"},
      {"FixedSizeValueUnreadableInsideABlock", [] { return flags(1500, 7); }, "malformed",
       "malformed: node value 1500 of 2500 of property \"flag\" cannot be read"},
      {"FixedSizeValueUnreadableAtTheEndOfABlock", [] { return flags(999, 2); }, "malformed",
       "malformed: node value 999 of 2500 of property \"flag\" cannot be read"},
      {"FixedSizeValuesCutShort", [] {
         // The records start at byte 53, after the property's head and count.
         return VmrbBuilder().bytes(flags(NO_ID, 0).data().substr(0, 53 + 1600 * 5 + 3));
       },
       "truncated", "truncated: file ends inside node value 1600 of 2500 of property \"flag\""},
      {"VariableSizeValueUnreadable",
       [] {
         // The list is written by hand because boolList could not express a 5. Its length and
         // first element are good, so the failure has to come from checking each element, not just
         // the length.
         return oneProperty("bl", TYPE_BOOLEAN_LIST)
             .boolList({})
             .boolList({})
             .valueCount(1)
             .nodeRecord(0)
             .u32(2)
             .u8(1)
             .u8(5)
             .valueCount(0)
             .attributes(0, "");
       },
       "malformed", "malformed: node value 0 of 1 of property \"bl\" cannot be read"},
      {"VariableSizeValueCutShort",
       [] {
         // Record 0 is whole, so the reason has to count on to record 1, whose string claims 10
         // bytes where only 3 follow.
         return oneProperty("s", TYPE_STRING).stringValue("").stringValue("").valueCount(2)
             .nodeRecord(0).stringValue("x").nodeRecord(1).u32(10).bytes("abc");
       },
       "truncated", "truncated: file ends inside node value 1 of 2 of property \"s\""},
      {"PathValueCutShort",
       [] {
         // Puts the cut in an edge value: the node value count is 0 and the edge count follows it.
         // Only the kind of failure is checked here.
         return oneProperty("viewFont", TYPE_STRING).stringValue("").stringValue("")
             .valueCount(0).valueCount(1).edgeRecord(0).u32(10).bytes("abc");
       },
       "truncated"},
      {"GraphValueNamesNoGraph",
       [] {
         // The file defines no subgraphs, so the id 8 matches nothing although its bytes are well
         // formed.
         return oneProperty("g", TYPE_GRAPH).graphIdValue(0).edgeSetValue({}).valueCount(1)
             .nodeRecord(1).graphIdValue(8).valueCount(0).attributes(0, "");
       },
       "malformed", "malformed: node value 0 of 1 of property \"g\" cannot be read"},
      // Attributes.
      {"AttributeGraphUnknown", [] { return noSubgraphs().propertyCount(0).attributes(5, ""); },
       "malformed", "malformed: attribute record 0 of 1 graph 5 names no graph", 32},
      {"AttributeRecordMissing",
       [] {
         // One subgraph besides the root means two attribute records, one for each graph. Only the
         // root's is written, so the file ends where record 1 should begin.
         return twoNodes().subGraphCount(1).subgraph(1, 0, {}, {}).propertyCount(0).attributes(0, "");
       },
       "truncated", "truncated: file ends inside attribute record 1 of 2"},
      {"AttributeSetUnreadable",
       [] { return noSubgraphs().propertyCount(0).u32(0).bytes("(tuple \"a\" 1))"); },
       "malformed", "malformed: attribute record 0 of 1: unknown type \"tuple\"", 37},
      {"AttributeValueUnreadable",
       [] { return noSubgraphs().propertyCount(0).u32(0).bytes("(color \"bg\" (255,0,300,0)))"); },
       "malformed", "malformed: attribute record 0 of 1: the color value of \"bg\" cannot be read",
       36 + 12},
      {"AttributeEntryCutShort",
       [] { return noSubgraphs().propertyCount(0).u32(0).bytes("(integer \"k\" 1"); }, "truncated",
       "truncated: attribute record 0 of 1: the stream ends inside the entry \"k\"", 36 + 14},
      {"AttributeKeyNotQuoted",
       [] { return noSubgraphs().propertyCount(0).u32(0).bytes("(integer k 1))"); }, "malformed",
       "malformed: attribute record 0 of 1: the key is not a quoted string", 36 + 9},
      {"ClosingParenthesisMissing",
       [] { return noSubgraphs().propertyCount(0).u32(0).bytes("(integer \"a\" 1)"); },
       "truncated"},
  };
  return table;
}

class VMRBImportDefect : public ::testing::TestWithParam<Defect> {};

TEST_P(VMRBImportDefect, FailsSilentlyAndRecordsTheFirstProblem) {
  const Defect &d = GetParam();
  Import run;
  // Run for every row of the table: whatever the defect, the import returns false, the user sees
  // only the loading calls, and the record starts with the expected kind.
  EXPECT_FALSE(run.run(d.file()));
  EXPECT_EQ(run.progress.calls(), run.loadingCalls(run.file.path()));
  EXPECT_EQ(run.errors.str(), "");
  // With a start position of 0, rfind can match only at the very beginning, so this tests for a
  // prefix.
  EXPECT_EQ(run.reason().rfind(std::string(d.kind) + ": ", 0), 0u) << run.reason();
  if (d.reason != nullptr) {
    EXPECT_EQ(run.reason(), d.reason);
  }
  if (d.offset >= 0) {
    EXPECT_EQ(run.offset(), d.offset);
  }
}

INSTANTIATE_TEST_SUITE_P(OneDefectPerFile, VMRBImportDefect, ::testing::ValuesIn(defects()),
                         [](const ::testing::TestParamInfo<Defect> &info) {
                           return std::string(info.param.name);
                         });

// --- Value records name existing elements ---

struct ValueIdCase {
  const char *name;
  // Selects which of the two value lists holds the bad record. The graph has 5 nodes but 4 edges,
  // so a check against the wrong count shows up in the message.
  bool onEdges;
  // Fixed-size values come in blocks, strings one by one.
  const char *typeName;
  std::uint32_t id;
  const char *reason;
};

std::ostream &operator<<(std::ostream &os, const ValueIdCase &c) { return os << c.name; }

class VMRBImportValueId : public ::testing::TestWithParam<ValueIdCase> {};

// Five nodes and four edges; one value record, whose offset is the failure's.
TEST_P(VMRBImportValueId, BeyondTheCountIsMalformedAtTheRecord) {
  const ValueIdCase &c = GetParam();
  VmrbBuilder b;
  b.header(5, 4).edges({{0, 1}, {1, 2}, {2, 3}, {3, 4}}).subGraphCount(0).propertyCount(1);
  b.propertyHead("x", 0, c.typeName);
  // Building a std::string makes this a comparison of text, not of two pointers.
  const bool isString = std::string(c.typeName) == TYPE_STRING;
  const auto value = [&] {
    if (isString)
      b.stringValue("v");
    else
      b.colorValue(1, 2, 3, 4);
  };
  // These two calls write the node default and the edge default that every property has before its
  // value counts.
  value();
  value();
  // Node values come before edge values in the file. An edge case therefore needs an empty node
  // list first, while a node case writes its empty edge list after the record, further down.
  if (c.onEdges)
    b.valueCount(0).valueCount(1);
  else
    b.valueCount(1);
  // A value record opens with its id, so the size of the file so far is the very offset the
  // importer should record for that id.
  const std::int64_t recordAt = std::int64_t(b.size());
  if (c.onEdges)
    b.edgeRecord(c.id);
  else
    b.nodeRecord(c.id);
  value();
  if (!c.onEdges)
    b.valueCount(0);
  b.attributes(0, "");
  Import run;
  EXPECT_FALSE(run.run(b));
  EXPECT_EQ(run.reason(), c.reason);
  EXPECT_EQ(run.offset(), recordAt);
}

// Each kind of id is tried on both readers, since colours and strings take different paths through
// the import. NO_ID, printed as 4294967295, is caught by the ordinary comparison with the count.
// LastNodePlusOne marks the boundary: with 5 nodes the last good id is 4, so 5 must already fail.
INSTANTIATE_TEST_SUITE_P(
    BothReaders, VMRBImportValueId,
    ::testing::Values(
        ValueIdCase{"NodeInABlock", false, TYPE_COLOR, 99,
                    "malformed: node value 0 of 1 of property \"x\" names node 99 >= node count 5"},
        ValueIdCase{"EdgeInABlock", true, TYPE_COLOR, 100,
                    "malformed: edge value 0 of 1 of property \"x\" names edge 100 >= edge count 4"},
        ValueIdCase{"InvalidNodeInABlock", false, TYPE_COLOR, NO_ID,
                    "malformed: node value 0 of 1 of property \"x\" names node 4294967295 >= node "
                    "count 5"},
        ValueIdCase{"NodeOneByOne", false, TYPE_STRING, 99,
                    "malformed: node value 0 of 1 of property \"x\" names node 99 >= node count 5"},
        ValueIdCase{"EdgeOneByOne", true, TYPE_STRING, 100,
                    "malformed: edge value 0 of 1 of property \"x\" names edge 100 >= edge count 4"},
        ValueIdCase{"InvalidEdgeOneByOne", true, TYPE_STRING, NO_ID,
                    "malformed: edge value 0 of 1 of property \"x\" names edge 4294967295 >= edge "
                    "count 4"},
        ValueIdCase{"LastNodePlusOne", false, TYPE_COLOR, 5,
                    "malformed: node value 0 of 1 of property \"x\" names node 5 >= node count 5"}),
    [](const ::testing::TestParamInfo<ValueIdCase> &info) { return std::string(info.param.name); });

// --- Paths that are no regular file ---

// A named pipe would block in open until a writer came, and a device's size
// says nothing of what it holds: both are refused at once.
TEST(VMRBImportSilent, OnlyARegularFileIsRead) {
  Import run;
  const std::string fifo = run.file.path() + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // The recorder keeps adding to its list, so it is replaced for each path; otherwise the second
    // path would be compared with the calls of both.
    run.progress = vmr::RecordingProgressReporter();
    // A reader that waited for the pipe would hang the test: the alarm ends it.
    alarm(60);
    EXPECT_FALSE(run.runOn(path));
    // Cancels the pending alarm, which would otherwise end the whole test program later on.
    alarm(0);
    EXPECT_EQ(run.reason(), "unreadable: " + path + " is not a regular file");
    EXPECT_EQ(run.offset(), 0);
    EXPECT_EQ(run.progress.calls(), run.loadingCalls(path));
    EXPECT_EQ(run.errors.str(), "");
  }
  unlink(fifo.c_str());
}

// --- Progress and cancellation ---

class CancellingReporter : public vmr::SilentProgressReporter {
public:
  explicit CancellingReporter(int goOnFor) : left(goOnFor) {}
  // Says yes goOnFor times and no from then on. With 1, the first call finds left at 1 and goes
  // on, and the second finds 0 and cancels.
  bool progress(unsigned long long, unsigned long long) override { return left-- > 0; }

private:
  int left;
};

VmrbBuilder edgesOnly(std::uint32_t count) {
  VmrbBuilder b;
  // All edges are loops on the single node, so any number of them is valid.
  b.header(1, count).edges(std::vector<IdPair>(count, IdPair{0, 0}));
  b.subGraphCount(0).propertyCount(0).attributes(0, "");
  return b;
}

TEST(VMRBImportProgress, EveryBlockTellsTheBytesReadOfTheFileSize) {
  Import run;
  run.progress.recordProgress(true);
  const VmrbBuilder file = edgesOnly(2500);
  ASSERT_TRUE(run.run(file));
  const std::string size = std::to_string(file.size());
  std::vector<std::string> expected = run.loadingCalls(run.file.path());
  // Positions after each block of 1,000 edges: 16 + 8000, 16 + 16000, and 16 + 20000 for the last
  // 500. The total is larger than the last position because the counts and the attributes follow
  // the edges.
  for (const char *done : {"8016", "16016", "20016"})
    expected.push_back(std::string("progress(") + done + "/" + size + ")");
  EXPECT_EQ(run.progress.calls(), expected);
}

TEST(VMRBImportProgress, ANoFromTheReporterCancelsTheImport) {
  Import run;
  CancellingReporter reporter(1);
  EXPECT_FALSE(run.run(edgesOnly(2500), &reporter));
  // The reporter agrees after the first block and refuses after the second. A block is added
  // before the question is asked, so 2,000 edges remain and the offset is the end of that block.
  EXPECT_EQ(run.root->numberOfEdges(), 2000u);
  EXPECT_EQ(run.reason(), "cancelled");
  EXPECT_EQ(run.offset(), 16016);
}

TEST(VMRBImportProgress, ANoWhileNodesAreCreatedStopsAfterTheBlocksMade) {
  Import run;
  CancellingReporter reporter(1);
  EXPECT_FALSE(run.run(
      VmrbBuilder().header(3 * 65536, 0).subGraphCount(0).propertyCount(0).attributes(0, ""),
      &reporter));
  // Nodes are created 65,536 at a time, with a question after each block here. They take no bytes
  // of their own in the file, so the offset stays at 16, just behind the header.
  EXPECT_EQ(run.root->numberOfNodes(), 2u * 65536);
  EXPECT_EQ(run.reason(), "cancelled");
  EXPECT_EQ(run.offset(), 16);
}

TEST(VMRBImportProgress, ANoWhileRangesAreReadCancelsTheImport) {
  std::vector<IdPair> ranges;
  // Every range holds a single node, so 2,500 ranges need more than one block of 1,000. The
  // reporter refuses its very first question, and the offset below shows that this question comes
  // only after a block of ranges, not while the 2,500 nodes are created.
  for (std::uint32_t n = 0; n < 2500; ++n)
    ranges.push_back({n, n});
  Import run;
  CancellingReporter reporter(0);
  EXPECT_FALSE(run.run(VmrbBuilder().header(2500, 0).subGraphCount(1).subgraph(7, 0, ranges, {}),
                       &reporter));
  EXPECT_EQ(run.reason(), "cancelled");
  EXPECT_EQ(run.offset(), 16 + 4 + 8 + 4 + 1000 * 8) << "after the first block of ranges";
  // Stops the test if the subgraph is missing, because the next line dereferences the pointer.
  ASSERT_NE(run.root->descendantGraph(7), nullptr);
  EXPECT_EQ(run.root->descendantGraph(7)->numberOfNodes(), 1000u);
}

class CountingReporter : public vmr::SilentProgressReporter {
public:
  int calls = 0;
  bool progress(unsigned long long, unsigned long long) override {
    ++calls;
    return true;
  }
};

TEST(VMRBImportProgress, ValuesReadOneByOneAskOncePerThousand) {
  // Nothing else asks here: one block of nodes, no edges, no subgraphs.
  for (const std::uint32_t count : {999u, 1000u, 2500u}) {
    VmrbBuilder b;
    b.header(2500, 0).subGraphCount(0).propertyCount(1);
    b.propertyHead("s", 0, TYPE_STRING).stringValue("").stringValue("").valueCount(count);
    for (std::uint32_t n = 0; n < count; ++n)
      b.nodeRecord(n).stringValue("v");
    b.valueCount(0).attributes(0, "");
    Import run;
    CountingReporter reporter;
    ASSERT_TRUE(run.run(b, &reporter)) << run.reason();
    // Integer division gives the expected number of questions: 0 for 999 values, 1 for 1,000 and 2
    // for 2,500. The remaining 500 values ask nothing.
    EXPECT_EQ(reporter.calls, int(count / 1000)) << count << " values";
  }
}

TEST(VMRBImportProgress, AFailureRecordIsClearedByTheNextRun) {
  Import run;
  // The file ends right after its header, where the subgraph count is due, so this run is sure to
  // leave a record.
  ASSERT_FALSE(run.run(VmrbBuilder().header(0, 0)));
  ASSERT_TRUE(run.parameters.exist("import::error::reason"));
  // Only the graph is replaced, so that nothing from the failed run can have the second refused as
  // not empty. The data set has to remain the same one, since clearing its old record is what is
  // tested.
  run.root.reset(vmr::newGraph());
  ASSERT_TRUE(run.run(VmrbBuilder::emptyGraph()));
  EXPECT_FALSE(run.parameters.exist("import::error::reason"));
  EXPECT_FALSE(run.parameters.exist("import::error::offset"));
}

} // namespace
