// Arbitrary bytes as a VMRB file: a graph the VMRB importer accepts must
// come back whole through GraphML, written and read again value by value
// (GraphMLFuzz.h). A header announcing more nodes than the cap is skipped,
// as for the VMRB targets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzHarness.h"
#include "GraphMLFuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  vmrbfuzz::silenceHostLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (!vmrbfuzz::withinNodeCap(data, size, graphmlfuzz::NODE_CAP))
    return 0;
  static vmrbfuzz::InputFile input;
  const std::string &path = input.hold(data, size);
  std::unique_ptr<vmr::Graph> first(vmr::newGraph());
  if (path.empty() || !vmrbfuzz::importInto(path, *first))
    return 0;
  const std::string problem = graphmlfuzz::roundTripOf(*first, true);
  if (!problem.empty()) {
    std::fprintf(stderr, "graphml_roundtrip_fuzz: %s\n", problem.c_str());
    __builtin_trap();
  }
  return 0;
}
