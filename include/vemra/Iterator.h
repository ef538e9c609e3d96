#ifndef VEMRA_ITERATOR_H
#define VEMRA_ITERATOR_H

namespace vmr {

/// The host's iterator over nodes, edges or ids. Handed out by pointer; the
/// receiver deletes it. next() may only be called after hasNext() said true.
template <typename T>
struct Iterator {
  virtual ~Iterator() {}
  virtual T next() = 0;
  virtual bool hasNext() = 0;
};

} // namespace vmr

#endif
