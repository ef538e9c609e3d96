#ifndef GEXF_GEXFEXPORTIMPORT_H
#define GEXF_GEXFEXPORTIMPORT_H

// The GEXF plug-ins: "GEXF Import" and "GEXF Export", with their factories.
// docs/gexf.md tells how a document and a graph map onto each other.

#include <ostream>
#include <string>

#include "TextFormatPlugin.h"

/// Reads the GEXF file named by vmr::run::FILE_NAME into the context's
/// graph, which must be empty. On failure the run's data set, when there is
/// one, receives vmr::run::IMPORT_ERROR_OFFSET (the byte), ..._LINE and
/// ..._COLUMN (from 1; 0 when the file could not be read at all) and
/// ..._REASON ("line L, column C: REASON"); on success IMPORT_END_OFFSET
/// (the file's size). Either way IMPORT_NOTES lists what was dropped.
class GexfImport : public textformats::TextImport {
public:
  explicit GexfImport(vmr::PluginContext *context);
  /// A document whose root element is <gexf>.
  bool recognizes(const std::string &head) const override;
  bool importGraph() override;
};

/// Writes the context's graph (the whole hierarchy of its root) as GEXF.
/// On failure the run's data set, when there is one, receives
/// vmr::run::EXPORT_ERROR_REASON.
class GexfExport : public textformats::TextExport {
public:
  explicit GexfExport(vmr::PluginContext *context);
  bool exportGraph(std::ostream &os) override;
};

/// The factories, whose global instances in the library register the
/// plug-ins at load.
using GexfImportFactory = textformats::PluginFactory<GexfImport>;
using GexfExportFactory = textformats::PluginFactory<GexfExport>;

#endif
