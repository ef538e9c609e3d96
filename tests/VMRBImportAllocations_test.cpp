// Fixed-size values cost no heap allocation each: they are read in blocks
// into one buffer and decoded in place. This program counts every operator
// new of the process and compares imports of 1,000 and 3,000 values into a
// property whose container has already grown to hold them all.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <vemra/ColorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/PluginContext.h>
#include "VMRBExportImport.h"
#include "VmrbBuilder.h"

namespace {
std::atomic<unsigned long> allocations{0};
}

void *operator new(std::size_t size) {
  ++allocations;
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

using namespace vmrbtest;

namespace {

const std::uint32_t NODES = 3000;

// 3,000 nodes; "viewColor" with `count` node values, of which none equals the
// default, so that each one is stored.
VmrbBuilder colours(std::uint32_t count) {
  VmrbBuilder b;
  b.header(NODES, 0).subGraphCount(0).propertyCount(1);
  b.propertyHead("viewColor", 0, TYPE_COLOR).colorValue(0, 0, 0, 0).colorValue(0, 0, 0, 0);
  b.valueCount(count);
  for (std::uint32_t n = 0; n < count; ++n)
    b.nodeRecord(n).colorValue(1, 2, 3, 4);
  b.valueCount(0).attributes(0, "");
  return b;
}

// The allocations of one import into a graph whose property already holds a
// value on every node, so that storing values needs no growth.
unsigned long allocationsOfImport(std::uint32_t count) {
  TempFile file;
  EXPECT_TRUE(colours(count).writeTo(file.path()));
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  vmr::ColorProperty *p = graph->getLocalProperty<vmr::ColorProperty>("viewColor");
  for (std::uint32_t n = 0; n < NODES; ++n)
    p->setNodeValue(vmr::node(n), vmr::Color(9, 9, 9, 9));
  vmr::DataSet parameters;
  parameters.set("file::filename", file.path());
  vmr::AlgorithmContext context(graph.get(), &parameters, nullptr);
  VMRBImport importer(&context);
  const unsigned long before = allocations.load();
  EXPECT_TRUE(importer.importGraph());
  const unsigned long made = allocations.load() - before;
  EXPECT_EQ(p->getNodeStringValue(vmr::node(count - 1)), "(1,2,3,4)");
  return made;
}

TEST(VMRBImportAllocations, FixedSizeValuesAllocateNothingEach) {
  const unsigned long few = allocationsOfImport(1000);
  const unsigned long many = allocationsOfImport(3000);
  // Resetting the defaults may let the container start over and grow again,
  // which costs a few allocations for any number of values, not one each.
  EXPECT_LT(long(many) - long(few), 50) << few << " allocations for 1,000 values, " << many
                             << " for 3,000";
}

} // namespace
