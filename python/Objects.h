#ifndef VEMRA_PYTHON_OBJECTS_H
#define VEMRA_PYTHON_OBJECTS_H

// The Python objects of the module. Graphs and properties are handles into
// one hierarchy, which lives as long as any handle to it does: a subgraph or
// a property kept by Python keeps the whole hierarchy.

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include <vemra/Graph.h>

namespace vemrapy {

namespace py = pybind11;

struct Hierarchy {
  explicit Hierarchy(vmr::Graph *root) : root(root) {}
  std::unique_ptr<vmr::Graph> root;
};

struct GraphHandle {
  std::shared_ptr<Hierarchy> owner;
  vmr::Graph *graph;
};

struct PropertyHandle {
  std::shared_ptr<Hierarchy> owner;
  vmr::PropertyInterface *property;
};

/// A handle on a new, empty hierarchy.
GraphHandle newHierarchy();
/// A handle on the hierarchy of root, which it takes over.
GraphHandle adoptHierarchy(std::unique_ptr<vmr::Graph> root);

void bindProperty(py::module_ &m);
void bindGraph(py::module_ &m);

/// The property class of the type name, made in graph and registered under
/// name; null, with the reason, for an unknown type name or a taken name.
vmr::PropertyInterface *addProperty(vmr::Graph *graph, const std::string &name,
                                    const std::string &type, std::string &reason);

} // namespace vemrapy

#endif
