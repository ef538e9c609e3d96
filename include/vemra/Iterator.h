#ifndef VEMRA_ITERATOR_H
#define VEMRA_ITERATOR_H

#include <memory>
#include <vector>

namespace vmr {

/// The host's iterator over nodes, edges or ids. Handed out by pointer; the
/// receiver deletes it. next() may only be called after hasNext() said true.
template <typename T>
struct Iterator {
  virtual ~Iterator() {}
  virtual T next() = 0;
  virtual bool hasNext() = 0;
};

/// Everything an iterator handed out yields, in its order; the iterator is
/// deleted.
template <typename T>
std::vector<T> collectAll(Iterator<T> *handedOut) {
  std::unique_ptr<Iterator<T>> it(handedOut);
  std::vector<T> all;
  while (it->hasNext())
    all.push_back(it->next());
  return all;
}

} // namespace vmr

#endif
