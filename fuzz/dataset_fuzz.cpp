// Arbitrary bytes as the text of a data set: reading must answer true or
// false, and what it accepts must survive a write and a second read.

#include <cstddef>
#include <cstdint>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (!vmrbfuzz::dataSetRoundTrips(data, size))
    __builtin_trap();
  return 0;
}
