// Arbitrary bytes as a GraphML document. Any refusal is fine; a crash, a
// leak, an overflow or a hang is not. A document that is read must write
// back, the writing must read back, and writing that again must give the
// very same bytes: whatever the reader builds, the writer keeps.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include <vemra/Graph.h>
#include "GraphMLReader.h"
#include "GraphMLWriter.h"

namespace {

[[noreturn]] void broken(const char *what, const std::string &detail) {
  std::fprintf(stderr, "graphml_fuzz: %s: %s\n", what, detail.c_str());
  __builtin_trap();
}

std::string written(vmr::Graph &graph, const char *what) {
  std::ostringstream out;
  std::string reason;
  if (!graphml::writeGraphML(out, graph, nullptr, reason))
    broken(what, reason);
  return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::unique_ptr<vmr::Graph> first(vmr::newGraph());
  graphml::ReadFailure failure;
  if (!graphml::readGraphMLBytes(reinterpret_cast<const char *>(data), size, first.get(), failure))
    return 0;
  const std::string once = written(*first, "a graph read does not write");
  std::unique_ptr<vmr::Graph> second(vmr::newGraph());
  if (!graphml::readGraphMLBytes(once.data(), once.size(), second.get(), failure))
    broken("our own document does not read back", failure.text() + "\n" + once);
  const std::string twice = written(*second, "a graph read back does not write");
  if (twice != once)
    broken("writing what was read back changes the document", once + "\n----\n" + twice);
  return 0;
}
