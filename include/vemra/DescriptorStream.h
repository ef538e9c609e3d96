#ifndef VEMRA_DESCRIPTORSTREAM_H
#define VEMRA_DESCRIPTORSTREAM_H

#include <ostream>
#include <streambuf>
#include <vector>

namespace vmr {

/// A stream buffer that writes to a file descriptor through a buffer of its
/// own and remembers the errno of the first write that failed, so that the
/// tool can say why (a full disk, a closed pipe) once the stream has gone
/// bad. Writes after a failure are dropped. The descriptor is not owned.
///
/// A write waiting on a pipe or FIFO is broken off by a signal; it is taken
/// up again unless stopRequested (when given) answers true, which fails it,
/// so that Ctrl-C ends an export whose reader has stopped reading.
class DescriptorStreamBuffer : public std::streambuf {
public:
  explicit DescriptorStreamBuffer(int fd, bool (*stopRequested)() = nullptr);
  ~DescriptorStreamBuffer() override;
  DescriptorStreamBuffer(const DescriptorStreamBuffer &) = delete;
  DescriptorStreamBuffer &operator=(const DescriptorStreamBuffer &) = delete;

  /// The errno of the first failed write; 0 while none failed.
  int failure() const { return writeError; }

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char *text, std::streamsize count) override;
  int sync() override;

private:
  bool writeAll(const char *data, std::size_t size);
  bool drain();

  int fd;
  bool (*stopRequested)();
  int writeError = 0;
  std::vector<char> buffer;
};

/// An output stream over a descriptor, with the failure of its buffer.
class DescriptorStream : public std::ostream {
public:
  explicit DescriptorStream(int fd, bool (*stopRequested)() = nullptr)
      : std::ostream(nullptr), output(fd, stopRequested) {
    rdbuf(&output);
  }
  /// Writes out what is buffered; false, with failure() set, when any write failed.
  bool finish();
  int failure() const { return output.failure(); }

private:
  DescriptorStreamBuffer output;
};

} // namespace vmr

#endif
