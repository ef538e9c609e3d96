// A layout computed apart from storing it: what planLayout computed is what
// storeLayout stores, and a graph changed in between is told apart before
// anything is written into it.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vemra/Graph.h>
#include <vemra/PropertyClasses.h>

#include "GraphLayout.h"

namespace {

using vmr::Graph;
using vmr::node;

/// A ring of n nodes, without view properties.
std::unique_ptr<Graph> ring(unsigned int n) {
  std::unique_ptr<Graph> graph(vmr::newGraph());
  std::vector<node> nodes;
  graph->createNodes(n, nodes);
  std::vector<std::pair<node, node>> ends;
  for (unsigned int i = 0; i < n; ++i)
    ends.emplace_back(nodes[i], nodes[(i + 1) % n]);
  std::vector<vmr::edge> edges;
  graph->createEdges(ends, edges);
  return graph;
}

// Lists the values in the order of nodeIterator(), so two graphs built alike can be compared place
// by place. A viewLayout that is missing or of another type gives an empty list.
std::vector<vmr::Coord> positionsOf(const Graph &graph) {
  const auto *layout = dynamic_cast<const vmr::LayoutProperty *>(graph.findProperty("viewLayout"));
  std::vector<vmr::Coord> out;
  if (layout == nullptr)
    return out;
  std::unique_ptr<vmr::Iterator<node>> nodes(graph.nodeIterator());
  while (nodes->hasNext())
    out.push_back(layout->getNodeValue(nodes->next()));
  return out;
}

// EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; after a
// failure the plan is still handed back.
vmr::PlannedLayout planned(const Graph &graph) {
  vmr::PlannedLayout plan;
  std::string failure;
  EXPECT_EQ(vmr::planLayout(graph, vmr::LayoutOptions(), false, plan, failure), vmr::LayoutStored::Computed);
  return plan;
}

TEST(GraphLayout, APlanStoredIsTheLayoutStoreLayoutStores) {
  // Two equal rings take the two ways: storeLayout in one step, and planLayout followed by
  // applyLayout. The options and the flag are the same for both, so the positions can be compared
  // for equality.
  std::unique_ptr<Graph> stored = ring(20), applied = ring(20);
  std::string failure;
  ASSERT_EQ(vmr::storeLayout(*stored, vmr::LayoutOptions(), false, failure), vmr::LayoutStored::Computed);
  const vmr::PlannedLayout plan = planned(*applied);
  EXPECT_EQ(applied->findProperty("viewLayout"), nullptr) << "planning changes nothing";
  // The order to keep: plan, ask whether the graph is still the planned one, then apply.
  ASSERT_TRUE(vmr::stillPlanned(*applied, plan));
  vmr::applyLayout(*applied, plan);
  EXPECT_EQ(positionsOf(*applied), positionsOf(*stored));
  EXPECT_NE(applied->findProperty("viewSize"), nullptr);
}

TEST(GraphLayout, AGraphChangedAfterItsPlanIsToldApart) {
  // Each change is made after the plan, on a ring of its own, so one cannot hide another. The
  // lambdas capture nothing, which lets them be kept as plain function pointers.
  const std::vector<std::pair<std::string, void (*)(Graph &)>> changes = {
      {"a node added", [](Graph &g) { std::vector<node> n; g.createNodes(1, n); }},
      {"an edge added", [](Graph &g) { std::vector<vmr::edge> e; g.createEdges({{node(0), node(3)}}, e); }},
      {"viewSize made", [](Graph &g) { g.getLocalProperty<vmr::SizeProperty>("viewSize"); }},
      {"viewLayout of another type", [](Graph &g) { g.getLocalProperty<vmr::DoubleProperty>("viewLayout"); }},
  };
  for (const auto &change : changes) {
    std::unique_ptr<Graph> graph = ring(8);
    const vmr::PlannedLayout plan = planned(*graph);
    change.second(*graph);
    EXPECT_FALSE(vmr::stillPlanned(*graph, plan)) << change.first;
  }
}

} // namespace
