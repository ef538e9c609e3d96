// The extension _vemra: reading and writing graph files through the
// plug-in registry. The package's __init__.py wraps _read and _write into
// vemra.read and vemra.write and raises the module's errors.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include <vemra/DataSet.h>
#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include "Objects.h"
#include <vemra/PluginContext.h>
#include "PluginFolder.h"
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>
#include <vemra/Vemra.h>

namespace vemrapy {

namespace {

const char *const IMPORT_OFFSET_KEY = "import::error::offset";
const char *const IMPORT_REASON_KEY = "import::error::reason";
const char *const EXPORT_REASON_KEY = "export::error::reason";
const char *const DEFAULT_EXTENSION = "vmrb";

/// Calls a Python callable (done, total) -> bool from the plug-in's thread,
/// taking the interpreter only a few times a second, so that a plug-in that
/// reports every element does not slow down. Ctrl-C in the interpreter stops
/// the run like a False answer.
class CallbackProgress : public vmr::ProgressReporter {
public:
  explicit CallbackProgress(py::object callable) : callable(std::move(callable)) {}

  void enablePreview(bool) override {}
  std::string errorMessage() const override { return lastError; }
  void reportError(const std::string &message) override { lastError = message; }
  void setMessage(const std::string &) override {}

  bool progress(unsigned long long done, unsigned long long total) override {
    if (stopped)
      return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAsked < std::chrono::milliseconds(100) && done < total)
      return true;
    lastAsked = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      stop();
      return false;
    }
    if (!callable.is_none()) {
      PyObject *answer = PyObject_CallFunction(callable.ptr(), "KK", done, total);
      if (answer == nullptr) {
        stop();
        return false;
      }
      const int goOn = PyObject_IsTrue(answer);
      Py_DECREF(answer);
      if (goOn < 0) {
        stop();
        return false;
      }
      stopped = goOn == 0;
    }
    return !stopped;
  }

  /// The exception the callable raised (or the KeyboardInterrupt), to be
  /// raised again once the interpreter is back; holds none otherwise.
  bool raised() const { return pending != nullptr; }
  void raiseAgain() { pending->restore(); }

private:
  void stop() {
    stopped = true;
    pending = std::make_unique<py::error_already_set>();
  }

  py::object callable;
  std::string lastError;
  bool stopped = false;
  std::chrono::steady_clock::time_point lastAsked{};
  std::unique_ptr<py::error_already_set> pending;
};

std::string extensionOf(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return "";
  return name.substr(dot + 1);
}

std::string formatOf(const std::string &path, const std::string &asked) {
  if (!asked.empty())
    return asked;
  const std::string own = extensionOf(path);
  return own.empty() ? DEFAULT_EXTENSION : own;
}

void loadPlugins(const std::string &asked) {
  const std::string dir = asked.empty() ? defaultPluginDir() : asked;
  std::string reason;
  if (!loadPluginFolder(dir, reason))
    throw py::value_error(reason);
}

/// Keeps the host's bitmap folder as asked while an import runs.
class BitmapDirScope {
public:
  explicit BitmapDirScope(const py::object &dir) : active(!dir.is_none()) {
    if (!active)
      return;
    const std::string wanted = dir.cast<std::string>();
    guard().lock();
    saved = vmr::VemraBitmapDir;
    vmr::VemraBitmapDir = wanted;
  }
  ~BitmapDirScope() {
    if (!active)
      return;
    vmr::VemraBitmapDir = saved;
    guard().unlock();
  }

private:
  static std::mutex &guard() {
    static std::mutex m;
    return m;
  }
  bool active;
  std::string saved;
};

/// (graph, None, "") on success, (None, offset or None, reason) on failure.
py::tuple readFile(const std::string &path, py::object bitmapDir, py::object progress,
                   const std::string &pluginDir, const std::string &format) {
  loadPlugins(pluginDir);
  const std::string extension = formatOf(path, format);
  const std::string pluginName = vmr::PluginLister::importPluginForExtension(extension);
  if (pluginName.empty())
    return py::make_tuple(py::none(), py::none(), "no import plug-in reads '." + extension + "' files");

  GraphHandle graph = newHierarchy();
  vmr::DataSet run;
  run.set("file::filename", path);
  CallbackProgress reporter(progress);
  vmr::AlgorithmContext context(graph.graph, &run, &reporter);
  std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin(pluginName, &context));
  auto *importer = dynamic_cast<vmr::ImportModule *>(plugin.get());
  if (importer == nullptr)
    return py::make_tuple(py::none(), py::none(), "the plug-in '" + pluginName + "' is not an import plug-in");
  bool imported = false;
  {
    BitmapDirScope bitmaps(bitmapDir);
    py::gil_scoped_release released;
    imported = importer->importGraph();
  }
  plugin.reset();
  if (reporter.raised()) {
    reporter.raiseAgain();
    throw py::error_already_set();
  }
  if (imported)
    return py::make_tuple(py::cast(graph), py::none(), "");
  std::int64_t offset = 0;
  py::object where = run.get(IMPORT_OFFSET_KEY, offset) ? py::object(py::int_(offset)) : py::none();
  std::string reason;
  if (!run.get(IMPORT_REASON_KEY, reason))
    reason = reporter.errorMessage().empty() ? "could not be read" : reporter.errorMessage();
  return py::make_tuple(py::none(), where, reason);
}

/// A file beside path that the export writes and that replaces path once
/// whole; the mode a new file would get.
struct TemporaryFile {
  explicit TemporaryFile(const std::string &target) {
    const std::string::size_type slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = dir + "." + base + ".XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0)
      return;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    name = pattern;
  }
  ~TemporaryFile() {
    if (!name.empty())
      unlink(name.c_str());
  }
  bool rename(const std::string &target) {
    if (std::rename(name.c_str(), target.c_str()) != 0)
      return false;
    name.clear();
    return true;
  }
  std::string name;
};

/// "" on success, else the reason.
std::string writeFile(const GraphHandle &graph, const std::string &path, py::object progress,
                      const std::string &pluginDir, const std::string &format) {
  if (graph.graph != graph.graph->getRoot())
    throw py::value_error("only a root graph is written; it holds its subgraphs");
  loadPlugins(pluginDir);
  const std::string extension = formatOf(path, format);
  const std::string pluginName = vmr::PluginLister::exportPluginForExtension(extension);
  if (pluginName.empty())
    return "no export plug-in writes '." + extension + "' files";
  TemporaryFile temporary(path);
  if (temporary.name.empty())
    return std::string("cannot create a file beside it: ") + std::strerror(errno);

  vmr::DataSet run;
  CallbackProgress reporter(progress);
  vmr::AlgorithmContext context(graph.graph, &run, &reporter);
  std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin(pluginName, &context));
  auto *exporter = dynamic_cast<vmr::ExportModule *>(plugin.get());
  if (exporter == nullptr)
    return "the plug-in '" + pluginName + "' is not an export plug-in";
  bool written = false;
  bool streamGood = false;
  {
    py::gil_scoped_release released;
    std::ofstream out(temporary.name, std::ios::binary | std::ios::trunc);
    written = out.is_open() && exporter->exportGraph(out);
    out.close();
    streamGood = !out.fail();
  }
  plugin.reset();
  if (reporter.raised()) {
    reporter.raiseAgain();
    throw py::error_already_set();
  }
  std::string reason;
  if (!written) {
    if (!run.get(EXPORT_REASON_KEY, reason) || reason.empty())
      reason = reporter.errorMessage().empty() ? "the export plug-in '" + pluginName + "' failed"
                                               : reporter.errorMessage();
    return reason;
  }
  if (!streamGood)
    return "cannot write: " + std::string(std::strerror(errno));
  if (!temporary.rename(path))
    return std::string("cannot replace it: ") + std::strerror(errno);
  return "";
}

py::dict pluginsByKind(const std::string &pluginDir) {
  loadPlugins(pluginDir);
  py::dict out;
  py::list importers, exporters;
  for (const std::string &name : vmr::PluginLister::pluginNames()) {
    std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin(name, nullptr));
    if (dynamic_cast<vmr::ImportModule *>(plugin.get()) != nullptr)
      importers.append(name);
    else if (dynamic_cast<vmr::ExportModule *>(plugin.get()) != nullptr)
      exporters.append(name);
  }
  out["import"] = importers;
  out["export"] = exporters;
  return out;
}

} // namespace

} // namespace vemrapy

PYBIND11_MODULE(_vemra, m) {
  namespace py = pybind11;
  m.doc() = "Graph files through the Vemra plug-ins: the extension behind the vemra package.";
  vemrapy::bindProperty(m);
  vemrapy::bindGraph(m);
  m.def("_read", &vemrapy::readFile, py::arg("path"), py::arg("bitmap_dir"), py::arg("progress"),
        py::arg("plugin_dir"), py::arg("format"));
  m.def("_write", &vemrapy::writeFile, py::arg("graph"), py::arg("path"), py::arg("progress"),
        py::arg("plugin_dir"), py::arg("format"));
  m.def("default_plugin_dir", &vemrapy::defaultPluginDir,
        "The plug-in folder used when none is named: $VEMRA_PLUGIN_DIR, the build tree's or the "
        "installed one.");
  m.def("plugins", &vemrapy::pluginsByKind, py::arg("plugin_dir") = "",
        "The import and export plug-ins the folder registers, by name.");
}
