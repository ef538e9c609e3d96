// The checks vmrb view's server makes of every request, and the data it
// serves of a graph: the binary arrays' layout, a layout computed for a
// graph without one, the per-node, per-property and per-subgraph answers.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vemra/BooleanProperty.h>
#include <vemra/ColorProperty.h>
#include <vemra/DoubleProperty.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/LayoutProperty.h>
#include <vemra/StringProperty.h>

#include "GraphServer.h"
#include "ViewData.h"

using namespace vmr;

namespace {

struct HostCase {
  const char *host;
  // Says whether the server listens beyond the loopback. If so, numeric addresses of other
  // interfaces become acceptable hosts, but names do not.
  bool beyondLoopback;
  bool allowed;
};

class HostAllowed : public ::testing::TestWithParam<HostCase> {};

// The port is fixed at 8123 for each case, so a host with another port or with none has to be
// refused.
TEST_P(HostAllowed, OnlyTheAddressListenedOnWithItsPort) {
  const HostCase c = GetParam();
  EXPECT_EQ(c.allowed, hostAllowed(c.host, 8123, c.beyondLoopback)) << "Host: " << c.host;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostAllowed,
    ::testing::Values(HostCase{"127.0.0.1:8123", false, true}, HostCase{"localhost:8123", false, true},
                      HostCase{"[::1]:8123", false, true}, HostCase{"127.0.0.1:8124", false, false},
                      HostCase{"127.0.0.1", false, false}, HostCase{"localhost", false, false},
                      HostCase{"", false, false}, HostCase{":8123", false, false},
                      HostCase{"evil.example:8123", false, false}, HostCase{"localhost.:8123", false, false},
                      HostCase{"localhost.evil.example:8123", false, false},
                      HostCase{"127.0.0.2:8123", false, false}, HostCase{"192.168.1.5:8123", false, false},
                      HostCase{"192.168.1.5:8123", true, true}, HostCase{"[fe80::1]:8123", true, true},
                      HostCase{"evil.example:8123", true, false}, HostCase{"[evil]:8123", true, false},
                      HostCase{"127.0.0.1:08123", false, false}, HostCase{"127.0.0.1:8123 ", false, false}));

// The name has to match whole: vmrb_view_10 merely starts with it and xvmrb_view_1 merely ends
// with it. An empty result stands for "not there", which covers an empty header and a name without
// an equals sign.
TEST(GraphServer, FindsItsCookieAmongOthers) {
  EXPECT_EQ("abc", cookieValue("vmrb_view_1=abc", "vmrb_view_1"));
  EXPECT_EQ("abc", cookieValue("a=1; vmrb_view_1=abc; b=2", "vmrb_view_1"));
  EXPECT_EQ("", cookieValue("vmrb_view_10=abc", "vmrb_view_1"));
  EXPECT_EQ("", cookieValue("xvmrb_view_1=abc", "vmrb_view_1"));
  EXPECT_EQ("", cookieValue("", "vmrb_view_1"));
  EXPECT_EQ("", cookieValue("vmrb_view_1", "vmrb_view_1"));
}

// Two empty tokens do not match. This matters because cookieValue answers an absent cookie with an
// empty string, which must not pass for a token even when compared with an empty one.
TEST(GraphServer, TokensMatchOnlyWhole) {
  EXPECT_TRUE(sameToken("0123abcd", "0123abcd"));
  EXPECT_FALSE(sameToken("0123abce", "0123abcd"));
  EXPECT_FALSE(sameToken("0123abc", "0123abcd"));
  EXPECT_FALSE(sameToken("0123abcd0", "0123abcd"));
  EXPECT_FALSE(sameToken("", ""));
}

// 32 hexadecimal digits of 4 bits each make 128 bits. The test sees only the length, the
// lower-case alphabet and that two tokens differ; it does not measure how random they are.
TEST(GraphServer, TokensAre128RandomBits) {
  const std::string a = newAccessToken(), b = newAccessToken();
  ASSERT_EQ(32u, a.size());
  EXPECT_EQ(std::string::npos, a.find_first_not_of("0123456789abcdef"));
  EXPECT_NE(a, b);
}

TEST(GraphServer, KnowsTheLoopback) {
  for (const char *address : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
    EXPECT_TRUE(isLoopbackAddress(address)) << address;
  for (const char *address : {"0.0.0.0", "::", "192.168.1.5", "128.0.0.1", "localhost.", ""})
    EXPECT_FALSE(isLoopbackAddress(address)) << address;
}

// Builds the number from its bytes, lowest first, so the result does not depend on the byte order
// of the machine. The top byte is widened before the shift because 128 or more shifted by 24 does
// not fit a signed int. There is no bounds check, so at + 4 must not exceed the size.
std::uint32_t u32At(const std::string &bytes, std::size_t at) {
  const auto *b = reinterpret_cast<const unsigned char *>(bytes.data() + at);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Copies the bit pattern instead of casting the pointer, which would break the aliasing rules. It
// relies on a float being four bytes.
float f32At(const std::string &bytes, std::size_t at) {
  const std::uint32_t bits = u32At(bytes, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

/// Four nodes in a path 0-1-2-3, a subgraph {1, 2} with the edge between
/// them; labels, colours, a number and a category.
std::unique_ptr<Graph> pathGraph(bool placed) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  g->createNodes(4, nodes);
  std::vector<edge> edges;
  g->createEdges({{nodes[0], nodes[1]}, {nodes[1], nodes[2]}, {nodes[2], nodes[3]}}, edges);
  auto *labels = g->getLocalProperty<StringProperty>("viewLabel");
  // The third name has a two-byte letter and the last is empty, so offsets counted in characters,
  // or empty labels skipped, would show.
  const char *names[] = {"Ann", "Bo", "Émile", ""};
  for (int i = 0; i < 4; ++i)
    labels->setNodeValue(nodes[i], names[i]);
  auto *colours = g->getLocalProperty<ColorProperty>("viewColor");
  // The common colour has to be set before node 2 gets its own, or it would overwrite that one.
  colours->setAllNodeValue(Color(1, 2, 3, 255));
  colours->setNodeValue(nodes[2], Color(200, 100, 50, 255));
  colours->setEdgeValue(edges[1], Color(9, 8, 7, 6));
  auto *weight = g->getLocalProperty<DoubleProperty>("weight");
  for (int i = 0; i < 4; ++i)
    weight->setNodeValue(nodes[i], 10.0 * i);
  // Node 3 is given no club and so falls into the category of the empty string.
  auto *club = g->getLocalProperty<StringProperty>("club");
  club->setNodeValue(nodes[0], "b");
  club->setNodeValue(nodes[1], "a");
  club->setNodeValue(nodes[2], "a");
  // Without this property the graph has no layout, which is what makes makeViewData compute one.
  if (placed) {
    auto *layout = g->getLocalProperty<LayoutProperty>("viewLayout");
    for (int i = 0; i < 4; ++i)
      layout->setNodeValue(nodes[i], Coord(static_cast<float>(i), static_cast<float>(-i), 0));
  }
  // Only edge 1 is selected and no node is. The subgraph gets nodes 1 and 2 because a selected
  // edge brings its ends.
  auto *selection = g->getLocalProperty<BooleanProperty>("selected");
  selection->setEdgeValue(edges[1], true);
  static_cast<GraphAbstract *>(g.get())->addSubGraph(1, selection, "middle");
  return g;
}

TEST(ViewData, LaysTheGraphOutAsLittleEndianArrays) {
  const std::unique_ptr<Graph> g = pathGraph(true);
  const ViewData data = makeViewData(*g, "path.vmrb");
  ASSERT_EQ(4u, data.nodeCount);
  ASSERT_EQ(3u, data.edgeCount);
  ASSERT_EQ(32u, data.positions.size());
  // A node takes 8 bytes, x then y, so node 3 starts at byte 24.
  EXPECT_EQ(3.0f, f32At(data.positions, 24));
  EXPECT_EQ(-3.0f, f32At(data.positions, 28));
  EXPECT_FALSE(data.layoutComputed);
  EXPECT_EQ(std::string("\x01\x02\x03\xff", 4), data.nodeColours.substr(0, 4));
  // Colours take four bytes each, in the order red, green, blue, alpha. Node 2 starts at byte 8
  // with 200, 100, 50, 255.
  EXPECT_EQ(std::string("\xc8\x64\x32\xff", 4), data.nodeColours.substr(8, 4));
  EXPECT_EQ(std::string("\x09\x08\x07\x06", 4), data.edgeColours.substr(4, 4));
  ASSERT_EQ(24u, data.edges.size());
  // An edge is two node indices of four bytes, source then target, so edge 2, from 2 to 3, starts
  // at byte 16.
  EXPECT_EQ(2u, u32At(data.edges, 16));
  EXPECT_EQ(3u, u32At(data.edges, 20));
  // Offsets, then the bytes: "Émile" is six bytes of UTF-8; node 3 has none.
  EXPECT_EQ(5u, u32At(data.labels, 8));
  EXPECT_EQ(11u, u32At(data.labels, 12));
  EXPECT_EQ(11u, u32At(data.labels, 16));
  // Four labels need five offsets, 0, 3, 5, 11 and 11, which fill 20 bytes before the text begins.
  // Label i runs from offset i to offset i + 1, so equal neighbours mean an empty label.
  EXPECT_EQ("AnnBoÉmile", data.labels.substr(20));
  const nlohmann::json summary = nlohmann::json::parse(data.summary);
  EXPECT_EQ("path.vmrb", summary["title"]);
  EXPECT_EQ(1u, summary["subgraphs"].size());
  EXPECT_EQ("middle", summary["subgraphs"][0]["name"]);
  EXPECT_EQ(2, summary["subgraphs"][0]["nodes"]);
}

TEST(ViewData, ComputesALayoutForAGraphWithoutOne) {
  const std::unique_ptr<Graph> g = pathGraph(false);
  const ViewData data = makeViewData(*g, "path.vmrb");
  EXPECT_TRUE(data.layoutComputed);
  // The set drops repeated points, so a size of 4 means that no two nodes share a place. The
  // coordinates themselves are left open.
  std::set<std::pair<float, float>> spots;
  for (unsigned int i = 0; i < 4; ++i)
    spots.insert({f32At(data.positions, 8 * i), f32At(data.positions, 8 * i + 4)});
  EXPECT_EQ(4u, spots.size());
}

TEST(ViewData, AnswersANodesProperties) {
  const std::unique_ptr<Graph> g = pathGraph(true);
  const ViewData data = makeViewData(*g, "path.vmrb");
  const nlohmann::json details = nlohmann::json::parse(nodeDetails(data, 2));
  EXPECT_EQ("Émile", details["label"]);
  EXPECT_EQ(2, details["degree"]);
  // Without this flag the loop would pass silently if weight were absent from the answer.
  bool sawWeight = false;
  for (const auto &p : details["properties"])
    if (p["name"] == "weight") {
      sawWeight = true;
      EXPECT_EQ("20", p["value"]);
    }
  EXPECT_TRUE(sawWeight);
  // The indices end at 3; one past them gives an empty string and not a JSON document.
  EXPECT_EQ("", nodeDetails(data, 4));
}

TEST(ViewData, GivesPropertiesToColourAndSizeBy) {
  const std::unique_ptr<Graph> g = pathGraph(true);
  const ViewData data = makeViewData(*g, "path.vmrb");
  std::string summary, values;
  ASSERT_TRUE(propertyValues(data, "weight", summary, values));
  // The summaries are compared as parsed JSON, so key order and spacing do not matter.
  EXPECT_EQ(nlohmann::json::parse(R"({"kind":"number","name":"weight","min":0.0,"max":30.0})"),
            nlohmann::json::parse(summary));
  EXPECT_EQ(30.0f, f32At(values, 12));
  ASSERT_TRUE(propertyValues(data, "club", summary, values));
  // Most frequent first: "a" (2), then "" and "b" (1 each) in byte order.
  EXPECT_EQ(nlohmann::json::parse(
                R"({"kind":"category","name":"club","categories":[{"value":"a","count":2},{"value":"","count":1},{"value":"b","count":1}]})"),
            nlohmann::json::parse(summary));
  // For a category, each node holds the position of its value in the list above: node 0 has "b" at
  // 2, node 1 has "a" at 0, and node 3 has the empty string at 1.
  EXPECT_EQ(2u, u32At(values, 0));
  EXPECT_EQ(0u, u32At(values, 4));
  EXPECT_EQ(1u, u32At(values, 12));
  // A colour is neither a number nor a category, so it is refused just like an unknown name.
  EXPECT_FALSE(propertyValues(data, "viewColor", summary, values));
  EXPECT_FALSE(propertyValues(data, "missing", summary, values));
}

TEST(ViewData, GivesASubgraphsMembersByIndex) {
  const std::unique_ptr<Graph> g = pathGraph(true);
  const ViewData data = makeViewData(*g, "path.vmrb");
  std::string indices;
  // The flag picks nodes (true) or edges (false), and each member is a four-byte index. Nodes 1
  // and 2 give 8 bytes and the single edge gives 4. Id 0 belongs to the root and is refused, as is
  // the unused id 2.
  ASSERT_TRUE(subgraphMembers(data, 1, true, indices));
  ASSERT_EQ(8u, indices.size());
  EXPECT_EQ(1u, u32At(indices, 0));
  EXPECT_EQ(2u, u32At(indices, 4));
  ASSERT_TRUE(subgraphMembers(data, 1, false, indices));
  ASSERT_EQ(4u, indices.size());
  EXPECT_EQ(1u, u32At(indices, 0));
  EXPECT_FALSE(subgraphMembers(data, 0, true, indices));
  EXPECT_FALSE(subgraphMembers(data, 2, true, indices));
}

} // namespace
