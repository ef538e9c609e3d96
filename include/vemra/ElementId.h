#ifndef VEMRA_ELEMENTID_H
#define VEMRA_ELEMENTID_H

#include <climits>
#include <cstddef>
#include <functional>

namespace vmr {

/// The id of a graph element, one unsigned 32-bit number. UINT_MAX names no
/// element. The tag keeps nodes and edges apart as types.
template <typename Tag>
struct ElementId {
  unsigned int id;
  ElementId() : id(UINT_MAX) {}
  explicit ElementId(unsigned int j) : id(j) {}
  bool isValid() const { return id != UINT_MAX; }
  bool operator==(const ElementId other) const { return id == other.id; }
  bool operator!=(const ElementId other) const { return id != other.id; }
  bool operator<(const ElementId other) const { return id < other.id; }
};

struct NodeTag;
struct EdgeTag;
using node = ElementId<NodeTag>;
using edge = ElementId<EdgeTag>;

} // namespace vmr

template <typename Tag>
struct std::hash<vmr::ElementId<Tag>> {
  std::size_t operator()(const vmr::ElementId<Tag> e) const noexcept { return e.id; }
};

#endif
