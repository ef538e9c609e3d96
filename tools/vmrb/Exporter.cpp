/*
 * Looks up an export plug-in, runs it on a graph and turns the outcome into one result. The data
 * set given to the plug-in and the progress object both carry messages back, and they are read
 * after the run to choose the failure line.
 */
#include "Exporter.h"

#include <memory>

#include "CapturedErrors.h"
#include <vemra/DataSet.h>
#include <vemra/ExportModule.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include "TerminalProgress.h"

namespace vmr {

namespace {

// Where an exporter may leave why it failed.
const char *const FAILURE_REASON_KEY = "export::error::reason";

// The first reason found wins: the one left in the data set, then the one reported through the
// progress object, then a general line. An empty reason in the data set counts as none.
std::string failureLine(const std::string &shownName, const std::string &pluginName,
                        const DataSet &run, const std::string &reported) {
  std::string reason;
  if (run.get(FAILURE_REASON_KEY, reason) && !reason.empty())
    return shownName + ": " + reason;
  if (!reported.empty())
    return shownName + ": " + reported;
  return shownName + ": the export plug-in '" + pluginName + "' failed";
}

} // namespace

std::string exporterFor(const std::string &extension) {
  return PluginLister::exportPluginForExtension(extension);
}

std::string noExporterLine(const std::string &shownName, const std::string &extension) {
  return shownName + ": no export plug-in writes '." + extension + "' files";
}

ExportResult exportGraph(Graph &graph, const std::string &pluginName, std::ostream &out,
                         const std::string &shownName, TerminalProgress &progress,
                         const DataSet &parameters) {
  ExportResult result;
  // A copy, so what the exporter stores here never reaches the caller's parameters.
  DataSet run = parameters;
  AlgorithmContext context(&graph, &run, &progress);
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin(pluginName, &context));
  ExportModule *exporter = dynamic_cast<ExportModule *>(plugin.get());
  if (exporter == nullptr) {
    result.failure = shownName + ": the plug-in '" + pluginName + "' is not an export plug-in";
    return result;
  }
  bool written = false;
  std::string errorText;
  {
    CapturedErrors captured;
    progress.start(&graph);
    written = exporter->exportGraph(out);
    progress.finish();
    // Read inside the scope, since the buffer goes with it.
    errorText = captured.text();
  }
  plugin.reset();

  const std::string reported = progress.errorMessage();
  result.diagnostics = withoutLine(errorText, reported);
  result.interrupted = progress.interrupted();
  // An interruption outweighs the exporter's own answer: even if it returned true, the output
  // counts as not written.
  if (result.interrupted)
    result.failure = shownName + ": interrupted";
  else if (!written)
    result.failure = failureLine(shownName, pluginName, run, reported);
  result.written = written && !result.interrupted;
  return result;
}

} // namespace vmr
