// Template bodies of MutableContainer; included by MutableContainer.h.

#include <algorithm>
#include <ostream>
#include <vector>

#include <vemra/Log.h>

namespace vmr {

// The container starts as an empty array. UINT_MAX in both minId and maxId means that no id was
// stored yet, which is why that number can't itself be used as an id.
template <typename TYPE>
MutableContainer<TYPE>::MutableContainer()
    : vectValues(new Slots()), hashValues(), minId(UINT_MAX), maxId(UINT_MAX),
      defaultStored(storeCopy(TYPE())), state(VECT_STATE), nonDefaultCount(0),
      vectDensity(Storage::density), inCompress(false) {}

template <typename TYPE>
MutableContainer<TYPE>::~MutableContainer() {
  if (!hasValidState())
    reportBadState(__PRETTY_FUNCTION__);
  // Whatever the state says, the owned values are found through the form
  // that actually exists.
  releaseValues();
  // The default goes last: releaseValues still has to tell default slots from owned values.
  dispose(defaultStored);
}

template <typename TYPE>
void MutableContainer<TYPE>::reportBadState(const char *signature) {
  vmr::error() << signature << "unexpected state value (serious bug)" << std::endl;
}

// Default slots in the array all hold defaultStored itself, not copies, so disposing of them here
// would free one value many times. The emptied array is kept while the table is dropped, and
// setAll builds a new array only when there is none.
template <typename TYPE>
void MutableContainer<TYPE>::releaseValues() {
  if (vectValues) {
    for (const Stored &slot : *vectValues)
      if (!isDefaultSlot(slot))
        dispose(slot);
    vectValues->clear();
  }
  if (hashValues) {
    for (const auto &entry : *hashValues)
      dispose(entry.second);
    hashValues.reset();
  }
}

// Every id reads as value afterwards, at no cost per id: the old values are dropped and only the
// default is replaced.
template <typename TYPE>
void MutableContainer<TYPE>::setAll(const TYPE &value) {
  if (!hasValidState())
    reportBadState(__PRETTY_FUNCTION__);
  releaseValues();
  if (!vectValues)
    vectValues.reset(new Slots());
  dispose(defaultStored);
  // Nothing of the arena is in use any more: its memory goes back.
  valueArena.release();
  // The copy has to follow the arena's release, or its memory could be given back with the rest.
  defaultStored = storeCopy(value);
  state = VECT_STATE;
  minId = maxId = UINT_MAX;
  nonDefaultCount = 0;
}

// Storing the default value amounts to an erase, so neither form gains an entry for it. The id
// UINT_MAX is ignored, being the mark of an empty container.
template <typename TYPE>
template <typename VALUE>
void MutableContainer<TYPE>::store(const unsigned int id, VALUE &&value, const char *signature) {
  if (id == UINT_MAX)
    return;
  const bool isDefault = Storage::sameAs(defaultStored, value);
  // The form is chosen for the range as it will be with the new id, but before the value goes in,
  // so nonDefaultCount does not include it yet. The flag keeps compress from being entered again
  // while it runs.
  if (!inCompress && !isDefault) {
    inCompress = true;
    compress(std::min(minId, id), std::max(maxId, id), nonDefaultCount);
    inCompress = false;
  }
  // The state is read only now because compress may just have changed it.
  switch (state) {
  case VECT_STATE:
    if (isDefault)
      eraseFromVect(id);
    else
      vectset(id, storeCopy(std::forward<VALUE>(value)));
    break;
  case HASH_STATE:
    if (isDefault)
      eraseFromHash(id);
    else
      storeInHash(id, storeCopy(std::forward<VALUE>(value)));
    break;
  default:
    reportBadState(signature);
  }
}

// An erase never shrinks the array nor moves minId/maxId: the next store
// re-evaluates the form anyway.
template <typename TYPE>
void MutableContainer<TYPE>::eraseFromVect(const unsigned int id) {
  // Ids outside the array already read as the default, so there is nothing to erase.
  if (minId == UINT_MAX || id < minId || id > maxId)
    return;
  Stored &slot = (*vectValues)[id - minId];
  if (isDefaultSlot(slot))
    return;
  // The slot goes back to the shared default before its former value is disposed of, so it never
  // refers to a freed value.
  const Stored old = slot;
  slot = defaultStored;
  dispose(old);
  --nonDefaultCount;
}

// An id missing from the table reads as the default, so removing the entry is the whole erase. The
// value is disposed of first, while the entry still gives access to it.
template <typename TYPE>
void MutableContainer<TYPE>::eraseFromHash(const unsigned int id) {
  const typename Table::iterator entry = hashValues->find(id);
  if (entry == hashValues->end())
    return;
  dispose(entry->second);
  hashValues->erase(entry);
  --nonDefaultCount;
}

// Takes over value, which must not be the default. emplace leaves an existing entry alone, so in
// that case the old value is disposed of and replaced by hand, and the count stays as it is.
template <typename TYPE>
void MutableContainer<TYPE>::storeInHash(const unsigned int id, Stored value) {
  const auto inserted = hashValues->emplace(id, value);
  if (inserted.second) {
    ++nonDefaultCount;
  } else {
    dispose(inserted.first->second);
    inserted.first->second = value;
  }
  maxId = std::max(maxId, id);
  minId = std::min(minId, id);
}

template <typename TYPE>
void MutableContainer<TYPE>::compress(unsigned int min, unsigned int max, unsigned int count) {
  if (neverSwitches(min, max))
    return;
  switch (state) {
  case VECT_STATE:
    if (tooSparseForArray(min, max, count))
      vecttohash();
    break;
  case HASH_STATE:
    // The sum is done in floating point, so the + 1 cannot wrap even for the full id range. Were
    // vectDensity 0.2, ids 100 to 199 would need more than 30 values to go back to an array.
    if (count > vectDensity * (max - min + 1.0) * 1.5)
      hashtovect();
    break;
  default:
    reportBadState(__PRETTY_FUNCTION__);
  }
}

// Takes over value, which must differ from the default, since the count goes up without a check.
// Slot i always stands for id minId + i, so both ends are padded without gaps.
template <typename TYPE>
void MutableContainer<TYPE>::vectset(const unsigned int id, Stored value) {
  if (minId == UINT_MAX) {
    minId = maxId = id;
    vectValues->push_back(value);
    ++nonDefaultCount;
    return;
  }
  // A new id beyond either end gets its slot made with its value, which
  // spares the indexing: properties are mostly filled in ascending ids.
  if (id > maxId) {
    // With maxId 7 and id 10, two default slots are added for 8 and 9 before the one for 10.
    vectValues->insert(vectValues->end(), id - maxId - 1, defaultStored);
    appendSlot(id, value);
    return;
  }
  if (id < minId) {
    // With minId 5 and id 2, two default slots are added for 3 and 4, then the value goes in
    // front. minId must follow, or every index would be off.
    vectValues->insert(vectValues->begin(), minId - id - 1, defaultStored);
    vectValues->push_front(value);
    minId = id;
    ++nonDefaultCount;
    return;
  }
  Stored &slot = (*vectValues)[id - minId];
  const Stored old = slot;
  slot = value;
  // A slot that held the default gains a value and is counted; its old content is the shared
  // default and must not be disposed of.
  if (isDefaultSlot(old))
    ++nonDefaultCount;
  else
    dispose(old);
}

// The stored values pass to the table as they are, so the array is dropped without disposing of
// them. Bounds and count are rebuilt from the slots, which narrows a range left too wide by
// erases. If no value is left, the bounds become UINT_MAX and 0, and the next storeInHash sets
// both to its id.
template <typename TYPE>
void MutableContainer<TYPE>::vecttohash() {
  hashValues.reset(new Table(nonDefaultCount));
  nonDefaultCount = 0;
  unsigned int newMin = UINT_MAX;
  unsigned int newMax = 0;
  // Set ids never reach 4294967295, so the running id cannot wrap.
  unsigned int id = minId;
  for (const Stored &slot : *vectValues) {
    if (!isDefaultSlot(slot)) {
      hashValues->emplace(id, slot);
      ++nonDefaultCount;
      newMin = std::min(newMin, id);
      newMax = std::max(newMax, id);
    }
    ++id;
  }
  minId = newMin;
  maxId = newMax;
  vectValues.reset();
  state = HASH_STATE;
}

template <typename TYPE>
void MutableContainer<TYPE>::hashtovect() {
  vectValues.reset(new Slots());
  // vectset takes UINT_MAX as the sign of an empty array, so the bounds must be reset before the
  // first entry goes in.
  minId = maxId = UINT_MAX;
  nonDefaultCount = 0;
  state = VECT_STATE;
  // vectset grows the array at either end, so the map's order does not
  // matter.
  for (const auto &entry : *hashValues)
    if (!isDefaultSlot(entry.second))
      vectset(entry.first, entry.second);
  // The array owns the values now, so the table goes without disposing of them.
  hashValues.reset();
}

template <typename TYPE>
typename StoredType<TYPE>::ReturnedConstValue
MutableContainer<TYPE>::get(const unsigned int id) const {
  if (maxId == UINT_MAX)
    return Storage::valueOf(defaultStored);
  switch (state) {
  case VECT_STATE:
    if (minId <= id && id <= maxId)
      return Storage::valueOf((*vectValues)[id - minId]);
    return Storage::valueOf(defaultStored);
  case HASH_STATE: {
    const typename Table::const_iterator entry = hashValues->find(id);
    if (entry != hashValues->end())
      return Storage::valueOf(entry->second);
    return Storage::valueOf(defaultStored);
  }
  default:
    reportBadState(__PRETTY_FUNCTION__);
    return Storage::valueOf(defaultStored);
  }
}

// In the table, being present is enough to set notDefault, because defaults are never entered
// there. An array slot has to be compared, as gaps within the range hold the default.
template <typename TYPE>
typename StoredType<TYPE>::ReturnedValue
MutableContainer<TYPE>::get(const unsigned int id, bool &notDefault) const {
  notDefault = false;
  if (maxId == UINT_MAX)
    return Storage::valueOf(defaultStored);
  switch (state) {
  case VECT_STATE:
    if (minId <= id && id <= maxId) {
      const Stored &slot = (*vectValues)[id - minId];
      notDefault = !isDefaultSlot(slot);
      return Storage::valueOf(slot);
    }
    return Storage::valueOf(defaultStored);
  case HASH_STATE: {
    const typename Table::const_iterator entry = hashValues->find(id);
    if (entry != hashValues->end()) {
      notDefault = true;
      return Storage::valueOf(entry->second);
    }
    return Storage::valueOf(defaultStored);
  }
  default:
    reportBadState(__PRETTY_FUNCTION__);
    return Storage::valueOf(defaultStored);
  }
}

// Returns null when asked for the ids equal to the default, as these include every id never
// stored. Otherwise the caller owns the iterator, which points into this container's storage:
// don't change the container while it is in use.
template <typename TYPE>
IteratorValue *MutableContainer<TYPE>::findAllValues(const TYPE &value, bool wantEqual) const {
  if (wantEqual && Storage::sameAs(defaultStored, value))
    return nullptr;
  switch (state) {
  case VECT_STATE:
    return new IteratorVect<TYPE>(value, wantEqual, vectValues.get(), minId);
  case HASH_STATE:
    return new IteratorHash<TYPE>(value, wantEqual, hashValues.get());
  default:
    reportBadState(__PRETTY_FUNCTION__);
    return nullptr;
  }
}

// The limit itself is excluded. With maxId 9 and limit 10 the total is returned at once; only a
// lower limit needs the walk.
template <typename TYPE>
unsigned int MutableContainer<TYPE>::countNonDefaultBelow(unsigned int limit) const {
  // maxId bounds every stored id in both states (an erase never lowers it).
  if (maxId == UINT_MAX || maxId < limit)
    return nonDefaultCount;
  unsigned int count = 0;
  forEachNonDefault(limit, [&count](unsigned int, const auto &) {
    ++count;
    return true;
  });
  return count;
}

// Both forms visit in ascending ids. The answer is false only when visit stopped the walk, so an
// empty container gives true.
template <typename TYPE>
template <typename Visit>
bool MutableContainer<TYPE>::forEachNonDefault(unsigned int limit, Visit visit) const {
  if (nonDefaultCount == 0)
    return true;
  switch (state) {
  case VECT_STATE:
    return forEachInVect(limit, visit);
  case HASH_STATE:
    return forEachInHash(limit, visit);
  default:
    reportBadState(__PRETTY_FUNCTION__);
    return true;
  }
}

// The check on minId also keeps limit - minId from wrapping. With minId 10, limit 15 and eight
// slots, five slots are read, for ids 10 to 14.
template <typename TYPE>
template <typename Visit>
bool MutableContainer<TYPE>::forEachInVect(unsigned int limit, Visit &visit) const {
  if (minId == UINT_MAX || minId >= limit)
    return true;
  // Slots beyond limit - 1 are never reached; the last id stays below
  // 4294967295, so the running id cannot wrap.
  const std::size_t slots = std::min<std::size_t>(vectValues->size(), std::size_t(limit) - minId);
  unsigned int id = minId;
  const auto end = vectValues->begin() + std::ptrdiff_t(slots);
  for (auto slot = vectValues->begin(); slot != end; ++slot, ++id)
    if (!isDefaultSlot(*slot) && !visit(id, Storage::valueOf(*slot)))
      return false;
  return true;
}

// Each window takes the ORDER_WINDOW lowest ids above the last one visited:
// the entries gathered are cut back to that many whenever they reach twice
// as many, so one window costs one read of the map and linear work.
template <typename TYPE>
template <typename Visit>
bool MutableContainer<TYPE>::forEachInHash(unsigned int limit, Visit &visit) const {
  // Entries point at values inside the table, so visit must not modify the container.
  typedef std::pair<unsigned int, const Stored *> Entry;
  const auto byId = [](const Entry &a, const Entry &b) { return a.first < b.first; };
  std::vector<Entry> window;
  window.reserve(std::min<std::size_t>(2 * ORDER_WINDOW, hashValues->size()));
  bool started = false;
  unsigned int last = 0;
  for (;;) {
    window.clear();
    bool cut = false;
    for (const auto &entry : *hashValues) {
      // Without started, id 0 would be skipped in the first pass, as last is 0 then.
      if (entry.first >= limit || (started && entry.first <= last))
        continue;
      window.emplace_back(entry.first, &entry.second);
      // Were ORDER_WINDOW 2, ids 5, 1, 9, 3, 7 would be cut to 1 and 3 at the fourth, then 7 is
      // gathered.
      if (window.size() == 2 * ORDER_WINDOW) {
        std::nth_element(window.begin(), window.begin() + ORDER_WINDOW, window.end(), byId);
        window.resize(ORDER_WINDOW);
        cut = true;
      }
    }
    std::sort(window.begin(), window.end(), byId);
    // Entries gathered since the last cut may lie above ids already discarded, so only the lowest
    // ones may be visited now. In that example 7 must wait, since 5 was dropped; the next pass
    // yields 5, 7, 9.
    if (cut && window.size() > ORDER_WINDOW)
      window.resize(ORDER_WINDOW);
    for (const Entry &entry : window)
      if (!visit(entry.first, Storage::valueOf(*entry.second)))
        return false;
    // Without a cut nothing was discarded, so this window held all the ids that remained.
    if (!cut || window.empty())
      return true;
    last = window.back().first;
    started = true;
  }
}

} // namespace vmr
