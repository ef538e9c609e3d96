#include <vemra/Log.h>

#include <iostream>

namespace vmr {

namespace {
std::ostream *errorStream = nullptr;
std::ostream *warningStream = nullptr;
} // namespace

std::ostream &error() { return errorStream ? *errorStream : std::cerr; }
std::ostream &warning() { return warningStream ? *warningStream : std::cerr; }
void setErrorStream(std::ostream *os) { errorStream = os; }
void setWarningStream(std::ostream *os) { warningStream = os; }

} // namespace vmr
