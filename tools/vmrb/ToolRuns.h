#ifndef VMRB_TOOL_TOOLRUNS_H
#define VMRB_TOOL_TOOLRUNS_H

// What every command of the tool does alike: read its input through the
// plug-in runner, write a graph or a picture to its output, and say what
// went wrong in one line with the exit status that goes with it.

#include <cstdio>
#include <string>

#include <vemra/DataSet.h>
#include <vemra/InputFile.h>
#include <vemra/PluginRunner.h>

namespace vmr {

class DescriptorStream;
class OutputFile;
class ProgressLine;

enum ExitCode {
  EXIT_OK = 0,
  EXIT_FAILED = 1,
  EXIT_USAGE = 2,
  EXIT_INTERRUPTED = 130  // what shells report for a program ended by Ctrl-C
};

inline int failedOrInterrupted(bool interrupted) { return interrupted ? EXIT_INTERRUPTED : EXIT_FAILED; }

/// The options every command shares.
struct ToolSettings {
  std::string pluginDir;
  std::string bitmapDir;
  /// --from and --to: the extension to read or write as; "" to choose.
  std::string from;
  std::string to;
  /// The options of CSV tables, as given: --delimiter and --no-header.
  std::string delimiter;
  bool noHeader = false;
  /// Options of formats, handed to the plug-ins in the run's data set.
  DataSet formatOptions;

  /// Puts the options of formats as given into formatOptions.
  void gatherFormatOptions();
};

/// A command's input, read into a graph.
struct ReadInput {
  InputFile input;
  RunResult run;
  /// The command's status so far: EXIT_OK while the graph is there.
  int exitCode = EXIT_OK;
};

/// Reads the input named name ("-" for standard input) into a graph with
/// the importer the runner chooses, under progress. On failure the line
/// saying why ("FILE: byte N: REASON") goes to failures (standard error, or
/// standard output for check; an interruption always to standard error)
/// and exitCode says how it ended; the importer's other messages go to
/// standard error.
void readInput(ReadInput &read, const std::string &name, const ToolSettings &settings,
               ProgressLine &progress, std::FILE *failures = stderr);

/// The graph of the id in what was read (0: the root); null, with the line
/// saying so on standard error and read.exitCode set, when it has none.
Graph *graphOfId(ReadInput &read, unsigned int graphId);

/// While alive, the file a second Ctrl-C removes before the program ends (a
/// half-written temporary file); none for "".
class RemovedOnSecondCtrlC {
public:
  explicit RemovedOnSecondCtrlC(const std::string &path);
  ~RemovedOnSecondCtrlC();
  RemovedOnSecondCtrlC(const RemovedOnSecondCtrlC &) = delete;
  RemovedOnSecondCtrlC &operator=(const RemovedOnSecondCtrlC &) = delete;
};

/// Writes graph to target with the exporter for the target's name (or
/// --to) and makes it the output. An exporter that writes files beside its
/// output (the node table of CSV tables) is told the output's name when it
/// is a file (not standard output, a device or a FIFO); the exit status, with the line saying why
/// on standard error when it fails.
int writeGraph(Graph &graph, OutputFile &target, const ToolSettings &settings, ProgressLine &progress);

/// Says why writing to name failed and answers EXIT_FAILED. A reader that
/// went away (a closed pipe, as with `| head`) chose to stop reading: that
/// is no news to the user, so nothing is said.
int writeFailed(const std::string &name, int error);

/// Ends a picture or a text written through out into target: flushed,
/// synced and renamed into place unless Ctrl-C was pressed; the exit status.
int finishOutput(DescriptorStream &out, OutputFile &target);

/// Writes one line to standard error.
void printLine(const std::string &line);

} // namespace vmr

#endif
