#ifndef VEMRA_PYTHON_CALLBACKPROGRESS_H
#define VEMRA_PYTHON_CALLBACKPROGRESS_H

// Progress of a long run (a read, a write, a layout) told to a Python
// callable, and the exception that stopped it raised again once the run is
// over and the interpreter lock is back.

#include <pybind11/pybind11.h>

#include <chrono>
#include <memory>
#include <string>

#include <vemra/ProgressReporter.h>
#include "Objects.h"

namespace vemrapy {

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

/// Whether a signal that broke off a write asks to stop it: the
/// interpreter's handlers say, as for anything else it waits on. Called
/// without the interpreter lock.
bool interruptedByPython();

/// Raises what stopped a run: the callable's exception, or the interrupt
/// that broke off a wait; returns when nothing did.
void raisePending(CallbackProgress &reporter);

} // namespace vemrapy

#endif
