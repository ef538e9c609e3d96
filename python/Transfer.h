#ifndef VEMRA_PYTHON_TRANSFER_H
#define VEMRA_PYTHON_TRANSFER_H

// How host values cross into Python and back. Types of a fixed number of
// numbers ("columnar") travel as rows of numpy arrays; the others as Python
// objects. Every conversion from Python answers false on a value of the
// wrong kind or out of the type's range, never truncating silently.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <vemra/Color.h>
#include <vemra/ElementId.h>
#include <vemra/Vector.h>

namespace vmr {
class Graph;
class DataSet;
} // namespace vmr

namespace vemrapy {

namespace py = pybind11;

/// Non-columnar by default.
template <typename T>
struct Column {
  static constexpr bool columnar = false;
};

template <>
struct Column<double> {
  static constexpr bool columnar = true;
  typedef double Scalar;
  static constexpr int width = 0;
  static void put(const double &v, Scalar *row) { row[0] = v; }
  static bool take(const Scalar *row, double &v) {
    v = row[0];
    return true;
  }
};

template <>
struct Column<int> {
  static constexpr bool columnar = true;
  typedef std::int32_t Scalar;
  static constexpr int width = 0;
  static void put(const int &v, Scalar *row) { row[0] = v; }
  static bool take(const Scalar *row, int &v) {
    v = row[0];
    return true;
  }
};

template <>
struct Column<bool> {
  static constexpr bool columnar = true;
  typedef bool Scalar;
  static constexpr int width = 0;
  static void put(const bool &v, Scalar *row) { row[0] = v; }
  static bool take(const Scalar *row, bool &v) {
    v = row[0];
    return true;
  }
};

template <>
struct Column<vmr::Color> {
  static constexpr bool columnar = true;
  typedef std::uint8_t Scalar;
  static constexpr int width = 4;
  static void put(const vmr::Color &v, Scalar *row) {
    row[0] = v.r;
    row[1] = v.g;
    row[2] = v.b;
    row[3] = v.a;
  }
  static bool take(const Scalar *row, vmr::Color &v) {
    v = vmr::Color(row[0], row[1], row[2], row[3]);
    return true;
  }
};

template <>
struct Column<vmr::Coord> {
  static constexpr bool columnar = true;
  typedef float Scalar;
  static constexpr int width = 3;
  static void put(const vmr::Coord &v, Scalar *row) {
    for (int i = 0; i < 3; ++i)
      row[i] = v[i];
  }
  static bool take(const Scalar *row, vmr::Coord &v) {
    for (int i = 0; i < 3; ++i)
      v[i] = row[i];
    return true;
  }
};

/// A string; bytes that are not UTF-8 become U+FFFD rather than failing.
py::object toPython(const std::string &v);
py::object toPython(double v);
py::object toPython(int v);
py::object toPython(bool v);
py::object toPython(const vmr::Color &v);
py::object toPython(const vmr::Coord &v);
/// The graph's id, None for no graph.
py::object toPython(vmr::Graph *v);
py::object toPython(const std::set<vmr::edge> &v);

template <typename E>
py::object toPython(const std::vector<E> &v) {
  py::list out;
  for (E element : v)
    out.append(toPython(element));
  return std::move(out);
}

bool fromPython(py::handle h, std::string &v);
bool fromPython(py::handle h, double &v);
bool fromPython(py::handle h, int &v);
bool fromPython(py::handle h, bool &v);
bool fromPython(py::handle h, vmr::Color &v);
/// Two or three numbers; z is 0 when left out.
bool fromPython(py::handle h, vmr::Coord &v);
bool fromPython(py::handle h, std::set<vmr::edge> &v);

template <typename E>
bool fromPython(py::handle h, std::vector<E> &v) {
  if (py::isinstance<py::str>(h) || py::isinstance<py::bytes>(h) || !py::isinstance<py::iterable>(h))
    return false;
  std::vector<E> out;
  for (py::handle item : h) {
    E element;
    if (!fromPython(item, element))
      return false;
    out.push_back(element);
  }
  v = std::move(out);
  return true;
}

/// The attributes as a dict of Python values (a nested data set as a dict).
py::dict attributesToPython(const vmr::DataSet &set);
/// Stores value under key as the kind named by type ("string", "integer",
/// "color", ...), or, when type is empty, as the kind its Python type
/// suggests. False, with the reason, when it cannot.
bool attributeFromPython(vmr::DataSet &set, const std::string &key, py::handle value,
                         const std::string &type, std::string &reason);

/// Ids as a numpy uint32 array.
py::array_t<std::uint32_t> idArray(const std::vector<unsigned int> &ids);

} // namespace vemrapy

#endif
