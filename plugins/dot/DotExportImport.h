#ifndef DOT_DOTEXPORTIMPORT_H
#define DOT_DOTEXPORTIMPORT_H

// The DOT plug-ins: "DOT Import" (through Graphviz's cgraph) and
// "DOT Export", with their factories. docs/dot.md tells how a DOT graph and
// a graph map onto each other.

#include <list>
#include <ostream>
#include <string>

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginLister.h>

// Symbols that stay inside the plug-in library.
#define DOT_LIBRARY_PRIVATE __attribute__((visibility("hidden")))

/// Reads the DOT file named by the run's file name into the context's
/// graph, which must be empty. On failure the run's data set, when there is
/// one, receives the error's offset, line, column (from 1; 0 when cgraph
/// named no line) and reason ("line L, column C: REASON"); on success the
/// end offset; in both cases what cgraph warned about as notes. A file that
/// cannot be opened is also told through the progress reporter.
class DotImport : public vmr::ImportModule {
public:
  explicit DotImport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "dot", "gv" }
  std::list<std::string> fileExtensions() const override;
  bool importGraph() override;
  /// Text that starts, after white space and comments, with strict, graph
  /// or digraph.
  bool recognizes(const std::string &head) const override;
};

/// Writes the context's graph (the whole hierarchy of its root) as DOT. On
/// failure the run's data set, when there is one, receives the reason.
class DotExport : public vmr::ExportModule {
public:
  explicit DotExport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "dot", "gv" }
  std::list<std::string> fileExtensions() const override;
  bool exportGraph(std::ostream &os) override;
};

/// Each factory registers itself when built: the library's global instances
/// make the plug-ins known on load, and unregister them at unload.
class DotImportFactory : public vmr::FactoryInterface {
public:
  DotImportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

class DotExportFactory : public vmr::FactoryInterface {
public:
  DotExportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

#endif
