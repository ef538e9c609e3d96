#ifndef TABLES_TABLESEXPORTIMPORT_H
#define TABLES_TABLESEXPORTIMPORT_H

// The tables plug-ins: "CSV Import" and "CSV Export", with their factories.
// A graph is an edge table NAME.csv (src, dst, a column per edge property)
// and beside it a node table NAME.nodes.csv (id, a column per node
// property); docs/tables.md gives the whole mapping. The run parameters
// they take are in TablesNames.h.

#include <ostream>
#include <string>

#include "TextFormatPlugin.h"

#include "TablesNames.h"

namespace tables {

/// The node table beside the edge table at path: NAME.nodes.csv for
/// NAME.csv (the extension in any letter case, kept as written), else
/// path + ".nodes.csv".
std::string nodeTablePath(const std::string &edgeTablePath);

} // namespace tables

/// Reads the edge table named by "file::filename" and, when there is one,
/// its node table (csv::nodes, else the file beside it) into the context's
/// graph, which must be empty. The run parameters csv::delimiter and
/// csv::header say how the tables are written. On failure the run's data
/// set, when there is one, receives "import::error::reason" ("line L,
/// column C: REASON", after "node table NAME: " for the node table) and,
/// where the problem has a place, "import::error::offset" (the byte, of the
/// table at fault), "import::error::line" and "import::error::column" (from
/// 1). What is legal but worth saying goes to "import::notes".
class CSVImport : public textformats::TextImport {
public:
  explicit CSVImport(vmr::PluginContext *context);
  /// False: CSV has no mark of its own; its files are known by their name.
  bool recognizes(const std::string &head) const override;
  bool importGraph() override;
};

/// Writes the context's graph: the edge table to the stream, and the node
/// table to csv::nodes, else beside "file::filename" (see nodeTablePath()).
/// The node table is written to a temporary file beside its place and put
/// there, synced, only once both tables are written whole. Without either
/// parameter (standard output) the edge table alone is written, and a graph
/// that needs a node table is refused. On failure the run's data set, when
/// there is one, receives "export::error::reason".
class CSVExport : public textformats::TextExport {
public:
  explicit CSVExport(vmr::PluginContext *context);
  bool exportGraph(std::ostream &os) override;
};

/// The factories, whose global instances in the library register the
/// plug-ins at load.
using CSVImportFactory = textformats::PluginFactory<CSVImport>;
using CSVExportFactory = textformats::PluginFactory<CSVExport>;

#endif
