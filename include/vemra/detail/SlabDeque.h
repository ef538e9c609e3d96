#ifndef VEMRA_SLABDEQUE_H
#define VEMRA_SLABDEQUE_H

#include <cstddef>
#include <deque>
#include <new>
#include <type_traits>

#include <vemra/detail/SlabArena.h>

namespace vmr {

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

  /// Calls visit(firstIndex, first, count) for each maximal run of elements
  /// that lie side by side in memory (a chunk, or chunks that happen to
  /// follow each other), front to back, while it answers true; false when it
  /// did not. A reader of every element then needs no indexing through the
  /// chunk map.
  template <typename Visit>
  bool forEachRun(Visit visit) const {
    std::size_t runStart = 0;
    std::size_t index = 0;
    const T *first = nullptr;
    const T *next = nullptr;
    for (const T &element : *this) {
      if (&element != next) {
        if (first != nullptr && !visit(runStart, first, std::size_t(next - first)))
          return false;
        first = &element;
        runStart = index;
      }
      next = &element + 1;
      ++index;
    }
    return first == nullptr || visit(runStart, first, std::size_t(next - first));
  }
};

} // namespace vmr

#endif
