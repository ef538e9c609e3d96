/*
 * Gives Python typed access to the values of a graph property, with templates written once over a
 * side (NodeSide or EdgeSide) and the property's concrete class. A call finds that class through
 * withClassOf, then reads with Side::get or writes with Side::set. Writers convert the whole input
 * first, then call beforeChange, then store, so a value that does not fit raises while the
 * property is still untouched. Ids are positions below the element count of the hierarchy's root.
 * addProperty follows the same order for a new property, and bindProperty publishes the operations
 * to Python.
 */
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
  // decltype(auto) keeps the getter's exact return type, so a getter that returns a reference
  // costs no copy here.
  template <class P>
  static decltype(auto) get(const P &p, unsigned int i) { return p.getNodeValue(vmr::node(i)); }
  template <class P>
  static void set(P &p, unsigned int i, const Value<P> &v) { p.setNodeValue(vmr::node(i), v); }
  template <class P>
  static Value<P> defaultOf(const P &p) { return p.getNodeDefaultValue(); }
  template <class P>
  static void setAll(P &p, const Value<P> &v) { p.setAllNodeValue(v); }
  // The caller takes ownership of the iterator; nonDefaultIds puts it in a unique_ptr.
  static vmr::Iterator<vmr::node> *nonDefault(const vmr::PropertyInterface &p) {
    return p.getNonDefaultValuatedNodes();
  }
  /// Parses text as the default of a scratch property; parsedValue reads it.
  static bool parse(vmr::PropertyInterface &p, const std::string &text) { return p.setAllNodeStringValue(text); }
  template <class P>
  static Value<P> parsedValue(const P &p) { return p.getNodeDefaultValue(); }
};

// Needs the same member names and signatures as NodeSide, because the templates below are
// instantiated with either one.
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
  static bool parse(vmr::PropertyInterface &p, const std::string &text) { return p.setAllEdgeStringValue(text); }
  template <class P>
  static Value<P> parsedValue(const P &p) { return p.getEdgeDefaultValue(); }
};

/// A Python value as a property value. A graph value is given by its id
/// (0 or None for none) or as a graph of the property's hierarchy.
template <class P, typename V>
Fit valueFromPython(const P &, py::handle h, V &v) {
  return fromPython(h, v);
}

// For a graph property this overload and the template above match equally well, and C++ then
// prefers the non-template. Graph values therefore come here, while the other classes go straight
// to fromPython.
Fit valueFromPython(const vmr::GraphProperty &p, py::handle h, vmr::Graph *&v) {
  if (h.is_none()) {
    v = nullptr;
    return Fit::EXACT;
  }
  if (py::isinstance<GraphHandle>(h)) {
    const GraphHandle &g = h.cast<const GraphHandle &>();
    // Comparing roots accepts a graph from anywhere in the property's own hierarchy and refuses
    // one from another hierarchy, whose pointer would have no meaning here.
    if (g.graph->getRoot() != p.getGraph()->getRoot())
      return Fit::OUT_OF_RANGE;
    v = g.graph;
    return Fit::EXACT;
  }
  unsigned int id = 0;
  const Fit fit = fromPython(h, id);
  if (fit != Fit::EXACT)
    return fit;
  // An id that the property cannot resolve is out of range, not of the wrong kind, so Python sees
  // a ValueError.
  return p.resolve(id, v) ? Fit::EXACT : Fit::OUT_OF_RANGE;
}

/// "value 3 ('x') is no double value", "... does not fit ...".
std::string unfitValue(const std::string &which, py::handle value, Fit fit, const std::string &typeName) {
  return which + " (" + py::repr(value).cast<std::string>() + ") " +
         (fit == Fit::WRONG_KIND ? "is no " + typeName + " value"
                                 : "does not fit a " + typeName + " property without change");
}

template <class Side, class P>
py::object valuesOf(const P &p, unsigned int count) {
  typedef typename Side::template Value<P> V;
  // The choice is made at compile time, and the discarded branch is not instantiated, so a type
  // without a column form needs neither a Scalar nor a put.
  if constexpr (Column<V>::columnar) {
    typedef Column<V> C;
    // A width of 0 means one scalar per element and a 1-D array. With width 3 and 5 elements the
    // shape is (5, 3), and row moves on by 3 scalars each time, which works because a new array_t
    // is contiguous in C order.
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
    // The counts must match exactly: 4 values for 5 nodes raise, where filling the first four
    // would hide a mistake.
    if (values != count)
      throw py::value_error(std::to_string(values) + " values for " + std::to_string(count) + " " +
                            side + "s; give the ids of the " + side + "s to set only some");
    out.resize(count);
    for (unsigned int i = 0; i < count; ++i)
      out[i] = i;
    return out;
  }
  const std::string what = std::string(side) + " ids";
  // Order and duplicates are kept. The setters store in this order, so when an id is repeated the
  // last value given for it stays.
  out = idsFrom(ids, 0, count, what.c_str());
  if (out.size() != values)
    throw py::value_error(std::to_string(values) + " values for " + std::to_string(out.size()) + " ids");
  return out;
}

template <class Side, class P>
void setColumns(Hierarchy &hierarchy, P &p, py::handle values, py::handle ids, unsigned int count) {
  typedef typename Side::template Value<P> V;
  typedef Column<V> C;
  std::size_t rows = 0;
  // The scalars come back row after row in one flat vector, and rows is filled in by this call, so
  // targetIds has to come after it.
  const std::vector<typename C::Scalar> flat =
      exactColumn<typename C::Scalar>(values, C::width, p.getTypename(), rows, C::fewest);
  const std::vector<unsigned int> targets = targetIds(ids, rows, count, Side::name());
  const int step = C::width > 0 ? C::width : 1;
  beforeChange(hierarchy);
  // A vector<bool> has no data(): each row is taken through a one-scalar copy.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // The array has at least one slot, as C++ has no arrays of length zero and width 0 still means
    // one scalar. With width 3, the row for i = 2 starts at flat[6].
    typename C::Scalar row[C::width > 0 ? C::width : 1];
    for (int k = 0; k < step; ++k)
      row[k] = flat[i * step + k];
    V value{};
    C::take(row, value);
    Side::set(p, targets[i], value);
  }
}

template <class Side, class P>
void setObjects(Hierarchy &hierarchy, P &p, py::handle values, py::handle ids, unsigned int count) {
  typedef typename Side::template Value<P> V;
  // A str is itself a sequence, so it is turned away first; otherwise "abc" would be read as three
  // values.
  if (py::isinstance<py::str>(values) || !py::isinstance<py::sequence>(values))
    throw py::type_error(std::string("the values of a ") + p.getTypename() + " property are a sequence");
  py::sequence items = py::reinterpret_borrow<py::sequence>(values);
  const std::vector<unsigned int> targets = targetIds(ids, items.size(), count, Side::name());
  std::vector<V> converted(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // Indexing may create a new object, and item keeps it alive through the conversion and the
    // error message.
    py::object item = items[i];
    const Fit fit = valueFromPython(p, item, converted[i]);
    // The message is built only for a value that failed, because its repr runs Python code and
    // would slow down a long list of good values.
    if (fit != Fit::EXACT)
      raiseUnless(fit, unfitValue("value " + std::to_string(i), item, fit, p.getTypename()));
  }
  beforeChange(hierarchy);
  for (std::size_t i = 0; i < targets.size(); ++i)
    Side::set(p, targets[i], converted[i]);
}

template <class Side, class P>
void setValues(Hierarchy &hierarchy, P &p, py::handle values, py::handle ids, unsigned int count) {
  if constexpr (Column<typename Side::template Value<P>>::columnar)
    setColumns<Side>(hierarchy, p, values, ids, count);
  else
    setObjects<Side>(hierarchy, p, values, ids, count);
}

template <class Side>
py::object values(const PropertyHandle &h) {
  py::object out;
  // The count comes from the root even when the property belongs to a subgraph, so position i of
  // the result is the element with id i.
  const unsigned int count = Side::count(*h.owner->root);
  vmr::withClassOf(*h.property, [&](auto &p) { out = valuesOf<Side>(p, count); });
  return out;
}

template <class Side>
py::object valueAt(const PropertyHandle &h, long long id) {
  const unsigned int count = Side::count(*h.owner->root);
  // Taking id as a long long lets negative and very large ids reach this test. Unlike a Python
  // list index, -1 does not mean the last element but raises IndexError.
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
  vmr::withClassOf(*h.property, [&](auto &p) { setValues<Side>(*h.owner, p, values, ids, count); });
}

/// value as the property's default on Side, raising when it does not fit.
template <class Side, class P>
typename Side::template Value<P> defaultFrom(const P &p, py::handle value) {
  // Value-initialised, so that a plain number or pointer has a defined value even when the
  // conversion leaves it alone.
  typename Side::template Value<P> v{};
  const Fit fit = valueFromPython(p, value, v);
  raiseUnless(fit, unfitValue(std::string("the ") + Side::name() + " default", value, fit, p.getTypename()));
  return v;
}

template <class Side>
void assignAll(PropertyHandle &h, py::handle value) {
  vmr::withClassOf(*h.property, [&](auto &p) {
    const auto v = defaultFrom<Side>(p, value);
    beforeChange(*h.owner);
    Side::setAll(p, v);
  });
}

/// Values given in their type's text form ("(255,0,0,255)"), as files and
/// tables hold them: parsed apart first, so that one text that does not
/// parse leaves the property as it was.
template <class Side>
void assignTexts(PropertyHandle &h, py::handle texts, py::handle ids) {
  const unsigned int count = Side::count(*h.owner->root);
  if (py::isinstance<py::str>(texts) || !py::isinstance<py::sequence>(texts))
    throw py::type_error("the texts are a sequence of str");
  py::sequence items = py::reinterpret_borrow<py::sequence>(texts);
  const std::vector<unsigned int> targets = targetIds(ids, items.size(), count, Side::name());
  std::vector<std::string> given(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    py::object item = items[i];
    // An item that is no str raises TypeError, and a str with a lone surrogate raises ValueError.
    // Both happen before any text is parsed.
    raiseUnless(fromPython(item, given[i]), "text " + std::to_string(i) + " (" +
                                                py::repr(item).cast<std::string>() + ") is no str");
  }
  vmr::withClassOf(*h.property, [&](auto &p) {
    typedef std::remove_reference_t<decltype(p)> P;
    typedef typename Side::template Value<P> V;
    // A scratch property of the same class lends its own text parser. It is never registered with
    // the graph. Each text replaces the scratch default, so parsedValue has to be read before the
    // next parse.
    P parser(p.getGraph(), p.getName());
    std::vector<V> parsed(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (!Side::parse(parser, given[i]))
        throw py::value_error("text " + std::to_string(i) + " (\"" + given[i] + "\") is no " +
                              p.getTypename() + " value");
      parsed[i] = Side::parsedValue(parser);
    }
    beforeChange(*h.owner);
    for (std::size_t i = 0; i < targets.size(); ++i)
      Side::set(p, targets[i], parsed[i]);
  });
}

template <class Side>
py::array_t<std::uint32_t> nonDefaultIds(const PropertyHandle &h) {
  std::vector<unsigned int> ids;
  std::unique_ptr<vmr::Iterator<typename Side::Id>> it(Side::nonDefault(*h.property));
  while (it->hasNext())
    ids.push_back(it->next().id);
  // The iterator's order is not relied on; sorting gives the ascending ids that the Python
  // documentation of these methods promises.
  std::sort(ids.begin(), ids.end());
  return idArray(ids);
}

py::object describe(const PropertyHandle &h) {
  return toPython("<vemra.Property '" + h.property->getName() + "' " + h.property->getTypename() +
                  " of graph " + std::to_string(h.property->getGraph()->getId()) + ">");
}

} // namespace

// There are two ways to fail. A taken name, an unknown type or a refused registration gives null
// with a reason, while a default that does not fit raises out of defaultFrom. On success the graph
// has taken the property over, and the pointer returned is not the caller's to delete.
vmr::PropertyInterface *addProperty(Hierarchy &hierarchy, vmr::Graph *graph, const std::string &name,
                                    const std::string &type, py::handle nodeDefault,
                                    py::handle edgeDefault, std::string &reason) {
  if (graph->hasLocalProperty(name)) {
    reason = "the graph already has a property named \"" + name + "\"";
    return nullptr;
  }
  vmr::PropertyInterface *made = nullptr;
  if (!vmr::withClassNamed(type, [&](auto *tag) {
        typedef std::remove_pointer_t<decltype(tag)> P;
        // Made apart and given its defaults first, so that a default that
        // does not fit leaves the graph as it was.
        std::unique_ptr<P> property(new P(graph, name));
        // None leaves the default that the property class sets for itself. Nodes and edges are
        // handled separately, so one default can be given without the other.
        if (!nodeDefault.is_none())
          property->setAllNodeValue(defaultFrom<NodeSide>(*property, nodeDefault));
        if (!edgeDefault.is_none())
          property->setAllEdgeValue(defaultFrom<EdgeSide>(*property, edgeDefault));
        beforeChange(hierarchy);
        // The property is lent for the registration and released only once the graph has accepted
        // it. If the graph refuses, the unique_ptr deletes it and made stays null.
        if (graph->registerLocalProperty(name, property.get()))
          made = property.release();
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
      .def("set_node_texts", assignTexts<NodeSide>, py::arg("texts"), py::arg("ids") = py::none(),
           "Sets node values given in their type's text form (\"(255,0,0,255)\", \"(1,2,0)\", ...).")
      .def("set_edge_texts", assignTexts<EdgeSide>, py::arg("texts"), py::arg("ids") = py::none(),
           "Sets edge values given in their type's text form.")
      .def("nondefault_nodes", nonDefaultIds<NodeSide>,
           "The ids of the nodes whose value differs from the default, ascending.")
      .def("nondefault_edges", nonDefaultIds<EdgeSide>,
           "The ids of the edges whose value differs from the default, ascending.")
      .def("__repr__", describe);
}

} // namespace vemrapy
