// Every proper prefix of a valid file is a file cut short: the importer must
// refuse each one as truncated, without a crash or a leak, and read the whole
// file. Run over the sample graphs and over a builder-made file that holds
// every property class, so that each field of the format is cut somewhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/FuzzHarness.h"
#include "LoadedImporter.h"
#include "VmrbBuilder.h"

using namespace vmrbtest;
using vmrbfuzz::ImportOutcome;

namespace {

#ifdef VMRB_EXAMPLES_DIR
const std::filesystem::path EXAMPLES = VMRB_EXAMPLES_DIR;
#else
const std::filesystem::path EXAMPLES = std::filesystem::path(__FILE__).parent_path().parent_path() / "examples";
#endif

std::string readFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One property of every class on a subgraph, with node and edge values, a
// path property, and attributes with a nested data set on every graph.
std::string everyClassFile() {
  VmrbBuilder b;
  b.header(3, 2).edges({{0, 1}, {1, 2}}).subGraphCount(2);
  b.subgraph(1, 0, {{0, 2}}, {{0, 1}}).subgraph(2, 1, {{1, 1}, {2, 1}}, {});
  b.propertyCount(16);
  b.propertyHead("g", 1, TYPE_GRAPH).graphIdValue(0).edgeSetValue({});
  b.valueCount(1).nodeRecord(0).graphIdValue(2).valueCount(1).edgeRecord(1).edgeSetValue({0, 1});
  b.propertyHead("d", 1, TYPE_DOUBLE).doubleValue(0).doubleValue(1);
  b.valueCount(2).nodeRecord(0).doubleValue(0.5).nodeRecord(2).doubleValue(-2);
  b.valueCount(1).edgeRecord(1).doubleValue(3);
  b.propertyHead("l", 1, TYPE_LAYOUT).coordValue(0, 0, 0).coordList({});
  b.valueCount(1).nodeRecord(1).coordValue(1, 2, 3);
  b.valueCount(1).edgeRecord(0).coordList({{1, 1, 0}, {2, 2, 0}});
  b.propertyHead("s", 1, TYPE_SIZE).coordValue(1, 1, 1).coordValue(0.5f, 0.5f, 0.5f);
  b.valueCount(1).nodeRecord(2).coordValue(2, 2, 2).valueCount(0);
  b.propertyHead("c", 1, TYPE_COLOR).colorValue(0, 0, 0, 255).colorValue(1, 2, 3, 4);
  b.valueCount(1).nodeRecord(0).colorValue(255, 0, 128, 255);
  b.valueCount(1).edgeRecord(0).colorValue(9, 9, 9, 9);
  b.propertyHead("i", 1, TYPE_INTEGER).intValue(0).intValue(-1);
  b.valueCount(1).nodeRecord(1).intValue(42).valueCount(0);
  b.propertyHead("b", 1, TYPE_BOOLEAN).boolValue(false).boolValue(true);
  b.valueCount(1).nodeRecord(2).boolValue(true).valueCount(1).edgeRecord(1).boolValue(false);
  b.propertyHead("str", 1, TYPE_STRING).stringValue("").stringValue("edge");
  b.valueCount(2).nodeRecord(0).stringValue("zero").nodeRecord(1).stringValue("");
  b.valueCount(1).edgeRecord(0).stringValue("e0");
  b.propertyHead("sl", 1, TYPE_SIZE_LIST).coordList({}).coordList({{1, 1, 1}});
  b.valueCount(1).nodeRecord(0).coordList({{1, 2, 3}, {4, 5, 6}}).valueCount(0);
  b.propertyHead("cl", 1, TYPE_COLOR_LIST).colorList({}).colorList({});
  b.valueCount(1).nodeRecord(1).colorList({{1, 2, 3, 4}}).valueCount(0);
  b.propertyHead("pl", 1, TYPE_COORD_LIST).coordList({}).coordList({});
  b.valueCount(0).valueCount(1).edgeRecord(1).coordList({{0, 0, 1}});
  b.propertyHead("dl", 1, TYPE_DOUBLE_LIST).doubleList({}).doubleList({0.25});
  b.valueCount(1).nodeRecord(2).doubleList({1, 2, 3}).valueCount(0);
  b.propertyHead("il", 1, TYPE_INTEGER_LIST).intList({}).intList({});
  b.valueCount(1).nodeRecord(0).intList({1, -1}).valueCount(1).edgeRecord(0).intList({7});
  b.propertyHead("bl", 1, TYPE_BOOLEAN_LIST).boolList({}).boolList({true});
  b.valueCount(1).nodeRecord(1).boolList({true, false, true}).valueCount(0);
  b.propertyHead("stl", 1, TYPE_STRING_LIST).stringList({}).stringList({"x"});
  b.valueCount(1).nodeRecord(2).stringList({"a", "b c"}).valueCount(0);
  b.propertyHead("viewTexture", 2, TYPE_STRING).stringValue("VemraBitmapDir/t.png").stringValue("");
  b.valueCount(1).nodeRecord(1).stringValue("VemraBitmapDir/n.png").valueCount(0);
  b.attributes(0, "(string \"name\" \"every class\")(dataset \"view\" (color \"bg\" (1,2,3,4)))");
  b.attributes(1, "(integer \"depth\" 1)(string-list \"tags\" (\"a\", \"b\"))");
  b.attributes(2, "");
  return b.data();
}

class PrefixSweep : public vmrbtest::LoadedImporterTest {
protected:
  // Each cut must fail as a truncation; the first that does not stops the sweep.
  static void expectOnlyTheWholeFileImports(const std::string &bytes) {
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      vmrbfuzz::ImportRun run;
      const ImportOutcome outcome = vmrbfuzz::importBytes(bytes.substr(0, length), &run);
      ASSERT_EQ(outcome, ImportOutcome::Failed) << "prefix of " << length << " bytes";
      ASSERT_EQ(run.reason.rfind("truncated", 0), 0u)
          << "prefix of " << length << " bytes: " << run.reason;
    }
    vmrbfuzz::ImportRun run;
    EXPECT_EQ(vmrbfuzz::importBytes(bytes, &run), ImportOutcome::Imported) << run.reason;
  }
};

TEST_F(PrefixSweep, SampleFiles) {
  std::vector<std::filesystem::path> samples;
  for (const auto &entry : std::filesystem::directory_iterator(EXAMPLES))
    if (entry.path().extension() == ".vmrb")
      samples.push_back(entry.path());
  std::sort(samples.begin(), samples.end());
  ASSERT_FALSE(samples.empty()) << "no sample files in " << EXAMPLES;
  for (const auto &sample : samples) {
    SCOPED_TRACE(sample.string());
    expectOnlyTheWholeFileImports(readFile(sample));
  }
}

TEST_F(PrefixSweep, FileWithEveryPropertyClass) { expectOnlyTheWholeFileImports(everyClassFile()); }

} // namespace
