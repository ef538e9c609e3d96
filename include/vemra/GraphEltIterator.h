#ifndef VEMRA_GRAPHELTITERATOR_H
#define VEMRA_GRAPHELTITERATOR_H

#include <climits>

#include <vemra/ElementId.h>
#include <vemra/Graph.h>
#include <vemra/Iterator.h>

/// Lets through only the elements of a wrapped iterator that belong to a
/// graph (all of them when the graph is null), in the wrapped order. It reads
/// one element ahead of its consumer so that hasNext() has no side effect and
/// never touches the wrapped iterator. T is vmr::node or vmr::edge.
///
/// The wrapped iterator is owned and deleted with this one; the graph is
/// borrowed and must outlive it.
template <typename T>
class GraphEltIterator : public vmr::Iterator<T> {
public:
  GraphEltIterator(const vmr::Graph *graph, vmr::Iterator<T> *source);
  ~GraphEltIterator() override { delete source; }
  GraphEltIterator(const GraphEltIterator &) = delete;
  GraphEltIterator &operator=(const GraphEltIterator &) = delete;

  T next() override;
  bool hasNext() override { return pendingValid; }

private:
  static bool belongsTo(const vmr::Graph &g, const vmr::node n) { return g.containsNode(n); }
  static bool belongsTo(const vmr::Graph &g, const vmr::edge e) { return g.containsEdge(e); }

  vmr::Iterator<T> *source;
  const vmr::Graph *graph;
  T pending;
  bool pendingValid;
};

template <typename T>
GraphEltIterator<T>::GraphEltIterator(const vmr::Graph *graph, vmr::Iterator<T> *source)
    : source(source), graph(graph), pending(UINT_MAX), pendingValid(false) {
  // Fetches the first element to deliver; the no-element result is dropped.
  next();
}

template <typename T>
T GraphEltIterator<T>::next() {
  const T result = pending;
  pendingValid = false;
  while (source->hasNext()) {
    pending = source->next();
    pendingValid = graph == nullptr || belongsTo(*graph, pending);
    if (pendingValid)
      break;
  }
  return result;
}

#endif
