#include "SlabDeque.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vmr {

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

/// A slab starts with its link to the previous one, padded so that chunks
/// keep the strictest alignment.
const std::size_t SLAB_HEADER = alignof(std::max_align_t);

/// Makes the whole pages of [begin, begin + bytes) resident and writable in
/// one request, leaving their contents as they are. A kernel that does not
/// know the request refuses it, and the pages then fault in one by one as
/// they are first written, as they would have anyway.
void makeResident(char *begin, std::size_t bytes) {
  static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (std::uintptr_t(begin) + page - 1) & ~(page - 1);
  const std::uintptr_t last = (std::uintptr_t(begin) + bytes) & ~(page - 1);
  if (first < last)
    madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
}

} // namespace

SlabArena::~SlabArena() {
  while (lastSlab != nullptr) {
    Slab *const previous = lastSlab->previous;
    ::operator delete(lastSlab);
    lastSlab = previous;
  }
}

void *SlabArena::allocate(std::size_t bytes) {
  if (chunkBytes == 0)
    chunkBytes = bytes;
  if (bytes != chunkBytes)
    return ::operator new(bytes);
  if (freeChunks != nullptr) {
    FreeChunk *const chunk = freeChunks;
    freeChunks = chunk->next;
    return chunk;
  }
  if (cursor == end)
    newSlab();
  void *const chunk = cursor;
  cursor += chunkBytes;
  return chunk;
}

void SlabArena::deallocate(void *block, std::size_t bytes) noexcept {
  if (bytes != chunkBytes) {
    ::operator delete(block);
    return;
  }
  FreeChunk *const chunk = static_cast<FreeChunk *>(block);
  chunk->next = freeChunks;
  freeChunks = chunk;
}

void SlabArena::newSlab() {
  const std::size_t chunks = nextSlabChunks;
  const std::size_t bytes = chunks * chunkBytes;
  char *const memory = static_cast<char *>(::operator new(SLAB_HEADER + bytes));
  Slab *const slab = reinterpret_cast<Slab *>(memory);
  slab->previous = lastSlab;
  lastSlab = slab;
  cursor = memory + SLAB_HEADER;
  end = cursor + bytes;
  if (bytes >= RESIDENT_SLAB_BYTES)
    makeResident(cursor, bytes);
  nextSlabChunks = std::max<std::size_t>(1, std::min(2 * chunks, SLAB_BYTES / chunkBytes));
}

} // namespace vmr
