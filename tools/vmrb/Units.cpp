/*
 * Formats byte counts, plain counts and durations as short texts for people, choosing the unit and
 * the decimals by size.
 */
#include "Units.h"

#include <cstdio>

namespace vmr {

namespace {

/// Three significant digits at most, and a prefix from k to T.
std::string withPrefix(double value, const char *unit, bool integralBelowThousand) {
  static const char *const prefixes[] = {"", "k", "M", "G", "T"};
  unsigned int step = 0;
  // The limit is 999.5 because "%.0f" would round 999.6 up to "1000"; divided once more it reads
  // "1.00 k". Past T the number just grows.
  while (value >= 999.5 && step + 1 < sizeof prefixes / sizeof *prefixes) {
    value /= 1000.0;
    ++step;
  }
  char text[64];
  // The limits below lie where rounding would add a digit: 9.996 would print as "10.00", so it
  // gets one decimal, "10.0".
  if (step == 0 && integralBelowThousand)
    std::snprintf(text, sizeof text, "%.0f", value);
  else if (value < 9.995)
    std::snprintf(text, sizeof text, "%.2f", value);
  else if (value < 99.95)
    std::snprintf(text, sizeof text, "%.1f", value);
  else
    std::snprintf(text, sizeof text, "%.0f", value);
  std::string result = text;
  const std::string suffix = std::string(prefixes[step]) + unit;
  if (!suffix.empty())
    result += " " + suffix;
  return result;
}

} // namespace

std::string formatBytes(double bytes) { return withPrefix(bytes, "B", true); }

std::string formatCount(double count) { return withPrefix(count, "", true); }

std::string formatDuration(double seconds) {
  char text[64];
  if (seconds < 1.0) {
    const double ms = seconds * 1000.0;
    std::snprintf(text, sizeof text, ms < 10.0 ? "%.2f ms" : "%.0f ms", ms);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

} // namespace vmr
