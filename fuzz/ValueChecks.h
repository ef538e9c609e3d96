#ifndef VMRB_FUZZ_VALUECHECKS_H
#define VMRB_FUZZ_VALUECHECKS_H

// The value-level checks of the fuzz entries: whether two values are the
// very same (bit for bit, but for NaN, which equals NaN), whether two data
// sets hold the same entries, and whether what an import built agrees with
// itself: each property's count of non-default values with its enumeration,
// and each typed value with its text form read back.
//
// The host's own equality is not used on purpose: coordinates compare with a
// tolerance and a NaN equals nothing, so == would both hide a value that a
// text form changed and report one that it kept.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <vemra/PropertyClasses.h>
#include <vemra/Color.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/Iterator.h>
#include <vemra/PropertyInterface.h>
#include <vemra/PropertyTypes.h>
#include <vemra/Vector.h>
#include "DataSetComparison.h"

namespace vmrbfuzz {

// --- the same value ---

inline bool identical(double a, double b) { return a == b || (a != a && b != b); }
inline bool identical(float a, float b) { return a == b || (a != a && b != b); }
inline bool identical(int a, int b) { return a == b; }
inline bool identical(unsigned int a, unsigned int b) { return a == b; }
inline bool identical(std::int64_t a, std::int64_t b) { return a == b; }
inline bool identical(bool a, bool b) { return a == b; }
inline bool identical(const std::string &a, const std::string &b) { return a == b; }
inline bool identical(const vmr::Color &a, const vmr::Color &b) { return a == b; }
inline bool identical(const vmr::Coord &a, const vmr::Coord &b) {
  return identical(a[0], b[0]) && identical(a[1], b[1]) && identical(a[2], b[2]);
}
inline bool identical(const vmr::DataSet::Size &a, const vmr::DataSet::Size &b) {
  return identical(a.value, b.value);
}
inline bool identical(const std::set<vmr::edge> &a, const std::set<vmr::edge> &b) {
  return a == b;
}
inline bool identical(const vmr::Graph *a, const vmr::Graph *b) { return a == b; }

template <typename T>
bool identical(const std::vector<T> &a, const std::vector<T> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const T x = a[i], y = b[i];
    if (!identical(x, y))
      return false;
  }
  return true;
}

inline bool identical(const vmr::DataSet &a, const vmr::DataSet &b);

/// Nested sets are compared level by level.
inline bool identical(const vmr::DataSet &a, const vmr::DataSet &b) {
  return vmrbfuzz::sameEntries(a, b, [](const auto &x, const auto &y) { return identical(x, y); });
}

// --- what an import built ---

/// A value's text form read back by its type class. A graph travels as its
/// id, which only the property's hierarchy can turn back into a graph.
template <typename TypeClass, typename Property>
bool parseText(const Property &, const std::string &text, typename TypeClass::RealType &value) {
  return TypeClass::fromString(value, text);
}

template <>
inline bool parseText<vmr::GraphType, vmr::GraphProperty>(const vmr::GraphProperty &property,
                                                         const std::string &text,
                                                         vmr::Graph *&value) {
  unsigned int id = 0;
  return vmr::GraphType::idFromString(id, text) && property.resolve(id, value);
}

/// Whether value reads back, identical, from text.
template <typename TypeClass, typename Property>
bool textShowsValue(const Property &property, const std::string &text,
                    const typename TypeClass::RealType &value) {
  typename TypeClass::RealType parsed = TypeClass::defaultValue();
  return parseText<TypeClass>(property, text, parsed) && identical(parsed, value);
}

// The node and edge halves of one property, told apart by element kind.
struct NodeSide {
  typedef vmr::node Element;
  template <typename P>
  static auto defaultOf(const P &p) {
    return p.getNodeDefaultValue();
  }
  template <typename P>
  static auto valueOf(const P &p, Element n) {
    return p.getNodeValue(n);
  }
  static std::string defaultText(const vmr::PropertyInterface &p) {
    return p.getNodeDefaultStringValue();
  }
  static std::string text(const vmr::PropertyInterface &p, Element n) {
    return p.getNodeStringValue(n);
  }
  static vmr::Iterator<Element> *nonDefault(const vmr::PropertyInterface &p) {
    return p.getNonDefaultValuatedNodes();
  }
  static unsigned int nonDefaultCount(const vmr::PropertyInterface &p) {
    return p.numberOfNonDefaultValuatedNodes();
  }
};

struct EdgeSide {
  typedef vmr::edge Element;
  template <typename P>
  static auto defaultOf(const P &p) {
    return p.getEdgeDefaultValue();
  }
  template <typename P>
  static auto valueOf(const P &p, Element e) {
    return p.getEdgeValue(e);
  }
  static std::string defaultText(const vmr::PropertyInterface &p) {
    return p.getEdgeDefaultStringValue();
  }
  static std::string text(const vmr::PropertyInterface &p, Element e) {
    return p.getEdgeStringValue(e);
  }
  static vmr::Iterator<Element> *nonDefault(const vmr::PropertyInterface &p) {
    return p.getNonDefaultValuatedEdges();
  }
  static unsigned int nonDefaultCount(const vmr::PropertyInterface &p) {
    return p.numberOfNonDefaultValuatedEdges();
  }
};

/// One side of a property agrees with itself: its default and every value it
/// enumerates read back from their text forms, no enumerated value is the
/// default, and the enumeration yields as many elements as the count says.
template <typename Side, typename TypeClass, typename Property>
bool sideAgrees(const Property &property) {
  typedef typename TypeClass::RealType Value;
  const Value defaultValue = Side::defaultOf(property);
  if (!textShowsValue<TypeClass>(property, Side::defaultText(property), defaultValue))
    return false;
  std::unique_ptr<vmr::Iterator<typename Side::Element>> elements(Side::nonDefault(property));
  unsigned long long enumerated = 0;
  while (elements->hasNext()) {
    const typename Side::Element element = elements->next();
    ++enumerated;
    const Value value = Side::valueOf(property, element);
    if (identical(value, defaultValue) ||
        !textShowsValue<TypeClass>(property, Side::text(property, element), value))
      return false;
  }
  return enumerated == Side::nonDefaultCount(property);
}

/// Both sides of a property of class Property, by the type classes of its
/// values. A property of another class is not this check's to judge.
template <typename Property>
bool propertyOfClassAgrees(const vmr::PropertyInterface &generic, bool &judged) {
  const Property *property = dynamic_cast<const Property *>(&generic);
  if (property == nullptr)
    return true;
  judged = true;
  return sideAgrees<NodeSide, typename Property::NodeTypeClass>(*property) &&
         sideAgrees<EdgeSide, typename Property::EdgeTypeClass>(*property);
}

template <typename... P>
bool propertyOfTheClassesAgrees(const vmr::PropertyInterface &p, bool &judged,
                                vmr::PropertyClassList<P...>) {
  return (propertyOfClassAgrees<P>(p, judged) && ...);
}

/// Every property of the host's classes agrees with itself; one of a class
/// the host does not know is a fault as well.
inline bool propertyAgrees(const vmr::PropertyInterface &p) {
  bool judged = false;
  const bool agrees = propertyOfTheClassesAgrees(p, judged, vmr::PropertyClasses());
  return agrees && judged;
}

/// Every local property of every graph of the hierarchy agrees with itself.
inline bool importedGraphAgrees(vmr::Graph &root) {
  std::vector<vmr::Graph *> pending(1, &root);
  while (!pending.empty()) {
    vmr::Graph *g = pending.back();
    pending.pop_back();
    for (vmr::Graph *sub : g->subGraphs())
      pending.push_back(sub);
    for (const std::string &name : g->localPropertyNames()) {
      const vmr::PropertyInterface *p = g->localProperty(name);
      if (p == nullptr || !propertyAgrees(*p))
        return false;
    }
  }
  return true;
}

} // namespace vmrbfuzz

#endif
