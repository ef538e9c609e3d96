// Template bodies of IteratorVect and IteratorHash; included by IteratorValue.h.

namespace vmr {

// The cursor is moved to the first match already here, so hasNext can answer without searching.
// With firstId 5 and slots holding a, b, a, a search for b starts out with currentId 6.
template <typename T>
IteratorVect<T>::IteratorVect(const T &value, bool wantEqual, const Slots *slots,
                              unsigned int firstId)
    : target(value), wantEqual(wantEqual), currentId(firstId), slots(slots),
      cursor(slots->begin()) {
  skipNonMatching();
}

// With wantEqual false the test is inverted, and the same walk then finds the slots that differ
// from target.
template <typename T>
bool IteratorVect<T>::matches() const {
  return StoredType<T>::sameAs(*cursor, target) == wantEqual;
}

// The cursor and the id it stands for always move together.
template <typename T>
void IteratorVect<T>::step() {
  ++cursor;
  ++currentId;
}

template <typename T>
void IteratorVect<T>::skipNonMatching() {
  while (cursor != slots->end() && !matches())
    step();
}

// After the call, cursor and currentId already stand on the following match, so the id to return
// is saved first. The end is not checked here: call it only after hasNext answered true.
template <typename T>
unsigned int IteratorVect<T>::next() {
  const unsigned int result = currentId;
  step();
  skipNonMatching();
  return result;
}

template <typename T>
bool IteratorVect<T>::hasNext() {
  return currentId != UINT_MAX && cursor != slots->end();
}

// The box must really be a TypedValueContainer of T, as the cast is unchecked. The value is taken
// before next(), which moves the cursor away from it.
template <typename T>
unsigned int IteratorVect<T>::nextValue(DataMem &box) {
  static_cast<TypedValueContainer<T> &>(box).value = StoredType<T>::valueOf(*cursor);
  return next();
}

template <typename T>
IteratorHash<T>::IteratorHash(const T &value, bool wantEqual, const Table *table)
    : target(value), wantEqual(wantEqual), table(table), cursor(table->begin()) {
  skipNonMatching();
}

template <typename T>
bool IteratorHash<T>::matches() const {
  return StoredType<T>::sameAs(cursor->second, target) == wantEqual;
}

template <typename T>
void IteratorHash<T>::skipNonMatching() {
  while (cursor != table->end() && !matches())
    ++cursor;
}

// Ids come in the table's own iteration order, unlike IteratorVect, which counts upwards.
template <typename T>
unsigned int IteratorHash<T>::next() {
  const unsigned int result = cursor->first;
  ++cursor;
  skipNonMatching();
  return result;
}

template <typename T>
bool IteratorHash<T>::hasNext() {
  return cursor != table->end();
}

template <typename T>
unsigned int IteratorHash<T>::nextValue(DataMem &box) {
  static_cast<TypedValueContainer<T> &>(box).value = StoredType<T>::valueOf(cursor->second);
  return next();
}

} // namespace vmr
