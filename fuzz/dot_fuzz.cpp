// Arbitrary bytes as a DOT text. Any refusal is fine; a crash, a leak, an
// overflow or a hang is not, in our code or in cgraph's. What is read must
// have stayed within the bounds the scan set before cgraph saw the text,
// and the graph must come back: written, read again, it is the same graph
// value by value (GraphEquality.h; DOT keeps strings, and the reader makes
// only strings and view values, so every value must compare equal), and
// written again the very same text. The only export refused is that of a
// text DOT cannot hold, and then for that reason alone.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/Graph.h>
#include "DotReader.h"
#include "DotWriter.h"
#include "GraphEquality.h"

namespace {

[[noreturn]] void broken(const char *what, const std::string &detail) {
  std::fprintf(stderr, "dot_fuzz: %s: %s\n", what, detail.c_str());
  __builtin_trap();
}

void withinBounds(const dot::ReadStatistics &s) {
  const auto check = [](const char *what, unsigned long long got, unsigned long long bound) {
    if (got > bound)
      broken("cgraph built more than the scan allowed for",
             std::string(what) + ": " + std::to_string(got) + " > " + std::to_string(bound));
  };
  check("nodes", s.nodes, s.scan.nodes);
  check("edges", s.edges, s.scan.edges);
  check("subgraphs", s.graphs, s.scan.graphs);
  check("memberships", s.memberships, s.scan.memberships);
  check("cgraph bytes", s.cgraphPeakBytes, s.scan.estimatedBytes);
}

/// The text written, or nothing for a text DOT cannot hold.
bool written(vmr::Graph &graph, std::string &text, const char *what) {
  std::ostringstream out;
  std::string reason;
  if (!dot::writeDot(out, graph, nullptr, reason)) {
    if (reason.find("cannot be written in DOT so that cgraph reads it back") != std::string::npos)
      return false;
    broken(what, reason);
  }
  text = out.str();
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::unique_ptr<vmr::Graph> first(vmr::newGraph());
  dot::ReadFailure failure;
  std::vector<std::string> notes;
  dot::ReadStatistics statistics;
  const bool read = dot::readDotText(std::string(reinterpret_cast<const char *>(data), size),
                                     first.get(), nullptr, failure, notes, &statistics);
  if (statistics.scan.accepted)
    withinBounds(statistics);
  if (!read)
    return 0;
  std::string once;
  if (!written(*first, once, "a graph read does not write"))
    return 0;
  std::unique_ptr<vmr::Graph> second(vmr::newGraph());
  notes.clear();
  if (!dot::readDotText(once, second.get(), nullptr, failure, notes))
    broken("our own text does not read back", failure.text() + "\n" + once);
  const std::string difference = vmrbcompare::graphDifference(*first, *second);
  if (!difference.empty())
    broken("the graph read back differs", difference + "\n" + once);
  std::string twice;
  if (!written(*second, twice, "a graph read back does not write"))
    broken("a graph read back does not write", "");
  if (twice != once)
    broken("writing what was read back changes the text", once + "\n----\n" + twice);
  return 0;
}
