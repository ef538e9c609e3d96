#ifndef VMRB_FUZZ_GRAPHEQUALITY_H
#define VMRB_FUZZ_GRAPHEQUALITY_H

// Whether two hierarchies hold the same graph, compared value by value in
// memory: elements and their ends, the subgraphs with their ids, parents and
// members, every local property's defaults and values through the typed
// getters, and the attributes through typed gets. Reals are compared by
// their bits, so a value that lost a digit or the sign of a zero differs,
// except that any NaN equals any NaN: a NaN's payload is not part of what a
// graph says. Text forms would round reals and hide exactly those losses.
//
// Used by the round-trip tests and by the round-trip fuzz target.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <vemra/Color.h>
#include <vemra/DataMem.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/PropertyInterface.h>
#include <vemra/Vector.h>

#include <vemra/PropertyClasses.h>
#include "DataSetComparison.h"

namespace vmrbcompare {

// --- one value ---

template <typename R>
bool sameReal(R a, R b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool equalInMemory(double a, double b) { return sameReal(a, b); }
inline bool equalInMemory(float a, float b) { return sameReal(a, b); }
inline bool equalInMemory(const vmr::Coord &a, const vmr::Coord &b) {
  for (std::size_t i = 0; i < 3; ++i)
    if (!sameReal(a[i], b[i]))
      return false;
  return true;
}
inline bool equalInMemory(const vmr::Color &a, const vmr::Color &b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
/// Graphs of two hierarchies are the same when they carry the same id.
inline bool equalInMemory(vmr::Graph *a, vmr::Graph *b) {
  return a == nullptr ? b == nullptr : b != nullptr && a->getId() == b->getId();
}
inline bool equalInMemory(const vmr::DataSet::Size &a, const vmr::DataSet::Size &b) {
  return equalInMemory(a.value, b.value);
}
inline bool equalInMemory(const vmr::DataSet &a, const vmr::DataSet &b);
template <typename T>
bool equalInMemory(const T &a, const T &b) {
  return a == b;
}
template <typename T>
bool equalInMemory(const std::vector<T> &a, const std::vector<T> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equalInMemory(static_cast<const T &>(a[i]), static_cast<const T &>(b[i])))
      return false;
  return true;
}
inline bool equalInMemory(const std::vector<bool> &a, const std::vector<bool> &b) { return a == b; }

// --- data sets ---

inline bool equalInMemory(const vmr::DataSet &a, const vmr::DataSet &b) {
  return vmrbfuzz::sameEntries(a, b, [](const auto &x, const auto &y) { return equalInMemory(x, y); });
}

// --- properties ---

/// Whether the element holds a value of its own rather than the default.
template <typename E>
bool heldOwn(const vmr::PropertyInterface &p, E e) {
  std::unique_ptr<vmr::DataMem> value(p.getNonDefaultDataMemValue(e));
  return value != nullptr;
}

/// Where two properties of class P differ over the ids below the counts;
/// empty when they do not.
template <typename P>
std::string propertyDifference(const P &a, const P &b, unsigned int nodeCount,
                               unsigned int edgeCount) {
  if (!equalInMemory(a.getNodeDefaultValue(), b.getNodeDefaultValue()))
    return "node default";
  if (!equalInMemory(a.getEdgeDefaultValue(), b.getEdgeDefaultValue()))
    return "edge default";
  for (unsigned int i = 0; i < nodeCount; ++i) {
    if (!equalInMemory(a.getNodeValue(vmr::node(i)), b.getNodeValue(vmr::node(i))))
      return "value of node " + std::to_string(i);
    if (heldOwn(a, vmr::node(i)) != heldOwn(b, vmr::node(i)))
      return "node " + std::to_string(i) + " holds a value of its own in one only";
  }
  for (unsigned int i = 0; i < edgeCount; ++i) {
    if (!equalInMemory(a.getEdgeValue(vmr::edge(i)), b.getEdgeValue(vmr::edge(i))))
      return "value of edge " + std::to_string(i);
    if (heldOwn(a, vmr::edge(i)) != heldOwn(b, vmr::edge(i)))
      return "edge " + std::to_string(i) + " holds a value of its own in one only";
  }
  if (a.numberOfNonDefaultValuatedNodes() != b.numberOfNonDefaultValuatedNodes())
    return "number of node values " + std::to_string(a.numberOfNonDefaultValuatedNodes()) +
           " / " + std::to_string(b.numberOfNonDefaultValuatedNodes());
  if (a.numberOfNonDefaultValuatedEdges() != b.numberOfNonDefaultValuatedEdges())
    return "number of edge values " + std::to_string(a.numberOfNonDefaultValuatedEdges()) +
           " / " + std::to_string(b.numberOfNonDefaultValuatedEdges());
  return "";
}

template <typename P>
bool differenceAs(const vmr::PropertyInterface &a, const vmr::PropertyInterface &b,
                  unsigned int nodeCount, unsigned int edgeCount, std::string &difference) {
  const P *x = dynamic_cast<const P *>(&a);
  const P *y = dynamic_cast<const P *>(&b);
  if (x == nullptr && y == nullptr)
    return false;
  difference = x == nullptr || y == nullptr ? "class"
                                            : propertyDifference(*x, *y, nodeCount, edgeCount);
  return true;
}

template <typename... P>
std::string propertyDifferenceOf(const vmr::PropertyInterface &a, const vmr::PropertyInterface &b,
                                 unsigned int nodeCount, unsigned int edgeCount,
                                 vmr::PropertyClassList<P...>) {
  std::string difference = "class unknown";
  (differenceAs<P>(a, b, nodeCount, edgeCount, difference) || ...);
  return difference;
}

inline std::string propertyDifference(const vmr::PropertyInterface &a,
                                      const vmr::PropertyInterface &b, unsigned int nodeCount,
                                      unsigned int edgeCount) {
  if (a.getTypename() != b.getTypename())
    return "type " + a.getTypename() + " / " + b.getTypename();
  return propertyDifferenceOf(a, b, nodeCount, edgeCount, vmr::PropertyClasses());
}

// --- graphs ---

/// Every graph of the hierarchy, parents before children, siblings in
/// creation order.
inline std::vector<const vmr::Graph *> graphsOf(const vmr::Graph &root) {
  std::vector<const vmr::Graph *> graphs(1, &root);
  for (std::size_t i = 0; i < graphs.size(); ++i)
    for (const vmr::Graph *child : graphs[i]->subGraphs())
      graphs.push_back(child);
  return graphs;
}

template <typename E>
std::string memberDifference(const vmr::Graph &a, const vmr::Graph &b) {
  const bool nodes = std::is_same<E, vmr::node>::value;
  if ((nodes ? a.numberOfNodes() : a.numberOfEdges()) !=
      (nodes ? b.numberOfNodes() : b.numberOfEdges()))
    return nodes ? "number of nodes" : "number of edges";
  std::unique_ptr<vmr::Iterator<E>> members;
  if constexpr (std::is_same<E, vmr::node>::value)
    members.reset(a.nodeIterator());
  else
    members.reset(a.edgeIterator());
  while (members->hasNext()) {
    const E e = members->next();
    bool held;
    if constexpr (std::is_same<E, vmr::node>::value)
      held = b.containsNode(e);
    else
      held = b.containsEdge(e);
    if (!held)
      return std::string(nodes ? "node " : "edge ") + std::to_string(e.id) + " only in one";
  }
  return "";
}

/// Where one graph's own content differs from the other's; empty when it
/// does not.
inline std::string ownDifference(const vmr::Graph &a, const vmr::Graph &b, unsigned int nodeCount,
                                 unsigned int edgeCount) {
  if (a.getId() != b.getId())
    return "id " + std::to_string(a.getId()) + " / " + std::to_string(b.getId());
  if (a.getSuperGraph()->getId() != b.getSuperGraph()->getId())
    return "parent";
  std::string difference = memberDifference<vmr::node>(a, b);
  if (difference.empty())
    difference = memberDifference<vmr::edge>(a, b);
  if (!difference.empty())
    return difference;
  if (!equalInMemory(a.getAttributes(), b.getAttributes()))
    return "attributes";
  const std::vector<std::string> names = a.localPropertyNames();
  if (names != b.localPropertyNames())
    return "property names";
  for (const std::string &name : names) {
    const vmr::PropertyInterface *p = a.localProperty(name);
    const vmr::PropertyInterface *q = b.localProperty(name);
    if (p == nullptr || q == nullptr)
      return "property \"" + name + "\" missing";
    difference = propertyDifference(*p, *q, nodeCount, edgeCount);
    if (!difference.empty())
      return "property \"" + name + "\": " + difference;
  }
  return "";
}

/// Where two root graphs first differ, in words; empty when they hold the
/// same graph.
inline std::string graphDifference(const vmr::Graph &a, const vmr::Graph &b) {
  if (a.numberOfNodes() != b.numberOfNodes())
    return "number of nodes";
  if (a.numberOfEdges() != b.numberOfEdges())
    return "number of edges";
  for (unsigned int i = 0; i < a.numberOfEdges(); ++i)
    if (a.source(vmr::edge(i)) != b.source(vmr::edge(i)) ||
        a.target(vmr::edge(i)) != b.target(vmr::edge(i)))
      return "ends of edge " + std::to_string(i);
  const std::vector<const vmr::Graph *> first = graphsOf(a);
  const std::vector<const vmr::Graph *> second = graphsOf(b);
  if (first.size() != second.size())
    return "number of graphs";
  for (std::size_t i = 0; i < first.size(); ++i) {
    const std::string difference =
        ownDifference(*first[i], *second[i], a.numberOfNodes(), a.numberOfEdges());
    if (!difference.empty())
      return "graph " + std::to_string(first[i]->getId()) + ": " + difference;
  }
  return "";
}

} // namespace vmrbcompare

#endif
