#ifndef VMRB_FUZZ_GRAPHMLFUZZ_H
#define VMRB_FUZZ_GRAPHMLFUZZ_H

// What the two GraphML fuzz targets check for one input, shared with the
// tests that replay their findings:
//
// - graphmlRoundTrips: arbitrary bytes as a GraphML document. Any refusal
//   is fine. A document that is read must write back, the writing must read
//   back to the very same graph value by value (GraphEquality.h), and
//   writing that again must give the very same bytes.
// - vmrbSurvivesGraphML: arbitrary bytes as a VMRB file. A graph the VMRB
//   importer accepts, written as GraphML and read back, is the same graph:
//   the promise that our graph survives GraphML. Strings that XML 1.0 cannot
//   hold refuse the export, which is fine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include <vemra/Graph.h>

#include "GraphEquality.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"

namespace graphmlfuzz {

/// The most nodes a VMRB input may announce, as for the VMRB targets.
constexpr std::uint32_t NODE_CAP = 65536;

inline bool written(vmr::Graph &graph, std::string &text, std::string &reason) {
  std::ostringstream out;
  const bool done = graphml::writeGraphML(out, graph, nullptr, reason);
  text = out.str();
  return done;
}

/// Whether an export refusal is one the writer owes the graph: a string
/// XML cannot hold.
inline bool refusalIsTheGraphs(const std::string &reason) {
  return reason.find("is not valid UTF-8 or holds a character XML 1.0 cannot hold") != std::string::npos;
}

/// The round trip of a graph that was read: written, read back, compared,
/// written again. Empty when it holds; otherwise what broke.
inline std::string roundTripOf(vmr::Graph &first, bool refusalAllowed) {
  std::string once, reason;
  if (!written(first, once, reason))
    return refusalAllowed && refusalIsTheGraphs(reason) ? "" : "the graph does not write: " + reason;
  std::unique_ptr<vmr::Graph> second(vmr::newGraph());
  graphml::ReadFailure failure;
  if (!graphml::readGraphMLBytes(once.data(), once.size(), second.get(), failure))
    return "our own document does not read back: " + failure.text() + "\n" + once;
  const std::string difference = vmrbcompare::graphDifference(first, *second);
  if (!difference.empty())
    return "the graph read back differs: " + difference + "\n" + once;
  std::string twice;
  if (!written(*second, twice, reason))
    return "the graph read back does not write: " + reason;
  if (twice != once)
    return "writing what was read back changes the document:\n" + once + "\n----\n" + twice;
  return "";
}

inline std::string graphmlRoundTrips(const std::uint8_t *data, std::size_t size) {
  std::unique_ptr<vmr::Graph> first(vmr::newGraph());
  graphml::ReadFailure failure;
  if (!graphml::readGraphMLBytes(reinterpret_cast<const char *>(data), size, first.get(), failure))
    return "";
  return roundTripOf(*first, false);
}

} // namespace graphmlfuzz

#endif
