#ifndef VMRBEXPORT_READAHEADFILEBUFFER_H
#define VMRBEXPORT_READAHEADFILEBUFFER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <streambuf>
#include <thread>
#include <vector>

/// An input stream buffer straight over an open file descriptor, which it
/// owns and closes. Large reads go to read(2) directly; single characters
/// come through a small buffer of its own.
///
/// A read that fails ends the data there, as the end of the file would, and
/// keeps the system's error number for whoever wants to tell the two apart.
/// Reads interrupted by a signal are started again.
class FileDescriptorBuffer : public std::streambuf {
public:
  /// Takes fd over; a negative fd makes an empty buffer.
  explicit FileDescriptorBuffer(int fd);
  ~FileDescriptorBuffer() override;
  FileDescriptorBuffer(const FileDescriptorBuffer &) = delete;
  FileDescriptorBuffer &operator=(const FileDescriptorBuffer &) = delete;

  /// The errno of the read that failed, 0 while none has. Set by the thread
  /// that reads, before the short read it causes is handed on.
  int error() const { return readError.load(std::memory_order_acquire); }

protected:
  int_type underflow() override;
  std::streamsize xsgetn(char *destination, std::streamsize count) override;

private:
  /// Up to count bytes; fewer only at the end of the file or on an error.
  std::streamsize readFromFile(char *destination, std::streamsize count);

  const int fd;
  std::atomic<int> readError{0};
  char small[4096];
};

/// An input stream buffer over a file's stream buffer that hands out at most
/// `limit` bytes, the size the file had when it was opened, and counts the
/// bytes it has handed out.
///
/// A file of more than two chunks is read ahead by a second thread: while the
/// reader works through one chunk, the next is copied out of the file, so the
/// reader does not wait for the copying. A smaller file is read in the
/// reader's own thread, as is any file when no thread can be started.
///
/// It never seeks, and it never asks the file for more than the limit: a file
/// that grows meanwhile is read as it was, and a pipe or a device, whose size
/// is 0, is not read at all, so no read waits for data that may never come.
/// A file that shrinks meanwhile simply ends early; a read that brings less
/// than asked but not nothing is not the end. Whatever the file's
/// buffer throws reaches the reader, from the read that needed the bytes, and
/// leaves its stream bad; nothing the reading thread meets ends the process.
class ReadAheadFileBuffer : public std::streambuf {
public:
  ReadAheadFileBuffer(std::streambuf *file, unsigned long long limit);
  /// Stops the reading thread, which may be amid one chunk, and waits for it.
  ~ReadAheadFileBuffer() override;
  ReadAheadFileBuffer(const ReadAheadFileBuffer &) = delete;
  ReadAheadFileBuffer &operator=(const ReadAheadFileBuffer &) = delete;

  /// The bytes handed out so far.
  unsigned long long offset() const { return consumed + (gptr() - eback()); }
  /// Whether a second thread reads the file.
  bool readsAhead() const { return worker.joinable(); }
  /// Whether the reader has been given the end of the data, at the limit or
  /// before it.
  bool endHandedOut() const { return atEnd; }
  /// What the file threw, once it has reached the reader; null before and
  /// when nothing was thrown.
  std::exception_ptr failure() const { return handedOutFailure; }

  static const std::size_t SMALL_CHUNK = 64 * 1024;
  static const std::size_t LARGE_CHUNK = 1024 * 1024;

protected:
  int_type underflow() override;
  std::streamsize xsgetn(char *destination, std::streamsize count) override;

private:
  /// Up to one chunk of the file, never past the limit; 0 at the end.
  std::size_t readChunk(char *into, std::size_t capacity);
  /// The body of the reading thread: fills the spare chunk whenever the
  /// reader has taken it, until the file ends, it throws, or it is stopped.
  /// What the file throws is handed to the reader with the chunk.
  void readAhead() noexcept;
  /// The next chunk, read in this thread when no other reads ahead.
  std::size_t readChunkHere();
  /// The chunk the reading thread filled, swapped in as the current one.
  std::size_t takeSpare();

  std::streambuf *const file;
  /// Bytes of the limit not yet asked of the file; the reading thread's alone
  /// once it runs.
  unsigned long long unread;
  unsigned long long consumed = 0;
  /// Set once the end, or a failure, has been handed out.
  bool atEnd = false;
  std::exception_ptr handedOutFailure;
  std::vector<char> current;

  // Shared with the reading thread, under the mutex.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> spare;
  bool spareFilled = false;
  std::size_t spareBytes = 0;
  std::exception_ptr spareFailure;
  bool stopping = false;

  std::thread worker;
};

#endif
