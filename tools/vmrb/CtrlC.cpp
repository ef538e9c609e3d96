#include "CtrlC.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace vmr {

namespace {

volatile std::sig_atomic_t pressCount = 0;

// Read by the signal handler, so a fixed buffer rather than a string.
char removedOnSecondPress[PATH_MAX] = "";
volatile std::sig_atomic_t removalSet = 0;

// How many scopes are alive.
unsigned int depth = 0;

extern "C" void onCtrlC(int signal) {
  if (pressCount == 0) {
    pressCount = 1;
    return;
  }
  if (removalSet != 0)
    unlink(removedOnSecondPress);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

/// Puts the handler in place, keeping the action it replaces; false when it
/// is not: an ignored Ctrl-C stays ignored.
bool catchCtrlC(struct sigaction &previous) {
  struct sigaction current;
  if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
    return false;
  struct sigaction action = {};
  action.sa_handler = onCtrlC;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or write waiting on a pipe returns, so that
  // copying standard input or writing into a FIFO stops too.
  action.sa_flags = 0;
  return sigaction(SIGINT, &action, &previous) == 0;
}

} // namespace

CtrlC::Scope::Scope() {
  if (depth++ == 0)
    pressCount = 0;
  caught = catchCtrlC(previous);
}

CtrlC::Scope::~Scope() {
  --depth;
  if (caught)
    sigaction(SIGINT, &previous, nullptr);
}

bool CtrlC::pressed() { return pressCount != 0; }

void CtrlC::removeOnSecondPress(const char *path) {
  removalSet = 0;
  if (path == nullptr || std::strlen(path) >= sizeof removedOnSecondPress)
    return;
  std::strcpy(removedOnSecondPress, path);
  removalSet = 1;
}

} // namespace vmr
