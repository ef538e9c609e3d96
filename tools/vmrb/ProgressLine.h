#ifndef VMRB_TOOL_PROGRESSLINE_H
#define VMRB_TOOL_PROGRESSLINE_H

#include <chrono>
#include <memory>
#include <string>

#include <vemra/ProgressReporter.h>

#include "CtrlC.h"

namespace vmr {

class Graph;

/// The progress reporter of the command line. While a run goes (from
/// start() to finish()) it draws one status line on standard error (bytes
/// of the file, bytes and elements per second, what the plug-in says it is
/// doing), but only when standard error is a terminal and the run has taken
/// longer than half a second: short runs and redirected output stay clean.
/// A run is a CtrlC::Scope: Ctrl-C makes progress() answer false, so the
/// plug-in stops at its next step and the tool ends normally.
class ProgressLine : public ProgressReporter {
public:
  ProgressLine();
  ~ProgressLine() override;
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  void enablePreview(bool enable) override;
  std::string errorMessage() const override;
  void reportError(const std::string &message) override;
  void setMessage(const std::string &message) override;
  /// Whether to go on: false once the user has pressed Ctrl-C.
  bool progress(unsigned long long done, unsigned long long total) override;

  /// Starts the clock and the Ctrl-C handling of one run on graph (null for
  /// none), whose element count the status line shows.
  void start(const Graph *graph);
  /// Clears the status line and ends the run's Ctrl-C handling.
  void finish();
  /// Shows graph's element count from now on.
  void watch(const Graph &graph) { watched = &graph; }
  /// Names the step under way ("laying out", "drawing"): the status line
  /// then shows it and the share done, without byte counts; "" goes back
  /// to them. start() clears it.
  void showStep(const std::string &name) { step = name; }

  /// Whether Ctrl-C was pressed during the run.
  bool interrupted() const { return CtrlC::pressed(); }

private:
  void draw(unsigned long long done, unsigned long long total, double elapsed);
  void clearLine();

  bool drawsOnTerminal;
  bool lineShown = false;
  std::unique_ptr<CtrlC::Scope> ctrlC;
  const Graph *watched = nullptr;
  std::string lastError;
  std::string message;
  std::string step;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point lastDrawn;
};

} // namespace vmr

#endif
