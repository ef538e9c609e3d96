#ifndef VEMRA_MUTABLECONTAINER_H
#define VEMRA_MUTABLECONTAINER_H

#include <climits>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

#include <vemra/IteratorValue.h>
#include <vemra/detail/SlabDeque.h>
#include <vemra/detail/StoredType.h>

#if defined(__GNUC__)
#define VEMRA_INLINE_WALK inline __attribute__((always_inline))
#else
#define VEMRA_INLINE_WALK inline
#endif

namespace vmr {

/// Maps element ids (0 to 4294967294) to values of type TYPE. Every id holds
/// one shared default until it is given another value.
///
/// Values live in one of two forms, chosen by how densely the ids in use fill
/// their range:
/// - the vector state: a double-ended array with one slot per id from minId
///   to maxId; slots of ids holding the default contain defaultStored itself
///   (for heap-stored types the very same pointer, shared and never freed
///   through a slot);
/// - the hash state: a map holding only the ids whose value differs from the
///   default.
/// Reads answer the same in both; only memory use and the order of
/// enumeration differ. Before each store of a non-default value, compress()
/// weighs the number of values against the range they span and switches
/// form when the other one pays. The two thresholds are 1.5 apart and ranges
/// of at most 10 ids never switch, so a container does not flip-flop. Stored
/// values move between the forms without being copied, so the references
/// handed out for strings and lists stay valid across a switch; they die when
/// their id is given another value, on setAll, or with the container.
///
/// The owner constructs the container and calls setAll with its default
/// first. No container may be changed while an iterator over it is alive.
///
/// A state that is neither VECT_STATE nor HASH_STATE can only come from a
/// bug: each operation that meets one writes its signature followed by
/// "unexpected state value (serious bug)" to error() and carries on, reading
/// the default and storing nothing.
template <typename TYPE>
class MutableContainer {
public:
  MutableContainer();
  ~MutableContainer();
  MutableContainer(const MutableContainer &) = delete;
  MutableContainer &operator=(const MutableContainer &) = delete;

  /// Gives id the value; a value equal to the default (under the type's own
  /// equality) erases it. The id 4294967295 names no element and is ignored:
  /// storing at it would clash with the no-id marker of minId and maxId.
  void set(const unsigned int id, const TYPE &value) {
    if (appendsInPlace(id, value))
      appendSlot(id, storeCopy(value));
    else
      store(id, value, __PRETTY_FUNCTION__);
  }
  /// The same with a value the caller gives up: a string or list stored is
  /// taken over rather than copied.
  void set(const unsigned int id, TYPE &&value) {
    if (appendsInPlace(id, value))
      appendSlot(id, storeCopy(std::move(value)));
    else
      store(id, std::move(value), __PRETTY_FUNCTION__);
  }
  /// Makes value the default of every id and drops every stored value.
  void setAll(const TYPE &value);
  /// The id's value, or the default. For heap-stored types a reference into
  /// the container.
  typename StoredType<TYPE>::ReturnedConstValue get(const unsigned int id) const;
  /// The same, with notDefault telling whether the id holds a value of its own.
  typename StoredType<TYPE>::ReturnedValue get(const unsigned int id, bool &notDefault) const;
  /// A new iterator, owned by the caller, over the held ids whose value equals
  /// value (wantEqual true) or differs from it (false). Null when asked for
  /// the ids equal to the default. In the vector state every id of the range
  /// is considered, default slots included; in the hash state only the ids
  /// with an entry. (default, false) yields exactly the non-default ids.
  IteratorValue *findAllValues(const TYPE &value, bool wantEqual) const;
  /// The number of ids holding a value other than the default.
  unsigned int countNonDefault() const { return nonDefaultCount; }
  /// The number of ids below limit holding a value other than the default:
  /// countNonDefault() when no stored id can reach limit, else one walk.
  unsigned int countNonDefaultBelow(unsigned int limit) const;
  /// Calls visit(id, value) for every id below limit holding a value other
  /// than the default, by ascending id, while it answers true; false when it
  /// did not. value is the type's ReturnedConstValue. The vector state is one
  /// scan of the array; the hash state orders its entries in windows of at
  /// most ORDER_WINDOW, reading the map once per window, so that ordering
  /// never holds more than a few megabytes however many values there are.
  template <typename Visit>
  bool forEachNonDefault(unsigned int limit, Visit visit) const;

  /// The most entries of the hash state ordered at once (twice this many at
  /// the peak).
  static const std::size_t ORDER_WINDOW = 128 * 1024;

  enum State { VECT_STATE = 0, HASH_STATE = 1 };

protected:
  typedef StoredType<TYPE> Storage;
  typedef typename Storage::Stored Stored;
  typedef SlabDeque<Stored> Slots;
  typedef std::unordered_map<unsigned int, Stored> Table;

  typedef typename Storage::Arena Arena;

  // The state and the internal operations are protected rather than private
  // so that a derived inspector can look at, drive, and in tests upset them.
  /// Where the stored forms live; first, so that it outlives all of them.
  Arena valueArena;
  std::unique_ptr<Slots> vectValues;
  std::unique_ptr<Table> hashValues;
  /// Vector state: the ids of the first and last slot, 4294967295 while the
  /// array is empty. Hash state: the lowest and highest id stored since the
  /// switch (4294967295 and 0 if none). An erase moves neither.
  unsigned int minId;
  unsigned int maxId;
  Stored defaultStored;
  int state;
  unsigned int nonDefaultCount;
  double vectDensity;
  bool inCompress;

  /// Decides on a switch of form for a store that will make the range
  /// min..max, count being the number of values before it.
  void compress(unsigned int min, unsigned int max, unsigned int count);
  /// compress's rule for the vector state: whether count values over the
  /// range min..max are too few for an array.
  bool tooSparseForArray(unsigned int min, unsigned int max, unsigned int count) const {
    return !neverSwitches(min, max) && vectDensity * (max - min + 1.0) > count;
  }
  /// An empty array (max is the no-id marker) or a range of at most 10 ids
  /// is never worth a switch, either way.
  static bool neverSwitches(unsigned int min, unsigned int max) {
    return max == UINT_MAX || max - min < 10;
  }
  /// Vector state only: stores at id, growing the array at either end with
  /// default slots. The container takes ownership of value.
  void vectset(const unsigned int id, Stored value);
  /// Whether id is the one right after the last slot of a non-empty array:
  /// the case of a property filled in ascending ids, which set() handles
  /// without the general vectset.
  bool extendsArray(const unsigned int id) const { return maxId != UINT_MAX && id == maxId + 1; }
  /// Whether set() of value at id is that case in full: vector state, a
  /// value other than the default, and a range that stays dense enough, so
  /// that the store is a new last slot and nothing else. It is decided here,
  /// inline, because it is most of the stores of an import; every other
  /// store takes the general path.
  bool appendsInPlace(const unsigned int id, const TYPE &value) const {
    return state == VECT_STATE && !inCompress && extendsArray(id) && id != UINT_MAX &&
           !tooSparseForArray(minId, id, nonDefaultCount) && !Storage::sameAs(defaultStored, value);
  }
  /// Vector state, id above maxId with every slot up to it made: stores
  /// value in a new last slot.
  void appendSlot(const unsigned int id, Stored value) {
    vectValues->push_back(value);
    maxId = id;
    ++nonDefaultCount;
  }
  void vecttohash();
  void hashtovect();
  /// Inlined into the caller's walk, so that the visitor's state stays in
  /// registers: a writer stores every value through a char pointer, which
  /// would otherwise make the compiler reload that state for each value.
  template <typename Visit>
  VEMRA_INLINE_WALK bool forEachInVect(unsigned int limit, Visit &visit) const;
  template <typename Visit>
  bool forEachInHash(unsigned int limit, Visit &visit) const;

private:
  /// The body of both sets; VALUE is const TYPE & or TYPE. A bad state is
  /// reported under the signature of the set that was called.
  template <typename VALUE>
  void store(const unsigned int id, VALUE &&value, const char *signature);
  Stored storeCopy(const TYPE &value) { return Storage::storeCopy(valueArena, value); }
  Stored storeCopy(TYPE &&value) { return Storage::storeMoved(valueArena, std::move(value)); }
  void dispose(const Stored &stored) { Storage::dispose(valueArena, stored); }
  void eraseFromVect(const unsigned int id);
  void eraseFromHash(const unsigned int id);
  void storeInHash(const unsigned int id, Stored value);
  /// Disposes every owned value of whichever form exists and frees the map;
  /// the array, if any, is left empty.
  void releaseValues();
  bool isDefaultSlot(const Stored &slot) const { return Storage::sameStoredForm(slot, defaultStored); }
  bool hasValidState() const { return state == VECT_STATE || state == HASH_STATE; }
  static void reportBadState(const char *signature);
};

} // namespace vmr

#include <vemra/cxx/MutableContainer.cxx>

#endif
