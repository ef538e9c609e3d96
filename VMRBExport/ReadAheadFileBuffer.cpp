/*
 * Hands out the bytes of a source stream buffer in chunks and, when the limit exceeds two large
 * chunks, has a second thread fetch the next chunk while the reader uses the current one.
 * takeSpare() swaps the filled spare with the used-up chunk under the mutex, which frees the spare
 * for readAhead() to fill again. While that thread runs, readChunk() is called on it alone and so
 * takes no lock. With a lower limit, or when no thread can be started, underflow() calls
 * readChunk() itself.
 */
#include "ReadAheadFileBuffer.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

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
    worker = std::thread(&ReadAheadFileBuffer::readAhead, this);
  } catch (const std::system_error &) {
    // No thread to be had: this thread reads, through the one chunk.
    std::vector<char>().swap(spare);
  }
}

ReadAheadFileBuffer::~ReadAheadFileBuffer() {
  if (!worker.joinable())
    return;
  {
    // Set under the mutex so that the worker cannot test the flag, miss the notification and then
    // sleep for good, which would hang join().
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  worker.join();
}

std::size_t ReadAheadFileBuffer::readChunk(char *into, std::size_t capacity) {
  const std::size_t wanted = std::size_t(std::min<unsigned long long>(unread, capacity));
  if (wanted == 0)
    return 0;
  const std::streamsize got = file->sgetn(into, std::streamsize(wanted));
  const std::size_t bytes = got > 0 ? std::size_t(got) : 0;
  // A short read is the file's end, wherever the size said it would be.
  unread = bytes < wanted ? 0 : unread - bytes;
  return bytes;
}

void ReadAheadFileBuffer::readAhead() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return stopping || !spareFilled; });
    if (stopping)
      return;
    char *const into = spare.data();
    const std::size_t capacity = spare.size();
    // The read runs unlocked; spareFilled is still false, so takeSpare() cannot swap the vector
    // away meanwhile.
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
    // Nobody fills the spare after this. underflow() and takeSpare() set atEnd in these cases,
    // since another takeSpare() would wait for good.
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
    atEnd = true;
    std::rethrow_exception(failure);
  }
  return bytes;
}

ReadAheadFileBuffer::int_type ReadAheadFileBuffer::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  // The used-up chunk is counted before setg() empties the get area and its length is lost.
  consumed += egptr() - eback();
  setg(current.data(), current.data(), current.data());
  if (atEnd)
    return traits_type::eof();
  const std::size_t bytes =
      readsAhead() ? takeSpare() : readChunk(current.data(), current.size());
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
