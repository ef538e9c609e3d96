#ifndef VEMRA_LOG_H
#define VEMRA_LOG_H

#include <iosfwd>

namespace vmr {

/// The host's error and warning streams: standard error unless redirected.
std::ostream &error();
std::ostream &warning();

/// Redirects a stream; null restores standard error. The stream given must
/// outlive its use here.
void setErrorStream(std::ostream *os);
void setWarningStream(std::ostream *os);

} // namespace vmr

#endif
