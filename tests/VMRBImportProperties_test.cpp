// The property and attribute sections: every property class, fixed-size
// values in blocks, reuse of existing properties, path fix-up, attributes.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vemra/ColorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include <vemra/PluginContext.h>
#include <vemra/ProgressReporter.h>
#include <vemra/StringProperty.h>
#include "VMRBExportImport.h"
#include <vemra/Vemra.h>
#include "VmrbBuilder.h"

using namespace vmrbtest;
using vmr::edge;
using vmr::Graph;
using vmr::node;
using vmr::PropertyInterface;

namespace {

// Builds small VMRB files byte by byte, imports each into a graph and compares the resulting
// properties, attributes, error reasons and notes with what was written. A test appends records to
// a builder in the order the format needs: header, edges, subgraphs, properties, then one
// attribute record per graph. It then calls run(), which writes the bytes to a temporary file,
// passes the path through the parameter set and returns the importer's result. That same parameter
// set carries the failure reason and the notes back, so it must be read after run(). Properties
// may be put on the root before run() to test how the import meets them.
struct Import {
  std::unique_ptr<Graph> root{vmr::newGraph()};
  vmr::DataSet parameters;
  vmr::SilentProgressReporter progress;
  TempFile file;

  bool run(const VmrbBuilder &bytes) {
    EXPECT_TRUE(bytes.writeTo(file.path()));
    parameters.set("file::filename", file.path());
    vmr::AlgorithmContext context(root.get(), &parameters, &progress);
    return VMRBImport(&context).importGraph();
  }
  std::string reason() const {
    std::string r;
    parameters.get("import::error::reason", r);
    return r;
  }
};

// Three nodes, two edges, subgraph 1 holding node 1; the property section
// follows.
VmrbBuilder smallGraph() {
  // The subgraph's one node range {1, 1} is inclusive and its edge list is empty, so subgraph 1
  // holds node 1 and neither edge. Tests rely on nodes 0 to 2 and edges 0 and 1 existing, and on
  // subgraph id 1 when they close the file.
  VmrbBuilder b;
  b.header(3, 2).edges({{0, 1}, {1, 2}}).subGraphCount(1).subgraph(1, 0, {{1, 1}}, {});
  return b;
}

// Closes a file begun with smallGraph(): that file has two graphs, the root 0 and subgraph 1, and
// each needs its attribute record, here without entries. A file with other subgraphs must write
// its own records instead. It changes the builder passed in and returns the same one, so the call
// can stand inside run().
VmrbBuilder &endOfFile(VmrbBuilder &b) { return b.attributes(0, "").attributes(1, ""); }

using Value = std::function<void(VmrbBuilder &)>;

// The four functions append the raw value bytes, and the four texts are what the property must
// print for them after the import. Nodes and edges have separate functions because a class may
// store different kinds of value for them: the layout class has one coordinate per node but a list
// of coordinates per edge.
struct ClassCase {
  const char *typeName;
  Value nodeDefault, edgeDefault, nodeValue, edgeValue;
  const char *nodeDefaultText, *edgeDefaultText, *nodeValueText, *edgeValueText;
};

// One record per class: both defaults, a value on node 2 and on edge 1.
const std::vector<ClassCase> &classCases() {
  // In each record the value differs from the default on the same side, so a value that was
  // skipped or read as the default shows up as a wrong text. The smallest integer is written as
  // -2147483647 - 1 because 2147483648 does not fit an int before the minus sign is applied. The
  // string list case also fixes the escaping: quotes inside an element are printed with a
  // backslash, while a plain string is printed as it is.
  static const std::vector<ClassCase> cases = {
      {TYPE_GRAPH, [](VmrbBuilder &b) { b.graphIdValue(0); },
       [](VmrbBuilder &b) { b.edgeSetValue({}); }, [](VmrbBuilder &b) { b.graphIdValue(1); },
       [](VmrbBuilder &b) { b.edgeSetValue({0, 1}); }, "0", "()", "1", "(0, 1)"},
      {TYPE_DOUBLE, [](VmrbBuilder &b) { b.doubleValue(0.5); },
       [](VmrbBuilder &b) { b.doubleValue(-2); }, [](VmrbBuilder &b) { b.doubleValue(0.1); },
       [](VmrbBuilder &b) { b.doubleValue(1e300); }, "0.5", "-2", "0.1", "1e+300"},
      {TYPE_LAYOUT, [](VmrbBuilder &b) { b.coordValue(1, 2, 3); },
       [](VmrbBuilder &b) { b.coordList({}); }, [](VmrbBuilder &b) { b.coordValue(-1, 0.5, 0); },
       [](VmrbBuilder &b) { b.coordList({{1, 1, 0}, {2, 0, 0}}); }, "(1,2,3)", "()",
       "(-1,0.5,0)", "((1,1,0), (2,0,0))"},
      {TYPE_SIZE, [](VmrbBuilder &b) { b.coordValue(1, 1, 0); },
       [](VmrbBuilder &b) { b.coordValue(0.5, 0.5, 0); },
       [](VmrbBuilder &b) { b.coordValue(4, 2, 1); }, [](VmrbBuilder &b) { b.coordValue(3, 3, 3); },
       "(1,1,0)", "(0.5,0.5,0)", "(4,2,1)", "(3,3,3)"},
      {TYPE_COLOR, [](VmrbBuilder &b) { b.colorValue(0, 0, 0, 255); },
       [](VmrbBuilder &b) { b.colorValue(1, 2, 3, 4); },
       [](VmrbBuilder &b) { b.colorValue(255, 0, 128, 255); },
       [](VmrbBuilder &b) { b.colorValue(9, 8, 7, 6); }, "(0,0,0,255)", "(1,2,3,4)",
       "(255,0,128,255)", "(9,8,7,6)"},
      {TYPE_INTEGER, [](VmrbBuilder &b) { b.intValue(0); }, [](VmrbBuilder &b) { b.intValue(-7); },
       [](VmrbBuilder &b) { b.intValue(2147483647); },
       [](VmrbBuilder &b) { b.intValue(-2147483647 - 1); }, "0", "-7", "2147483647",
       "-2147483648"},
      {TYPE_BOOLEAN, [](VmrbBuilder &b) { b.boolValue(false); },
       [](VmrbBuilder &b) { b.boolValue(true); }, [](VmrbBuilder &b) { b.boolValue(true); },
       [](VmrbBuilder &b) { b.boolValue(false); }, "false", "true", "true", "false"},
      {TYPE_STRING, [](VmrbBuilder &b) { b.stringValue(""); },
       [](VmrbBuilder &b) { b.stringValue("edge"); },
       [](VmrbBuilder &b) { b.stringValue("Les Mis\xc3\xa9rables"); },
       [](VmrbBuilder &b) { b.stringValue("(a, \"b\")"); }, "", "edge",
       "Les Mis\xc3\xa9rables", "(a, \"b\")"},
      {TYPE_SIZE_LIST, [](VmrbBuilder &b) { b.coordList({}); },
       [](VmrbBuilder &b) { b.coordList({{1, 1, 1}}); },
       [](VmrbBuilder &b) { b.coordList({{1, 2, 3}, {4, 5, 6}}); },
       [](VmrbBuilder &b) { b.coordList({}); }, "()", "((1,1,1))", "((1,2,3), (4,5,6))", "()"},
      {TYPE_COLOR_LIST, [](VmrbBuilder &b) { b.colorList({}); },
       [](VmrbBuilder &b) { b.colorList({{1, 2, 3, 4}}); },
       [](VmrbBuilder &b) { b.colorList({{255, 0, 0, 255}, {0, 0, 255, 255}}); },
       [](VmrbBuilder &b) { b.colorList({{0, 0, 0, 0}}); }, "()", "((1,2,3,4))",
       "((255,0,0,255), (0,0,255,255))", "((0,0,0,0))"},
      {TYPE_COORD_LIST, [](VmrbBuilder &b) { b.coordList({}); },
       [](VmrbBuilder &b) { b.coordList({}); }, [](VmrbBuilder &b) { b.coordList({{0, 0, 1}}); },
       [](VmrbBuilder &b) { b.coordList({{2, 2, 2}}); }, "()", "()", "((0,0,1))", "((2,2,2))"},
      {TYPE_DOUBLE_LIST, [](VmrbBuilder &b) { b.doubleList({}); },
       [](VmrbBuilder &b) { b.doubleList({1}); }, [](VmrbBuilder &b) { b.doubleList({0.5, 2}); },
       [](VmrbBuilder &b) { b.doubleList({-1}); }, "()", "(1)", "(0.5, 2)", "(-1)"},
      {TYPE_INTEGER_LIST, [](VmrbBuilder &b) { b.intList({}); },
       [](VmrbBuilder &b) { b.intList({3}); }, [](VmrbBuilder &b) { b.intList({1, -2, 3}); },
       [](VmrbBuilder &b) { b.intList({}); }, "()", "(3)", "(1, -2, 3)", "()"},
      {TYPE_BOOLEAN_LIST, [](VmrbBuilder &b) { b.boolList({}); },
       [](VmrbBuilder &b) { b.boolList({true}); },
       [](VmrbBuilder &b) { b.boolList({true, false}); },
       [](VmrbBuilder &b) { b.boolList({false}); }, "()", "(true)", "(true, false)", "(false)"},
      {TYPE_STRING_LIST, [](VmrbBuilder &b) { b.stringList({}); },
       [](VmrbBuilder &b) { b.stringList({"e"}); },
       [](VmrbBuilder &b) { b.stringList({"a", "say \"hi\""}); },
       [](VmrbBuilder &b) { b.stringList({""}); }, "()", "(\"e\")", "(\"a\", \"say \\\"hi\\\"\")",
       "(\"\")"},
  };
  return cases;
}

// The calls to the builder follow the layout of a property record: name, graph id and class, node
// default, edge default, then the count of node values with their records, then the same for
// edges. Element 0 has no record and so must show the default, while node 2 and edge 1 must show
// their own value. A reader that takes too few or too many bytes for one class would misread the
// counts that follow.
TEST(VMRBImportProperties, EveryClassReadsItsDefaultsAndValues) {
  for (const ClassCase &c : classCases()) {
    SCOPED_TRACE(c.typeName);
    VmrbBuilder b = smallGraph();
    b.propertyCount(1).propertyHead("p", 0, c.typeName);
    c.nodeDefault(b);
    c.edgeDefault(b);
    b.valueCount(1).nodeRecord(2);
    c.nodeValue(b);
    b.valueCount(1).edgeRecord(1);
    c.edgeValue(b);
    Import run;
    ASSERT_TRUE(run.run(endOfFile(b))) << run.reason();
    PropertyInterface *p = run.root->localProperty("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTypename(), c.typeName);
    EXPECT_EQ(p->getNodeStringValue(node(0)), c.nodeDefaultText);
    EXPECT_EQ(p->getNodeStringValue(node(2)), c.nodeValueText);
    EXPECT_EQ(p->getEdgeStringValue(edge(0)), c.edgeDefaultText);
    EXPECT_EQ(p->getEdgeStringValue(edge(1)), c.edgeValueText);
  }
}

// Both value counts are zero, so the edge count comes straight after the node count. The two
// defaults differ, 5 and 6, so that exchanging the node and the edge default would be noticed.
TEST(VMRBImportProperties, APropertyWithoutValuesHasOnlyItsDefaults) {
  VmrbBuilder b = smallGraph();
  b.propertyCount(1).propertyHead("w", 0, TYPE_INTEGER).intValue(5).intValue(6);
  b.valueCount(0).valueCount(0);
  Import run;
  ASSERT_TRUE(run.run(endOfFile(b)));
  PropertyInterface *p = run.root->localProperty("w");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(), 0u);
  EXPECT_EQ(p->getNodeDefaultStringValue(), "5");
  EXPECT_EQ(p->getEdgeDefaultStringValue(), "6");
}

// 2,500 one-byte values: three blocks, 1000, 1000 and 500 records of 5 bytes
// back to back; every value must land on its own node across the seams.
TEST(VMRBImportProperties, FixedSizeValuesCrossBlockBoundaries) {
  // The counts lie just below, at and just above one full block, and then at two and a half
  // blocks. With 1001 values the second block holds a single record.
  for (std::uint32_t count : {999u, 1000u, 1001u, 2500u}) {
    SCOPED_TRACE(count);
    VmrbBuilder b;
    b.header(count, 0).subGraphCount(0).propertyCount(1);
    b.propertyHead("flag", 0, TYPE_BOOLEAN).boolValue(false).boolValue(false);
    b.valueCount(count);
    for (std::uint32_t n = 0; n < count; ++n)
      b.nodeRecord(n).boolValue(n % 3 == 0);
    b.valueCount(0).attributes(0, "");
    Import run;
    ASSERT_TRUE(run.run(b)) << run.reason();
    PropertyInterface *p = run.root->localProperty("flag");
    ASSERT_NE(p, nullptr);
    // Only multiples of 3 are true, and a stored false equals the default, so it does not count as
    // a non-default value. There are count / 3 of them rounded up: for 2500 that is 2502 / 3 =
    // 834, for 999 it is 1001 / 3 = 333.
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), (count + 2) / 3);
    // These are the first node, the nodes around the seams at 1000 and 2000, and the last node of
    // the largest count. The smaller counts lack some of them: with 999 nodes only 0 and 998 are
    // checked.
    for (std::uint32_t n : {0u, 998u, 999u, 1000u, 1998u, 1999u, 2000u, 2499u}) {
      if (n >= count)
        continue;
      EXPECT_EQ(p->getNodeStringValue(node(n)), n % 3 == 0 ? "true" : "false") << n;
    }
  }
}

// The texts run from "n0" to "n2499", so the records have different lengths and the place of each
// one depends on all those before it. Nodes 999 and 1000 are checked because fixed-size values
// would change blocks there; strings must come through that point unchanged.
TEST(VMRBImportProperties, VariableSizeValuesAreReadOneByOne) {
  VmrbBuilder b;
  b.header(2500, 0).subGraphCount(0).propertyCount(1);
  b.propertyHead("label", 0, TYPE_STRING).stringValue("").stringValue("").valueCount(2500);
  for (std::uint32_t n = 0; n < 2500; ++n)
    b.nodeRecord(n).stringValue("n" + std::to_string(n));
  b.valueCount(0).attributes(0, "");
  Import run;
  ASSERT_TRUE(run.run(b)) << run.reason();
  PropertyInterface *p = run.root->localProperty("label");
  ASSERT_NE(p, nullptr);
  for (std::uint32_t n : {0u, 999u, 1000u, 2499u})
    EXPECT_EQ(p->getNodeStringValue(node(n)), "n" + std::to_string(n));
}

// Two properties share the name "weight" but differ in graph and class, and the subgraph's record
// comes first. The root's later record must neither replace it nor clash with it, so the lookups
// go through localProperty() on each graph rather than through a search that could reach a parent.
TEST(VMRBImportProperties, PropertiesLiveOnTheGraphTheirRecordNames) {
  VmrbBuilder b = smallGraph();
  b.propertyCount(2);
  b.propertyHead("weight", 1, TYPE_DOUBLE).doubleValue(1).doubleValue(2);
  b.valueCount(1).nodeRecord(1).doubleValue(9).valueCount(0);
  b.propertyHead("weight", 0, TYPE_INTEGER).intValue(3).intValue(4).valueCount(0).valueCount(0);
  Import run;
  ASSERT_TRUE(run.run(endOfFile(b))) << run.reason();
  Graph *sub = run.root->descendantGraph(1);
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub->localProperty("weight"), nullptr);
  EXPECT_EQ(sub->localProperty("weight")->getTypename(), TYPE_DOUBLE);
  EXPECT_EQ(sub->localProperty("weight")->getNodeStringValue(node(1)), "9");
  ASSERT_NE(run.root->localProperty("weight"), nullptr);
  EXPECT_EQ(run.root->localProperty("weight")->getTypename(), TYPE_INTEGER);
}

// The property is made before the import, while the root has no nodes yet; the values are set for
// ids 0 and 2, which the import then creates. Node 0 has no record in the file and must lose its
// old value to the new default, and node 2 must take the value of its record. The pointer
// comparison shows that the object itself is kept, so references held elsewhere stay valid.
TEST(VMRBImportProperties, AnExistingPropertyOfTheSameClassIsReused) {
  Import run;
  vmr::ColorProperty *before = run.root->getLocalProperty<vmr::ColorProperty>("viewColor");
  ASSERT_NE(before, nullptr);
  before->setNodeValue(node(0), vmr::Color(1, 1, 1, 1));
  before->setNodeValue(node(2), vmr::Color(2, 2, 2, 2));
  VmrbBuilder b = smallGraph();
  b.propertyCount(1).propertyHead("viewColor", 0, TYPE_COLOR);
  b.colorValue(10, 20, 30, 40).colorValue(0, 0, 0, 0);
  b.valueCount(1).nodeRecord(2).colorValue(5, 5, 5, 5).valueCount(0);
  ASSERT_TRUE(run.run(endOfFile(b))) << run.reason();
  EXPECT_EQ(run.root->localProperty("viewColor"), before);
  EXPECT_EQ(before->getNodeStringValue(node(0)), "(10,20,30,40)") << "the file's default replaces it";
  EXPECT_EQ(before->getNodeStringValue(node(2)), "(5,5,5,5)");
}

// The counterpart of reuse: the name is taken by a double property, which cannot hold the colors
// of the file. The import must stop with both type names in the reason and leave the old property
// object in place instead of replacing it.
TEST(VMRBImportProperties, AnExistingPropertyOfAnotherClassEndsTheImport) {
  Import run;
  vmr::DoubleProperty *before = run.root->getLocalProperty<vmr::DoubleProperty>("viewColor");
  ASSERT_NE(before, nullptr);
  VmrbBuilder b = smallGraph();
  b.propertyCount(1).propertyHead("viewColor", 0, TYPE_COLOR);
  b.colorValue(10, 20, 30, 40).colorValue(0, 0, 0, 0).valueCount(0).valueCount(0);
  EXPECT_FALSE(run.run(endOfFile(b)));
  EXPECT_EQ(run.root->localProperty("viewColor"), before);
  EXPECT_EQ(run.reason(), "malformed: property \"viewColor\" of graph 0 exists with type "
                          "\"double\", not \"color\"");
}

// The first marker, anywhere in a path, stands for the bitmap directory.
TEST(VMRBImportProperties, PathPropertiesGetTheBitmapDirectory) {
  const std::string saved = vmr::VemraBitmapDir;
  // The directory ends with a slash because the slash after the marker is replaced together with
  // it: "VemraBitmapDir/cube.png" becomes "/opt/vemra/bitmaps/cube.png".
  vmr::VemraBitmapDir = "/opt/vemra/bitmaps/";
  struct Case {
    std::string path, expected;
  };
  // A second marker in the same path stays as it is. A marker in the middle is replaced where it
  // stands, so the slash before it and the one that starts the directory give "fonts//opt". The
  // bare name without a slash after it is no marker and is left alone, as is the empty path.
  const std::vector<Case> cases = {
      {"VemraBitmapDir/cube.png", "/opt/vemra/bitmaps/cube.png"},
      {"VemraBitmapDir/a/VemraBitmapDir/b", "/opt/vemra/bitmaps/a/VemraBitmapDir/b"},
      {"fonts/VemraBitmapDir/x.ttf", "fonts//opt/vemra/bitmaps/x.ttf"},
      {"fonts/sans.ttf", "fonts/sans.ttf"},
      {"VemraBitmapDir", "VemraBitmapDir"},
      {"", ""},
  };
  for (const char *name : {"viewFont", "viewTexture"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.path);
      VmrbBuilder b = smallGraph();
      // The same path is written as both defaults and as one node and one edge value, since the
      // replacement has to happen in all four places. Each case starts with a new builder and a
      // new graph, so no property is left over from the case before.
      b.propertyCount(1).propertyHead(name, 0, TYPE_STRING).stringValue(c.path).stringValue(c.path);
      b.valueCount(1).nodeRecord(1).stringValue(c.path);
      b.valueCount(1).edgeRecord(0).stringValue(c.path);
      Import run;
      ASSERT_TRUE(run.run(endOfFile(b))) << run.reason();
      auto *p = dynamic_cast<vmr::StringProperty *>(run.root->localProperty(name));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->getNodeDefaultValue(), c.expected);
      EXPECT_EQ(p->getEdgeDefaultValue(), c.expected);
      EXPECT_EQ(p->getNodeValue(node(1)), c.expected);
      EXPECT_EQ(p->getEdgeValue(edge(0)), c.expected);
    }
  }
  vmr::VemraBitmapDir = saved;
}

// The names differ from the two path names in case, by a suffix or by a missing prefix. Their
// strings contain a full marker that must come through unchanged, which shows that the name
// decides and not the content.
TEST(VMRBImportProperties, OnlyTheExactPathNamesAreFixedUp) {
  for (const char *name : {"viewfont", "viewTexture2", "ViewTexture", "font"}) {
    VmrbBuilder b = smallGraph();
    b.propertyCount(1).propertyHead(name, 0, TYPE_STRING);
    b.stringValue("VemraBitmapDir/x").stringValue("").valueCount(0).valueCount(0);
    Import run;
    ASSERT_TRUE(run.run(endOfFile(b))) << name;
    EXPECT_EQ(run.root->localProperty(name)->getNodeDefaultStringValue(), "VemraBitmapDir/x")
        << name;
  }
}

// The records come in the order 0, 2, 1, so each set must be assigned by the graph id in its
// record and not by its position. The record of graph 2 has spaces around its entry, which the
// reader must accept, and that of graph 1 nests one set in another. Subgraph 2 lies below subgraph
// 1, so it is also found at a deeper level.
TEST(VMRBImportAttributes, EveryGraphGetsItsRecord) {
  VmrbBuilder b;
  b.header(2, 0).subGraphCount(2).subgraph(1, 0, {}, {}).subgraph(2, 1, {}, {}).propertyCount(0);
  b.attributes(0, "(string \"name\" \"root\")");
  b.attributes(2, " (integer \"year\" 1862) ");
  b.attributes(1, "(dataset \"view\" (color \"bg\" (255,255,255,255)))");
  Import run;
  ASSERT_TRUE(run.run(b)) << run.reason();
  std::string name;
  EXPECT_TRUE(run.root->getAttributes().get("name", name));
  EXPECT_EQ(name, "root");
  int year = 0;
  EXPECT_TRUE(run.root->descendantGraph(2)->getAttributes().get("year", year));
  EXPECT_EQ(year, 1862);
  EXPECT_TRUE(run.root->descendantGraph(1)->getAttributes().exist("view"));
}

TEST(VMRBImportAttributes, AWrongTerminatorEndsTheImportAfterTheSetsBeforeIt) {
  VmrbBuilder b;
  b.header(0, 0).subGraphCount(2).subgraph(1, 0, {}, {}).subgraph(2, 0, {}, {}).propertyCount(0);
  b.attributes(0, "(integer \"a\" 1)");
  // This record is put together by hand, id first and then the text, because attributes() adds the
  // closing ")" itself. The "]" in its place is the byte 0x5d of the expected reason. The entry
  // "b" before it has already been read and stays on its graph, while the record of graph 2 is not
  // reached. Records are counted from 0, and there are three: the root and two subgraphs.
  b.u32(1).bytes("(integer \"b\" 2)]");
  b.attributes(2, "(integer \"c\" 3)");
  Import run;
  EXPECT_FALSE(run.run(b));
  EXPECT_TRUE(run.root->getAttributes().exist("a"));
  EXPECT_TRUE(run.root->descendantGraph(1)->getAttributes().exist("b"));
  EXPECT_FALSE(run.root->descendantGraph(2)->getAttributes().exist("c"));
  // The host's reader refuses what is neither an entry nor the closing ")".
  EXPECT_EQ(run.reason(), "malformed: attribute record 1 of 3: byte 0x5d where an entry or the "
                          "closing \")\" should be");
}

} // namespace

namespace {

std::vector<std::string> notesOf(const vmr::DataSet &run) {
  std::vector<std::string> notes;
  run.get("import::notes", notes);
  return notes;
}

// Builds the exact text of a note. The subgraph id 3 is fixed in it, so a test that uses this must
// give its subgraph that id. The offset is that of the record's element id, not of the value after
// it, which is why the tests take b.size() just before they append the record.
std::string valueNote(std::size_t at, const std::string &element, const std::string &property) {
  return "byte " + std::to_string(at) + ": " + element + " has a value of property \"" + property +
         "\" of subgraph 3, which does not hold it";
}

// Values of a subgraph's property for elements outside it are kept, as a
// stored file may hold them, and noted; a root's property holds every element.
TEST(VMRBImportNotes, ValuesOutsideTheirSubgraphAreNotedAndKept) {
  // The ranges put nodes 0 and 1 and edge 0 into subgraph 3, so nodes 2 and 4 and edge 1 lie
  // outside it. Edge 1 joins nodes 1 and 2, of which only node 1 is inside.
  VmrbBuilder b;
  b.header(5, 2).edges({{0, 1}, {1, 2}}).subGraphCount(1).subgraph(3, 0, {{0, 1}}, {{0, 0}});
  b.propertyCount(3);
  // Fixed-size values, read in blocks.
  b.propertyHead("x", 3, TYPE_INTEGER).intValue(0).intValue(0).valueCount(2);
  // Node 0 is held by the subgraph, so this record must give no note although it stands in the
  // same block as the one for node 4.
  b.nodeRecord(0).intValue(1);
  const std::size_t node4 = b.size();
  b.nodeRecord(4).intValue(2).valueCount(1);
  const std::size_t edge1 = b.size();
  b.edgeRecord(1).intValue(3);
  // Strings, read one by one.
  b.propertyHead("s", 3, TYPE_STRING).stringValue("").stringValue("").valueCount(1);
  const std::size_t node2 = b.size();
  b.nodeRecord(2).stringValue("far").valueCount(0);
  // The same node 4 as above, but in a property of the root, must not be noted.
  b.propertyHead("r", 0, TYPE_INTEGER).intValue(0).intValue(0).valueCount(1).nodeRecord(4).intValue(9);
  b.valueCount(0).attributes(0, "").attributes(3, "");
  Import run;
  ASSERT_TRUE(run.run(b)) << run.reason();
  // The notes are compared as a whole list, so their order must be that of the records in the
  // file, across both properties and from nodes to edges, with no further note.
  EXPECT_EQ(notesOf(run.parameters),
            (std::vector<std::string>{valueNote(node4, "node 4", "x"), valueNote(edge1, "edge 1", "x"),
                                      valueNote(node2, "node 2", "s")}));
  const PropertyInterface *x = run.root->descendantGraph(3)->localProperty("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->getNodeStringValue(node(4)), "2");
}

// The subgraph holds node 0 only, and values are given to nodes 1 to 105, so all 105 are outside.
// The first 100 notes are kept in full and one closing line counts the other 5, which makes 101
// entries. The offset at index i belongs to node i + 1, so the last full note, at index 99, is
// about node 100.
TEST(VMRBImportNotes, AHundredAreKeptAndTheRestCounted) {
  VmrbBuilder b;
  b.header(200, 0).subGraphCount(1).subgraph(3, 0, {{0, 0}}, {}).propertyCount(1);
  b.propertyHead("x", 3, TYPE_INTEGER).intValue(0).intValue(0).valueCount(105);
  std::vector<std::size_t> offsets;
  for (std::uint32_t n = 1; n <= 105; ++n) {
    offsets.push_back(b.size());
    b.nodeRecord(n).intValue(1);
  }
  b.valueCount(0).attributes(0, "").attributes(3, "");
  Import run;
  ASSERT_TRUE(run.run(b)) << run.reason();
  const std::vector<std::string> notes = notesOf(run.parameters);
  ASSERT_EQ(notes.size(), 101u);
  EXPECT_EQ(notes[0], valueNote(offsets[0], "node 1", "x"));
  EXPECT_EQ(notes[99], valueNote(offsets[99], "node 100", "x"));
  EXPECT_EQ(notes[100], "... and 5 more");
}

// The property belongs to subgraph 1 and its one value is for node 1, which that subgraph holds.
// The key must then be absent altogether, not present with an empty list, so a host can test for
// it with exist().
TEST(VMRBImportNotes, AFileWithNothingOddLeavesNoNotes) {
  VmrbBuilder b = smallGraph();
  b.propertyCount(1).propertyHead("x", 1, TYPE_INTEGER).intValue(0).intValue(0).valueCount(1);
  b.nodeRecord(1).intValue(5).valueCount(0);
  endOfFile(b);
  Import run;
  ASSERT_TRUE(run.run(b)) << run.reason();
  EXPECT_FALSE(run.parameters.exist("import::notes"));
}

} // namespace
