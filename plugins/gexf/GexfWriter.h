#ifndef GEXF_GEXFWRITER_H
#define GEXF_GEXFWRITER_H

#include <iosfwd>
#include <string>

namespace vmr {
class Graph;
class ProgressReporter;
} // namespace vmr

namespace gexf {

/// Writes the whole hierarchy of graph's root as one GEXF document (the
/// 1.2 namespace, which networkx and Gephi read), front to back through a
/// buffer of its own: every node and edge of the root once, with a value on
/// every element for every property side that holds anything (networkx
/// applies no defaults), the view properties in GEXF's own forms (viz:*,
/// label, weight), our types that GEXF lacks as strings with our type
/// named, the hierarchy as Gephi's pid where it is one, else as our
/// membership attributes, and the attributes of every graph. docs/gexf.md
/// gives the mapping.
///
/// False, with the reason, when the stream fails, the reporter cancels, a
/// string cannot be written in XML 1.0, or a reserved property (graphml::id,
/// gexf::type, gexf::start, gexf::end) holds what its place cannot say; the
/// stream then holds part of the document.
bool writeGexf(std::ostream &os, vmr::Graph &graph, vmr::ProgressReporter *progress,
               std::string &reason);

} // namespace gexf

#endif
