#ifndef TEXTFORMATS_ONEELEMENT_H
#define TEXTFORMATS_ONEELEMENT_H

#include <vemra/Iterator.h>

namespace textformats {

/// Yields one element once: how a reader adds one node or edge to a
/// subgraph through the interface that takes an iterator.
template <typename T>
class OneElement : public vmr::Iterator<T> {
public:
  explicit OneElement(T element) : element(element) {}
  T next() override {
    done = true;
    return element;
  }
  bool hasNext() override { return !done; }

private:
  T element;
  bool done = false;
};

} // namespace textformats

#endif
