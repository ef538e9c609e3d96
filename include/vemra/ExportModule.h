#ifndef VEMRA_EXPORTMODULE_H
#define VEMRA_EXPORTMODULE_H

#include <list>
#include <ostream>
#include <string>

#include <vemra/Plugin.h>
#include <vemra/PluginContext.h>

namespace vmr {

class DataSet;
class Graph;
class ProgressReporter;

/// The base of export plug-ins: they write a graph to a stream.
class ExportModule : public Plugin {
public:
  /// Takes graph, progress and data set from an AlgorithmContext; with a null
  /// context, or one of another class, all three are null (a host builds
  /// such objects only to read their metadata).
  explicit ExportModule(PluginContext *context);

  std::string icon() const override;
  /// "Export"
  std::string category() const override;
  /// The extensions of the files the plug-in writes, without leading dot.
  virtual std::list<std::string> fileExtensions() const;
  /// "Export"
  virtual std::string getGroup() const;
  /// Writes graph to os; true on success. On failure the stream may hold a
  /// part of the output: a host that writes a file replaces it only after
  /// success.
  virtual bool exportGraph(std::ostream &os) = 0;

  // Not owned.
  Graph *graph;
  ProgressReporter *progress;
  DataSet *dataSet;
};

} // namespace vmr

#endif
