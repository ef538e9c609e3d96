#ifndef VMRB_TESTS_IDLISTITERATOR_H
#define VMRB_TESTS_IDLISTITERATOR_H

#include <cstddef>
#include <utility>
#include <vector>

#include <vemra/ElementId.h>
#include <vemra/Graph.h>
#include <vemra/Iterator.h>

/// Yields a fixed list of ids, in the order given, as an importer's range
/// iterator would.
template <typename T>
class IdListIterator : public vmr::Iterator<T> {
public:
  explicit IdListIterator(std::vector<unsigned int> ids) : ids(std::move(ids)) {}
  T next() override { return T(ids[position++]); }
  bool hasNext() override { return position < ids.size(); }

private:
  std::vector<unsigned int> ids;
  std::size_t position = 0;
};

/// Adds the listed elements to g, in that order.
inline void addNodes(vmr::Graph *g, std::vector<unsigned int> ids) {
  IdListIterator<vmr::node> it(std::move(ids));
  g->addNodesFrom(&it);
}

inline void addEdges(vmr::Graph *g, std::vector<unsigned int> ids) {
  IdListIterator<vmr::edge> it(std::move(ids));
  g->addEdgesFrom(&it);
}

#endif
