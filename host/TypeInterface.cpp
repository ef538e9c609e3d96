/*
 * Reads raw bytes straight from the stream's buffer, without the per-call setup of istream::read,
 * and reports failure through the same state bits.
 */
#include <vemra/TypeInterface.h>

#include <cxxabi.h>

namespace vmr {

bool readBytesThroughBuffer(std::istream &is, char *destination, std::streamsize count) {
  // Flushing a tied stream, throwing on request and refusing a failed stream are left to the
  // ordinary read.
  if (!is.good() || is.tie() != nullptr || is.exceptions() != std::ios_base::goodbit)
    return static_cast<bool>(is.read(destination, count));
  std::streamsize got = 0;
  try {
    got = is.rdbuf()->sgetn(destination, count);
  } catch (abi::__forced_unwind &) {
    // A cancelled thread unwinds through here, as through istream::read.
    is.setstate(std::ios_base::badbit);
    throw;
  } catch (...) {
    is.setstate(std::ios_base::badbit);
    return false;
  }
  if (got == count)
    return true;
  is.setstate(std::ios_base::eofbit | std::ios_base::failbit);
  return false;
}

} // namespace vmr
