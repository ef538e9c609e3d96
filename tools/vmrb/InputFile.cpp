#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TerminalProgress.h"

namespace vmr {

namespace {

const char *const STANDARD_INPUT = "-";
const std::size_t COPY_CHUNK = 1 << 20;

std::string temporaryFolder() {
  const char *folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

/// A file with no name in the temporary folder, so that a large stream goes
/// to disk rather than to memory; -1 with errno when none can be made.
int anonymousFile() {
  const std::string folder = temporaryFolder();
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
#endif
  // Kernels and file systems without O_TMPFILE: a named file unlinked at once.
  std::string pattern = folder + "/vmrb-input.XXXXXX";
  const int named = mkostemp(&pattern[0], O_CLOEXEC);
  if (named >= 0)
    unlink(pattern.c_str());
  return named;
}

bool writeAll(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

std::string extensionOf(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return "";
  return name.substr(dot + 1);
}

std::string withNameShown(std::string text, const std::string &internal, const std::string &shown) {
  if (internal.empty() || internal == shown)
    return text;
  for (std::string::size_type at = text.find(internal); at != std::string::npos;
       at = text.find(internal, at + shown.size()))
    text.replace(at, internal.size(), shown);
  return text;
}

std::string inputExtension(const std::string &name) {
  return name == STANDARD_INPUT ? "" : extensionOf(name);
}

InputFile::~InputFile() {
  if (copy >= 0)
    close(copy);
}

std::string InputFile::shownName() const { return given == STANDARD_INPUT ? "standard input" : given; }

std::string InputFile::extension() const { return inputExtension(given); }

bool InputFile::fail(const std::string &reason) {
  why = shownName() + ": " + reason;
  return false;
}

bool InputFile::open(const std::string &name, TerminalProgress &progress) {
  given = name;
  if (name == STANDARD_INPUT) {
    struct stat info;
    // Standard input redirected from a regular file is read in place.
    if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
      readable = "/proc/self/fd/" + std::to_string(STDIN_FILENO);
      bytes = static_cast<unsigned long long>(info.st_size);
      return true;
    }
    return spool(STDIN_FILENO, progress);
  }
  struct stat info;
  if (stat(name.c_str(), &info) != 0)
    return fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    return fail(std::strerror(EISDIR));
  if (S_ISREG(info.st_mode)) {
    // The importer opens the file itself and would only say that it cannot;
    // opening it here first gives the system's reason (permission denied).
    const int probe = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
      return fail(std::strerror(errno));
    ::close(probe);
    readable = name;
    bytes = static_cast<unsigned long long>(info.st_size);
    return true;
  }
  // Opening a FIFO that no one writes to blocks unless non-blocking; once
  // open, reads may wait for data, and a FIFO without a writer reads as empty.
  const int stream = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (stream < 0)
    return fail(std::strerror(errno));
  const int flags = fcntl(stream, F_GETFL);
  if (flags >= 0)
    fcntl(stream, F_SETFL, flags & ~O_NONBLOCK);
  const bool copied = spool(stream, progress);
  close(stream);
  return copied;
}

bool InputFile::spool(int from, TerminalProgress &progress) {
  copy = anonymousFile();
  if (copy < 0)
    return fail(std::string("cannot make a temporary copy: ") + std::strerror(errno));
  std::vector<char> chunk(COPY_CHUNK);
  for (;;) {
    const ssize_t got = ::read(from, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR && !progress.interrupted())
        continue;
      if (errno == EINTR) {
        stopped = true;
        return fail("interrupted");
      }
      return fail(std::strerror(errno));
    }
    if (got == 0)
      break;
    if (!writeAll(copy, chunk.data(), static_cast<std::size_t>(got)))
      return fail(std::string("cannot make a temporary copy: ") + std::strerror(errno));
    bytes += static_cast<unsigned long long>(got);
    if (!progress.progress(bytes, 0)) {
      stopped = true;
      return fail("interrupted");
    }
  }
  readable = "/proc/self/fd/" + std::to_string(copy);
  return true;
}

} // namespace vmr
