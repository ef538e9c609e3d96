#include "Importer.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "DataSet.h"
#include "ImportModule.h"
#include "Log.h"
#include "PluginContext.h"
#include "PluginLister.h"
#include "TerminalProgress.h"

namespace vmr {

namespace {

// Where the importer leaves the place and cause of a failure.
const char *const FAILURE_OFFSET_KEY = "import::error::offset";
const char *const FAILURE_REASON_KEY = "import::error::reason";

/// The extension after the last dot of the file name, without the dot; empty
/// when the name has none (a leading dot only marks a hidden file).
std::string extensionOf(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return "";
  return name.substr(dot + 1);
}

/// Why the file cannot be handed to an importer, or "" when it can.
std::string unreadableReason(const std::string &path, unsigned long long &size) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return path + ": " + std::strerror(errno);
  if (S_ISDIR(info.st_mode))
    return path + ": " + std::strerror(EISDIR);
  size = static_cast<unsigned long long>(info.st_size);
  return "";
}

std::string unknownExtensionReason(const std::string &path, const std::string &extension) {
  if (extension.empty())
    return path + ": no import plug-in reads files without an extension";
  return path + ": no import plug-in reads '." + extension + "' files";
}

/// The one line that says why the import failed. The message the importer
/// reported comes first, in its own words; the record of where it stopped
/// follows in parentheses, or stands alone for the failures it reports
/// silently.
std::string failureLine(const std::string &path, const DataSet &run, const std::string &reported) {
  std::int64_t offset = 0;
  std::string reason;
  const bool recorded = run.get(FAILURE_OFFSET_KEY, offset) && run.get(FAILURE_REASON_KEY, reason);
  const std::string where = recorded ? "byte " + std::to_string(offset) + ": " + reason : "";
  if (reported.empty())
    return path + ": " + (recorded ? where : "could not be read");
  const bool namesPath = reported.compare(0, path.size() + 2, path + ": ") == 0;
  std::string line = namesPath ? reported : path + ": " + reported;
  if (recorded)
    line += " (" + where + ")";
  return line;
}

/// The error stream's text without the line of the reported failure.
std::string withoutLine(const std::string &text, const std::string &line) {
  if (line.empty())
    return text;
  std::istringstream lines(text);
  std::string kept, current;
  while (std::getline(lines, current))
    if (current != line)
      kept += current + "\n";
  return kept;
}

/// Sends the host's error stream to a buffer while alive.
class CapturedErrors {
public:
  CapturedErrors() { setErrorStream(&buffer); }
  ~CapturedErrors() { setErrorStream(nullptr); }
  CapturedErrors(const CapturedErrors &) = delete;
  CapturedErrors &operator=(const CapturedErrors &) = delete;
  std::string text() const { return buffer.str(); }

private:
  std::ostringstream buffer;
};

} // namespace

ImportResult importFile(const std::string &path, TerminalProgress &progress) {
  ImportResult result;
  result.failure = unreadableReason(path, result.fileBytes);
  if (!result.failure.empty())
    return result;
  const std::string extension = extensionOf(path);
  const std::string pluginName = extension.empty() ? "" : PluginLister::pluginForExtension(extension);
  if (pluginName.empty()) {
    result.failure = unknownExtensionReason(path, extension);
    return result;
  }

  std::unique_ptr<Graph> graph(newGraph());
  DataSet run;
  run.set("file::filename", path);
  AlgorithmContext context(graph.get(), &run, &progress);
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin(pluginName, &context));
  ImportModule *importer = dynamic_cast<ImportModule *>(plugin.get());
  if (importer == nullptr) {
    result.failure = path + ": the plug-in '" + pluginName + "' is not an import plug-in";
    return result;
  }

  bool imported = false;
  std::string errorText;
  {
    CapturedErrors captured;
    progress.start(graph.get());
    const auto began = std::chrono::steady_clock::now();
    imported = importer->importGraph();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    progress.finish();
    errorText = captured.text();
  }
  plugin.reset();

  const std::string reported = progress.errorMessage();
  result.diagnostics = withoutLine(errorText, reported);
  result.interrupted = progress.interrupted();
  if (result.interrupted)
    result.failure = path + ": interrupted";
  else if (!imported)
    result.failure = failureLine(path, run, reported);
  else
    result.graph = std::move(graph);
  return result;
}

} // namespace vmr
