#ifndef VMRB_TOOL_UNITS_H
#define VMRB_TOOL_UNITS_H

#include <string>

namespace vmr {

/// "812 B", "12.3 kB", "27.0 MB", "1.5 GB" (powers of 1000).
std::string formatBytes(double bytes);
/// "950", "12.3 k", "4.56 M": a count with a metric prefix.
std::string formatCount(double count);
/// "0.84 ms", "312 ms", "2.41 s".
std::string formatDuration(double seconds);

} // namespace vmr

#endif
