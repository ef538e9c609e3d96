#include <vemra/DescriptorStream.h>

#include <unistd.h>

#include <cerrno>

namespace vmr {

namespace {

// Large enough that a dump costs few system calls, small enough to be
// nothing next to a graph.
const std::size_t BUFFER_BYTES = 1 << 16;

} // namespace

DescriptorStreamBuffer::DescriptorStreamBuffer(int fd, bool (*stopRequested)())
    : fd(fd), stopRequested(stopRequested), buffer(BUFFER_BYTES) {
  setp(buffer.data(), buffer.data() + buffer.size());
}

// What is still buffered goes out, as with any stream closed without a flush;
// whoever cares about failures calls sync() first.
DescriptorStreamBuffer::~DescriptorStreamBuffer() { drain(); }

bool DescriptorStreamBuffer::writeAll(const char *data, std::size_t size) {
  while (size > 0 && writeError == 0) {
    // A stop asked for while no write was waiting would not break off the
    // next one, which may wait forever.
    if (stopRequested != nullptr && stopRequested()) {
      writeError = EINTR;
      break;
    }
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno != EINTR || (stopRequested != nullptr && stopRequested()))
        writeError = errno;
      continue;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return writeError == 0;
}

bool DescriptorStreamBuffer::drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer.data(), buffer.data() + buffer.size());
  return writeAll(buffer.data(), pending);
}

DescriptorStreamBuffer::int_type DescriptorStreamBuffer::overflow(int_type c) {
  if (!drain())
    return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorStreamBuffer::xsputn(const char *text, std::streamsize count) {
  const std::size_t size = static_cast<std::size_t>(count);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    traits_type::copy(pptr(), text, size);
    pbump(static_cast<int>(size));
    return count;
  }
  // A piece larger than the room left goes straight out after what is buffered.
  if (!drain() || !writeAll(text, size))
    return 0;
  return count;
}

int DescriptorStreamBuffer::sync() { return drain() ? 0 : -1; }

bool DescriptorStream::finish() {
  flush();
  return good() && failure() == 0;
}

} // namespace vmr
