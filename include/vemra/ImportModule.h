#ifndef VEMRA_IMPORTMODULE_H
#define VEMRA_IMPORTMODULE_H

#include <list>
#include <string>

#include <vemra/Plugin.h>
#include <vemra/PluginContext.h>

namespace vmr {

class DataSet;
class Graph;
class ProgressReporter;

/// The base of import plug-ins: they fill a graph from a file.
class ImportModule : public Plugin {
public:
  /// Takes graph, progress and data set from an AlgorithmContext; with a null
  /// context, or one of another class, all three are null (a host builds
  /// such objects only to read their metadata).
  explicit ImportModule(PluginContext *context);

  std::string icon() const override;
  /// "Import"
  std::string category() const override;
  /// The extensions of the files the plug-in reads, without leading dot.
  virtual std::list<std::string> fileExtensions() const;
  /// "Import"
  virtual std::string getGroup() const;
  /// Fills graph from the file the data set names; true on success.
  virtual bool importGraph() = 0;
  /// Whether a file that starts with these bytes (its first few KiB, or the
  /// whole of a shorter file) is one this plug-in reads, for hosts that are
  /// told no format: a magic number, a root element. By default: no.
  virtual bool recognizes(const std::string &head) const;

  // Not owned.
  Graph *graph;
  ProgressReporter *progress;
  DataSet *dataSet;
};

} // namespace vmr

#endif
