#ifndef TEXTFORMATS_ELEMENTSIDES_H
#define TEXTFORMATS_ELEMENTSIDES_H

// The two kinds of element a property holds values for, one type each, so
// that what a reader or writer does for one side is written once and
// instantiated for nodes and for edges.

#include <cstdint>
#include <memory>
#include <string>

#include <vemra/DataMem.h>
#include <vemra/Graph.h>
#include <vemra/PropertyInterface.h>

#include "OneElement.h"

namespace textformats {

struct NodeSide {
  typedef vmr::node Element;
  static constexpr bool nodes = true;
  /// The word documents and messages use for the side.
  static const char *noun() { return "node"; }

  template <typename P>
  static auto value(const P &p, std::uint32_t id) -> decltype(p.getNodeValue(vmr::node(id))) {
    return p.getNodeValue(vmr::node(id));
  }
  template <typename P>
  static auto defaultValue(const P &p) { return p.getNodeDefaultValue(); }
  /// The default of the property's value type, whatever the property says.
  template <typename P>
  static auto classDefault(const P &) { return P::NodeTypeClass::defaultValue(); }
  static std::string text(const vmr::PropertyInterface &p, std::uint32_t id) {
    return p.getNodeStringValue(vmr::node(id));
  }
  static std::string defaultText(const vmr::PropertyInterface &p) { return p.getNodeDefaultStringValue(); }
  /// How many elements hold a value other than the default.
  static unsigned int held(const vmr::PropertyInterface &p) { return p.numberOfNonDefaultValuatedNodes(); }
  /// Whether the element holds a value of its own.
  static bool holdsOwn(const vmr::PropertyInterface &p, std::uint32_t id) {
    std::unique_ptr<vmr::DataMem> v(p.getNonDefaultDataMemValue(vmr::node(id)));
    return v != nullptr;
  }
  static bool contains(const vmr::Graph &g, std::uint32_t id) { return g.containsNode(vmr::node(id)); }

  template <typename P, typename V>
  static void set(P &p, std::uint32_t id, const V &v) { p.setNodeValue(vmr::node(id), v); }
  static bool setText(vmr::PropertyInterface &p, std::uint32_t id, const std::string &text) {
    return p.setNodeStringValue(vmr::node(id), text);
  }
  /// Adds the element to the subgraph.
  static void join(vmr::Graph &subGraph, std::uint32_t id) {
    OneElement<vmr::node> one{vmr::node(id)};
    subGraph.addNodesFrom(&one);
  }
};

struct EdgeSide {
  typedef vmr::edge Element;
  static constexpr bool nodes = false;
  static const char *noun() { return "edge"; }

  template <typename P>
  static auto value(const P &p, std::uint32_t id) -> decltype(p.getEdgeValue(vmr::edge(id))) {
    return p.getEdgeValue(vmr::edge(id));
  }
  template <typename P>
  static auto defaultValue(const P &p) { return p.getEdgeDefaultValue(); }
  template <typename P>
  static auto classDefault(const P &) { return P::EdgeTypeClass::defaultValue(); }
  static std::string text(const vmr::PropertyInterface &p, std::uint32_t id) {
    return p.getEdgeStringValue(vmr::edge(id));
  }
  static std::string defaultText(const vmr::PropertyInterface &p) { return p.getEdgeDefaultStringValue(); }
  static unsigned int held(const vmr::PropertyInterface &p) { return p.numberOfNonDefaultValuatedEdges(); }
  static bool holdsOwn(const vmr::PropertyInterface &p, std::uint32_t id) {
    std::unique_ptr<vmr::DataMem> v(p.getNonDefaultDataMemValue(vmr::edge(id)));
    return v != nullptr;
  }
  static bool contains(const vmr::Graph &g, std::uint32_t id) { return g.containsEdge(vmr::edge(id)); }

  template <typename P, typename V>
  static void set(P &p, std::uint32_t id, const V &v) { p.setEdgeValue(vmr::edge(id), v); }
  static bool setText(vmr::PropertyInterface &p, std::uint32_t id, const std::string &text) {
    return p.setEdgeStringValue(vmr::edge(id), text);
  }
  static void join(vmr::Graph &subGraph, std::uint32_t id) {
    OneElement<vmr::edge> one{vmr::edge(id)};
    subGraph.addEdgesFrom(&one);
  }
};

} // namespace textformats

#endif
