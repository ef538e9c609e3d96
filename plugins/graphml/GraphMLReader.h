#ifndef GRAPHML_GRAPHMLREADER_H
#define GRAPHML_GRAPHMLREADER_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "TextPosition.h"

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace graphml {

/// Where and why a document was refused: lines and columns from 1, the
/// offset the byte at which the parser stood.
using ReadFailure = textformats::ReadFailure;

/// Reads one GraphML document, handed over in pieces of any size, into an
/// empty graph. The document streams through expat: what is kept is the
/// graph itself, the key table, the map from the document's node ids to
/// nodes (none for ids of the form n0, n1, ... in node order), and the edges
/// that name a node not declared yet, which wait (with their values) for the
/// end of their graph.
///
/// After a false result the reader stays failed and failure() tells why;
/// the graph then holds what was read before the fault and is for the
/// caller to throw away.
class GraphMLReader {
public:
  /// progress may be null; it is asked to go on every few thousand elements
  /// with the bytes handed over so far of totalBytes.
  GraphMLReader(vmr::Graph *graph, vmr::ProgressReporter *progress,
                unsigned long long totalBytes);
  ~GraphMLReader();
  GraphMLReader(const GraphMLReader &) = delete;
  GraphMLReader &operator=(const GraphMLReader &) = delete;

  /// The next bytes of the document; last is true with the final piece
  /// (which may be empty).
  bool feed(const char *bytes, std::size_t size, bool last);
  const ReadFailure &failure() const;
  /// What is legal but odd in the document ("line L, column C: ..."), such
  /// as a key type this reader does not know; at most 100 lines and one
  /// that counts the rest.
  const std::vector<std::string> &notes() const;

  class State;

private:
  std::unique_ptr<State> state;
};

/// Reads the whole file at path; false with the failure on any problem,
/// a file that cannot be opened or read included (line and column 0).
/// notes, when given, receives the reader's notes whatever the outcome.
bool readGraphMLFile(const std::string &path, vmr::Graph *graph,
                     vmr::ProgressReporter *progress, ReadFailure &failure,
                     std::vector<std::string> *notes = nullptr);

/// Reads a document held in memory.
bool readGraphMLBytes(const char *bytes, std::size_t size, vmr::Graph *graph,
                      ReadFailure &failure, std::vector<std::string> *notes = nullptr);

} // namespace graphml

#endif
