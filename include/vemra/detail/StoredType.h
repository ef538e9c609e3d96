#ifndef VEMRA_STOREDTYPE_H
#define VEMRA_STOREDTYPE_H

#include <algorithm>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <vemra/detail/SlabArena.h>

namespace vmr {

/// Whether a and b are the same value for a container: T's ==, except that
/// two NaNs are the same real, and two lists of reals are the same when they
/// have the same size and each pair of elements is the same real. A NaN
/// equals nothing under ==, so a default holding one (which a file can set)
/// would otherwise make every padding slot look like a stored value, count
/// apart from the enumeration of non-default values.
template <typename T>
inline bool sameValue(const T &a, const T &b) {
  if constexpr (std::is_floating_point<T>::value)
    return a == b || (a != a && b != b);
  else
    return a == b;
}

template <typename U, typename Alloc>
inline bool sameValue(const std::vector<U, Alloc> &a, const std::vector<U, Alloc> &b) {
  if constexpr (std::is_floating_point<U>::value)
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const U x, const U y) { return sameValue(x, y); });
  else
    return a == b;
}

/// How a value of type T is held inside a MutableContainer.
///
/// Small values (bool, Color, numbers, coordinates, pointers) are held by
/// value: `Stored` is T itself and reads hand out copies. Strings and lists
/// are held as an owned heap copy (see HeapStoredType below), so that the
/// container can move them between its two forms without copying and can
/// hand out read-only references that stay put.
///
/// Every kind gives:
/// - `Stored`: the form kept in a slot or a map entry;
/// - `ReturnedConstValue` / `ReturnedValue`: the results of the two `get`s;
/// - `Arena`: where a container's stored forms live, one per container;
/// - `storeCopy(arena, v)`: a new stored form holding v, owned by the caller;
/// - `storeMoved(arena, v)`: the same from a value the caller gives up, whose
///   contents may be taken over;
/// - `dispose(arena, s)`: releases a stored form made from that arena;
///   once all are released, `arena.release()` gives the memory back;
/// - `sameAs(s, v)`: whether the stored value is v (sameValue);
/// - `valueOf(s)`: the stored value;
/// - `sameStoredForm(a, b)`: whether two stored forms are the same one, the
///   test that recognises a slot holding the default;
/// - `density`: the share of a range of ids that must hold values for the
///   array form to pay: s / (12 + s), s being the byte size of a slot, with
///   heap-stored types counted as a 4-byte handle.
template <typename T>
struct ByValueStoredType {
  typedef T Stored;
  typedef T ReturnedConstValue;
  typedef T ReturnedValue;
  /// Values in slots need no memory of their own.
  struct Arena {
    void release() {}
  };

  static constexpr double density = sizeof(T) / (12.0 + sizeof(T));

  static Stored storeCopy(Arena &, const T &value) { return value; }
  static Stored storeMoved(Arena &, T &&value) { return value; }
  static void dispose(Arena &, const Stored &) {}
  static bool sameAs(const Stored &stored, const T &value) { return sameValue(stored, value); }
  static bool sameStoredForm(const Stored &a, const Stored &b) { return sameValue(a, b); }
  static ReturnedConstValue valueOf(const Stored &stored) { return stored; }
};

template <typename T>
struct StoredType : ByValueStoredType<T> {};

/// The heap-stored kind: a slot holds an owning pointer to its own copy, and
/// reads return a reference to that copy. The copies of one container live in
/// an arena of that container: one allocation per slab of them rather than
/// one per value, and the memory of a large property made resident ahead
/// (see SlabArena).
template <typename T>
struct HeapStoredType {
  typedef T *Stored;
  typedef const T &ReturnedConstValue;
  typedef const T &ReturnedValue;
  typedef SlabArena Arena;

  static constexpr double density = 0.25;

  static Stored storeCopy(Arena &arena, const T &value) { return make(arena, value); }
  /// The same, taking over value's contents.
  static Stored storeMoved(Arena &arena, T &&value) { return make(arena, std::move(value)); }
  static void dispose(Arena &arena, Stored stored) {
    stored->~T();
    arena.deallocate(stored, sizeof(T));
  }
  static bool sameAs(const Stored stored, const T &value) { return sameValue(*stored, value); }
  static bool sameStoredForm(const Stored a, const Stored b) { return a == b; }
  static ReturnedConstValue valueOf(const Stored stored) { return *stored; }

private:
  template <typename V>
  static Stored make(Arena &arena, V &&value) {
    void *const memory = arena.allocate(sizeof(T));
    try {
      return new (memory) T(std::forward<V>(value));
    } catch (...) {
      arena.deallocate(memory, sizeof(T));
      throw;
    }
  }
};

template <>
struct StoredType<std::string> : HeapStoredType<std::string> {};

template <typename U, typename Alloc>
struct StoredType<std::vector<U, Alloc>> : HeapStoredType<std::vector<U, Alloc>> {};

template <typename U, typename Compare, typename Alloc>
struct StoredType<std::set<U, Compare, Alloc>> : HeapStoredType<std::set<U, Compare, Alloc>> {};

} // namespace vmr

#endif
