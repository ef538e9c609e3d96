// Replays the inputs that once broke a fuzz target through the target's own
// entry (fuzz/FuzzHarness.h). Each file of tests/fuzz-regressions/<target>/
// is one finding, named for what it broke; under the sanitizer build a
// memory fault in the replay fails the program, and a broken round trip
// fails the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../fuzz/FuzzHarness.h"
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include <vemra/IntegerProperty.h>
#include "LoadedImporter.h"
#include "StubProperty.h"

namespace {

namespace fs = std::filesystem;

const fs::path REGRESSIONS = fs::path(__FILE__).parent_path() / "fuzz-regressions";

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The findings of one target, by name.
std::vector<fs::path> findingsOf(const std::string &target) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(REGRESSIONS / target, ec))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

const std::uint8_t *bytesOf(const std::string &s) {
  return reinterpret_cast<const std::uint8_t *>(s.data());
}

TEST(FuzzRegression, DataSetRoundTrips) {
  for (const fs::path &file : findingsOf("dataset")) {
    const std::string input = readFile(file);
    EXPECT_TRUE(vmrbfuzz::dataSetRoundTrips(bytesOf(input), input.size())) << file.filename();
  }
}

TEST(FuzzRegression, ValueTextRoundTrips) {
  for (const fs::path &file : findingsOf("value_text")) {
    const std::string input = readFile(file);
    EXPECT_TRUE(vmrbfuzz::valueTextRoundTrips(bytesOf(input), input.size())) << file.filename();
  }
}

// Any answer but an inconsistent graph will do; reaching the end of the
// replay without a fault is the test.
TEST(FuzzRegression, ImportsEndCleanly) {
  if (!vmrbtest::loadImporterPlugin())
    GTEST_SKIP() << "the plug-in library is not part of this build";
  for (const fs::path &file : findingsOf("import")) {
    SCOPED_TRACE(file.filename().string());
    const std::string input = readFile(file);
    const vmrbfuzz::ImportOutcome outcome = vmrbfuzz::fuzzImport(bytesOf(input), input.size());
    EXPECT_NE(outcome, vmrbfuzz::ImportOutcome::Refused) << "the replay must reach the importer";
    EXPECT_NE(outcome, vmrbfuzz::ImportOutcome::Inconsistent);
  }
}

// What the importer accepts, the exporter gives back: the same graph, and
// exported again the same bytes.
TEST(FuzzRegression, RoundTripsKeepTheGraph) {
  if (!vmrbtest::loadImporterPlugin())
    GTEST_SKIP() << "the plug-in library is not part of this build";
  for (const fs::path &file : findingsOf("roundtrip")) {
    const std::string input = readFile(file);
    std::string problem;
    EXPECT_TRUE(vmrbfuzz::roundTrips(bytesOf(input), input.size(), &problem))
        << file.filename() << ": " << problem;
  }
}

// --- the import target's value check, on properties that lie ---

/// A property that counts one value more than it holds.
class MiscountingProperty : public vmr::IntegerProperty {
public:
  using IntegerProperty::IntegerProperty;
  unsigned int numberOfNonDefaultValuatedNodes() const override {
    return IntegerProperty::numberOfNonDefaultValuatedNodes() + 1;
  }
};

/// A property whose text form of a real keeps six digits.
class RoundingProperty : public vmr::DoubleProperty {
public:
  using DoubleProperty::DoubleProperty;
  std::string getEdgeStringValue(const vmr::edge e) const override {
    char text[32];
    std::snprintf(text, sizeof text, "%g", getEdgeValue(e));
    return text;
  }
};

class UnknownProperty : public vmrbtest::StubProperty {
public:
  UnknownProperty() { graph = nullptr; }
};

TEST(FuzzRegression, ValueCheckCatchesPropertiesThatLie) {
  std::unique_ptr<vmr::Graph> root(vmr::newGraph());
  std::vector<vmr::node> nodes;
  root->createNodes(2, nodes);
  std::vector<vmr::edge> edges;
  root->createEdges({{nodes[0], nodes[1]}}, edges);

  vmr::IntegerProperty honest(root.get(), "honest");
  honest.setNodeValue(nodes[1], 7);
  EXPECT_TRUE(vmrbfuzz::propertyAgrees(honest));
  MiscountingProperty miscounting(root.get(), "miscounting");
  miscounting.setNodeValue(nodes[1], 7);
  EXPECT_FALSE(vmrbfuzz::propertyAgrees(miscounting));

  RoundingProperty rounding(root.get(), "rounding");
  rounding.setEdgeValue(edges[0], 0.5);
  EXPECT_TRUE(vmrbfuzz::propertyAgrees(rounding)) << "0.5 keeps its value in six digits";
  rounding.setEdgeValue(edges[0], 0.1 + 0.2);
  EXPECT_FALSE(vmrbfuzz::propertyAgrees(rounding));

  EXPECT_FALSE(vmrbfuzz::propertyAgrees(UnknownProperty())) << "a class the check does not know";
}

} // namespace
