#ifndef VMRB_TOOL_CAPTUREDERRORS_H
#define VMRB_TOOL_CAPTUREDERRORS_H

#include <sstream>
#include <string>

namespace vmr {

/// Sends the host's error stream to a buffer while alive, so that what a
/// plug-in writes there is shown once, after the run, without its failure
/// line twice.
class CapturedErrors {
public:
  CapturedErrors();
  ~CapturedErrors();
  CapturedErrors(const CapturedErrors &) = delete;
  CapturedErrors &operator=(const CapturedErrors &) = delete;
  std::string text() const { return buffer.str(); }

private:
  std::ostringstream buffer;
};

/// text without the lines equal to line (the whole text when line is empty).
std::string withoutLine(const std::string &text, const std::string &line);

} // namespace vmr

#endif
