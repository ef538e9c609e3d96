// The extension _vemra: reading and writing graph files through the
// plug-in registry. The package's __init__.py wraps _read and _write into
// vemra.read and vemra.write and raises the module's errors.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <vemra/DescriptorStream.h>
#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/InputFile.h>
#include <vemra/OutputFile.h>
#include <vemra/PluginFolder.h>
#include <vemra/PluginLister.h>
#include <vemra/PluginRunner.h>
#include <vemra/RunRecord.h>
#include <vemra/ProgressReporter.h>
#include "DefaultPluginDir.h"
#include "Objects.h"
#include "Transfer.h"

namespace vemrapy {

/// Says each line as a warning of the category vemra.PluginWarning, which
/// the package sets; the host's lines are never written to standard error.
void warnAll(const std::vector<std::string> &lines) {
  if (lines.empty())
    return;
  py::object category = py::module_::import("vemra").attr("PluginWarning");
  for (const std::string &line : lines) {
    // A line may quote bytes of a file that are not UTF-8.
    const std::string text = toPython(line).cast<std::string>();
    if (PyErr_WarnEx(category.ptr(), text.c_str(), 1) != 0)
      throw py::error_already_set();
  }
}


namespace {

/// Calls a Python callable (done, total) -> bool from the plug-in's thread,
/// taking the interpreter only a few times a second, so that a plug-in that
/// reports every element does not slow down. Ctrl-C in the interpreter stops
/// the run like a False answer.
class CallbackProgress : public vmr::ProgressReporter {
public:
  /// forRead: the progress of a run that reads a graph held against
  /// changes, which the callable may not change.
  CallbackProgress(py::object callable, bool forRead = false)
      : callable(std::move(callable)), forRead(forRead) {}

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
    const ReaderThreadMark mark(forRead);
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
  bool forRead;
  std::string lastError;
  bool stopped = false;
  std::chrono::steady_clock::time_point lastAsked{};
  std::unique_ptr<py::error_already_set> pending;
};

/// The interrupt (Ctrl-C) that broke off a write waiting on a reader, to be
/// raised once the interpreter is back.
thread_local std::unique_ptr<py::error_already_set> pendingInterrupt;

/// Whether a signal that broke off a write asks to stop it: the
/// interpreter's handlers say, as for anything else it waits on.
bool interruptedByPython() {
  py::gil_scoped_acquire gil;
  if (PyErr_CheckSignals() == 0)
    return false;
  pendingInterrupt = std::make_unique<py::error_already_set>();
  return true;
}

void raisePending(CallbackProgress &reporter) {
  if (reporter.raised()) {
    pendingInterrupt.reset();
    reporter.raiseAgain();
    throw py::error_already_set();
  }
  if (pendingInterrupt) {
    std::unique_ptr<py::error_already_set> pending = std::move(pendingInterrupt);
    pending->restore();
    throw py::error_already_set();
  }
}

std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::string::size_type at = 0;
  while (at < text.size()) {
    std::string::size_type end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    if (end > at)
      lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

/// Loads the folder's plug-ins for good: graphs their plug-ins made may
/// live as long as Python keeps them. The first failure to load raises; a
/// library that does not load is a warning.
void loadPlugins(py::handle asked) {
  const std::string dir = asked.is_none() ? defaultPluginDir() : pathFrom(asked);
  static vmr::PluginFolder *const folder = new vmr::PluginFolder(vmr::PluginFolder::KEPT_LOADED);
  static std::size_t warned = 0;
  // A folder loaded once stays loaded: it is not read again for every file.
  static std::set<std::string> *const loaded = new std::set<std::string>;
  if (loaded->count(dir) != 0)
    return;
  if (!folder->load(dir))
    throw py::value_error("plug-in folder " + folder->failure());
  const std::vector<std::string> &said = folder->warnings();
  std::vector<std::string> fresh(said.begin() + static_cast<std::ptrdiff_t>(std::min(warned, said.size())),
                                 said.end());
  warned = said.size();
  loaded->insert(dir);
  warnAll(fresh);
}

/// The options of CSV tables as run parameters: delimiter one of ",", ";",
/// "\t" (or "tab"), header a bool; None leaves a parameter out.
vmr::DataSet formatOptions(py::handle delimiter, py::handle header) {
  vmr::DataSet parameters;
  if (!delimiter.is_none()) {
    std::string given = nameFrom(delimiter, "a delimiter");
    if (given == "tab")
      given = "\t";
    if (given != "," && given != ";" && given != "\t")
      throw py::value_error("the delimiter is one of ',', ';' and tab ('\\t' or 'tab'), not " +
                            py::repr(delimiter).cast<std::string>());
    parameters.set<std::string>(vmr::run::CSV_DELIMITER, given);
  }
  if (!header.is_none()) {
    if (!PyBool_Check(header.ptr()))
      throw py::type_error("header is True or False");
    parameters.set<bool>(vmr::run::CSV_HEADER, header.ptr() == Py_True);
  }
  return parameters;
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
    options.bitmapDir = pathFrom(bitmapDir);
  }
  return options;
}

/// "NAME: REASON" without "NAME: ".
std::string withoutName(const std::string &line, const std::string &name) {
  const std::string prefix = name + ": ";
  return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

/// A path the caller gave, which a bare "-" would make standard input or
/// output for the host: from Python it is the file of that name.
std::string asFileName(const std::string &path) { return path == "-" ? "./-" : path; }

/// (graph, None, "", 0) on success, (None, offset or None, reason, errno)
/// on failure; errno is the system's error number when the file could not
/// be opened at all, else 0. A pipe, a FIFO or a device is read to its end
/// first, as the tool reads it.
py::tuple readFile(py::handle pathGiven, py::object bitmapDir, py::object progress, py::handle pluginDir,
                   py::handle formatGiven, py::handle delimiter, py::handle header) {
  const std::string path = pathFrom(pathGiven);
  const std::string format = nameFrom(formatGiven, "a format");
  loadPlugins(pluginDir);
  CallbackProgress reporter(progress);
  vmr::RunOptions options = runOptions(path, bitmapDir, format, reporter);
  const vmr::DataSet parameters = formatOptions(delimiter, header);
  options.parameters = &parameters;
  vmr::InputFile input;
  vmr::RunResult result;
  bool opened = false;
  {
    py::gil_scoped_release released;
    opened = input.open(asFileName(path), &reporter);
    if (opened) {
      options.shownName = path;
      result = vmr::importFile(input.path(), options);
    }
  }
  raisePending(reporter);
  if (!opened)
    return py::make_tuple(py::none(), py::none(), toPython(withoutName(input.failure(), input.shownName())),
                          input.systemError());
  std::vector<std::string> said = linesOf(result.diagnostics);
  for (const std::string &note : result.notes)
    said.push_back(path + ": note: " + note);
  warnAll(said);
  if (result.graph)
    return py::make_tuple(py::cast(adoptHierarchy(std::move(result.graph))), py::none(), "", 0);
  py::object where = result.offsetKnown ? py::object(py::int_(result.offset)) : py::none();
  return py::make_tuple(py::none(), where, toPython(result.reason), result.systemError);
}

/// ("", 0) on success, else (reason, errno), errno being the system's error
/// number when a write failed (0 otherwise). The file named is replaced only
/// whole (a temporary file beside it, synced, then renamed over it); a
/// device, a FIFO or a pipe is written in place. The graph cannot change
/// while it is written.
py::tuple writeFile(const GraphHandle &graph, py::handle pathGiven, py::object progress,
                    py::handle pluginDir, py::handle formatGiven, py::handle delimiter, py::handle header) {
  const std::string path = pathFrom(pathGiven);
  const std::string format = nameFrom(formatGiven, "a format");
  if (graph.graph != graph.graph->getRoot())
    throw py::value_error("only a root graph is written; it holds its subgraphs");
  loadPlugins(pluginDir);
  CallbackProgress reporter(progress, true);
  vmr::RunOptions options = runOptions(path, py::none(), format, reporter);
  std::string reason;
  if (vmr::chooseExporter(options, reason).empty())
    return py::make_tuple(toPython(reason), 0);
  vmr::OutputFile target;
  if (!target.open(asFileName(path)))
    return py::make_tuple(toPython(withoutName(target.failure(), target.shownName())), 0);
  // Only beside a file may an exporter write more (the node table of CSV tables).
  options.nameIsFile = !target.temporaryPath().empty();
  const vmr::DataSet parameters = formatOptions(delimiter, header);
  options.parameters = &parameters;
  vmr::RunResult result;
  int writeError = 0;
  bool committed = false;
  {
    const ReadHold hold(*graph.owner);
    py::gil_scoped_release released;
    vmr::DescriptorStream out(target.descriptor(), &interruptedByPython);
    result = vmr::exportGraph(*graph.graph, out, options);
    const bool flushed = out.finish();
    writeError = out.failure();
    committed = result.succeeded && flushed && target.commit(&interruptedByPython);
  }
  raisePending(reporter);
  warnAll(linesOf(result.diagnostics));
  if (writeError != 0)
    return py::make_tuple(std::string("cannot write: ") + std::strerror(writeError), writeError);
  if (!result.succeeded)
    return py::make_tuple(toPython(result.reason), 0);
  if (!committed)
    return py::make_tuple(toPython(withoutName(target.failure(), target.shownName())), 0);
  return py::make_tuple("", 0);
}

py::dict pluginsByKind(py::handle pluginDir) {
  loadPlugins(pluginDir);
  py::dict out;
  py::list importers, exporters;
  for (const std::string &name : vmr::PluginLister::pluginNames()) {
    std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin(name, nullptr));
    if (dynamic_cast<vmr::ImportModule *>(plugin.get()) != nullptr)
      importers.append(toPython(name));
    else if (dynamic_cast<vmr::ExportModule *>(plugin.get()) != nullptr)
      exporters.append(toPython(name));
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
  vemrapy::bindRender(m);
  m.def("_read", &vemrapy::readFile, py::arg("path"), py::arg("bitmap_dir"), py::arg("progress"),
        py::arg("plugin_dir"), py::arg("format"), py::arg("delimiter") = py::none(),
        py::arg("header") = py::none());
  m.def("_write", &vemrapy::writeFile, py::arg("graph"), py::arg("path"), py::arg("progress"),
        py::arg("plugin_dir"), py::arg("format"), py::arg("delimiter") = py::none(),
        py::arg("header") = py::none());
  m.def("default_plugin_dir", &vemrapy::defaultPluginDir,
        "The plug-in folder used when none is named: $VEMRA_PLUGIN_DIR, the build tree's or the "
        "installed one.");
  m.def("plugins", &vemrapy::pluginsByKind, py::arg("plugin_dir") = py::none(),
        "The import and export plug-ins the folder registers, by name.");
}
