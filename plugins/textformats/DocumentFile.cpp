/*
 * Opens a document and reads it through one reused buffer: open() must succeed first, then
 * readChunk() is called until it returns 0 at the end or -1 on an error.
 */
#include "DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace textformats {

namespace {

/// Bytes handed to a reader at once.
const std::size_t CHUNK = 1u << 20;

} // namespace

DocumentFile::~DocumentFile() {
  if (fd >= 0)
    ::close(fd);
}

bool DocumentFile::open(const std::string &name, std::string &reason) {
  path = name;
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    reason = "unreadable: " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = "unreadable: " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  bytes = S_ISREG(info.st_mode) ? static_cast<unsigned long long>(info.st_size) : 0;
  return true;
}

long long DocumentFile::readChunk() {
  if (chunk.empty())
    chunk.resize(CHUNK);
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got >= 0)
      return got;
    // EINTR means a signal came before any data, so the read is repeated. Other values are saved
    // at once, because later calls may change errno before readError() builds its message.
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

std::string DocumentFile::readError() const { return "unreadable: " + path + ": " + std::strerror(error); }

} // namespace textformats
