/*
 * Runs one import or export plug-in for a host and turns the outcome into a RunResult. An import
 * first checks that the path opens, then picks the plug-in by the given format, the name's
 * extension or the file's first bytes; an export goes by format or extension alone. Both fill a
 * DataSet with the run's settings and pass it to the plug-in in a context, next to a reporter that
 * wraps the caller's. The call is timed while error output is captured. The plug-in is then
 * destroyed, and the DataSet and the reporter are read back for notes, positions and the reason of
 * a failure.
 */
#include <vemra/PluginRunner.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sstream>

#include <vemra/DataSet.h>
#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/Log.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/PrintableText.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

namespace vmr {

namespace {

/// The host's own format: what a name without an extension is read and
/// written as when nothing else says.
const char *const HOST_FORMAT = "vmrb";
// As a name this yields no extension, and an export given it passes no file name to the plug-in.
const char *const STANDARD_STREAM = "-";
/// How much of a file the importers are shown to recognise it.
const std::size_t HEAD_BYTES = 4096;

// options.name stands in for the path when the extension is looked up or a name is shown; the file
// opened is still path.
std::string nameOf(const std::string &path, const RunOptions &options) {
  return options.name.empty() ? path : options.name;
}

// Falls back from shownName to name to path: for path "/tmp/a1" and name "x.csv" without a
// shownName, the user sees "x.csv".
std::string shownOf(const std::string &path, const RunOptions &options) {
  return options.shownName.empty() ? nameOf(path, options) : options.shownName;
}

std::string extensionOfName(const std::string &name) {
  return name == STANDARD_STREAM ? "" : extensionOf(name);
}

/// Passes everything on to the caller's reporter (when there is one), shows
/// the plug-in's path as the user named it, and remembers whether the run
/// was asked to stop and what error the plug-in reported.
class RunReporter : public ProgressReporter {
public:
  RunReporter(ProgressReporter *watcher, std::string internal, std::string shown)
      : watcher(watcher), internal(std::move(internal)), shown(std::move(shown)) {}

  void enablePreview(bool enable) override {
    if (watcher != nullptr)
      watcher->enablePreview(enable);
  }
  std::string errorMessage() const override { return reported; }
  // Only the latest error is kept, with the shown name already in it. reportToUser logs what
  // errorMessage() returns, so the captured log line equals this text and withoutLine can drop it.
  void reportError(const std::string &message) override {
    reported = withNameShown(message, internal, shown);
    if (watcher != nullptr)
      watcher->reportError(reported);
  }
  void setMessage(const std::string &message) override {
    if (watcher != nullptr)
      watcher->setMessage(withNameShown(message, internal, shown));
  }
  bool progress(unsigned long long done, unsigned long long total) override {
    // Without a watcher nothing can stop the run.
    const bool goOn = watcher == nullptr || watcher->progress(done, total);
    // Once set this stays set, so a plug-in that goes on and gets true from a later call still
    // counts as cancelled.
    if (!goOn)
      stopped = true;
    return goOn;
  }

  bool cancelled() const { return stopped; }

private:
  ProgressReporter *watcher;
  std::string internal;
  std::string shown;
  std::string reported;
  bool stopped = false;
};

/// The run's data set as a host hands it over: the caller's parameters and
/// the host's own.
void fillRun(DataSet &run, const std::string &fileName, const RunOptions &options) {
  // This assignment replaces the whole set, so it comes first; the host's own entries below then
  // win over the caller's under the same keys.
  if (options.parameters != nullptr)
    run = *options.parameters;
  // An empty name adds no entry, so a file name among the caller's parameters stays.
  if (!fileName.empty())
    run.set(run::FILE_NAME, fileName);
  // The flag, not an empty string, tells whether a folder was given, so an empty one can be passed
  // on.
  if (options.bitmapDirGiven)
    run.set(run::BITMAP_DIR, options.bitmapDir);
}

/// text without the lines equal to line, each line kept made printable.
std::string withoutLine(const std::string &text, const std::string &line) {
  // Lines are compared raw and made printable only afterwards, since an escaped line would no
  // longer equal the reported one. Each kept line ends in a newline, even if the last one in text
  // had none.
  std::istringstream lines(text);
  std::string kept, current;
  while (std::getline(lines, current))
    if (line.empty() || current != line)
      kept += printableText(current) + "\n";
  return kept;
}

/// The reason a plug-in gave: its record, else what it reported (without
/// the file's name in front, which the host puts there itself).
std::string reasonOf(const DataSet &run, const char *recordKey, const std::string &reported,
                     const std::string &internal, const std::string &shown) {
  std::string reason;
  if (run.get(recordKey, reason) && !reason.empty())
    return printableText(withNameShown(reason, internal, shown));
  // With shown "a.csv", the report "a.csv: bad row" becomes "bad row".
  const std::string prefix = shown + ": ";
  if (reported.compare(0, prefix.size(), prefix) == 0)
    return printableText(reported.substr(prefix.size()));
  return printableText(reported);
}

// The offset and the line with its column are independent: either may be known without the other.
// A negative offset counts as unknown, and a line without a column is not used.
void readPosition(const DataSet &run, RunResult &result) {
  std::int64_t offset = 0, line = 0, column = 0;
  if (run.get(run::IMPORT_ERROR_OFFSET, offset) && offset >= 0) {
    result.offsetKnown = true;
    result.offset = static_cast<unsigned long long>(offset);
  }
  if (run.get(run::IMPORT_ERROR_LINE, line) && run.get(run::IMPORT_ERROR_COLUMN, column)) {
    result.positionKnown = true;
    result.line = line;
    result.column = column;
  }
}

void readImportRecords(const DataSet &run, const std::string &internal, const std::string &shown,
                       RunResult &result) {
  std::int64_t end = 0;
  // A negative end would turn into a huge unsigned offset, so it is treated as absent.
  if (run.get(run::IMPORT_END_OFFSET, end) && end >= 0) {
    result.endKnown = true;
    result.endOffset = static_cast<unsigned long long>(end);
  }
  std::vector<std::string> notes;
  if (run.get(run::IMPORT_NOTES, notes))
    for (const std::string &note : notes)
      result.notes.push_back(printableText(withNameShown(note, internal, shown)));
}

/// The first bytes of the file; empty when it cannot be read.
std::string headOf(const std::string &path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return "";
  std::string head(HEAD_BYTES, '\0');
  std::size_t got = 0;
  // A read may return fewer bytes than asked, so this goes on until the buffer is full, the file
  // ends or an error other than an interruption occurs. Bytes read before an error are kept.
  while (got < head.size()) {
    const ssize_t n = ::read(fd, &head[got], head.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Cuts off the zero padding, which an importer would otherwise take for file content.
  head.resize(got);
  return head;
}

// Asks each import plug-in in the lister's order and returns the first that accepts the head, so
// that order decides when several would. The plug-ins are created without a context, as they are
// only questioned and not run.
std::string recognizingImporter(const std::string &path) {
  const std::string head = headOf(path);
  if (head.empty())
    return "";
  for (const std::string &name : PluginLister::pluginNames()) {
    std::unique_ptr<Plugin> plugin(PluginLister::createPlugin(name, nullptr));
    // The cast gives null for plug-ins of other kinds, which are passed over.
    const auto *importer = dynamic_cast<const ImportModule *>(plugin.get());
    if (importer != nullptr && importer->recognizes(head))
      return name;
  }
  return "";
}

/// Whether path can be read: false, with the system's reason and error
/// number, when it does not exist, is a folder or refuses to be opened.
bool openable(const std::string &path, RunResult &result) {
  // The folder test is needed because opening a folder for reading succeeds on POSIX systems, so
  // the open below would not notice it.
  struct stat info;
  int error = 0;
  if (stat(path.c_str(), &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else {
    // The importer opens the file itself and would only say that it cannot;
    // opening it here first gives the system's reason (permission denied).
    const int probe = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
      error = errno;
    else
      ::close(probe);
  }
  if (error == 0)
    return true;
  result.systemError = error;
  result.reason = std::strerror(error);
  return false;
}

// The steady clock does not jump when the system time is set, so the duration cannot turn
// negative.
double secondsSince(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

} // namespace

// Looks only at the part after the last slash, so "a.b/c" has no extension. "x.tar.gz" gives "gz";
// ".profile" and "name." give an empty string. Letter case is kept.
std::string extensionOf(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return "";
  return name.substr(dot + 1);
}

std::string withNameShown(std::string text, const std::string &internal, const std::string &shown) {
  // An empty internal name would be found at every position, so it must return here.
  if (internal.empty() || internal == shown)
    return text;
  // The search resumes behind the inserted text. With internal "/tmp/a" and shown "/tmp/a.csv",
  // starting again at the same place would find the replacement and never end.
  for (std::string::size_type at = text.find(internal); at != std::string::npos;
       at = text.find(internal, at + shown.size()))
    text.replace(at, internal.size(), shown);
  return text;
}

// With offset 12 and reason "bad row" this gives "byte 12: bad row".
std::string RunResult::failureText() const {
  return offsetKnown ? "byte " + std::to_string(offset) + ": " + reason : reason;
}

// Returns an empty name and sets reason when no plug-in fits; reason is untouched otherwise. An
// explicit format overrides the extension and also skips the look at the content.
std::string chooseImporter(const std::string &path, const RunOptions &options, std::string &reason) {
  const std::string extension =
      options.format.empty() ? extensionOfName(nameOf(path, options)) : options.format;
  // The content is asked only when neither format nor name says anything, so a known extension is
  // never overruled by what the file holds.
  if (extension.empty()) {
    const std::string byContent = recognizingImporter(path);
    if (!byContent.empty())
      return byContent;
  }
  const std::string wanted = extension.empty() ? HOST_FORMAT : extension;
  const std::string name = PluginLister::importPluginForExtension(wanted);
  if (name.empty())
    reason = "no import plug-in reads '." + wanted + "' files";
  return name;
}

// There is no content to look at, so a missing extension leads straight to the host's format.
std::string chooseExporter(const RunOptions &options, std::string &reason) {
  std::string extension = options.format.empty() ? extensionOfName(options.name) : options.format;
  if (extension.empty())
    extension = HOST_FORMAT;
  const std::string name = PluginLister::exportPluginForExtension(extension);
  if (name.empty())
    reason = "no export plug-in writes '." + extension + "' files";
  return name;
}

// A graph made here is handed over in result.graph only on success and freed otherwise. With
// options.into the import fills the caller's graph, and result.graph is left without one.
RunResult importFile(const std::string &path, const RunOptions &options) {
  RunResult result;
  const std::string shown = shownOf(path, options);
  if (!openable(path, result))
    return result;
  result.plugin = chooseImporter(path, options, result.reason);
  if (result.plugin.empty())
    return result;

  std::unique_ptr<Graph> made(options.into == nullptr ? newGraph() : nullptr);
  Graph *graph = options.into != nullptr ? options.into : made.get();
  // run, reporter and context are declared before the plug-in that uses them, so on every return
  // they outlive it.
  DataSet run;
  fillRun(run, path, options);
  RunReporter reporter(options.progress, path, shown);
  AlgorithmContext context(graph, &run, &reporter);
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin(result.plugin, &context));
  ImportModule *importer = dynamic_cast<ImportModule *>(plugin.get());
  if (importer == nullptr) {
    result.reason = "the plug-in '" + result.plugin + "' is not an import plug-in";
    return result;
  }

  // Called once a usable plug-in exists, outside the timing and the log capture.
  if (options.started)
    options.started(*graph);
  bool imported = false;
  std::string errorText;
  {
    // The captured text must be fetched before this block ends and the capture is destroyed.
    const LogCapture errors(LogCapture::ERRORS);
    const auto began = std::chrono::steady_clock::now();
    imported = importer->importGraph();
    result.seconds = secondsSince(began);
    errorText = errors.text();
  }
  // Destroyed before the results are read, so whatever its destructor still records or reports is
  // included.
  plugin.reset();

  const std::string reported = reporter.errorMessage();
  result.diagnostics = withNameShown(withoutLine(errorText, reported), path, shown);
  result.cancelled = reporter.cancelled();
  readImportRecords(run, path, shown, result);
  // A cancelled import fails even if the plug-in returned true, since its graph may be incomplete.
  result.succeeded = imported && !result.cancelled;
  if (result.succeeded) {
    result.graph = std::move(made);
    return result;
  }
  readPosition(run, result);
  result.reason = reasonOf(run, run::IMPORT_ERROR_REASON, reported, path, shown);
  if (result.reason.empty())
    result.reason = result.cancelled ? "cancelled" : "could not be read";
  return result;
}

RunResult exportGraph(Graph &graph, std::ostream &out, const RunOptions &options) {
  RunResult result;
  result.plugin = chooseExporter(options, result.reason);
  if (result.plugin.empty())
    return result;
  // Empty when the output is no named file: the plug-in is then given no file name, and
  // withNameShown has nothing to replace.
  const std::string target =
      options.name == STANDARD_STREAM || !options.nameIsFile ? "" : options.name;
  const std::string shown = shownOf(options.name, options);
  DataSet run;
  fillRun(run, target, options);
  RunReporter reporter(options.progress, target, shown);
  AlgorithmContext context(&graph, &run, &reporter);
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin(result.plugin, &context));
  ExportModule *exporter = dynamic_cast<ExportModule *>(plugin.get());
  if (exporter == nullptr) {
    result.reason = "the plug-in '" + result.plugin + "' is not an export plug-in";
    return result;
  }
  if (options.started)
    options.started(graph);
  bool written = false;
  std::string errorText;
  {
    const LogCapture errors(LogCapture::ERRORS);
    const auto began = std::chrono::steady_clock::now();
    written = exporter->exportGraph(out);
    result.seconds = secondsSince(began);
    errorText = errors.text();
  }
  plugin.reset();

  const std::string reported = reporter.errorMessage();
  result.diagnostics = withNameShown(withoutLine(errorText, reported), target, shown);
  result.cancelled = reporter.cancelled();
  result.succeeded = written && !result.cancelled;
  // The reason is tried in order: the plug-in's record, its reported error, then a general text
  // that tells cancellation from failure.
  if (!result.succeeded) {
    result.reason = reasonOf(run, run::EXPORT_ERROR_REASON, reported, target, shown);
    if (result.reason.empty())
      result.reason = result.cancelled ? "cancelled"
                                       : "the export plug-in '" + result.plugin + "' failed";
  }
  return result;
}

} // namespace vmr
