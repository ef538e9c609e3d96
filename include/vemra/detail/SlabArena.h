#ifndef VEMRA_SLABARENA_H
#define VEMRA_SLABARENA_H

#include <cstddef>

namespace vmr {

/// Memory in blocks ("chunks") of one size for one owner: the chunks of one
/// std::deque (SlabDeque), or the heap-stored values of one container
/// (StoredType). The first request sets the size; the arena hands chunks out
/// of slabs that double from one chunk up to SLAB_BYTES, takes freed chunks
/// back for reuse, and frees its slabs when it is destroyed. Requests of any
/// other size go to operator new. One thread at a time may use an arena.
///
/// This is for speed, not for packing. A large array costs one allocation
/// per slab rather than per chunk. The pages of a slab of RESIDENT_SLAB_BYTES
/// or more are made resident in one request to the kernel rather than by one
/// page fault at a time, which is most of the cost of filling a large graph;
/// once slabs have reached SLAB_BYTES, the next one is allocated ahead and
/// made resident by a background thread while this one fills. The slack is
/// the unused part of the last slab and, once slabs are at full size, the
/// slab ahead: less than the memory in use, and less than twice SLAB_BYTES.
/// Chunks given back are kept for reuse until release() or the destructor.
class SlabArena {
public:
  SlabArena() = default;
  ~SlabArena();
  SlabArena(const SlabArena &) = delete;
  SlabArena &operator=(const SlabArena &) = delete;

  void *allocate(std::size_t bytes);
  void deallocate(void *block, std::size_t bytes) noexcept;
  /// Frees every slab, as the destructor does; no chunk may be in use.
  void release();

  static const std::size_t SLAB_BYTES = 1024 * 1024;
  /// Slabs this large or larger are made resident as they are allocated.
  static const std::size_t RESIDENT_SLAB_BYTES = 64 * 1024;

private:
  struct FreeChunk {
    FreeChunk *next;
  };
  struct Slab {
    Slab *previous;
  };
  void newSlab();
  /// The memory of a slab holding bytes of chunks, behind its header; not yet linked in.
  char *allocateSlab(std::size_t bytes);

  std::size_t chunkBytes = 0; // set by the first request
  std::size_t nextSlabChunks = 1;
  FreeChunk *freeChunks = nullptr;
  char *cursor = nullptr;
  char *end = nullptr;
  Slab *lastSlab = nullptr;
  /// The slab of SLAB_BYTES allocated ahead, or null.
  char *slabAhead = nullptr;
  /// Whether the background thread was ever asked to work on this arena.
  bool prefaulted = false;
};

} // namespace vmr

#endif
