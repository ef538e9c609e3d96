/*
 * Points the host's error stream at a member buffer, and filters captured text.
 */
#include "CapturedErrors.h"

#include <vemra/Log.h>

namespace vmr {

CapturedErrors::CapturedErrors() { setErrorStream(&buffer); }

CapturedErrors::~CapturedErrors() { setErrorStream(nullptr); }

// Drops whole-line matches only; a last line without a newline gains one.
std::string withoutLine(const std::string &text, const std::string &line) {
  if (line.empty())
    return text;
  std::istringstream lines(text);
  std::string kept, current;
  while (std::getline(lines, current))
    if (current != line)
      kept += current + "\n";
  return kept;
}

} // namespace vmr
