// Every proper prefix of a valid file is a file cut short: the importer must
// refuse each one as truncated, without a crash or a leak, and read the whole
// file. Run over the sample graphs and over a builder-made file that holds
// every property class, so that each field of the format is cut somewhere.
//
// The same files then go through a few thousand seeded byte changes: each
// changed file must be imported or refused, with no sanitizer report, what
// an import builds must agree with itself, and each import must end within
// a bound set by what the changed file announces (see timeBound).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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

// --- seeded byte changes ---

/// One change of a file's bytes.
struct Mutation {
  enum Kind { SET_BYTE, FLIP_BIT, U32_ZERO, U32_ALL_ONES, U32_SMALL } kind;
  std::size_t offset;
  std::uint32_t operand; // the byte, the bit or the small value
};

std::string describe(const Mutation &m) {
  static const char *const names[] = {"byte set to", "bit flipped:", "u32 set to 0",
                                      "u32 set to 0xFFFFFFFF", "u32 set to"};
  std::string text = std::string(names[m.kind]);
  if (m.kind == Mutation::SET_BYTE || m.kind == Mutation::FLIP_BIT || m.kind == Mutation::U32_SMALL)
    text += " " + std::to_string(m.operand);
  return text + " at offset " + std::to_string(m.offset);
}

std::string applied(const std::string &bytes, const Mutation &m) {
  std::string changed = bytes;
  const auto putU32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      changed[m.offset + i] = char((v >> (8 * i)) & 0xFF);
  };
  switch (m.kind) {
  case Mutation::SET_BYTE:
    changed[m.offset] = char(m.operand);
    break;
  case Mutation::FLIP_BIT:
    changed[m.offset] = char(std::uint8_t(changed[m.offset]) ^ (1u << m.operand));
    break;
  case Mutation::U32_ZERO:
    putU32(0);
    break;
  case Mutation::U32_ALL_ONES:
    putU32(0xFFFFFFFFu);
    break;
  case Mutation::U32_SMALL:
    putU32(m.operand);
    break;
  }
  return changed;
}

/// count changes of a file of size bytes (at least 4), drawn from seed with
/// a plain modulo so that every standard library draws the same ones.
std::vector<Mutation> mutations(std::size_t size, unsigned int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Mutation> list;
  for (unsigned int i = 0; i < count; ++i) {
    Mutation m;
    m.kind = Mutation::Kind(random() % 5);
    const bool wide = m.kind >= Mutation::U32_ZERO;
    m.offset = random() % (wide ? size - 3 : size);
    m.operand = m.kind == Mutation::SET_BYTE   ? random() % 256
                : m.kind == Mutation::FLIP_BIT ? random() % 8
                                               : random() % 17;
    list.push_back(m);
  }
  return list;
}

std::uint32_t u32At(const std::string &bytes, std::size_t offset) {
  if (bytes.size() < offset + 4)
    return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | std::uint8_t(bytes[offset + i]);
  return v;
}

/// How long one import of these bytes may take, from what they announce: a
/// base for the fixed costs (the plug-in object, the graph, a slow
/// sanitizer build on a busy machine), plus a budget per element the
/// header announces, plus the same budget for every element that the
/// ranges could name: a file of b bytes holds at most b / 8 ranges, each
/// naming at most max(nodes, edges) elements. The bound only tells a hang
/// from work; a real import of these small files takes milliseconds.
std::chrono::duration<double> timeBound(const std::string &bytes) {
  const double BASE_SECONDS = 5;
  const double SECONDS_PER_ELEMENT = 1e-6;
  const double nodes = u32At(bytes, 8), edges = u32At(bytes, 12);
  const double rangeElements = double(bytes.size() / 8) * std::max(nodes, edges);
  return std::chrono::duration<double>(BASE_SECONDS +
                                       SECONDS_PER_ELEMENT * (nodes + edges + rangeElements));
}

class MutationSweep : public vmrbtest::LoadedImporterTest {
protected:
  /// The first change whose import breaks a rule stops the sweep.
  static void expectEveryChangeEndsCleanly(const std::string &bytes, unsigned int count,
                                           std::uint32_t seed) {
    ASSERT_GE(bytes.size(), 4u);
    for (const Mutation &m : mutations(bytes.size(), count, seed)) {
      const std::string changed = applied(bytes, m);
      vmrbfuzz::ImportRun run;
      // Every node count reaches the importer, four billion included: nodes
      // are made in blocks and cost the graph next to nothing.
      run.nodeCap = 0xFFFFFFFFu;
      run.checkValues = true;
      const auto start = std::chrono::steady_clock::now();
      const ImportOutcome outcome = vmrbfuzz::importBytes(changed, &run);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      ASSERT_NE(outcome, ImportOutcome::Refused) << describe(m);
      ASSERT_NE(outcome, ImportOutcome::Inconsistent)
          << describe(m) << ": the imported graph disagrees with itself";
      ASSERT_LE(took.count(), timeBound(changed).count()) << describe(m);
      if (outcome == ImportOutcome::Failed) {
        ASSERT_FALSE(run.reason.empty()) << describe(m);
      }
    }
  }
};

const unsigned int CHANGES_PER_FILE = 1500;

TEST_F(MutationSweep, SampleFiles) {
  std::vector<std::filesystem::path> samples;
  for (const auto &entry : std::filesystem::directory_iterator(EXAMPLES))
    if (entry.path().extension() == ".vmrb")
      samples.push_back(entry.path());
  std::sort(samples.begin(), samples.end());
  ASSERT_FALSE(samples.empty()) << "no sample files in " << EXAMPLES;
  std::uint32_t seed = 1;
  for (const auto &sample : samples) {
    SCOPED_TRACE(sample.string());
    expectEveryChangeEndsCleanly(readFile(sample), CHANGES_PER_FILE, seed++);
  }
}

TEST_F(MutationSweep, FileWithEveryPropertyClass) {
  expectEveryChangeEndsCleanly(everyClassFile(), CHANGES_PER_FILE, 100);
}

} // namespace
