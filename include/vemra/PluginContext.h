#ifndef VEMRA_PLUGINCONTEXT_H
#define VEMRA_PLUGINCONTEXT_H

namespace vmr {

class Graph;
class DataSet;
class ProgressReporter;

/// What a host hands a plug-in it creates; each kind of plug-in expects its
/// own derived class.
class PluginContext {
public:
  virtual ~PluginContext() {}
};

/// The context of a plug-in run on a graph. Nothing here is owned.
class AlgorithmContext : public PluginContext {
public:
  AlgorithmContext(Graph *graph = nullptr, DataSet *dataSet = nullptr,
                   ProgressReporter *progress = nullptr)
      : graph(graph), dataSet(dataSet), progress(progress) {}

  Graph *graph;
  DataSet *dataSet;
  ProgressReporter *progress;
};

} // namespace vmr

#endif
