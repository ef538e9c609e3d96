/*
 * Runs the steps that commands share: input is copied or opened, imported and searched for a
 * graph, and output is exported, flushed and committed. Each run is bracketed by start() and
 * finish() on the caller's ProgressLine, and messages are printed after finish() has cleared the
 * status line. Failures are turned into one line and an exit code, with a Ctrl-C press taking
 * precedence over the error it may have caused.
 */
#include "ToolRuns.h"

#include <cerrno>
#include <cstring>

#include <vemra/DescriptorStream.h>
#include <vemra/Graph.h>
#include <vemra/OutputFile.h>
#include <vemra/RunRecord.h>

#include "CtrlC.h"
#include "ProgressLine.h"

namespace vmr {

namespace {

// The result points to progress and to settings.formatOptions instead of copying them, so both
// must outlive the run.
RunOptions runOptions(const ToolSettings &settings, ProgressLine &progress) {
  RunOptions options;
  options.bitmapDirGiven = true;
  options.bitmapDir = settings.bitmapDir;
  options.progress = &progress;
  options.parameters = &settings.formatOptions;
  // The graph does not exist when start(nullptr) is called for an import; this lets the status
  // line count its elements once the importer has it.
  options.started = [&progress](const Graph &graph) { progress.watch(graph); };
  return options;
}

/// Copies a stream into a file the importer can read, under progress, so
/// that Ctrl-C stops a copy that waits on a pipe.
bool openInput(InputFile &input, const std::string &name, ProgressLine &progress) {
  progress.start(nullptr);
  const bool opened = input.open(name, &progress);
  progress.finish();
  return opened;
}

} // namespace

// Must run before a plug-in does, as runOptions hands over formatOptions only. Options not given
// are left unset; the word "tab" stands for the tab character.
void ToolSettings::gatherFormatOptions() {
  if (!delimiter.empty())
    formatOptions.set<std::string>(run::CSV_DELIMITER, delimiter == "tab" ? std::string("\t") : delimiter);
  if (noHeader)
    formatOptions.set<bool>(run::CSV_HEADER, false);
}

void printLine(const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Opening and importing are two runs, each with its own clock. A failed opening returns before the
// importer is called.
void readInput(ReadInput &read, const std::string &name, const ToolSettings &settings,
               ProgressLine &progress, std::FILE *failures) {
  InputFile &input = read.input;
  if (!openInput(input, name, progress)) {
    std::fprintf(input.interrupted() ? stderr : failures, "%s\n", input.failure().c_str());
    read.exitCode = failedOrInterrupted(input.interrupted());
    return;
  }
  RunOptions options = runOptions(settings, progress);
  options.format = settings.from;
  options.name = name;
  options.shownName = input.shownName();
  progress.start(nullptr);
  read.run = importFile(input.path(), options);
  progress.finish();
  if (!read.run.diagnostics.empty())
    std::fputs(read.run.diagnostics.c_str(), stderr);
  // A graph counts as success, even if Ctrl-C was pressed late or diagnostics were printed.
  if (read.run.graph)
    return;
  const bool interrupted = read.run.cancelled || CtrlC::pressed();
  // Used for interruptions only: stopped at a known offset of 120, the line reads "FILE: byte 120:
  // interrupted".
  const std::string stop =
      read.run.offsetKnown ? "byte " + std::to_string(read.run.offset) + ": " : "";
  const std::string line = input.shownName() + ": " +
                           (interrupted ? stop + "interrupted" : read.run.failureText());
  std::fprintf(interrupted ? stderr : failures, "%s\n", line.c_str());
  read.exitCode = failedOrInterrupted(interrupted);
}

Graph *graphOfId(ReadInput &read, unsigned int graphId) {
  Graph *root = read.run.graph.get();
  // A null root means the read failed and has been reported, so only an id missing from a graph
  // that was read gets a message here.
  Graph *graph = root == nullptr ? nullptr : graphId == 0 ? root : root->descendantGraph(graphId);
  if (root != nullptr && graph == nullptr) {
    printLine(read.input.shownName() + ": no graph of id " + std::to_string(graphId) +
              " (the file's graphs are listed by vmrb info)");
    read.exitCode = EXIT_FAILED;
  }
  return graph;
}

RemovedOnSecondCtrlC::RemovedOnSecondCtrlC(const std::string &path) {
  if (!path.empty())
    CtrlC::removeOnSecondPress(path.c_str());
}

// Clears the path whatever it was, so two of these must not overlap: the inner one's end would
// drop the outer one's file.
RemovedOnSecondCtrlC::~RemovedOnSecondCtrlC() { CtrlC::removeOnSecondPress(nullptr); }

// An error of 0, where no cause was recorded, is shown as EIO. A closed pipe is silent but still
// answers EXIT_FAILED.
int writeFailed(const std::string &name, int error) {
  if (error != EPIPE)
    std::fprintf(stderr, "%s: cannot write: %s\n", name.c_str(),
                 std::strerror(error != 0 ? error : EIO));
  return EXIT_FAILED;
}

int finishOutput(DescriptorStream &out, OutputFile &target) {
  const bool flushed = out.finish();
  // Asked before flushed is looked at, since a press can itself make the flush fail and would then
  // be reported as a write error.
  if (CtrlC::pressed()) {
    printLine(target.shownName() + ": interrupted");
    return EXIT_INTERRUPTED;
  }
  if (!flushed)
    return writeFailed(target.shownName(), out.failure());
  // The commit can be broken off by Ctrl-C as well, so the flag is read again to choose the
  // status.
  if (!target.commit(&CtrlC::pressed)) {
    printLine(target.failure());
    return failedOrInterrupted(CtrlC::pressed());
  }
  return EXIT_OK;
}

int writeGraph(Graph &graph, OutputFile &target, const ToolSettings &settings, ProgressLine &progress) {
  DescriptorStream out(target.descriptor(), &CtrlC::pressed);
  RunOptions options = runOptions(settings, progress);
  options.format = settings.to;
  options.name = target.name();
  options.shownName = target.shownName();
  // Without a temporary path the output is written directly, and the exporter has no file name to
  // put others beside.
  options.nameIsFile = !target.temporaryPath().empty();
  progress.start(nullptr);
  const RunResult exported = exportGraph(graph, out, options);
  progress.finish();
  if (!exported.diagnostics.empty())
    std::fputs(exported.diagnostics.c_str(), stderr);
  if (!exported.succeeded) {
    const bool interrupted = exported.cancelled || CtrlC::pressed();
    // A failed write is the likelier cause of a failed export: say that.
    if (!interrupted && out.failure() != 0)
      return writeFailed(target.shownName(), out.failure());
    printLine(target.shownName() + ": " + (interrupted ? "interrupted" : exported.reason));
    return failedOrInterrupted(interrupted);
  }
  return finishOutput(out, target);
}

} // namespace vmr
