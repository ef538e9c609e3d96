#ifndef GEXF_GEXFEXPORTIMPORT_H
#define GEXF_GEXFEXPORTIMPORT_H

// The GEXF plug-ins: "GEXF Import" and "GEXF Export", with their factories.
// docs/gexf.md tells how a document and a graph map onto each other.

#include <list>
#include <ostream>
#include <string>

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginLister.h>

// Symbols that stay inside the plug-in library.
#define GEXF_LIBRARY_PRIVATE __attribute__((visibility("hidden")))

/// Reads the GEXF file named by vmr::run::FILE_NAME into the context's
/// graph, which must be empty. On failure the run's data set, when there is
/// one, receives vmr::run::IMPORT_ERROR_OFFSET (the byte), ..._LINE and
/// ..._COLUMN (from 1; 0 when the file could not be read at all) and
/// ..._REASON ("line L, column C: REASON"); on success IMPORT_END_OFFSET
/// (the file's size). Either way IMPORT_NOTES lists what was dropped.
class GexfImport : public vmr::ImportModule {
public:
  explicit GexfImport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "gexf" }
  std::list<std::string> fileExtensions() const override;
  /// A document whose root element is <gexf>.
  bool recognizes(const std::string &head) const override;
  bool importGraph() override;
};

/// Writes the context's graph (the whole hierarchy of its root) as GEXF.
/// On failure the run's data set, when there is one, receives
/// vmr::run::EXPORT_ERROR_REASON.
class GexfExport : public vmr::ExportModule {
public:
  explicit GexfExport(vmr::PluginContext *context);
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "gexf" }
  std::list<std::string> fileExtensions() const override;
  bool exportGraph(std::ostream &os) override;
};

/// Each factory registers itself when built: the library's global instances
/// make the plug-ins known on load, and unregister them at unload.
class GexfImportFactory : public vmr::FactoryInterface {
public:
  GexfImportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

class GexfExportFactory : public vmr::FactoryInterface {
public:
  GexfExportFactory();
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

#endif
