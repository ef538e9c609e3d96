/*
 * Supplies the reporters that plug-ins talk to, one that keeps just the last error and one that
 * logs its calls as text, and a helper that sends an error to both reporter and log. By default
 * progress never asks a run to stop.
 */
#include <vemra/ProgressReporter.h>

#include <ostream>

#include <vemra/Log.h>

namespace vmr {

ProgressReporter::~ProgressReporter() {}
bool ProgressReporter::progress(unsigned long long, unsigned long long) { return true; }

void SilentProgressReporter::enablePreview(bool) {}
std::string SilentProgressReporter::errorMessage() const { return lastError; }
void SilentProgressReporter::reportError(const std::string &message) { lastError = message; }
void SilentProgressReporter::setMessage(const std::string &) {}

void RecordingProgressReporter::enablePreview(bool enable) {
  recorded.push_back(enable ? "enablePreview(true)" : "enablePreview(false)");
}

std::string RecordingProgressReporter::errorMessage() const {
  // Even this query is recorded, so reading the error changes the list of calls.
  recorded.push_back("errorMessage()");
  return lastError;
}

void RecordingProgressReporter::reportError(const std::string &message) {
  recorded.push_back("reportError(" + message + ")");
  lastError = message;
}

void RecordingProgressReporter::setMessage(const std::string &message) {
  recorded.push_back("setMessage(" + message + ")");
}

bool RecordingProgressReporter::progress(unsigned long long done, unsigned long long total) {
  if (progressRecorded)
    recorded.push_back("progress(" + std::to_string(done) + "/" + std::to_string(total) + ")");
  return true;
}

void reportToUser(ProgressReporter *progress, const std::string &message) {
  if (progress == nullptr) {
    error() << message << std::endl;
    return;
  }
  // The message is read back after reporting because a reporter may reword it, as RunReporter does
  // with file names; the log then shows the reworded text.
  progress->reportError(message);
  error() << progress->errorMessage() << std::endl;
}

} // namespace vmr
