#ifndef VEMRA_PYTHON_TRANSFER_H
#define VEMRA_PYTHON_TRANSFER_H

// How host values cross into Python and back. Types of a fixed number of
// numbers ("columnar") travel as rows of numpy arrays; the others as Python
// objects. A value from Python is taken only when the host's type holds it
// exactly (docs/python.md tells what converts): a value of the wrong kind is
// told apart from one of the right kind that does not fit, so that the first
// raises TypeError and the second ValueError.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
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

/// Whether a Python value converts: it does, it is of a kind the type does
/// not take (TypeError), or it is of the right kind but the type cannot hold
/// it as it is (ValueError).
enum class Fit { EXACT, WRONG_KIND, OUT_OF_RANGE };

/// Raises the error of a failed fit with message; returns on EXACT.
void raiseUnless(Fit fit, const std::string &message);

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
  static constexpr int fewest = 0;
  static void put(const double &v, Scalar *row) { row[0] = v; }
  static void take(const Scalar *row, double &v) { v = row[0]; }
};

template <>
struct Column<int> {
  static constexpr bool columnar = true;
  typedef std::int32_t Scalar;
  static constexpr int width = 0;
  static constexpr int fewest = 0;
  static void put(const int &v, Scalar *row) { row[0] = v; }
  static void take(const Scalar *row, int &v) { v = row[0]; }
};

template <>
struct Column<bool> {
  static constexpr bool columnar = true;
  typedef bool Scalar;
  static constexpr int width = 0;
  static constexpr int fewest = 0;
  static void put(const bool &v, Scalar *row) { row[0] = v; }
  static void take(const Scalar *row, bool &v) { v = row[0]; }
};

template <>
struct Column<vmr::Color> {
  static constexpr bool columnar = true;
  typedef std::uint8_t Scalar;
  static constexpr int width = 4;
  static constexpr int fewest = 4;
  static void put(const vmr::Color &v, Scalar *row) {
    row[0] = v.r;
    row[1] = v.g;
    row[2] = v.b;
    row[3] = v.a;
  }
  static void take(const Scalar *row, vmr::Color &v) { v = vmr::Color(row[0], row[1], row[2], row[3]); }
};

template <>
struct Column<vmr::Coord> {
  static constexpr bool columnar = true;
  typedef float Scalar;
  static constexpr int width = 3;
  /// A position may be given by x and y alone.
  static constexpr int fewest = 2;
  static void put(const vmr::Coord &v, Scalar *row) {
    for (int i = 0; i < 3; ++i)
      row[i] = v[i];
  }
  static void take(const Scalar *row, vmr::Coord &v) {
    for (int i = 0; i < 3; ++i)
      v[i] = row[i];
  }
};

/// The values of an array-like as a flat row-major vector of Scalar (the
/// scalar of a Column), each one converted exactly as the scalar conversions
/// below convert it; width 0 asks for a 1-D array, else for (n, width), or
/// (n, fewest) and more, the rest of a row being zeros. Raises TypeError or
/// ValueError, naming typeName, when a value does not fit; rows is set to
/// the number of rows.
template <typename Scalar>
std::vector<Scalar> exactColumn(py::handle values, int width, const std::string &typeName,
                                std::size_t &rows, int fewest);

/// Ids from Python: a 1-D (width 0) or (n, width) array-like of integers
/// (Python or numpy integers; no reals, booleans or strings: TypeError),
/// each below limit (IndexError naming what otherwise).
std::vector<unsigned int> idsFrom(py::handle values, int width, unsigned int limit,
                                  const char *what);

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

/// A str, as UTF-8 (lone surrogates do not fit).
Fit fromPython(py::handle h, std::string &v);
/// A real: a Python or numpy real, or an integer a double holds exactly.
Fit fromPython(py::handle h, double &v);
/// A real into binary32, when it is one exactly: see exactFloat.
Fit fromPython(py::handle h, float &v);
Fit fromPython(py::handle h, int &v);
Fit fromPython(py::handle h, unsigned int &v);
/// True or False (Python or numpy), nothing else.
Fit fromPython(py::handle h, bool &v);
/// Four integers 0 to 255.
Fit fromPython(py::handle h, vmr::Color &v);
/// Two or three reals, each into binary32; z is 0 when left out.
Fit fromPython(py::handle h, vmr::Coord &v);
/// Edge ids, integers of 0 or more.
Fit fromPython(py::handle h, std::set<vmr::edge> &v);

template <typename E>
Fit fromPython(py::handle h, std::vector<E> &v) {
  if (py::isinstance<py::str>(h) || py::isinstance<py::bytes>(h) || !py::isinstance<py::iterable>(h))
    return Fit::WRONG_KIND;
  std::vector<E> out;
  for (py::handle item : h) {
    E element;
    const Fit fit = fromPython(item, element);
    if (fit != Fit::EXACT)
      return fit;
    out.push_back(element);
  }
  v = std::move(out);
  return Fit::EXACT;
}

/// A double into binary32 when it is a binary32 value (NaN and the
/// infinities included): 0.5 and 16777216 fit, 0.1, 16777217 and 1e300 do
/// not. A caller who wants the rounding asks for it (numpy's float32).
Fit exactFloat(double value, float &v);

/// The attributes as a dict of Python values (a nested data set as a dict).
py::dict attributesToPython(const vmr::DataSet &set);
/// The kinds of the attributes by key ("integer", "color", ...; a nested
/// data set as a dict of its own), as attributeFromPython takes them.
py::dict attributeTypesToPython(const vmr::DataSet &set);

/// An attribute converted from Python, to be stored once the graph may change.
typedef std::function<void(vmr::DataSet &)> StagedAttribute;
/// Converts value for key, as the kind named by type ("string", "integer",
/// "color", ...; for a dict, a dict of the kinds of its keys) or, when type
/// is None or "", as the kind its Python type suggests, into a change to
/// apply to a data set. Raises TypeError or
/// ValueError, with the reason, when the value does not fit; a dict nested
/// deeper than the data sets' limit (vmr::DataSet::MAX_NESTING) is a
/// ValueError.
StagedAttribute attributeFromPython(const std::string &key, py::handle value, py::handle type);

/// Ids as a numpy uint32 array.
py::array_t<std::uint32_t> idArray(const std::vector<unsigned int> &ids);

/// The UTF-8 text of a name given from Python (of a property, an attribute,
/// a graph): a str, never bytes (TypeError), without lone surrogates
/// (ValueError). what names what it is ("a property name").
std::string nameFrom(py::handle value, const char *what);

/// A file path given from Python (str or bytes, as os.fspath gives it);
/// raises ValueError when it holds a NUL byte, which the system would take
/// for its end.
std::string pathFrom(py::handle value);

} // namespace vemrapy

#endif
