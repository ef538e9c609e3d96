/*
 * Runs one import plug-in on an input and sorts the outcome into an ImportResult: the graph on
 * success, else a one-line failure, with notes, timing and diagnostics beside it. The plug-in's
 * findings come back through the run's data set, the progress reporter and the captured error
 * stream, and importFile combines them after the plug-in is destroyed. Texts shown to the user
 * pass through asGiven.
 */
#include "Importer.h"

#include <chrono>
#include <cstdint>

#include "CapturedErrors.h"
#include <vemra/DataSet.h>
#include <vemra/ImportModule.h>
#include "InputFile.h"
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include "TerminalProgress.h"

namespace vmr {

namespace {

// What the importer leaves in the run's data set.
const char *const FAILURE_OFFSET_KEY = "import::error::offset";
const char *const FAILURE_REASON_KEY = "import::error::reason";
const char *const END_OFFSET_KEY = "import::end::offset";
const char *const NOTES_KEY = "import::notes";

const char *const DEFAULT_EXTENSION = "vmrb";

// The path read can differ from the name given: for a redirected standard input, "/proc/self/fd/0"
// becomes "standard input".
std::string asGiven(const std::string &text, const InputFile &input) {
  return withNameShown(text, input.path(), input.shownName());
}

/// The record of where the import stopped, "byte N: " (empty when absent).
std::string stopOffset(const DataSet &run) {
  std::int64_t offset = 0;
  return run.get(FAILURE_OFFSET_KEY, offset) ? "byte " + std::to_string(offset) + ": " : "";
}

/// The one line that says why the import failed. The importer's record of
/// where and why it stopped is the precise statement; the message it
/// reported besides (a summary such as "file is not compatible") only stands
/// in when there is no record.
std::string failureLine(const InputFile &input, const DataSet &run, const std::string &reported) {
  const std::string name = input.shownName();
  std::string reason;
  if (run.get(FAILURE_REASON_KEY, reason))
    return name + ": " + stopOffset(run) + asGiven(reason, input);
  if (reported.empty())
    return name + ": could not be read";
  const std::string message = asGiven(reported, input);
  // The 2 is for ": ", so "a.vmrb" compares 8 characters; a shorter message just differs. This
  // keeps the name from appearing twice.
  const bool namesInput = message.compare(0, name.size() + 2, name + ": ") == 0;
  return namesInput ? message : name + ": " + message;
}

void readRunRecords(const DataSet &run, const InputFile &input, ImportResult &result) {
  std::int64_t end = 0;
  // A negative offset counts as absent, which also keeps the cast below from wrapping to a huge
  // value.
  if (run.get(END_OFFSET_KEY, end) && end >= 0) {
    result.endKnown = true;
    result.endOffset = static_cast<unsigned long long>(end);
  }
  std::vector<std::string> notes;
  if (run.get(NOTES_KEY, notes))
    for (const std::string &note : notes)
      result.notes.push_back(asGiven(note, input));
}

} // namespace

std::string importExtension(const std::string &name, const std::string &asked) {
  if (!asked.empty())
    return asked;
  // "data.csv" gives "csv"; "-" and names without an extension fall through to the default.
  const std::string own = inputExtension(name);
  return own.empty() ? DEFAULT_EXTENSION : own;
}

ImportResult importFile(const InputFile &input, const std::string &extension,
                        TerminalProgress &progress, const DataSet &parameters) {
  ImportResult result;
  result.fileBytes = input.size();
  const std::string pluginName = PluginLister::importPluginForExtension(extension);
  if (pluginName.empty()) {
    result.failure = input.shownName() + ": no import plug-in reads '." + extension + "' files";
    return result;
  }

  std::unique_ptr<Graph> graph(newGraph());
  DataSet run = parameters;
  // Set after the copy, so it replaces any "file::filename" among the parameters.
  run.set("file::filename", input.path());
  AlgorithmContext context(graph.get(), &run, &progress);
  progress.showPathAs(input.path(), input.shownName());
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin(pluginName, &context));
  // The cast also gives null when createPlugin returned null, so both cases end here.
  ImportModule *importer = dynamic_cast<ImportModule *>(plugin.get());
  if (importer == nullptr) {
    result.failure = input.shownName() + ": the plug-in '" + pluginName + "' is not an import plug-in";
    return result;
  }

  bool imported = false;
  std::string errorText;
  {
    // The capture lasts for this block only, so its text is copied out before the closing brace.
    // The time covers importGraph alone, not the creation of the plug-in.
    CapturedErrors captured;
    progress.start(graph.get());
    const auto began = std::chrono::steady_clock::now();
    imported = importer->importGraph();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    progress.finish();
    errorText = captured.text();
  }
  // The context the plug-in was created with points to graph and run, so the plug-in goes before
  // graph is handed over.
  plugin.reset();

  const std::string reported = progress.errorMessage();
  // The reported line is removed before names are replaced, while both texts still hold the same
  // path.
  result.diagnostics = asGiven(withoutLine(errorText, reported), input);
  result.interrupted = progress.interrupted();
  readRunRecords(run, input, result);
  // Tested first: an interrupted run yields no graph even if importGraph returned true.
  if (result.interrupted)
    result.failure = input.shownName() + ": " + stopOffset(run) + "interrupted";
  else if (!imported)
    result.failure = failureLine(input, run, reported);
  else
    result.graph = std::move(graph);
  return result;
}

} // namespace vmr
