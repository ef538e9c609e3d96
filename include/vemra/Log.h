#ifndef VEMRA_LOG_H
#define VEMRA_LOG_H

#include <iosfwd>
#include <sstream>
#include <string>

namespace vmr {

/// The host's error and warning streams: standard error unless redirected,
/// for the whole process or, while a LogCapture lives, for its thread.
std::ostream &error();
std::ostream &warning();

/// Redirects a stream for the whole process; null restores standard error.
/// The stream given must outlive its use here.
void setErrorStream(std::ostream *os);
void setWarningStream(std::ostream *os);

/// Takes what the calling thread writes to the host's error or warning
/// stream while alive, so that a host can show a plug-in's lines once, in
/// its own words, after the run; other threads still write where they did.
/// Captures nest: the inner one takes the lines while it lives.
class LogCapture {
public:
  enum Stream { ERRORS, WARNINGS };
  explicit LogCapture(Stream which);
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  std::string text() const { return buffer.str(); }

private:
  Stream which;
  std::ostream *previous;
  std::ostringstream buffer;
};

} // namespace vmr

#endif
