/*
 * Chooses where errors and warnings go: the calling thread's capture first, then the stream set
 * for the process, then std::cerr.
 */
#include <vemra/Log.h>

#include <iostream>

namespace vmr {

namespace {
std::ostream *errorStream = nullptr;
std::ostream *warningStream = nullptr;
// A LogCapture's buffer for this thread; it wins over the process-wide stream.
thread_local std::ostream *threadErrors = nullptr;
thread_local std::ostream *threadWarnings = nullptr;

// Returned by reference so that LogCapture can both read the slot and replace it.
std::ostream *&threadStream(LogCapture::Stream which) {
  return which == LogCapture::ERRORS ? threadErrors : threadWarnings;
}
} // namespace

std::ostream &error() {
  if (threadErrors != nullptr)
    return *threadErrors;
  return errorStream ? *errorStream : std::cerr;
}

std::ostream &warning() {
  if (threadWarnings != nullptr)
    return *threadWarnings;
  return warningStream ? *warningStream : std::cerr;
}

// Null brings back std::cerr. The stream is not owned and must outlive its use here.
void setErrorStream(std::ostream *os) { errorStream = os; }
void setWarningStream(std::ostream *os) { warningStream = os; }

LogCapture::LogCapture(Stream which) : which(which), previous(threadStream(which)) {
  threadStream(which) = &buffer;
}

// Captures of one kind nest, so they must end in reverse order, on the thread that began them.
LogCapture::~LogCapture() { threadStream(which) = previous; }

} // namespace vmr
