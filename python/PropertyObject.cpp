#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Objects.h"
#include <vemra/PropertyClasses.h>
#include "Transfer.h"

namespace vemrapy {

namespace {

/// The node side of a property; EdgeSide below mirrors it.
struct NodeSide {
  typedef vmr::node Id;
  static const char *name() { return "node"; }
  static unsigned int count(const vmr::Graph &root) { return root.numberOfNodes(); }
  template <class P>
  using Value = typename P::NodeValue;
  template <class P>
  static decltype(auto) get(const P &p, unsigned int i) { return p.getNodeValue(vmr::node(i)); }
  template <class P>
  static void set(P &p, unsigned int i, const Value<P> &v) { p.setNodeValue(vmr::node(i), v); }
  template <class P>
  static Value<P> defaultOf(const P &p) { return p.getNodeDefaultValue(); }
  template <class P>
  static void setAll(P &p, const Value<P> &v) { p.setAllNodeValue(v); }
  static vmr::Iterator<vmr::node> *nonDefault(const vmr::PropertyInterface &p) {
    return p.getNonDefaultValuatedNodes();
  }
};

struct EdgeSide {
  typedef vmr::edge Id;
  static const char *name() { return "edge"; }
  static unsigned int count(const vmr::Graph &root) { return root.numberOfEdges(); }
  template <class P>
  using Value = typename P::EdgeValue;
  template <class P>
  static decltype(auto) get(const P &p, unsigned int i) { return p.getEdgeValue(vmr::edge(i)); }
  template <class P>
  static void set(P &p, unsigned int i, const Value<P> &v) { p.setEdgeValue(vmr::edge(i), v); }
  template <class P>
  static Value<P> defaultOf(const P &p) { return p.getEdgeDefaultValue(); }
  template <class P>
  static void setAll(P &p, const Value<P> &v) { p.setAllEdgeValue(v); }
  static vmr::Iterator<vmr::edge> *nonDefault(const vmr::PropertyInterface &p) {
    return p.getNonDefaultValuatedEdges();
  }
};

/// A Python value as a property value. A graph value is given by its id
/// (0 or None for none) or as a graph of the property's hierarchy.
template <class P, typename V>
bool valueFromPython(const P &, py::handle h, V &v) {
  return fromPython(h, v);
}

bool valueFromPython(const vmr::GraphProperty &p, py::handle h, vmr::Graph *&v) {
  if (h.is_none()) {
    v = nullptr;
    return true;
  }
  if (py::isinstance<GraphHandle>(h)) {
    const GraphHandle &g = h.cast<const GraphHandle &>();
    if (g.graph->getRoot() != p.getGraph()->getRoot())
      return false;
    v = g.graph;
    return true;
  }
  int id = 0;
  return fromPython(h, id) && id >= 0 && p.resolve(static_cast<unsigned int>(id), v);
}

template <class Side, class P>
py::object valuesOf(const P &p, unsigned int count) {
  typedef typename Side::template Value<P> V;
  if constexpr (Column<V>::columnar) {
    typedef Column<V> C;
    std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(count)};
    if (C::width > 0)
      shape.push_back(C::width);
    py::array_t<typename C::Scalar> out(shape);
    typename C::Scalar *row = out.mutable_data();
    const int step = C::width > 0 ? C::width : 1;
    for (unsigned int i = 0; i < count; ++i, row += step)
      C::put(Side::get(p, i), row);
    return std::move(out);
  } else {
    py::list out;
    for (unsigned int i = 0; i < count; ++i)
      out.append(toPython(Side::get(p, i)));
    return std::move(out);
  }
}

/// The ids the values go to: all of them when ids is None, given so many
/// values; else the ids given, each below count.
std::vector<unsigned int> targetIds(py::handle ids, std::size_t values, unsigned int count,
                                    const char *side) {
  std::vector<unsigned int> out;
  if (ids.is_none()) {
    if (values != count)
      throw py::value_error(std::to_string(values) + " values for " + std::to_string(count) + " " +
                            side + "s; give the ids of the " + side + "s to set only some");
    out.resize(count);
    for (unsigned int i = 0; i < count; ++i)
      out[i] = i;
    return out;
  }
  auto array = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(ids);
  if (!array || array.ndim() != 1)
    throw py::type_error(std::string("the ") + side + " ids must be a sequence of integers");
  if (static_cast<std::size_t>(array.shape(0)) != values)
    throw py::value_error(std::to_string(values) + " values for " + std::to_string(array.shape(0)) +
                          " ids");
  const long long *data = array.data();
  for (py::ssize_t i = 0; i < array.shape(0); ++i) {
    if (data[i] < 0 || data[i] >= count)
      throw py::index_error(std::string(side) + " " + std::to_string(data[i]) + " is not in the graph (" +
                            std::to_string(count) + " " + side + "s)");
    out.push_back(static_cast<unsigned int>(data[i]));
  }
  return out;
}

/// values as an array of Scalar, refused when a value would change on the
/// way: reals into integers, numbers outside the integer type, anything but
/// booleans into booleans.
template <typename Scalar>
py::array_t<Scalar, py::array::c_style> exactArray(py::handle values, const std::string &typeName) {
  py::module_ numpy = py::module_::import("numpy");
  py::array given = numpy.attr("asarray")(values);
  const char kind = given.dtype().kind();
  const py::dtype target = py::dtype::of<Scalar>();
  const char wanted = target.kind();
  const bool numeric = kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f';
  bool fits = numeric && (wanted != 'b' || kind == 'b') && (wanted == 'f' || kind != 'f');
  if (fits && (wanted == 'i' || wanted == 'u') && given.size() > 0 && kind != 'b') {
    py::object limits = numpy.attr("iinfo")(target);
    fits = numpy.attr("min")(given).cast<long long>() >= limits.attr("min").cast<long long>() &&
           numpy.attr("max")(given).cast<long long>() <= limits.attr("max").cast<long long>();
  }
  if (!fits)
    throw py::type_error("the values (" + py::str(given.dtype()).cast<std::string>() +
                         ") do not fit a " + typeName + " property without change");
  return py::array_t<Scalar, py::array::c_style | py::array::forcecast>::ensure(given);
}

template <class Side, class P>
void setColumns(P &p, py::handle values, py::handle ids, unsigned int count) {
  typedef typename Side::template Value<P> V;
  typedef Column<V> C;
  auto array = exactArray<typename C::Scalar>(values, p.getTypename());
  const py::ssize_t wantedRank = C::width > 0 ? 2 : 1;
  if (!array || array.ndim() != wantedRank || (C::width > 0 && array.shape(1) != C::width))
    throw py::type_error(std::string("the values of a ") + p.getTypename() + " property are " +
                         (C::width > 0 ? "an (n, " + std::to_string(C::width) + ") array" : "a 1-D array"));
  const std::vector<unsigned int> targets =
      targetIds(ids, static_cast<std::size_t>(array.shape(0)), count, Side::name());
  const typename C::Scalar *row = array.data();
  const int step = C::width > 0 ? C::width : 1;
  for (std::size_t i = 0; i < targets.size(); ++i, row += step) {
    V value{};
    C::take(row, value);
    Side::set(p, targets[i], value);
  }
}

template <class Side, class P>
void setObjects(P &p, py::handle values, py::handle ids, unsigned int count) {
  typedef typename Side::template Value<P> V;
  if (py::isinstance<py::str>(values) || !py::isinstance<py::sequence>(values))
    throw py::type_error(std::string("the values of a ") + p.getTypename() + " property are a sequence");
  py::sequence items = py::reinterpret_borrow<py::sequence>(values);
  const std::vector<unsigned int> targets = targetIds(ids, items.size(), count, Side::name());
  std::vector<V> converted(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (!valueFromPython(p, items[i], converted[i]))
      throw py::type_error("value " + std::to_string(i) + " (" + py::repr(items[i]).cast<std::string>() +
                           ") is no " + p.getTypename() + " value");
  for (std::size_t i = 0; i < targets.size(); ++i)
    Side::set(p, targets[i], converted[i]);
}

template <class Side, class P>
void setValues(P &p, py::handle values, py::handle ids, unsigned int count) {
  if constexpr (Column<typename Side::template Value<P>>::columnar)
    setColumns<Side>(p, values, ids, count);
  else
    setObjects<Side>(p, values, ids, count);
}

template <class Side>
py::object values(const PropertyHandle &h) {
  py::object out;
  const unsigned int count = Side::count(*h.owner->root);
  vmr::withClassOf(*h.property, [&](auto &p) { out = valuesOf<Side>(p, count); });
  return out;
}

template <class Side>
py::object valueAt(const PropertyHandle &h, long long id) {
  const unsigned int count = Side::count(*h.owner->root);
  if (id < 0 || id >= count)
    throw py::index_error(std::string(Side::name()) + " " + std::to_string(id) + " is not in the graph");
  py::object out;
  vmr::withClassOf(*h.property, [&](auto &p) { out = toPython(Side::get(p, static_cast<unsigned int>(id))); });
  return out;
}

template <class Side>
py::object defaultValue(const PropertyHandle &h) {
  py::object out;
  vmr::withClassOf(*h.property, [&](auto &p) { out = toPython(Side::defaultOf(p)); });
  return out;
}

template <class Side>
void assignValues(PropertyHandle &h, py::handle values, py::handle ids) {
  const unsigned int count = Side::count(*h.owner->root);
  vmr::withClassOf(*h.property, [&](auto &p) { setValues<Side>(p, values, ids, count); });
}

template <class Side>
void assignAll(PropertyHandle &h, py::handle value) {
  vmr::withClassOf(*h.property, [&](auto &p) {
    typename Side::template Value<std::remove_reference_t<decltype(p)>> v{};
    if (!valueFromPython(p, value, v))
      throw py::type_error(py::repr(value).cast<std::string>() + " is no " + p.getTypename() + " value");
    Side::setAll(p, v);
  });
}

template <class Side>
py::array_t<std::uint32_t> nonDefaultIds(const PropertyHandle &h) {
  std::vector<unsigned int> ids;
  std::unique_ptr<vmr::Iterator<typename Side::Id>> it(Side::nonDefault(*h.property));
  while (it->hasNext())
    ids.push_back(it->next().id);
  std::sort(ids.begin(), ids.end());
  return idArray(ids);
}

std::string describe(const PropertyHandle &h) {
  return "<vemra.Property '" + h.property->getName() + "' " + h.property->getTypename() + " of graph " +
         std::to_string(h.property->getGraph()->getId()) + ">";
}

} // namespace

vmr::PropertyInterface *addProperty(vmr::Graph *graph, const std::string &name,
                                    const std::string &type, std::string &reason) {
  if (graph->hasLocalProperty(name)) {
    reason = "the graph already has a property named \"" + name + "\"";
    return nullptr;
  }
  vmr::PropertyInterface *made = nullptr;
  if (!vmr::withClassNamed(type, [&](auto *tag) {
        typedef std::remove_pointer_t<decltype(tag)> P;
        made = graph->getLocalProperty<P>(name);
      })) {
    reason = "no property type is named \"" + type + "\"";
    return nullptr;
  }
  if (made == nullptr)
    reason = "the property \"" + name + "\" cannot be added";
  return made;
}

void bindProperty(py::module_ &m) {
  py::class_<PropertyHandle>(m, "Property",
                             "A typed value for every node and edge of a graph's hierarchy, by id.")
      .def_property_readonly("name", [](const PropertyHandle &h) { return toPython(h.property->getName()); })
      .def_property_readonly("type", [](const PropertyHandle &h) { return h.property->getTypename(); })
      .def_property_readonly("graph", [](const PropertyHandle &h) {
        return GraphHandle{h.owner, h.property->getGraph()};
      }, "The graph the property belongs to.")
      .def_property("node_default", defaultValue<NodeSide>, assignAll<NodeSide>,
                    "The value of a node without one; setting it gives every node that value.")
      .def_property("edge_default", defaultValue<EdgeSide>, assignAll<EdgeSide>,
                    "The value of an edge without one; setting it gives every edge that value.")
      .def("node_values", values<NodeSide>,
           "Every node's value by node id: a numpy array for the numeric types (colours "
           "(N, 4) uint8, layout and sizes (N, 3) float32), a list for the others.")
      .def("edge_values", values<EdgeSide>, "Every edge's value by edge id, as node_values.")
      .def("node_value", valueAt<NodeSide>, py::arg("id"))
      .def("edge_value", valueAt<EdgeSide>, py::arg("id"))
      .def("set_node_values", assignValues<NodeSide>, py::arg("values"), py::arg("ids") = py::none(),
           "Sets the values of the nodes ids (all nodes, in id order, when ids is None).")
      .def("set_edge_values", assignValues<EdgeSide>, py::arg("values"), py::arg("ids") = py::none(),
           "Sets the values of the edges ids (all edges, in id order, when ids is None).")
      .def("nondefault_nodes", nonDefaultIds<NodeSide>,
           "The ids of the nodes whose value differs from the default, ascending.")
      .def("nondefault_edges", nonDefaultIds<EdgeSide>,
           "The ids of the edges whose value differs from the default, ascending.")
      .def("__repr__", describe);
}

} // namespace vemrapy
