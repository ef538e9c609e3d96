// Writes the builder-made seeds of the three fuzz targets:
//
//   make-seeds CORPUS_DIR [EXAMPLES_DIR]
//
// into CORPUS_DIR/import, CORPUS_DIR/dataset and CORPUS_DIR/value_text, each
// named seed-<what>. With EXAMPLES_DIR its *.vmrb files are copied into the
// import corpus too. The output is deterministic, so a rerun only rewrites
// the same bytes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "VmrbBuilder.h"

using vmrbtest::VmrbBuilder;
namespace fs = std::filesystem;

namespace {

bool save(const fs::path &dir, const std::string &name, const std::string &bytes) {
  std::ofstream out(dir / ("seed-" + name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// The defaults and one node and one edge value of a property of each class,
// in the binary form of its value type.
void oneOfEach(VmrbBuilder &b, const std::string &type) {
  using namespace vmrbtest;
  // A graph property's edge values are sets of edges.
  const auto edgeValue = [&](int which) {
    if (type == TYPE_GRAPH)
      b.edgeSetValue(which == 0 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{0, 1});
    else if (type == TYPE_LAYOUT)
      b.coordList(which == 0 ? std::vector<Coord>{} : std::vector<Coord>{{1, 1, 0}});
    else
      return false;
    return true;
  };
  const auto value = [&](int which) {
    if (type == TYPE_GRAPH)
      b.graphIdValue(which == 0 ? 0 : 1);
    else if (type == TYPE_DOUBLE)
      b.doubleValue(which == 0 ? 0.0 : 2.5);
    else if (type == TYPE_LAYOUT || type == TYPE_SIZE)
      b.coordValue(which == 0 ? 0.f : 1.5f, 2.f, -3.f);
    else if (type == TYPE_COLOR)
      b.colorValue(which == 0 ? 0 : 255, 0, 128, 255);
    else if (type == TYPE_INTEGER)
      b.intValue(which == 0 ? 0 : -7);
    else if (type == TYPE_BOOLEAN)
      b.boolValue(which != 0);
    else if (type == TYPE_STRING)
      b.stringValue(which == 0 ? "" : "label");
    else if (type == TYPE_SIZE_LIST || type == TYPE_COORD_LIST)
      b.coordList(which == 0 ? std::vector<Coord>{} : std::vector<Coord>{{1, 2, 3}, {4, 5, 6}});
    else if (type == TYPE_COLOR_LIST)
      b.colorList(which == 0 ? std::vector<Rgba>{} : std::vector<Rgba>{{1, 2, 3, 4}});
    else if (type == TYPE_DOUBLE_LIST)
      b.doubleList(which == 0 ? std::vector<double>{} : std::vector<double>{0.5, -1e300});
    else if (type == TYPE_INTEGER_LIST)
      b.intList(which == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{1, -1});
    else if (type == TYPE_BOOLEAN_LIST)
      b.boolList(which == 0 ? std::vector<bool>{} : std::vector<bool>{true, false});
    else
      b.stringList(which == 0 ? std::vector<std::string>{}
                              : std::vector<std::string>{"a", "b\"c"});
  };
  value(0);
  if (!edgeValue(0))
    value(0);
  b.valueCount(1).nodeRecord(1);
  value(1);
  b.valueCount(1).edgeRecord(0);
  if (!edgeValue(1))
    value(1);
}

std::vector<std::pair<std::string, std::string>> importSeeds() {
  using namespace vmrbtest;
  std::vector<std::pair<std::string, std::string>> seeds;
  seeds.emplace_back("empty", VmrbBuilder::emptyGraph().data());

  // Every class on the root, then on a subgraph.
  for (std::uint32_t graphId : {0u, 1u}) {
    VmrbBuilder b;
    b.header(3, 2).edges({{0, 1}, {1, 2}}).subGraphCount(1).subgraph(1, 0, {{0, 2}}, {{0, 1}});
    b.propertyCount(std::uint32_t(TYPE_NAMES.size()));
    for (const char *type : TYPE_NAMES) {
      b.propertyHead(std::string("p-") + type, graphId, type);
      oneOfEach(b, type);
    }
    b.attributes(0, "").attributes(1, "");
    seeds.emplace_back(graphId == 0 ? "all-classes-root" : "all-classes-subgraph", b.data());
  }

  // The path properties, with the bitmap marker in defaults and values.
  {
    VmrbBuilder b;
    b.header(2, 1).edges({{0, 1}}).subGraphCount(0).propertyCount(2);
    for (const char *name : {"viewFont", "viewTexture"}) {
      b.propertyHead(name, 0, TYPE_STRING)
          .stringValue("VemraBitmapDir/font.ttf")
          .stringValue("")
          .valueCount(1)
          .nodeRecord(0)
          .stringValue("VemraBitmapDir/a/VemraBitmapDir/b.png")
          .valueCount(1)
          .edgeRecord(0)
          .stringValue("plain.png");
    }
    b.attributes(0, "");
    seeds.emplace_back("path-properties", b.data());
  }

  // A nested hierarchy with several ranges, an empty and a reversed one, and
  // attributes of every kind.
  {
    VmrbBuilder b;
    b.header(10, 4).edges({{0, 1}, {2, 3}, {4, 5}, {9, 9}}).subGraphCount(3);
    b.subgraph(1, 0, {{0, 5}, {7, 7}}, {{0, 2}});
    b.subgraph(2, 1, {{0, 1}, {5, 4}}, {{0, 0}});
    b.subgraph(3, 2, {}, {});
    b.propertyCount(0);
    b.attributes(0, "(string \"name\" \"a \\\"b\\\" \\\\c\")(boolean \"on\" true)"
                    "(integer \"i\" -3)(unsigned \"u\" 7)(long \"l\" -9000000000)"
                    "(double \"d\" 0.1)(float \"f\" 1.5)(color \"c\" (1,2,3,4))"
                    "(coord \"p\" (1,2,3))(size \"s\" (1,1,1))"
                    "(string-list \"sl\" (\"x\", \"y\"))(integer-list \"il\" (1, 2))"
                    "(double-list \"dl\" (0.5))(dataset \"view\" (color \"bg\" (255,255,255,255)))");
    b.attributes(1, "(dataset \"a\" (dataset \"b\" (integer \"c\" 1)))");
    b.attributes(2, " ");
    b.attributes(3, "");
    seeds.emplace_back("hierarchy-attributes", b.data());
  }

  // Just over one block of edges and of fixed-size values, and of one-by-one
  // values, so that block boundaries are in the corpus.
  {
    const std::uint32_t n = 1001;
    VmrbBuilder b;
    b.header(n, n);
    std::vector<IdPair> ends;
    for (std::uint32_t i = 0; i < n; ++i)
      ends.push_back({i, (i + 1) % n});
    b.edges(ends).subGraphCount(0).propertyCount(2);
    b.propertyHead("flag", 0, TYPE_BOOLEAN).boolValue(false).boolValue(false).valueCount(n);
    for (std::uint32_t i = 0; i < n; ++i)
      b.nodeRecord(i).boolValue(true);
    b.valueCount(0);
    b.propertyHead("name", 0, TYPE_STRING).stringValue("").stringValue("").valueCount(0);
    b.valueCount(n);
    for (std::uint32_t i = 0; i < n; ++i)
      b.edgeRecord(i).stringValue("e");
    b.attributes(0, "");
    seeds.emplace_back("block-boundaries", b.data());
  }
  return seeds;
}

std::vector<std::pair<std::string, std::string>> dataSetSeeds() {
  return {
      {"empty", ")"},
      {"design-example", "(string \"name\" \"Les Mis\\\"érables\")(integer \"year\" 1862)"
                         "(dataset \"view\" (color \"bg\" (255,255,255,255))))"},
      {"scalars", "(boolean \"b\" TRUE)(unsigned \"u\" 4294967295)(long \"l\" "
                  "-9223372036854775808)(double \"d\" nan)(float \"f\" -inf))"},
      {"geometry", " ( coord \"p\" ( 1 , 2 , 3 ) ) (size \"s\" (0.5,0.5,1))"
                   "(color \"c\" ( 0 , 0 , 0 , 255 ))\n)"},
      {"lists", "(string-list \"s\" (\"a\", \"\\\\\"))(integer-list \"i\" (-2147483648, 7))"
                "(double-list \"d\" (1e+300, -0.5, 0))(string-list \"e\" ()))"},
      {"nested", "(dataset \"a\" (dataset \"b\" (dataset \"c\" (string \"k\" \"v\")))))"},
      {"replace", "(integer \"k\" 1)(string \"k\" \"again\"))"},
  };
}

std::vector<std::pair<std::string, std::string>> valueTextSeeds() {
  // The first byte picks the type class, in the order of valueTextRoundTrips.
  const std::vector<std::pair<std::string, std::vector<std::string>>> texts = {
      {"boolean", {"true", "  FaLsE"}},
      {"color", {"(255,0,128,255)", " ( 1 , 2 , 3 , 4 ) "}},
      {"string", {"\"a \\\"quoted\\\" \\\\ text\"", "plain"}},
      {"string-list", {"(\"a\", \"b\")", "()"}},
      {"boolean-list", {"(true, false)", "( TRUE ,false )"}},
      {"integer-list", {"(1, -2)", " ( 2147483647 ,-2147483648 ) "}},
      {"double-list", {"(1.23457e+06, 0.5, 0.333333)", "(1e-320)"}},
      {"coord-list", {"((1,2,3), (4,5,6))", "( ( 1 , 2 , 3 ) )"}},
      {"color-list", {"((0,0,0,255), (1,2,3,4))", "()"}},
      {"double", {"0.1", "-1e+300", "nan", "inf"}},
      {"integer", {"-2147483648", " 42 "}},
      {"point", {"(1.5,0,-2)", "( 1e-3 , 2 , 3 )"}},
      {"edge-set", {"(0, 4, 7)", "()"}},
  };
  std::vector<std::pair<std::string, std::string>> seeds;
  for (std::size_t type = 0; type < texts.size(); ++type)
    for (std::size_t i = 0; i < texts[type].second.size(); ++i)
      seeds.emplace_back(texts[type].first + "-" + std::to_string(i),
                         std::string(1, char(type)) + texts[type].second[i]);
  return seeds;
}

bool writeAll(const fs::path &dir, const std::vector<std::pair<std::string, std::string>> &seeds) {
  fs::create_directories(dir);
  for (const auto &seed : seeds)
    if (!save(dir, seed.first, seed.second))
      return false;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make-seeds CORPUS_DIR [EXAMPLES_DIR]\n";
    return 2;
  }
  const fs::path corpus = argv[1];
  bool ok = writeAll(corpus / "import", importSeeds()) &&
            writeAll(corpus / "dataset", dataSetSeeds()) &&
            writeAll(corpus / "value_text", valueTextSeeds());
  if (ok && argc == 3) {
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(argv[2], ec))
      if (entry.path().extension() == ".vmrb")
        ok = ok && fs::copy_file(entry.path(), corpus / "import" / ("sample-" + entry.path().filename().string()),
                                 fs::copy_options::overwrite_existing, ec);
    ok = ok && !ec;
  }
  if (!ok) {
    std::cerr << "make-seeds: cannot write into " << corpus << "\n";
    return 1;
  }
  return 0;
}
