// Arbitrary bytes as the text of a property value: the first byte picks the
// type class, the rest is the text. What a reader accepts must be written as
// a text that reads again, to the same text.

#include <cstddef>
#include <cstdint>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (!vmrbfuzz::valueTextRoundTrips(data, size))
    __builtin_trap();
  return 0;
}
