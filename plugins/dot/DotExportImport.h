#ifndef DOT_DOTEXPORTIMPORT_H
#define DOT_DOTEXPORTIMPORT_H

// The DOT plug-ins: "DOT Import" (through Graphviz's cgraph) and
// "DOT Export", with their factories. docs/dot.md tells how a DOT graph and
// a graph map onto each other.

#include <ostream>
#include <string>

#include "TextFormatPlugin.h"

/// Reads the DOT file named by the run's file name into the context's
/// graph, which must be empty. On failure the run's data set, when there is
/// one, receives the error's offset, line, column (from 1; 0 when cgraph
/// named no line) and reason ("line L, column C: REASON"); on success the
/// end offset; in both cases what cgraph warned about as notes. A file that
/// cannot be opened is also told through the progress reporter.
class DotImport : public textformats::TextImport {
public:
  explicit DotImport(vmr::PluginContext *context);
  bool importGraph() override;
  /// Text that starts, after white space and comments, with strict, graph
  /// or digraph.
  bool recognizes(const std::string &head) const override;
};

/// Writes the context's graph (the whole hierarchy of its root) as DOT. On
/// failure the run's data set, when there is one, receives the reason.
class DotExport : public textformats::TextExport {
public:
  explicit DotExport(vmr::PluginContext *context);
  bool exportGraph(std::ostream &os) override;
};

/// The factories, whose global instances in the library register the
/// plug-ins at load.
using DotImportFactory = textformats::PluginFactory<DotImport>;
using DotExportFactory = textformats::PluginFactory<DotExport>;

#endif
