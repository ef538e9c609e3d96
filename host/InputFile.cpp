#include <vemra/InputFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <vemra/PluginRunner.h>
#include <vemra/ProgressReporter.h>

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

std::string inputExtension(const std::string &name) {
  return name == STANDARD_INPUT ? "" : extensionOf(name);
}

InputFile::~InputFile() {
  if (copy >= 0)
    close(copy);
}

std::string InputFile::shownName() const { return given == STANDARD_INPUT ? "standard input" : given; }

std::string InputFile::extension() const { return inputExtension(given); }

bool InputFile::fail(const std::string &reason, int systemError) {
  why = shownName() + ": " + reason;
  error = systemError;
  return false;
}

bool InputFile::open(const std::string &name, ProgressReporter *progress) {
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
    return fail(std::strerror(errno), errno);
  if (S_ISDIR(info.st_mode))
    return fail(std::strerror(EISDIR), EISDIR);
  if (S_ISREG(info.st_mode)) {
    // The importer opens the file itself and would only say that it cannot;
    // opening it here first gives the system's reason (permission denied).
    const int probe = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
      return fail(std::strerror(errno), errno);
    ::close(probe);
    readable = name;
    bytes = static_cast<unsigned long long>(info.st_size);
    return true;
  }
  // Opening a FIFO that no one writes to blocks unless non-blocking; once
  // open, reads may wait for data, and a FIFO without a writer reads as empty.
  const int stream = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (stream < 0)
    return fail(std::strerror(errno), errno);
  const int flags = fcntl(stream, F_GETFL);
  if (flags >= 0)
    fcntl(stream, F_SETFL, flags & ~O_NONBLOCK);
  const bool copied = spool(stream, progress);
  close(stream);
  return copied;
}

/// Whether to go on copying: what progress answers, yes without one.
static bool goOn(ProgressReporter *progress, unsigned long long bytes) {
  return progress == nullptr || progress->progress(bytes, 0);
}

bool InputFile::spool(int from, ProgressReporter *progress) {
  copy = anonymousFile();
  if (copy < 0)
    return fail(std::string("cannot make a temporary copy: ") + std::strerror(errno), errno);
  std::vector<char> chunk(COPY_CHUNK);
  for (;;) {
    const ssize_t got = ::read(from, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno != EINTR)
        return fail(std::strerror(errno), errno);
      if (goOn(progress, bytes))
        continue;
      stopped = true;
      return fail("interrupted");
    }
    if (got == 0)
      break;
    if (!writeAll(copy, chunk.data(), static_cast<std::size_t>(got)))
      return fail(std::string("cannot make a temporary copy: ") + std::strerror(errno), errno);
    bytes += static_cast<unsigned long long>(got);
    if (!goOn(progress, bytes)) {
      stopped = true;
      return fail("interrupted");
    }
  }
  readable = "/proc/self/fd/" + std::to_string(copy);
  return true;
}

} // namespace vmr
