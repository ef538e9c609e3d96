#ifndef GRAPHML_GRAPHMLEXPORTIMPORT_H
#define GRAPHML_GRAPHMLEXPORTIMPORT_H

// The GraphML plug-ins: "GraphML Import" and "GraphML Export", with their
// factories. docs/graphml.md tells how a document and a graph map onto each
// other.

#include <list>
#include <ostream>
#include <string>

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginLister.h>

// Symbols that stay inside the plug-in library.
#define GRAPHML_LIBRARY_PRIVATE __attribute__((visibility("hidden")))

/// Reads the GraphML file named by "file::filename" into the context's
/// graph, which must be empty. On failure the run's data set, when there is
/// one, receives "import::error::offset" (std::int64_t, the byte),
/// "import::error::line" and "import::error::column" (std::int64_t, from 1)
/// and "import::error::reason" ("line L, column C: REASON"); a file that
/// cannot be opened is also told through the progress reporter.
class GraphMLImport : public vmr::ImportModule {
public:
  explicit GraphMLImport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "graphml" }
  std::list<std::string> fileExtensions() const override;
  /// Whether head holds the start of a <graphml> element.
  bool recognizes(const std::string &head) const override;
  bool importGraph() override;
};

/// Writes the context's graph (the whole hierarchy of its root) as GraphML.
/// On failure the run's data set, when there is one, receives
/// "export::error::reason".
class GraphMLExport : public vmr::ExportModule {
public:
  explicit GraphMLExport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "graphml" }
  std::list<std::string> fileExtensions() const override;
  bool exportGraph(std::ostream &os) override;
};

/// Each factory registers itself when built: the library's global instances
/// make the plug-ins known on load, and unregister them at unload.
class GraphMLImportFactory : public vmr::FactoryInterface {
public:
  GraphMLImportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

class GraphMLExportFactory : public vmr::FactoryInterface {
public:
  GraphMLExportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

#endif
