#ifndef VMRB_TOOL_TOOLWARNINGS_H
#define VMRB_TOOL_TOOLWARNINGS_H

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace vmr {

/// Takes over the host's warning stream while alive and shows each line
/// written there in the tool's own style on a C stream (standard error):
/// "Warning : a plug-in named ..." becomes "vmrb: warning: a plug-in named
/// ...". Each line goes out as soon as it is complete; a last line without
/// its new line goes out when the object goes.
class ToolWarnings {
public:
  explicit ToolWarnings(std::FILE *shown = stderr);
  ~ToolWarnings();
  ToolWarnings(const ToolWarnings &) = delete;
  ToolWarnings &operator=(const ToolWarnings &) = delete;

  /// A host warning line as the tool shows it, without its new line.
  static std::string restyled(const std::string &line);

private:
  class LineBuffer : public std::streambuf {
  public:
    explicit LineBuffer(std::FILE *shown) : shown(shown) {}
    void finish();

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *text, std::streamsize count) override;

  private:
    void take(char c);
    std::FILE *shown;
    std::string line;
  };

  LineBuffer buffer;
  std::ostream stream;
};

} // namespace vmr

#endif
