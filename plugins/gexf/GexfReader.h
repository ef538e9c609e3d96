#ifndef GEXF_GEXFREADER_H
#define GEXF_GEXFREADER_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "TextPosition.h"

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace gexf {

/// Where and why a document was refused: lines and columns from 1, the
/// offset the byte at which the parser stood.
using ReadFailure = textformats::ReadFailure;

/// Reads one GEXF document (1.1, 1.2 or 1.3), handed over in pieces of any
/// size, into an empty graph. The document streams through expat: what is
/// kept besides the graph is the attribute table, the map from the
/// document's node ids to nodes (none for ids that are their node's index)
/// and, for Gephi's hierarchy, each child's parent until the end.
///
/// After a false result the reader stays failed and failure() tells why;
/// the graph then holds what was read before the fault and is for the
/// caller to throw away.
class GexfReader {
public:
  /// progress may be null; it is asked to go on every few thousand elements
  /// with the bytes handed over so far of totalBytes.
  GexfReader(vmr::Graph *graph, vmr::ProgressReporter *progress, unsigned long long totalBytes);
  ~GexfReader();
  GexfReader(const GexfReader &) = delete;
  GexfReader &operator=(const GexfReader &) = delete;

  /// The next bytes of the document; last is true with the final piece
  /// (which may be empty).
  bool feed(const char *bytes, std::size_t size, bool last);
  const ReadFailure &failure() const;
  /// What was legal but dropped or odd (dynamic data, shapes, ...), one
  /// line each, at most a hundred and then a count of the rest.
  std::vector<std::string> notes() const;

  class State;

private:
  std::unique_ptr<State> state;
};

/// Reads the whole file at path; false with the failure on any problem, a
/// file that cannot be opened or read included (line and column 0, the
/// reason starting "unreadable: "). notes may be null.
bool readGexfFile(const std::string &path, vmr::Graph *graph, vmr::ProgressReporter *progress,
                  ReadFailure &failure, std::vector<std::string> *notes);

/// Reads a document held in memory.
bool readGexfBytes(const char *bytes, std::size_t size, vmr::Graph *graph, ReadFailure &failure,
                   std::vector<std::string> *notes = nullptr);

/// Whether a file starting with these bytes has <gexf> as its root element:
/// after an optional byte order mark, XML declaration, comments, processing
/// instructions and white space, the first element is gexf (with or without
/// a prefix).
bool looksLikeGexf(const std::string &head);

} // namespace gexf

#endif
