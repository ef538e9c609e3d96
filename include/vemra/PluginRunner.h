#ifndef VEMRA_PLUGINRUNNER_H
#define VEMRA_PLUGINRUNNER_H

// Running an import or export plug-in as a host does, in one place for the
// tool, the Python module, the benchmark probes and the fuzz harnesses:
// choose the plug-in, create it through its factory with a context holding
// the graph, a run data set and a progress reporter, run it, and gather
// what it left into one result.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <vemra/Graph.h>

namespace vmr {

class DataSet;
class ProgressReporter;

/// The extension after the last dot of the path's file name, without the
/// dot; "" when the name has none (a leading dot only marks a hidden file).
std::string extensionOf(const std::string &path);

/// text with every occurrence of internal (a path a plug-in was given)
/// replaced by shown (the name the user knows), so that a copied stream is
/// not shown as "/proc/self/fd/N".
std::string withNameShown(std::string text, const std::string &internal, const std::string &shown);

/// How one run is made.
struct RunOptions {
  /// The extension of the format to read or write (as --from and --to say
  /// it); "" to choose by the name, then by the file's first bytes.
  std::string format;
  /// The file as the user named it, whose extension says the format ("-"
  /// for a standard stream has none); "" means the path itself.
  std::string name;
  /// How messages name the file ("standard input"); "" means name.
  std::string shownName;
  /// For an export: whether name is a file beside which an exporter may
  /// write more (the node table of CSV tables), and so is handed to it; not
  /// so for standard output, a device or a FIFO.
  bool nameIsFile = true;
  /// What the bitmap marker of texture and font paths stands for in this
  /// run, when given; else the host's VemraBitmapDir.
  bool bitmapDirGiven = false;
  std::string bitmapDir;
  /// Watches the run and may stop it; null for none.
  ProgressReporter *progress = nullptr;
  /// More parameters for the plug-in (a format's options), copied into the
  /// run's data set; null for none.
  const DataSet *parameters = nullptr;
  /// The graph an import fills, owned by the caller, who keeps it whatever
  /// the outcome, as an application does that shows what a failed import
  /// built (nothing is rolled back); it must be empty. Null: a new graph,
  /// handed out only when whole.
  Graph *into = nullptr;
  /// Told of the graph being filled (an import) or written (an export) just
  /// before the plug-in runs, for a display of its growth; may be empty.
  std::function<void(const Graph &)> started;
};

/// What one run gave.
struct RunResult {
  /// An import's whole graph; null when it failed (a partly read graph is
  /// never handed out) or when the caller gave the graph to fill.
  std::unique_ptr<Graph> graph;
  bool succeeded = false;
  /// Whether the progress reporter asked the run to stop.
  bool cancelled = false;
  /// The plug-in that ran; "" when none was found.
  std::string plugin;
  /// Why the run failed, with paths shown as the user named them and
  /// without the file's name in front: the plug-in's record, else what it
  /// reported, else a plain "could not be read" / "could not be written".
  /// What a plug-in quotes from a file may hold any bytes: the reason, the
  /// notes and the diagnostics are made printable (vmr::printableText).
  std::string reason;
  /// The system's error number when the input could not be opened at all
  /// (no plug-in ran); 0 otherwise.
  int systemError = 0;
  /// Where the problem is, when the plug-in said: the byte, and for text
  /// formats the line and column (from 1).
  bool offsetKnown = false;
  unsigned long long offset = 0;
  bool positionKnown = false;
  long long line = 0;
  long long column = 0;
  /// What the importer noticed without failing, one line each.
  std::vector<std::string> notes;
  /// On success, where the importer stopped reading, when it says so: bytes
  /// beyond it belong to no record.
  bool endKnown = false;
  unsigned long long endOffset = 0;
  /// What the plug-in wrote to the host's error stream, but the failure it
  /// also reported (already the reason), each line ending in a new line.
  std::string diagnostics;
  /// How long the plug-in ran.
  double seconds = 0;

  /// "byte N: REASON", or REASON when no byte is known.
  std::string failureText() const;
};

/// The import plug-in for the file at path: the one reading options.format
/// when given; else the one reading the name's extension; for a name
/// without one (standard input among them), the first (by name) whose
/// recognizes() accepts the file's first bytes, else "VMRB Import", the
/// host's own format. "", with reason, when none reads it: an extension
/// says what the file is, and one no importer reads is refused as such.
std::string chooseImporter(const std::string &path, const RunOptions &options, std::string &reason);

/// The export plug-in for options.format when given, else for the name's
/// extension, else (a name without one, or "-") the VMRB exporter. "", with
/// reason, when none writes it.
std::string chooseExporter(const RunOptions &options, std::string &reason);

/// Imports the regular file at path into a new graph with the importer
/// chooseImporter() picks. The run's data set holds "file::filename" (path),
/// the bitmap folder when given and the parameters. A path that cannot be
/// opened fails before any plug-in runs, with the system's reason and
/// error number.
RunResult importFile(const std::string &path, const RunOptions &options);

/// Writes graph to out with the exporter chooseExporter() picks. The run's
/// data set holds "file::filename" (options.name, when it is "-" or not a
/// file, nothing), the bitmap folder when given and the parameters. Whether out itself failed
/// is the caller's to judge: it knows why its writes failed.
RunResult exportGraph(Graph &graph, std::ostream &out, const RunOptions &options);

} // namespace vmr

#endif
