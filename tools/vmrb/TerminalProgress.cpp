#include "TerminalProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include <vemra/Graph.h>
#include "InputFile.h"
#include "Units.h"

namespace vmr {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

// Read by the signal handler, so a fixed buffer rather than a string.
char removedOnSecondInterrupt[PATH_MAX] = "";
volatile std::sig_atomic_t removalSet = 0;

// How many HeldCtrlC objects are alive.
unsigned int heldDepth = 0;

/// The first Ctrl-C asks the run to stop; a second one ends the program the
/// usual way, even if the run never asks for progress again.
extern "C" void requestInterrupt(int signal) {
  if (interruptRequested == 0) {
    interruptRequested = 1;
    return;
  }
  if (removalSet != 0)
    unlink(removedOnSecondInterrupt);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

const double QUIET_SECONDS = 0.5;   // imports shorter than this draw nothing
const double REDRAW_SECONDS = 0.1;  // at most ten redraws a second

unsigned int terminalWidth() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 80;
}

double secondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

} // namespace

TerminalProgress::TerminalProgress() : drawsOnTerminal(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::enablePreview(bool) {}

std::string TerminalProgress::errorMessage() const { return lastError; }

void TerminalProgress::reportError(const std::string &text) { lastError = text; }

void TerminalProgress::setMessage(const std::string &text) {
  message = withNameShown(text, internalPath, shownPath);
}

void TerminalProgress::showPathAs(const std::string &internal, const std::string &shown) {
  internalPath = internal;
  shownPath = shown;
}

namespace {

/// Puts the handler in place, keeping the action it replaces; false when it
/// is not: a program started with Ctrl-C ignored (in the background, under
/// nohup) keeps ignoring it.
bool catchCtrlC(struct sigaction &previous) {
  struct sigaction current;
  if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
    return false;
  struct sigaction action = {};
  action.sa_handler = requestInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or write waiting on a pipe returns, so that
  // copying standard input or writing into a FIFO stops too.
  action.sa_flags = 0;
  return sigaction(SIGINT, &action, &previous) == 0;
}

} // namespace

void TerminalProgress::showStep(const std::string &name) { step = name; }

void TerminalProgress::start(const Graph *graph) {
  watched = graph;
  step.clear();
  lastError.clear();
  message.clear();
  // Within a held stretch a Ctrl-C pressed between runs stops the next one.
  if (heldDepth == 0)
    interruptRequested = 0;
  started = lastDrawn = std::chrono::steady_clock::now();
  if (!handling)
    handling = catchCtrlC(previousHandler);
}

void TerminalProgress::finish() {
  clearLine();
  if (handling) {
    sigaction(SIGINT, &previousHandler, nullptr);
    handling = false;
  }
  watched = nullptr;
}

bool TerminalProgress::interrupted() const { return interruptRequested != 0; }

bool TerminalProgress::interruptPending() { return interruptRequested != 0; }

void TerminalProgress::removeOnSecondInterrupt(const char *path) {
  removalSet = 0;
  if (path == nullptr || std::strlen(path) >= sizeof removedOnSecondInterrupt)
    return;
  std::strcpy(removedOnSecondInterrupt, path);
  removalSet = 1;
}

bool TerminalProgress::progress(unsigned long long done, unsigned long long total) {
  if (drawsOnTerminal) {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = secondsBetween(started, now);
    if (elapsed >= QUIET_SECONDS && secondsBetween(lastDrawn, now) >= REDRAW_SECONDS) {
      lastDrawn = now;
      draw(done, total, elapsed);
    }
  }
  return interruptRequested == 0;
}

void TerminalProgress::draw(unsigned long long done, unsigned long long total, double elapsed) {
  std::string line;
  if (!step.empty()) {
    // A step's share and time: its units are its own, not bytes.
    char shown[48];
    if (total > 0)
      std::snprintf(shown, sizeof shown, "  %.0f%%  %.1f s",
                    100.0 * static_cast<double>(done > total ? total : done) / static_cast<double>(total), elapsed);
    else
      std::snprintf(shown, sizeof shown, "  %.1f s", elapsed);
    line = step + shown;
  } else if (total > 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3.0f%%  ",
                  100.0 * static_cast<double>(done > total ? total : done) / static_cast<double>(total));
    line += percent;
    line += formatBytes(static_cast<double>(done)) + " of " + formatBytes(static_cast<double>(total));
  } else {
    line += formatBytes(static_cast<double>(done));
  }
  if (step.empty())
    line += "  " + formatBytes(static_cast<double>(done) / elapsed) + "/s";
  if (watched != nullptr && step.empty()) {
    const double elements =
        static_cast<double>(watched->numberOfNodes()) + static_cast<double>(watched->numberOfEdges());
    line += "  " + formatCount(elements / elapsed) + " elements/s";
  }
  if (!message.empty())
    line += "  " + message;
  // One line that never wraps, or the carriage return would not undo it.
  const unsigned int width = terminalWidth();
  if (line.size() >= width)
    line.resize(width - 1);
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  lineShown = true;
}

void TerminalProgress::clearLine() {
  if (!lineShown)
    return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  lineShown = false;
}

HeldCtrlC::HeldCtrlC() : caught(catchCtrlC(previous)) { ++heldDepth; }

HeldCtrlC::~HeldCtrlC() {
  --heldDepth;
  if (caught)
    sigaction(SIGINT, &previous, nullptr);
}

} // namespace vmr
