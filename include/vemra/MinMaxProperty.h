#ifndef VEMRA_MINMAXPROPERTY_H
#define VEMRA_MINMAXPROPERTY_H

#include <memory>
#include <string>
#include <utility>

#include <vemra/AbstractProperty.h>
#include <vemra/Vector.h>

namespace vmr {

/// The smaller and the larger of two values: the type's own ordering for
/// numbers, component by component for coordinates (the corners of a
/// bounding box).
template <typename T>
T lesserOf(const T &a, const T &b) {
  return b < a ? b : a;
}
template <typename T>
T greaterOf(const T &a, const T &b) {
  return a < b ? b : a;
}
template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
Vector<T, N, OTYPE, DTYPE> lesserOf(const Vector<T, N, OTYPE, DTYPE> &a,
                                    const Vector<T, N, OTYPE, DTYPE> &b) {
  Vector<T, N, OTYPE, DTYPE> result;
  for (std::size_t i = 0; i < N; ++i)
    result[i] = b[i] < a[i] ? b[i] : a[i];
  return result;
}
template <typename T, std::size_t N, typename OTYPE, typename DTYPE>
Vector<T, N, OTYPE, DTYPE> greaterOf(const Vector<T, N, OTYPE, DTYPE> &a,
                                     const Vector<T, N, OTYPE, DTYPE> &b) {
  Vector<T, N, OTYPE, DTYPE> result;
  for (std::size_t i = 0; i < N; ++i)
    result[i] = a[i] < b[i] ? b[i] : a[i];
  return result;
}

/// A typed property that also answers the least and the greatest node value
/// over a graph. Computed on demand by one pass over the graph's nodes;
/// nothing is cached, so no change can leave a stale answer.
template <class NodeT, class EdgeT, class BaseT = PropertyInterface>
class MinMaxProperty : public AbstractProperty<NodeT, EdgeT, BaseT> {
public:
  typedef typename NodeT::RealType NodeValue;

  MinMaxProperty(Graph *graph, std::string name)
      : AbstractProperty<NodeT, EdgeT, BaseT>(graph, std::move(name)) {}

  /// Over the nodes of g, or of the property's graph when g is null; the node
  /// default when there is no node to look at.
  NodeValue getNodeMin(const Graph *g = nullptr) const { return extreme(g, true); }
  NodeValue getNodeMax(const Graph *g = nullptr) const { return extreme(g, false); }

private:
  NodeValue extreme(const Graph *g, bool least) const {
    if (g == nullptr)
      g = this->graph;
    if (g == nullptr)
      return this->getNodeDefaultValue();
    std::unique_ptr<Iterator<node>> nodes(g->nodeIterator());
    if (!nodes->hasNext())
      return this->getNodeDefaultValue();
    NodeValue result = this->getNodeValue(nodes->next());
    while (nodes->hasNext()) {
      const NodeValue v = this->getNodeValue(nodes->next());
      result = least ? lesserOf(result, v) : greaterOf(result, v);
    }
    return result;
  }
};

} // namespace vmr

#endif
