#ifndef TABLES_TABLESEXPORTIMPORT_H
#define TABLES_TABLESEXPORTIMPORT_H

// The tables plug-ins: "CSV Import" and "CSV Export", with their factories.
// A graph is an edge table NAME.csv (src, dst, a column per edge property)
// and beside it a node table NAME.nodes.csv (id, a column per node
// property); docs/tables.md gives the whole mapping. The run parameters
// they take are in TablesNames.h.

#include <list>
#include <ostream>
#include <string>

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginLister.h>

#include "TablesNames.h"

// Symbols that stay inside the plug-in library.
#define TABLES_LIBRARY_PRIVATE __attribute__((visibility("hidden")))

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
class CSVImport : public vmr::ImportModule {
public:
  explicit CSVImport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "csv" }
  std::list<std::string> fileExtensions() const override;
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
class CSVExport : public vmr::ExportModule {
public:
  explicit CSVExport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "csv" }
  std::list<std::string> fileExtensions() const override;
  bool exportGraph(std::ostream &os) override;
};

/// Each factory registers itself when built: the library's global instances
/// make the plug-ins known on load, and unregister them at unload.
class CSVImportFactory : public vmr::FactoryInterface {
public:
  CSVImportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

class CSVExportFactory : public vmr::FactoryInterface {
public:
  CSVExportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

#endif
