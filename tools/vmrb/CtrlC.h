#ifndef VMRB_TOOL_CTRLC_H
#define VMRB_TOOL_CTRLC_H

#include <csignal>

namespace vmr {

/// Ctrl-C as the tool takes it. While a CtrlC::Scope lives, the first press
/// is only kept: pressed() says so, the progress line's progress() answers
/// false, and the running plug-in stops at its next step, so the tool ends
/// normally with a word. A second press ends the program at once, after
/// removing the file named by removeOnSecondPress() (a half-written
/// temporary file), even if the run never asks for progress again.
///
/// Scopes nest: only the outermost forgets an earlier press when it begins,
/// so that work held in one scope from end to end (a conversion, whose
/// temporary file must not stay behind) sees a press made between two of
/// its runs. Outside every scope Ctrl-C has its usual meaning. A program
/// started with Ctrl-C ignored (in the background, under nohup) keeps
/// ignoring it.
class CtrlC {
public:
  class Scope {
  public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

  private:
    struct sigaction previous;
    bool caught;
  };

  /// Whether Ctrl-C was pressed since the outermost scope began.
  static bool pressed();

  /// The file that a second press removes before the program ends; null for
  /// none. The path is copied; one that does not fit is not kept.
  static void removeOnSecondPress(const char *path);
};

} // namespace vmr

#endif
