#ifndef VEMRA_ITERATORVALUE_H
#define VEMRA_ITERATORVALUE_H

#include <climits>
#include <unordered_map>

#include <vemra/DataMem.h>
#include <vemra/Iterator.h>
#include <vemra/detail/SlabDeque.h>
#include <vemra/detail/StoredType.h>

namespace vmr {

/// An iterator over the ids of a container that can also hand out the value
/// at the current id.
struct IteratorValue : public Iterator<unsigned int> {
  /// Copies the value at the current id into box, which must be the
  /// TypedValueContainer of the iterator's value type, then behaves as next().
  virtual unsigned int nextValue(DataMem &box) = 0;
};

/// Walks the array form of a MutableContainer<T> in increasing id order and
/// stops on the slots whose value equals `target` (wantEqual true) or differs
/// from it (wantEqual false). It always rests on the next id to hand out, so
/// hasNext() costs nothing. The array is borrowed: the container must not
/// change while the iterator lives.
template <typename T>
class IteratorVect : public IteratorValue {
public:
  typedef SlabDeque<typename StoredType<T>::Stored> Slots;

  /// firstId is the id of slot 0.
  IteratorVect(const T &value, bool wantEqual, const Slots *slots, unsigned int firstId);

  unsigned int next() override;
  bool hasNext() override;
  unsigned int nextValue(DataMem &box) override;

private:
  bool matches() const;
  void step();
  void skipNonMatching();

  T target;
  bool wantEqual;
  unsigned int currentId;
  const Slots *slots;
  typename Slots::const_iterator cursor;
};

/// Walks the map form of a MutableContainer<T> in the map's own order, with
/// the same matching and look-ahead as IteratorVect. Only ids that have an
/// entry come out.
template <typename T>
class IteratorHash : public IteratorValue {
public:
  typedef std::unordered_map<unsigned int, typename StoredType<T>::Stored> Table;

  IteratorHash(const T &value, bool wantEqual, const Table *table);

  unsigned int next() override;
  bool hasNext() override;
  unsigned int nextValue(DataMem &box) override;

private:
  bool matches() const;
  void skipNonMatching();

  T target;
  bool wantEqual;
  const Table *table;
  typename Table::const_iterator cursor;
};

/// Gives typed element ids (node or edge) over an iterator of plain ids,
/// which it owns and deletes.
template <typename E>
class UINTIterator : public Iterator<E> {
public:
  explicit UINTIterator(Iterator<unsigned int> *inner) : inner(inner) {}
  ~UINTIterator() override { delete inner; }
  UINTIterator(const UINTIterator &) = delete;
  UINTIterator &operator=(const UINTIterator &) = delete;

  E next() override { return E(inner->next()); }
  bool hasNext() override { return inner->hasNext(); }

private:
  Iterator<unsigned int> *inner;
};

} // namespace vmr

#include <vemra/cxx/IteratorValue.cxx>

#endif
