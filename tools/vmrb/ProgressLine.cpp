/*
 * Shows progress as one line on standard error that is redrawn in place, and tells the running
 * work whether Ctrl-C was pressed. A run goes from start(), which resets the texts and clock and
 * begins catching Ctrl-C, through repeated progress() calls to finish(), which wipes the line and
 * lets Ctrl-C go. draw() and clearLine() share lineShown, so that only a line really drawn is
 * erased.
 */
#include "ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <vemra/Graph.h>
#include "Units.h"

namespace vmr {

namespace {

const double QUIET_SECONDS = 0.5;   // imports shorter than this draw nothing
const double REDRAW_SECONDS = 0.1;  // at most ten redraws a second

// Asked anew for each redraw, so a resized window is followed; 80 columns when the size is unknown
// or reported as zero.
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

// With standard error redirected nothing is drawn, but progress() still reports Ctrl-C.
ProgressLine::ProgressLine() : drawsOnTerminal(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::enablePreview(bool) {}

std::string ProgressLine::errorMessage() const { return lastError; }

void ProgressLine::reportError(const std::string &text) { lastError = text; }

void ProgressLine::setMessage(const std::string &text) { message = text; }

void ProgressLine::start(const Graph *graph) {
  watched = graph;
  step.clear();
  lastError.clear();
  message.clear();
  started = lastDrawn = std::chrono::steady_clock::now();
  // A second start() without finish() keeps the scope it already holds.
  if (!ctrlC)
    ctrlC.reset(new CtrlC::Scope());
}

// May be called again without harm, as the destructor does: by then there is no line to clear and
// no scope to release.
void ProgressLine::finish() {
  clearLine();
  ctrlC.reset();
  watched = nullptr;
}

bool ProgressLine::progress(unsigned long long done, unsigned long long total) {
  if (drawsOnTerminal) {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = secondsBetween(started, now);
    // The quiet time also keeps elapsed well above zero, which draw() relies on when it divides by
    // it for the rates.
    if (elapsed >= QUIET_SECONDS && secondsBetween(lastDrawn, now) >= REDRAW_SECONDS) {
      lastDrawn = now;
      draw(done, total, elapsed);
    }
  }
  // Asked on every call, even when the redraw is skipped, so that a stop is not delayed by the
  // drawing limits.
  return !CtrlC::pressed();
}

void ProgressLine::draw(unsigned long long done, unsigned long long total, double elapsed) {
  std::string line;
  if (!step.empty()) {
    // A step's share and time: its units are its own, not bytes.
    char shown[48];
    // done is capped at total, so 1200 of 1000 shows 100%; a total of 0 means unknown and leaves
    // just the time.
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
    // Each count is widened before the addition, so that the sum of two large counts cannot wrap
    // around.
    const double elements =
        static_cast<double>(watched->numberOfNodes()) + static_cast<double>(watched->numberOfEdges());
    line += "  " + formatCount(elements / elapsed) + " elements/s";
  }
  if (!message.empty())
    line += "  " + message;
  // One line that never wraps, or the carriage return would not undo it.
  const unsigned int width = terminalWidth();
  // At a width of 80, a line of 80 or more bytes is cut to 79, which leaves the last column free.
  if (line.size() >= width)
    line.resize(width - 1);
  // Returns to the first column and erases to the end of the line, so a shorter text leaves no
  // remains of a longer one.
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  lineShown = true;
}

// Writes nothing when no line is up, which keeps control codes out of a redirected standard error.
void ProgressLine::clearLine() {
  if (!lineShown)
    return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  lineShown = false;
}

} // namespace vmr
