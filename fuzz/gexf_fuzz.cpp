// Arbitrary bytes as a GEXF document. Any refusal is fine; a crash, a leak,
// an overflow or a hang is not. A document that is read must write back; what
// is written must read back to the same graph, value by value (GraphEquality.h:
// reals by their bits, NaN equal to NaN, the hierarchy with its ids); and
// writing that again must give the very same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include <vemra/Graph.h>

#include "FuzzHarness.h"
#include "GexfReader.h"
#include "GexfWriter.h"
#include "GraphEquality.h"

namespace {

[[noreturn]] void broken(const char *what, const std::string &detail) {
  std::fprintf(stderr, "gexf_fuzz: %s: %s\n", what, detail.c_str());
  __builtin_trap();
}

std::string written(vmr::Graph &graph, const char *what) {
  std::ostringstream out;
  std::string reason;
  if (!gexf::writeGexf(out, graph, nullptr, reason))
    broken(what, reason);
  return out.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  vmrbfuzz::silenceHostLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::unique_ptr<vmr::Graph> first(vmr::newGraph());
  gexf::ReadFailure failure;
  if (!gexf::readGexfBytes(reinterpret_cast<const char *>(data), size, first.get(), failure))
    return 0;
  const std::string once = written(*first, "a graph read does not write");
  std::unique_ptr<vmr::Graph> second(vmr::newGraph());
  if (!gexf::readGexfBytes(once.data(), once.size(), second.get(), failure))
    broken("our own document does not read back", failure.text() + "\n" + once);
  const std::string difference = vmrbcompare::graphDifference(*first, *second);
  if (!difference.empty())
    broken("the graph read back differs", difference + "\n" + once);
  const std::string twice = written(*second, "a graph read back does not write");
  if (twice != once)
    broken("writing what was read back changes the document", once + "\n----\n" + twice);
  return 0;
}
