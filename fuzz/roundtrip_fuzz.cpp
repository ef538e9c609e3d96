// Arbitrary bytes as a VMRB file; whatever the importer accepts must come
// back whole through the exporter: imported again it is the same graph, and
// exported again the same bytes. A difference stops the run with the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  vmrbfuzz::silenceHostLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string problem;
  if (!vmrbfuzz::roundTrips(data, size, &problem)) {
    std::fprintf(stderr, "round trip broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
