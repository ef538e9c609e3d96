#ifndef GRAPHML_GRAPHMLWRITER_H
#define GRAPHML_GRAPHMLWRITER_H

#include <iosfwd>
#include <string>

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace graphml {

/// Writes the whole hierarchy of graph's root as one GraphML document, front
/// to back through a buffer of its own: every element of the root once, the
/// subgraphs as membership keys, every local property of every graph as a
/// node key and an edge key with its defaults and the values that differ
/// from them, the attributes of every graph. docs/graphml.md gives the
/// mapping.
///
/// False, with the reason, when the stream fails, the reporter cancels, or a
/// string cannot be written in XML 1.0 (invalid UTF-8, a control character
/// XML cannot hold); the stream then holds part of the document.
bool writeGraphML(std::ostream &os, vmr::Graph &graph, vmr::ProgressReporter *progress,
                  std::string &reason);

} // namespace graphml

#endif
