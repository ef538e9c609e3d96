// The extension _vemra: reading and writing graph files through the
// plug-in registry. The package's __init__.py wraps _read and _write into
// vemra.read and vemra.write and raises the module's errors.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <vemra/DescriptorStream.h>
#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/OutputFile.h>
#include <vemra/PluginFolder.h>
#include <vemra/PluginLister.h>
#include <vemra/PluginRunner.h>
#include <vemra/ProgressReporter.h>
#include "Objects.h"
#include "DefaultPluginDir.h"

namespace vemrapy {

namespace {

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

/// Loads the folder's plug-ins for good: graphs their plug-ins made may
/// live as long as Python keeps them. The first failure to load raises.
void loadPlugins(const std::string &asked) {
  const std::string dir = asked.empty() ? defaultPluginDir() : asked;
  static vmr::PluginFolder *const folder = new vmr::PluginFolder(vmr::PluginFolder::KEPT_LOADED);
  if (!folder->load(dir))
    throw py::value_error("plug-in folder " + folder->failure());
}

/// The run's options as the module's functions give them.
vmr::RunOptions runOptions(const std::string &path, const py::object &bitmapDir,
                           const std::string &format, vmr::ProgressReporter &progress) {
  vmr::RunOptions options;
  options.format = format;
  options.name = path;
  options.progress = &progress;
  if (!bitmapDir.is_none()) {
    options.bitmapDirGiven = true;
    options.bitmapDir = bitmapDir.cast<std::string>();
  }
  return options;
}

/// (graph, None, "", 0) on success, (None, offset or None, reason, errno)
/// on failure; errno is the system's error number when the file could not
/// be opened at all, else 0.
py::tuple readFile(const std::string &path, py::object bitmapDir, py::object progress,
                   const std::string &pluginDir, const std::string &format) {
  loadPlugins(pluginDir);
  CallbackProgress reporter(progress);
  const vmr::RunOptions options = runOptions(path, bitmapDir, format, reporter);
  GraphHandle graph;
  vmr::RunResult result;
  {
    py::gil_scoped_release released;
    result = vmr::importFile(path, options);
  }
  if (reporter.raised()) {
    reporter.raiseAgain();
    throw py::error_already_set();
  }
  if (result.graph)
    return py::make_tuple(py::cast(adoptHierarchy(std::move(result.graph))), py::none(), "", 0);
  py::object where = result.offsetKnown ? py::object(py::int_(result.offset)) : py::none();
  return py::make_tuple(py::none(), where, result.reason, result.systemError);
}

/// "" on success, else the reason. The file named is replaced only whole
/// (a temporary file beside it, synced, then renamed over it); a device, a
/// FIFO or a pipe is written in place.
std::string writeFile(const GraphHandle &graph, const std::string &path, py::object progress,
                      const std::string &pluginDir, const std::string &format) {
  if (graph.graph != graph.graph->getRoot())
    throw py::value_error("only a root graph is written; it holds its subgraphs");
  loadPlugins(pluginDir);
  CallbackProgress reporter(progress);
  vmr::RunOptions options = runOptions(path, py::none(), format, reporter);
  std::string reason;
  if (vmr::chooseExporter(options, reason).empty())
    return reason;
  vmr::OutputFile target;
  if (!target.open(path))
    return target.failure().substr(target.shownName().size() + 2);
  vmr::RunResult result;
  int writeError = 0;
  bool committed = false;
  {
    py::gil_scoped_release released;
    vmr::DescriptorStream out(target.descriptor());
    result = vmr::exportGraph(*graph.graph, out, options);
    const bool flushed = result.succeeded && out.finish();
    writeError = out.failure();
    committed = flushed && target.commit();
  }
  if (reporter.raised()) {
    reporter.raiseAgain();
    throw py::error_already_set();
  }
  if (writeError != 0)
    return std::string("cannot write: ") + std::strerror(writeError);
  if (!result.succeeded)
    return result.reason;
  if (!committed)
    return target.failure().substr(target.shownName().size() + 2);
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
