// Arbitrary bytes as a VMRB file, imported into a fresh root graph through
// the registered importer. Any answer is fine; a crash, a leak, an overflow
// or a hang is not.

#include <cstddef>
#include <cstdint>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  vmrbfuzz::silenceHostLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  vmrbfuzz::fuzzImport(data, size);
  return 0;
}
