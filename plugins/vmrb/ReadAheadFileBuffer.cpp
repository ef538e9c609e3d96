/*
 * Turns a file into stream buffer input in two layers: one reads a descriptor, the other pulls
 * chunks out of any stream buffer up to a byte limit. For a large limit a worker thread fills a
 * spare chunk while the reader empties the current one, and the two chunks are swapped under the
 * mutex. The spareFilled flag says whose turn it is: the worker owns the spare chunk while it is
 * false, the reader may take it once it is true. An empty chunk or an exception ends the exchange
 * for good.
 */
#include "ReadAheadFileBuffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

FileDescriptorBuffer::FileDescriptorBuffer(int fd) : fd(fd) { setg(small, small, small); }

FileDescriptorBuffer::~FileDescriptorBuffer() {
  if (fd >= 0)
    ::close(fd);
}

std::streamsize FileDescriptorBuffer::readFromFile(char *destination, std::streamsize count) {
  std::streamsize done = 0;
  // A recorded error ends this loop and makes later calls return 0 without reading again; EINTR is
  // not recorded, so the loop simply retries.
  while (done < count && fd >= 0 && error() == 0) {
    // read(2) takes at most SSIZE_MAX, and Linux hands out less than 2 GiB a call.
    const std::size_t step = std::size_t(std::min<std::streamsize>(count - done, INT_MAX));
    const ssize_t got = ::read(fd, destination + done, step);
    if (got > 0) {
      done += got;
      continue;
    }
    if (got == 0)
      break;
    if (errno != EINTR)
      readError.store(errno, std::memory_order_release);
  }
  return done;
}

FileDescriptorBuffer::int_type FileDescriptorBuffer::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  const std::streamsize got = readFromFile(small, std::streamsize(sizeof small));
  setg(small, small, small + got);
  return got > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

// Buffered bytes must go first to keep file order: with 100 left in the small buffer and 5000
// asked, 100 are copied and 4900 read straight into the destination.
std::streamsize FileDescriptorBuffer::xsgetn(char *destination, std::streamsize count) {
  const std::streamsize buffered = std::min<std::streamsize>(count, egptr() - gptr());
  std::memcpy(destination, gptr(), std::size_t(buffered));
  gbump(int(buffered));
  return buffered + readFromFile(destination + buffered, count - buffered);
}

ReadAheadFileBuffer::ReadAheadFileBuffer(std::streambuf *file, unsigned long long limit)
    : file(file), unread(file != nullptr ? limit : 0) {
  if (unread <= 2 * LARGE_CHUNK) {
    // Never more than the file holds: a small file costs a small buffer.
    current.resize(std::size_t(std::min<unsigned long long>(std::max<unsigned long long>(unread, 1),
                                                            SMALL_CHUNK)));
    return;
  }
  current.resize(LARGE_CHUNK);
  spare.resize(LARGE_CHUNK);
  try {
    // Started last, because the worker uses the spare chunk's storage and size at once.
    worker = std::thread(&ReadAheadFileBuffer::readAhead, this);
  } catch (...) {
    // No thread to be had: this thread reads, through the one chunk.
    std::vector<char>().swap(spare);
  }
}

ReadAheadFileBuffer::~ReadAheadFileBuffer() {
  if (!worker.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  // The worker may still be inside the file's buffer, so that buffer must outlive this join.
  worker.join();
}

std::size_t ReadAheadFileBuffer::readChunk(char *into, std::size_t capacity) {
  const std::size_t wanted = std::size_t(std::min<unsigned long long>(unread, capacity));
  if (wanted == 0)
    return 0;
  // A buffer may hand out less than asked and still have more: only a read
  // that gives nothing is the file's end, wherever the size said it would be.
  std::size_t bytes = 0;
  while (bytes < wanted) {
    const std::streamsize got = file->sgetn(into + bytes, std::streamsize(wanted - bytes));
    if (got <= 0)
      break;
    bytes += std::size_t(got);
  }
  // A short chunk zeroes the remainder, so the next call returns 0 without asking the file again.
  unread = bytes < wanted ? 0 : unread - bytes;
  return bytes;
}

void ReadAheadFileBuffer::readAhead() noexcept {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return stopping || !spareFilled; });
    if (stopping)
      return;
    char *const into = spare.data();
    const std::size_t capacity = spare.size();
    // Reading unlocked is sound because the reader leaves the spare chunk alone until spareFilled
    // is set.
    lock.unlock();
    std::size_t bytes = 0;
    std::exception_ptr failure;
    try {
      bytes = readChunk(into, capacity);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    spareBytes = bytes;
    spareFailure = failure;
    spareFilled = true;
    changed.notify_all();
    if (bytes == 0 || failure)
      return;
  }
}

std::size_t ReadAheadFileBuffer::takeSpare() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [this] { return spareFilled; });
  current.swap(spare);
  const std::size_t bytes = spareBytes;
  const std::exception_ptr failure = std::move(spareFailure);
  spareFailure = nullptr;
  spareFilled = false;
  lock.unlock();
  changed.notify_all();
  if (failure) {
    // Set before rethrowing: the worker has returned after a failure, so another wait for a chunk
    // would never finish.
    atEnd = true;
    handedOutFailure = failure;
    std::rethrow_exception(failure);
  }
  return bytes;
}

std::size_t ReadAheadFileBuffer::readChunkHere() {
  try {
    return readChunk(current.data(), current.size());
  } catch (...) {
    atEnd = true;
    handedOutFailure = std::current_exception();
    throw;
  }
}

ReadAheadFileBuffer::int_type ReadAheadFileBuffer::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  // Adds the finished chunk before the get area is emptied, which keeps offset() unchanged across
  // the switch.
  consumed += egptr() - eback();
  setg(current.data(), current.data(), current.data());
  if (atEnd)
    return traits_type::eof();
  const std::size_t bytes = readsAhead() ? takeSpare() : readChunkHere();
  if (bytes == 0) {
    atEnd = true;
    return traits_type::eof();
  }
  setg(current.data(), current.data(), current.data() + bytes);
  return traits_type::to_int_type(*gptr());
}

std::streamsize ReadAheadFileBuffer::xsgetn(char *destination, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    if (gptr() == egptr() && underflow() == traits_type::eof())
      break;
    const std::streamsize part = std::min<std::streamsize>(count - done, egptr() - gptr());
    std::memcpy(destination + done, gptr(), std::size_t(part));
    gbump(int(part));
    done += part;
  }
  return done;
}
