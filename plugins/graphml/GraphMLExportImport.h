#ifndef GRAPHML_GRAPHMLEXPORTIMPORT_H
#define GRAPHML_GRAPHMLEXPORTIMPORT_H

// The GraphML plug-ins: "GraphML Import" and "GraphML Export", with their
// factories. docs/graphml.md tells how a document and a graph map onto each
// other.

#include <ostream>
#include <string>

#include "TextFormatPlugin.h"

/// Reads the GraphML file named by "file::filename" into the context's
/// graph, which must be empty. On failure the run's data set, when there is
/// one, receives "import::error::offset" (std::int64_t, the byte),
/// "import::error::line" and "import::error::column" (std::int64_t, from 1)
/// and "import::error::reason" ("line L, column C: REASON"); a file that
/// cannot be opened is also told through the progress reporter.
class GraphMLImport : public textformats::TextImport {
public:
  explicit GraphMLImport(vmr::PluginContext *context);
  /// Whether head holds the start of a <graphml> element.
  bool recognizes(const std::string &head) const override;
  bool importGraph() override;
};

/// Writes the context's graph (the whole hierarchy of its root) as GraphML.
/// On failure the run's data set, when there is one, receives
/// "export::error::reason".
class GraphMLExport : public textformats::TextExport {
public:
  explicit GraphMLExport(vmr::PluginContext *context);
  bool exportGraph(std::ostream &os) override;
};

/// The factories, whose global instances in the library register the
/// plug-ins at load.
using GraphMLImportFactory = textformats::PluginFactory<GraphMLImport>;
using GraphMLExportFactory = textformats::PluginFactory<GraphMLExport>;

#endif
