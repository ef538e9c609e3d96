// A library preloaded (LD_PRELOAD) into a program under test that notes, in
// the order they happen, the calls that put a file on disk and those that
// rename one: one line each, appended to the file named by SYNC_ORDER_LOG.
//
//   fsync PATH            fdatasync PATH        (PATH: what the descriptor names)
//   rename FROM TO        (renameat and renameat2 too, relative names joined
//                          to the folder their descriptor names)
//
// Each call goes on to the C library's own function. Nothing here may
// allocate or buffer: a line is written with one write() so that lines of
// several threads do not mix.

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <cstddef>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

const std::size_t LINE_BYTES = 3 * 4096 + 64;

/// Appends text to line at used, keeping room for the end of the line.
void add(char *line, std::size_t &used, const char *text) {
  const std::size_t size = strlen(text);
  const std::size_t room = LINE_BYTES - 2 - used;
  const std::size_t taken = size < room ? size : room;
  memcpy(line + used, text, taken);
  used += taken;
}

/// What the descriptor names, or "?" when it cannot be told.
void descriptorPath(int fd, char *path, std::size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, size - 1);
  if (n < 0) {
    snprintf(path, size, "?");
    return;
  }
  path[n] = '\0';
}

/// A name given to a call that takes a folder descriptor, as a whole path.
void joinedPath(int dirfd, const char *name, char *path, std::size_t size) {
  if (name[0] == '/' || dirfd == AT_FDCWD) {
    snprintf(path, size, "%s", name);
    return;
  }
  char folder[4096];
  descriptorPath(dirfd, folder, sizeof folder);
  snprintf(path, size, "%s/%s", folder, name);
}

void note(const char *call, const char *first, const char *second) {
  const char *log = getenv("SYNC_ORDER_LOG");
  if (log == nullptr)
    return;
  char line[LINE_BYTES];
  std::size_t used = 0;
  add(line, used, call);
  add(line, used, " ");
  add(line, used, first);
  if (second != nullptr) {
    add(line, used, " ");
    add(line, used, second);
  }
  line[used++] = '\n';
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const ssize_t written = write(fd, line, used);
  (void)written;
  close(fd);
}

void noteDescriptor(const char *call, int fd) {
  char path[4096];
  descriptorPath(fd, path, sizeof path);
  note(call, path, nullptr);
}

template <typename Function>
Function next(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
  noteDescriptor("fsync", fd);
  static const auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  noteDescriptor("fdatasync", fd);
  static const auto real = next<int (*)(int)>("fdatasync");
  return real(fd);
}

int rename(const char *from, const char *to) {
  note("rename", from, to);
  static const auto real = next<int (*)(const char *, const char *)>("rename");
  return real(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to) {
  char fromPath[4096], toPath[4096];
  joinedPath(fromDir, from, fromPath, sizeof fromPath);
  joinedPath(toDir, to, toPath, sizeof toPath);
  note("rename", fromPath, toPath);
  static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
  return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) {
  char fromPath[4096], toPath[4096];
  joinedPath(fromDir, from, fromPath, sizeof fromPath);
  joinedPath(toDir, to, toPath, sizeof toPath);
  note("rename", fromPath, toPath);
  static const auto real =
      next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
  return real(fromDir, from, toDir, to, flags);
}

} // extern "C"
