// Arbitrary bytes as a VMRB file, imported into a fresh root graph through
// the registered importer, by the way the header's reserved field picks (a
// memory file, a file on disk, a pipe, a spooled pipe). Any answer is fine;
// a crash, a leak, an overflow or a hang is not, nor an import that builds
// properties disagreeing with themselves or that reads a pipe.

#include <cstddef>
#include <cstdint>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  vmrbfuzz::silenceHostLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (vmrbfuzz::fuzzImport(data, size) == vmrbfuzz::ImportOutcome::Inconsistent)
    __builtin_trap();
  return 0;
}
