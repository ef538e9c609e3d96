#ifndef VMRB_TOOL_TERMINALPROGRESS_H
#define VMRB_TOOL_TERMINALPROGRESS_H

#include <chrono>
#include <csignal>
#include <string>

#include <vemra/ProgressReporter.h>

namespace vmr {

class Graph;

/// The progress reporter of the command line. While an import runs it draws
/// one status line on standard error (bytes read of the file, bytes and
/// elements per second), but only when standard error is a terminal and the
/// import has taken longer than half a second: short imports and redirected
/// output stay clean. Ctrl-C during the import makes progress() answer false,
/// so the importer stops at its next step and the tool ends normally; a
/// second Ctrl-C ends the program at once, after removing the file named by
/// removeOnSecondInterrupt(). The same holds for an export.
class TerminalProgress : public ProgressReporter {
public:
  TerminalProgress();
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress &) = delete;
  TerminalProgress &operator=(const TerminalProgress &) = delete;

  void enablePreview(bool enable) override;
  std::string errorMessage() const override;
  void reportError(const std::string &message) override;
  void setMessage(const std::string &message) override;
  /// Whether to go on: false once the user has pressed Ctrl-C.
  bool progress(unsigned long long done, unsigned long long total) override;

  /// Starts the clock and the Ctrl-C handling of one import into graph,
  /// whose element count the status line shows.
  void start(const Graph *graph);
  /// Clears the status line and gives Ctrl-C back its usual meaning.
  void finish();
  /// Names the step under way ("laying out", "drawing"): the status line
  /// then shows it and the share done, without byte counts; "" goes back
  /// to them. start() clears it.
  void showStep(const std::string &name);
  /// Shows internal, in the messages a plug-in sets, as shown: the name
  /// the user gave rather than the path of a copy.
  void showPathAs(const std::string &internal, const std::string &shown);

  /// Whether Ctrl-C was pressed since start().
  bool interrupted() const;

  /// Whether Ctrl-C was pressed during the run under way, for code that
  /// has no reporter at hand.
  static bool interruptPending();

  /// The file that a second Ctrl-C, which ends the program at once, removes
  /// first (a half-written temporary file); null for none. The path is
  /// copied; one that does not fit is not kept.
  static void removeOnSecondInterrupt(const char *path);

private:
  void draw(unsigned long long done, unsigned long long total, double elapsed);
  void clearLine();

  bool drawsOnTerminal;
  bool lineShown = false;
  bool handling = false;
  const Graph *watched = nullptr;
  std::string lastError;
  std::string message;
  std::string internalPath;
  std::string shownPath;
  std::string step;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point lastDrawn;
  struct sigaction previousHandler;
};

/// While alive, Ctrl-C is caught between runs too, not only during them: a
/// first press is kept, so that the next run's progress() answers false at
/// once and interruptPending() says so; a second one ends the program, after
/// removing the file named by removeOnSecondInterrupt(). For work, such as
/// a conversion, that must not end with a half-written file in place.
class HeldCtrlC {
public:
  HeldCtrlC();
  ~HeldCtrlC();
  HeldCtrlC(const HeldCtrlC &) = delete;
  HeldCtrlC &operator=(const HeldCtrlC &) = delete;

private:
  struct sigaction previous;
  bool caught;
};

} // namespace vmr

#endif
