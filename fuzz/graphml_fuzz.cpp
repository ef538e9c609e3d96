// Arbitrary bytes as a GraphML document. Any refusal is fine; a crash, a
// leak, an overflow or a hang is not. A document that is read must write
// back, the writing must read back to the same graph value by value, and
// writing that again must give the very same bytes: whatever the reader
// builds, the writer keeps (GraphMLFuzz.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "GraphMLFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string problem = graphmlfuzz::graphmlRoundTrips(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "graphml_fuzz: %s\n", problem.c_str());
    __builtin_trap();
  }
  return 0;
}
