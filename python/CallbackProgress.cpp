#include "CallbackProgress.h"

namespace vemrapy {

namespace {

/// The interrupt (Ctrl-C) that broke off a write waiting on a reader, to be
/// raised once the interpreter is back.
thread_local std::unique_ptr<py::error_already_set> pendingInterrupt;

} // namespace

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

} // namespace vemrapy
