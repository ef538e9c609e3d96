#ifndef VEMRA_SLABDEQUE_H
#define VEMRA_SLABDEQUE_H

#include <cstddef>
#include <deque>
#include <new>
#include <type_traits>

namespace vmr {

/// Memory for the chunks of one std::deque. A deque asks for every chunk in
/// the same size; the arena hands chunks out of slabs that double from one
/// chunk up to SLAB_BYTES, takes freed chunks back for reuse, and frees its
/// slabs when it is destroyed. Requests of any other size go to operator new.
///
/// This is for speed, not for packing. A large array costs one allocation
/// per slab rather than per chunk. The pages of a slab of RESIDENT_SLAB_BYTES
/// or more are made resident in one request to the kernel rather than by one
/// page fault at a time, which is most of the cost of filling a large graph;
/// once slabs have reached SLAB_BYTES, the next one is allocated ahead and
/// made resident by a background thread while this one fills. The slack is
/// at most the last slab and the one ahead: at most twice the memory in use
/// or twice SLAB_BYTES, whichever is smaller.
class SlabArena {
public:
  SlabArena() = default;
  ~SlabArena();
  SlabArena(const SlabArena &) = delete;
  SlabArena &operator=(const SlabArena &) = delete;

  void *allocate(std::size_t bytes);
  void deallocate(void *block, std::size_t bytes) noexcept;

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
  /// A slab of the given size, linked in, its chunks not yet handed out.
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

/// An allocator for the deque's element type T that takes chunks from an
/// arena; rebound to other types (the deque's map of chunk pointers) it uses
/// operator new.
template <typename T, typename Element = T>
class SlabAllocator {
public:
  typedef T value_type;
  template <typename U>
  struct rebind {
    typedef SlabAllocator<U, Element> other;
  };

  explicit SlabAllocator(SlabArena *arena) noexcept : arena(arena) {}
  template <typename U>
  SlabAllocator(const SlabAllocator<U, Element> &other) noexcept : arena(other.arena) {}

  T *allocate(std::size_t n) {
    if (std::is_same<T, Element>::value)
      return static_cast<T *>(arena->allocate(n * sizeof(T)));
    return static_cast<T *>(::operator new(n * sizeof(T)));
  }
  void deallocate(T *p, std::size_t n) noexcept {
    if (std::is_same<T, Element>::value)
      arena->deallocate(p, n * sizeof(T));
    else
      ::operator delete(p);
  }

  template <typename U>
  bool operator==(const SlabAllocator<U, Element> &other) const noexcept {
    return arena == other.arena;
  }
  template <typename U>
  bool operator!=(const SlabAllocator<U, Element> &other) const noexcept {
    return arena != other.arena;
  }

  SlabArena *arena;
};

/// Holds the arena so that it is built before, and destroyed after, the
/// deque that uses it.
struct SlabArenaHolder {
  SlabArena arena;
};

/// A std::deque whose chunks come from an arena of its own. It cannot be
/// copied or moved: its allocator points at its arena.
template <typename T>
class SlabDeque : private SlabArenaHolder, public std::deque<T, SlabAllocator<T>> {
public:
  SlabDeque() : std::deque<T, SlabAllocator<T>>(SlabAllocator<T>(&arena)) {}
  SlabDeque(const SlabDeque &) = delete;
  SlabDeque &operator=(const SlabDeque &) = delete;
};

} // namespace vmr

#endif
