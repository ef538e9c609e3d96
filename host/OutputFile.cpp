#include <vemra/OutputFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vmr {

namespace {

const char *const STANDARD_OUTPUT = "-";

std::string folderOf(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string &folder, const std::string &name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

/// The mode a file created with 0666 gets under the process's umask.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

/// Flushes the folder's entry of a renamed file to disk; a file system that
/// cannot sync a folder is no failure.
void syncFolder(const std::string &folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  fsync(fd);
  close(fd);
}

} // namespace

OutputFile::~OutputFile() { discard(); }

std::string OutputFile::shownName() const { return given == STANDARD_OUTPUT ? "standard output" : given; }

bool OutputFile::fail(const std::string &reason) {
  why = shownName() + ": " + reason;
  return false;
}

void OutputFile::discard() {
  if (ownsDescriptor && fd >= 0)
    close(fd);
  fd = -1;
  ownsDescriptor = false;
  if (!temporary.empty())
    unlink(temporary.c_str());
  temporary.clear();
}

bool OutputFile::open(const std::string &name) {
  given = name;
  if (name == STANDARD_OUTPUT) {
    fd = STDOUT_FILENO;
    return true;
  }
  struct stat info;
  if (stat(name.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      return fail(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
      return openInPlace();
  } else if (errno != ENOENT) {
    return fail(std::strerror(errno));
  }
  return createBeside();
}

// A hidden name beside the target keeps the rename within one file system;
// a target name too long to extend falls back to a short one.
bool OutputFile::createBeside() {
  const std::string folder = folderOf(given);
  for (const std::string &prefix : {"." + fileNameOf(given), std::string(".vmrb-output")}) {
    std::string pattern = joined(folder, prefix + ".XXXXXX");
    fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd >= 0) {
      temporary = pattern;
      ownsDescriptor = true;
      return true;
    }
    if (errno != ENAMETOOLONG)
      break;
  }
  return fail("cannot create a file in " + folder + ": " + std::strerror(errno));
}

// Devices and FIFOs are written as they are: replacing them would put a
// regular file in their place. A FIFO nobody reads is refused at once
// instead of waiting.
bool OutputFile::openInPlace() {
  fd = ::open(given.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return fail(std::strerror(errno));
  ownsDescriptor = true;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

bool OutputFile::commit(bool (*stopRequested)()) {
  if (temporary.empty())
    return true;
  if (fchmod(fd, newFileMode()) != 0 || fsync(fd) != 0) {
    fail(std::string("cannot write: ") + std::strerror(errno));
    discard();
    return false;
  }
  // Syncing a large file takes a while: the user may have given up meanwhile.
  if (stopRequested != nullptr && stopRequested()) {
    fail("interrupted");
    discard();
    return false;
  }
  const int closed = close(fd);
  ownsDescriptor = false;
  fd = -1;
  if (closed != 0 || std::rename(temporary.c_str(), given.c_str()) != 0) {
    fail(std::string("cannot replace the file: ") + std::strerror(errno));
    discard();
    return false;
  }
  temporary.clear();
  syncFolder(folderOf(given));
  return true;
}

} // namespace vmr
