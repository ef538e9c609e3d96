/*
 * Converts between Python objects and C++ values under one rule: a value is taken only when the
 * target type can hold it without change. Each conversion yields a Fit, which raiseUnless turns
 * into TypeError or ValueError; the scalar converters clear the Python errors they meet on the
 * way. Single values rest on integerIn and realOf, and exactColumn applies matching rules to whole
 * arrays, chosen by dtype. Attributes are staged: stageAttribute checks a value, recursing into
 * dicts, and leaves a closure that writes it to a data set later, so a failed conversion changes
 * no data set.
 */
#include "Transfer.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/PropertyTypes.h>

namespace vemrapy {

// EXACT passes through without effect, so a call can be wrapped around any conversion. The message
// is an ordinary argument and is built even when nothing is raised; loops over many values
// therefore test the fit first.
void raiseUnless(Fit fit, const std::string &message) {
  if (fit == Fit::WRONG_KIND)
    throw py::type_error(message);
  if (fit == Fit::OUT_OF_RANGE)
    throw py::value_error(message);
}

py::object toPython(const std::string &v) {
  // With "replace", bytes that are not UTF-8 become U+FFFD, where a strict decode would raise and
  // make the text unreadable from Python. The call returns a new reference, which the steal below
  // takes over without adding another.
  PyObject *text = PyUnicode_DecodeUTF8(v.data(), static_cast<Py_ssize_t>(v.size()), "replace");
  if (text == nullptr)
    throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

py::object toPython(double v) { return py::float_(v); }
py::object toPython(int v) { return py::int_(v); }
py::object toPython(bool v) { return py::bool_(v); }

py::object toPython(const vmr::Color &v) { return py::make_tuple(v.r, v.g, v.b, v.a); }

py::object toPython(const vmr::Coord &v) {
  // Widening a binary32 number is exact but shows its rounding: a stored 0.1 comes out as
  // 0.10000000149011612.
  return py::make_tuple(double(v[0]), double(v[1]), double(v[2]));
}

// A graph value travels as its id. None stands for no graph, and the property setters accept both
// forms back.
py::object toPython(vmr::Graph *v) {
  if (v == nullptr)
    return py::none();
  return py::int_(v->getId());
}

py::object toPython(const std::set<vmr::edge> &v) {
  py::list out;
  for (vmr::edge e : v)
    out.append(e.id);
  return std::move(out);
}

namespace {

/// 2^63 as a double: the first double beyond the range of a long long.
const double LONG_LONG_END = 9223372036854775808.0;

bool isNumpyBool(py::handle h) { return std::strcmp(Py_TYPE(h.ptr())->tp_name, "numpy.bool_") == 0; }

/// The kind letter of a numpy scalar or 0-d array ('f', 'i', ...), 0 for
/// anything else.
char numpyScalarKind(py::handle h) {
  if (PyObject_HasAttrString(h.ptr(), "dtype") != 1 || PyObject_HasAttrString(h.ptr(), "ndim") != 1)
    return 0;
  // Any object may have attributes with these names. One whose ndim is not an int, or whose lookup
  // raises, counts as no numpy scalar instead of ending the conversion with an error.
  try {
    if (h.attr("ndim").cast<int>() != 0)
      return 0;
    return h.attr("dtype").attr("kind").cast<std::string>()[0];
  } catch (const py::error_already_set &) {
    return 0;
  } catch (const py::cast_error &) {
    return 0;
  }
}

/// An integral Python value (int, numpy integer, bool) in [low, high]:
/// reals are of the wrong kind, even whole ones, as they are for Python's
/// own indexing.
Fit integerIn(py::handle h, long long low, long long high, long long &v) {
  if (isNumpyBool(h)) {
    // The truth value is range-checked like any other integer, so True does not pass where high is
    // 0.
    const long long truth = PyObject_IsTrue(h.ptr()) == 1 ? 1 : 0;
    if (truth < low || truth > high)
      return Fit::OUT_OF_RANGE;
    v = truth;
    return Fit::EXACT;
  }
  if (PyFloat_Check(h.ptr()) || !PyIndex_Check(h.ptr()))
    return Fit::WRONG_KIND;
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(h.ptr()));
  if (!index) {
    PyErr_Clear();
    return Fit::WRONG_KIND;
  }
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // Beyond 64 bits the call returns -1 with overflow set and no Python error, so this test comes
  // first. 2**63 ends here.
  if (overflow != 0)
    return Fit::OUT_OF_RANGE;
  // -1 is also an ordinary result, and only a pending Python error tells a failure from the number
  // itself.
  if (value == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return Fit::WRONG_KIND;
  }
  if (value < low || value > high)
    return Fit::OUT_OF_RANGE;
  // v is written on success alone, so callers may keep a default in it.
  v = value;
  return Fit::EXACT;
}

/// An integer of any size as a double, when the double is that very integer.
Fit exactDoubleOfInteger(py::handle index, double &v) {
  // Rounds to the nearest double and raises OverflowError for something like 10**400, which
  // becomes OUT_OF_RANGE here.
  const double value = PyLong_AsDouble(index.ptr());
  if (value == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return Fit::OUT_OF_RANGE;
  }
  // Going back to an integer shows any rounding: 2**53 + 1 becomes 9007199254740992.0, whose
  // integer is one less than the value given, so it is refused.
  py::object back = py::reinterpret_steal<py::object>(PyLong_FromDouble(value));
  if (!back || PyObject_RichCompareBool(back.ptr(), index.ptr(), Py_EQ) != 1) {
    PyErr_Clear();
    return Fit::OUT_OF_RANGE;
  }
  v = value;
  return Fit::EXACT;
}

/// A real: Python floats (numpy's float64 is one), numpy's other reals when
/// a double holds them exactly, booleans, and integers a double holds
/// exactly. Complex numbers, strings, Decimal and Fraction are of the wrong
/// kind: no double is exactly what they say in general.
Fit realOf(py::handle h, double &v) {
  if (PyBool_Check(h.ptr()) || isNumpyBool(h)) {
    v = PyObject_IsTrue(h.ptr()) == 1 ? 1.0 : 0.0;
    return Fit::EXACT;
  }
  if (PyFloat_Check(h.ptr())) {
    v = PyFloat_AS_DOUBLE(h.ptr());
    return Fit::EXACT;
  }
  // Integers do not go through PyFloat_AsDouble, because it would round a large one silently.
  if (PyLong_Check(h.ptr()))
    return exactDoubleOfInteger(h, v);
  const char kind = numpyScalarKind(h);
  if (kind == 'i' || kind == 'u') {
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(h.ptr()));
    if (!index) {
      PyErr_Clear();
      return Fit::WRONG_KIND;
    }
    return exactDoubleOfInteger(index, v);
  }
  if (kind == 'f') {
    const double value = PyFloat_AsDouble(h.ptr());
    if (value == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return Fit::WRONG_KIND;
    }
    // float16 and float32 always fit; a longdouble only when it is a double.
    if (!std::isnan(value)) {
      // NaN is kept out of this comparison because it does not equal even itself. A longdouble
      // with more bits than a double compares unequal to its rounded copy and is refused.
      py::float_ asDouble(value);
      if (PyObject_RichCompareBool(asDouble.ptr(), h.ptr(), Py_EQ) != 1) {
        PyErr_Clear();
        return Fit::OUT_OF_RANGE;
      }
    }
    v = value;
    return Fit::EXACT;
  }
  return Fit::WRONG_KIND;
}

/// A sequence of between low and count items, not a string.
bool itemsOf(py::handle h, std::size_t low, std::size_t count, std::vector<py::handle> &items) {
  // Strings and bytes are sequences too. Without this test b"abcd" would pass as a colour, since
  // its items are the integers 97 to 100.
  if (py::isinstance<py::str>(h) || py::isinstance<py::bytes>(h) || !py::isinstance<py::sequence>(h))
    return false;
  py::sequence s = py::reinterpret_borrow<py::sequence>(h);
  if (s.size() < low || s.size() > count)
    return false;
  for (py::handle item : s)
    items.push_back(item);
  return true;
}

} // namespace

Fit exactFloat(double value, float &v) {
  // Beyond binary32's range no value is one (and narrowing it is undefined).
  if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
    return Fit::OUT_OF_RANGE;
  // The cast rounds, and widening the result again shows whether anything was lost: 0.5 comes back
  // the same, 0.1 does not and is refused. Infinities and NaN skip the comparison and are kept.
  const float narrowed = static_cast<float>(value);
  if (std::isfinite(value) && static_cast<double>(narrowed) != value)
    return Fit::OUT_OF_RANGE;
  v = narrowed;
  return Fit::EXACT;
}

Fit fromPython(py::handle h, std::string &v) {
  if (!PyUnicode_Check(h.ptr()))
    return Fit::WRONG_KIND;
  Py_ssize_t size = 0;
  const char *data = PyUnicode_AsUTF8AndSize(h.ptr(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    return Fit::OUT_OF_RANGE;
  }
  v.assign(data, static_cast<std::size_t>(size));
  return Fit::EXACT;
}

Fit fromPython(py::handle h, double &v) { return realOf(h, v); }

Fit fromPython(py::handle h, float &v) {
  // Exactness is checked twice, into a double and then into a float. 16777217 passes the first
  // step but would become 16777216 in the second, so it is refused.
  double value = 0;
  const Fit fit = realOf(h, value);
  return fit == Fit::EXACT ? exactFloat(value, v) : fit;
}

Fit fromPython(py::handle h, int &v) {
  long long value = 0;
  const Fit fit = integerIn(h, INT_MIN, INT_MAX, value);
  if (fit == Fit::EXACT)
    v = static_cast<int>(value);
  return fit;
}

Fit fromPython(py::handle h, unsigned int &v) {
  long long value = 0;
  const Fit fit = integerIn(h, 0, UINT_MAX, value);
  if (fit == Fit::EXACT)
    v = static_cast<unsigned int>(value);
  return fit;
}

Fit fromPython(py::handle h, bool &v) {
  // Stricter than the number conversions: True is accepted as an integer, but 1 is not accepted as
  // a boolean.
  if (!PyBool_Check(h.ptr()) && !isNumpyBool(h))
    return Fit::WRONG_KIND;
  v = PyObject_IsTrue(h.ptr()) == 1;
  return Fit::EXACT;
}

Fit fromPython(py::handle h, vmr::Color &v) {
  std::vector<py::handle> items;
  // All four components are required, so (255, 0, 0) is of the wrong kind and no alpha is assumed.
  if (!itemsOf(h, 4, 4, items))
    return Fit::WRONG_KIND;
  long long parts[4];
  for (int i = 0; i < 4; ++i) {
    const Fit fit = integerIn(items[i], 0, 255, parts[i]);
    if (fit != Fit::EXACT)
      return fit;
  }
  v = vmr::Color(parts[0], parts[1], parts[2], parts[3]);
  return Fit::EXACT;
}

Fit fromPython(py::handle h, vmr::Coord &v) {
  std::vector<py::handle> items;
  if (!itemsOf(h, 2, 3, items))
    return Fit::WRONG_KIND;
  vmr::Coord out;
  // The third coordinate is optional, so (1, 2) gives (1, 2, 0). Filling a local first leaves v as
  // it was when a later item fails.
  out[2] = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Fit fit = fromPython(items[i], out[i]);
    if (fit != Fit::EXACT)
      return fit;
  }
  v = out;
  return Fit::EXACT;
}

Fit fromPython(py::handle h, std::set<vmr::edge> &v) {
  if (py::isinstance<py::str>(h) || py::isinstance<py::bytes>(h) || !py::isinstance<py::iterable>(h))
    return Fit::WRONG_KIND;
  std::set<vmr::edge> out;
  // Any iterable will do, a set or a generator included, and repeated ids collapse in the result.
  // The ids are checked for their range here, not for being in a graph; 4294967295 itself is
  // refused.
  for (py::handle item : h) {
    long long id = 0;
    const Fit fit = integerIn(item, 0, UINT_MAX - 1, id);
    if (fit != Fit::EXACT)
      return fit;
    out.insert(vmr::edge(static_cast<unsigned int>(id)));
  }
  v = std::move(out);
  return Fit::EXACT;
}

// --- arrays ------------------------------------------------------------------

namespace {

/// One value of an array column converted to Scalar, by the scalar rules.
template <typename Scalar>
struct ScalarRule;

// A rule has one function per kind of source: Python object, signed, unsigned, real and boolean.
// exactColumn picks one by dtype, so a numeric array is converted without making a Python object
// for each value.
template <>
struct ScalarRule<double> {
  static const char *name() { return "a double"; }
  static Fit fromObject(py::handle h, double &v) { return realOf(h, v); }
  static Fit fromInteger(long long i, double &v) {
    const double d = static_cast<double>(i);
    // The bound is tested before casting back, because casting 2^63 to long long is undefined and
    // the largest long long rounds up to exactly that. Below the bound the round trip shows any
    // loss: 2^53 + 1 comes back as 2^53.
    if (d >= LONG_LONG_END || static_cast<long long>(d) != i)
      return Fit::OUT_OF_RANGE;
    v = d;
    return Fit::EXACT;
  }
  static Fit fromUnsigned(unsigned long long u, double &v) {
    const double d = static_cast<double>(u);
    // The same test against 2^64, which the largest unsigned values round up to.
    if (d >= 2 * LONG_LONG_END || static_cast<unsigned long long>(d) != u)
      return Fit::OUT_OF_RANGE;
    v = d;
    return Fit::EXACT;
  }
  static Fit fromReal(double d, double &v) {
    v = d;
    return Fit::EXACT;
  }
  static Fit fromBool(bool b, double &v) {
    v = b ? 1.0 : 0.0;
    return Fit::EXACT;
  }
};

template <>
struct ScalarRule<float> {
  static const char *name() { return "a binary32 number; numpy float32 values are rounded already"; }
  static Fit fromObject(py::handle h, float &v) { return fromPython(h, v); }
  static Fit fromInteger(long long i, float &v) {
    // Rounds straight to binary32, where whole numbers are exact up to 2^24: 16777217 becomes
    // 16777216 and fails the comparison below.
    const float f = static_cast<float>(i);
    if (static_cast<double>(f) >= LONG_LONG_END || static_cast<double>(f) < -LONG_LONG_END ||
        static_cast<long long>(f) != i)
      return Fit::OUT_OF_RANGE;
    v = f;
    return Fit::EXACT;
  }
  static Fit fromUnsigned(unsigned long long u, float &v) {
    const float f = static_cast<float>(u);
    if (static_cast<double>(f) >= 2 * LONG_LONG_END || static_cast<unsigned long long>(f) != u)
      return Fit::OUT_OF_RANGE;
    v = f;
    return Fit::EXACT;
  }
  static Fit fromReal(double d, float &v) { return exactFloat(d, v); }
  static Fit fromBool(bool b, float &v) {
    v = b ? 1.0f : 0.0f;
    return Fit::EXACT;
  }
};

/// Integers of [LOW, HIGH]; reals are of the wrong kind.
template <typename Scalar, long long LOW, long long HIGH>
struct IntegerRule {
  static Fit fromObject(py::handle h, Scalar &v) {
    long long value = 0;
    const Fit fit = integerIn(h, LOW, HIGH, value);
    if (fit == Fit::EXACT)
      v = static_cast<Scalar>(value);
    return fit;
  }
  static Fit fromInteger(long long i, Scalar &v) {
    if (i < LOW || i > HIGH)
      return Fit::OUT_OF_RANGE;
    v = static_cast<Scalar>(i);
    return Fit::EXACT;
  }
  static Fit fromUnsigned(unsigned long long u, Scalar &v) {
    // An unsigned value cannot be below LOW, which is 0 or negative in both uses, so the upper
    // bound is enough.
    if (u > static_cast<unsigned long long>(HIGH))
      return Fit::OUT_OF_RANGE;
    v = static_cast<Scalar>(u);
    return Fit::EXACT;
  }
  static Fit fromReal(double, Scalar &) { return Fit::WRONG_KIND; }
  // Booleans count as 1 and 0, as integerIn treats them, so an array and a list of the same values
  // give the same column.
  static Fit fromBool(bool b, Scalar &v) {
    v = b ? 1 : 0;
    return Fit::EXACT;
  }
};

template <>
struct ScalarRule<std::int32_t> : IntegerRule<std::int32_t, INT_MIN, INT_MAX> {
  static const char *name() { return "a 32-bit integer"; }
};

template <>
struct ScalarRule<std::uint8_t> : IntegerRule<std::uint8_t, 0, 255> {
  static const char *name() { return "a colour component (0 to 255)"; }
};

template <>
struct ScalarRule<bool> {
  static const char *name() { return "a boolean"; }
  static Fit fromObject(py::handle h, bool &v) { return fromPython(h, v); }
  // An integer array is no boolean column even when it holds just 0 and 1, in line with fromPython
  // for a single bool.
  static Fit fromInteger(long long, bool &) { return Fit::WRONG_KIND; }
  static Fit fromUnsigned(unsigned long long, bool &) { return Fit::WRONG_KIND; }
  static Fit fromReal(double, bool &) { return Fit::WRONG_KIND; }
  static Fit fromBool(bool b, bool &v) {
    v = b;
    return Fit::EXACT;
  }
};

/// values as a numpy array. An array stays as it is, with its dtype; any
/// other sequence becomes an array of its Python objects, each converted by
/// the scalar rules: numpy's own conversion of a list would round
/// [2**53 + 1, 0.5] into doubles before any check could see it.
py::array asArray(py::handle values) {
  py::module_ numpy = py::module_::import("numpy");
  if (py::isinstance<py::array>(values))
    return py::reinterpret_borrow<py::array>(values);
  // Rows of equal length still make a 2-D array: [[1, 2], [3, 4]] becomes a (2, 2) array of
  // objects.
  return numpy.attr("array")(values, py::arg("dtype") = py::dtype("O"));
}

std::string dtypeName(const py::array &a) { return py::str(a.dtype()).cast<std::string>(); }

std::string shapeText(int width) {
  return width == 0 ? "a 1-D array" : "an (n, " + std::to_string(width) + ") array";
}

/// Whether the array has the shape asked for; an empty one always has.
bool shaped(const py::array &a, int width) {
  // An empty list arrives with shape (0,) and fits any width. An empty 2-D array still needs the
  // right number of columns: for width 3, (0, 3) fits and (0, 4) does not.
  if (a.size() == 0)
    return a.ndim() == 1 || (a.ndim() == 2 && (width == 0 || a.shape(1) == width));
  return width == 0 ? a.ndim() == 1 : a.ndim() == 2 && a.shape(1) == width;
}

/// "a double", "an integer".
std::string withArticle(const std::string &name) {
  return (!name.empty() && std::strchr("aeiou", name[0]) != nullptr ? "an " : "a ") + name;
}

std::string noValuesOf(const std::string &what, const std::string &typeName, const char *scalar) {
  return "the values (" + what + ") are no values of " + withArticle(typeName) + " property (" + scalar + ")";
}

template <typename Scalar, typename Source, typename Convert>
void convertAll(const py::array &given, std::vector<Scalar> &out, const std::string &typeName,
                Convert convert) {
  // Gives contiguous C-order data of type Source whatever the array's strides or item size, so
  // in[i] lines up with out[i], row after row. The callers pass the widest type for the dtype's
  // kind, which makes this cast lossless; forcecast would not report a loss.
  auto data = py::array_t<Source, py::array::c_style | py::array::forcecast>::ensure(given);
  const Source *in = data.data();
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Converted into a local because an element of a vector<bool> cannot be bound to a bool
    // reference.
    Scalar value{};
    const Fit fit = convert(in[i], value);
    out[i] = value;
    // The wrong kind follows from the dtype and not from one value, so this message names the
    // dtype, while the next one names the position and the value.
    if (fit == Fit::WRONG_KIND)
      throw py::type_error(noValuesOf(dtypeName(given), typeName, ScalarRule<Scalar>::name()));
    if (fit == Fit::OUT_OF_RANGE)
      throw py::value_error("value " + std::to_string(i) + " (" +
                            std::string(py::repr(py::cast(in[i]))) + ") does not fit " +
                            withArticle(typeName) + " property (" + ScalarRule<Scalar>::name() +
                            ") without change");
  }
}

} // namespace

template <typename Scalar>
std::vector<Scalar> exactColumn(py::handle values, int width, const std::string &typeName,
                                std::size_t &rows, int fewest) {
  typedef ScalarRule<Scalar> Rule;
  if (py::isinstance<py::str>(values) || py::isinstance<py::bytes>(values))
    throw py::type_error("the values of " + withArticle(typeName) + " property are " + shapeText(width));
  py::array given = asArray(values);
  if (given.ndim() == 2 && given.shape(1) >= fewest && given.shape(1) < width) {
    // Rows of fewer numbers (x and y of a position) get zeros for the rest.
    py::module_ numpy = py::module_::import("numpy");
    // The zeros take the array's own dtype. numpy's default is float64, and stacking that onto
    // int64 data would turn the integers into doubles, rounding large ones before any check. With
    // fewest 2 and width 3, a (5, 2) array gains a (5, 1) block and becomes (5, 3).
    py::object rest = numpy.attr("zeros")(py::make_tuple(given.shape(0), width - given.shape(1)), given.dtype());
    given = numpy.attr("hstack")(py::make_tuple(given, rest));
  }
  if (!shaped(given, width))
    throw py::type_error("the values of " + withArticle(typeName) + " property are " + shapeText(width) +
                         ", not of shape " + py::str(py::object(given.attr("shape"))).cast<std::string>());
  // rows counts the first dimension and out holds every scalar: a (5, 3) array gives 5 rows and 15
  // scalars.
  rows = given.ndim() == 0 ? 0 : static_cast<std::size_t>(given.shape(0));
  std::vector<Scalar> out(static_cast<std::size_t>(given.size()));
  // Returned before the dtype is looked at, since it says nothing about no values: numpy.array([])
  // is float64 and would otherwise be refused for an integer column.
  if (out.empty())
    return out;
  const char kind = given.dtype().kind();
  switch (kind) {
  case 'b':
    convertAll<Scalar, bool>(given, out, typeName, [](bool b, Scalar &v) { return Rule::fromBool(b, v); });
    break;
  case 'i':
    convertAll<Scalar, long long>(given, out, typeName,
                                  [](long long i, Scalar &v) { return Rule::fromInteger(i, v); });
    break;
  case 'u':
    convertAll<Scalar, unsigned long long>(
        given, out, typeName, [](unsigned long long u, Scalar &v) { return Rule::fromUnsigned(u, v); });
    break;
  case 'f':
    if (given.dtype().itemsize() > 8) {
      // A longdouble converts only where a double is the same value.
      py::module_ numpy = py::module_::import("numpy");
      py::object asDouble = given.attr("astype")(numpy.attr("float64"));
      // NaN equals nothing, so it is accepted separately. The whole test has to come before
      // convertAll, whose cast to double would round without a word.
      py::object same = numpy.attr("logical_or")(numpy.attr("equal")(asDouble, given),
                                                  numpy.attr("isnan")(given));
      if (!numpy.attr("all")(same).cast<bool>())
        throw py::value_error("the values (" + dtypeName(given) + ") do not fit " +
                              withArticle(typeName) + " property without change");
      given = asDouble;
    }
    convertAll<Scalar, double>(given, out, typeName, [](double d, Scalar &v) { return Rule::fromReal(d, v); });
    break;
  case 'O': {
    // ravel flattens in row order, matching out. The index in the message below therefore counts
    // scalars, not rows: with width 3, value 4 is the second number of the second row.
    py::list items = given.attr("ravel")().attr("tolist")();
    for (std::size_t i = 0; i < out.size(); ++i) {
      Scalar value{};
      const Fit fit = Rule::fromObject(items[i], value);
      out[i] = value;
      if (fit != Fit::EXACT)
        raiseUnless(fit, "value " + std::to_string(i) + " (" + py::repr(items[i]).cast<std::string>() +
                             ") " + (fit == Fit::OUT_OF_RANGE ? "does not fit " : "is no value of ") +
                             withArticle(typeName) + " property (" + Rule::name() + ")" +
                             (fit == Fit::OUT_OF_RANGE ? " without change" : ""));
    }
    break;
  }
  // Complex numbers, dates and numpy's fixed-width strings end here. A list of str does not: it is
  // an object array and is refused item by item above.
  default:
    throw py::type_error(noValuesOf(dtypeName(given), typeName, Rule::name()));
  }
  return out;
}

// The template is defined in this file, so other files can link only to the types listed here. A
// new scalar type needs a ScalarRule and a line of its own.
template std::vector<double> exactColumn<double>(py::handle, int, const std::string &, std::size_t &, int);
template std::vector<float> exactColumn<float>(py::handle, int, const std::string &, std::size_t &, int);
template std::vector<std::int32_t> exactColumn<std::int32_t>(py::handle, int, const std::string &, std::size_t &, int);
template std::vector<std::uint8_t> exactColumn<std::uint8_t>(py::handle, int, const std::string &, std::size_t &, int);
template std::vector<bool> exactColumn<bool>(py::handle, int, const std::string &, std::size_t &, int);

// Returns the ids flat and in the order given, so the pairs [[0, 1], [2, 3]] become 0, 1, 2, 3. An
// id outside [0, limit) raises IndexError, and anything that is no integer raises TypeError.
std::vector<unsigned int> idsFrom(py::handle values, int width, unsigned int limit, const char *what) {
  const std::string shape = width == 0 ? "a 1-D sequence of ids" : "an (n, 2) array of node ids";
  if (py::isinstance<py::str>(values) || py::isinstance<py::bytes>(values))
    throw py::type_error(std::string(what) + " must be " + shape);
  py::array given = asArray(values);
  if (!shaped(given, width))
    throw py::type_error(std::string(what) + " must be " + shape);
  std::vector<unsigned int> out(static_cast<std::size_t>(given.size()));
  if (out.empty())
    return out;
  auto outside = [&](const std::string &value) {
    return py::index_error(std::string(what) + ": " + value + " is not in the graph (" +
                           std::to_string(limit) + ")");
  };
  const char kind = given.dtype().kind();
  if (kind == 'i') {
    auto data = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(given);
    for (std::size_t i = 0; i < out.size(); ++i) {
      // limit widens to long long here, so the comparison is signed and large ids are not cut to
      // 32 bits before the test.
      if (data.data()[i] < 0 || data.data()[i] >= limit)
        throw outside(std::to_string(data.data()[i]));
      out[i] = static_cast<unsigned int>(data.data()[i]);
    }
  } else if (kind == 'u') {
    auto data = py::array_t<unsigned long long, py::array::c_style | py::array::forcecast>::ensure(given);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (data.data()[i] >= limit)
        throw outside(std::to_string(data.data()[i]));
      out[i] = static_cast<unsigned int>(data.data()[i]);
    }
  } else if (kind == 'O') {
    py::list items = given.attr("ravel")().attr("tolist")();
    for (std::size_t i = 0; i < out.size(); ++i) {
      long long id = 0;
      // integerIn would take True as 1, so Python booleans are turned away first. The 1LL makes
      // the subtraction signed: with a limit of 0 the upper bound is -1 and no id passes, where
      // unsigned arithmetic would wrap around to a huge bound.
      const Fit fit = PyBool_Check(items[i].ptr()) ? Fit::WRONG_KIND : integerIn(items[i], 0, limit - 1LL, id);
      if (fit == Fit::WRONG_KIND)
        throw py::type_error(std::string(what) + " must be integers, not " +
                             py::repr(items[i]).cast<std::string>());
      if (fit == Fit::OUT_OF_RANGE)
        throw outside(py::repr(items[i]).cast<std::string>());
      out[i] = static_cast<unsigned int>(id);
    }
  } else {
    throw py::type_error(std::string(what) + " must be integers, not " + dtypeName(given));
  }
  return out;
}

// --- attributes ----------------------------------------------------------------

namespace {

/// The value of one attribute, by the kind the data set names.
template <typename T>
py::object attributeValue(const vmr::DataSet &set, const std::string &key) {
  // attributesToPython chooses the reader by the kind the set reports for the key, so T is the
  // type that attributeKinds pairs with that kind.
  T value{};
  set.get(key, value);
  return toPython(value);
}

template <>
py::object attributeValue<unsigned int>(const vmr::DataSet &set, const std::string &key) {
  // py::int_ takes the unsigned value directly, which keeps values above the range of int, up to
  // 4294967295, positive.
  unsigned int value = 0;
  set.get(key, value);
  return py::int_(value);
}

template <>
py::object attributeValue<std::int64_t>(const vmr::DataSet &set, const std::string &key) {
  std::int64_t value = 0;
  set.get(key, value);
  return py::int_(value);
}

template <>
py::object attributeValue<float>(const vmr::DataSet &set, const std::string &key) {
  float value = 0;
  set.get(key, value);
  return py::float_(value);
}

template <>
py::object attributeValue<vmr::DataSet::Size>(const vmr::DataSet &set, const std::string &key) {
  vmr::DataSet::Size value;
  set.get(key, value);
  return toPython(value.value);
}

template <>
py::object attributeValue<vmr::DataSet>(const vmr::DataSet &set, const std::string &key) {
  vmr::DataSet value;
  set.get(key, value);
  // Goes back through attributesToPython, so nested data sets become nested dicts at whatever
  // depth they stand.
  return attributesToPython(value);
}

/// How deep a value stands: the attribute's own value at 1.
typedef unsigned int Depth;

typedef py::object (*Reader)(const vmr::DataSet &, const std::string &);
/// Converts a Python value into a change of a data set; the reason says why
/// not. A nested data set's kinds may be given (a dict of key to kind).
typedef Fit (*Stager)(py::handle, py::handle kinds, Depth, const std::string &key, StagedAttribute &,
                      std::string &reason);

template <typename T>
Fit stageValue(py::handle h, py::handle, Depth, const std::string &key, StagedAttribute &out, std::string &) {
  T value{};
  const Fit fit = fromPython(h, value);
  // The closure copies the key and the converted C++ value and holds no Python object, so it can
  // run after the Python argument is gone. When the fit is not EXACT, out stays as it was.
  if (fit == Fit::EXACT)
    out = [key, value](vmr::DataSet &set) { set.set(key, value); };
  return fit;
}

template <typename T>
Fit stageIntegral(py::handle h, const std::string &key, long long low, long long high, StagedAttribute &out) {
  long long value = 0;
  const Fit fit = integerIn(h, low, high, value);
  // The cast gives set the type T instead of long long. The bounds passed in lie within T, so it
  // does not change the value.
  if (fit == Fit::EXACT)
    out = [key, value](vmr::DataSet &set) { set.set(key, static_cast<T>(value)); };
  return fit;
}

Fit stageUnsigned(py::handle h, py::handle, Depth, const std::string &key, StagedAttribute &out,
                  std::string &) {
  return stageIntegral<unsigned int>(h, key, 0, UINT_MAX, out);
}

Fit stageLong(py::handle h, py::handle, Depth, const std::string &key, StagedAttribute &out, std::string &) {
  return stageIntegral<std::int64_t>(h, key, LLONG_MIN, LLONG_MAX, out);
}

Fit stageSize(py::handle h, py::handle, Depth, const std::string &key, StagedAttribute &out, std::string &) {
  // The conversion fills the value inside the wrapper, but the wrapper itself is stored, so the
  // entry is set with the type Size.
  vmr::DataSet::Size value;
  const Fit fit = fromPython(h, value.value);
  if (fit == Fit::EXACT)
    out = [key, value](vmr::DataSet &set) { set.set(key, value); };
  return fit;
}

Fit stageAttribute(const std::string &key, py::handle value, py::handle type, Depth depth,
                   StagedAttribute &out, std::string &reason);

/// A dict as a nested data set, built apart and stored whole; its depth is
/// bounded here so that no nesting drives the conversion deeper than the
/// readers of files accept.
Fit stageDataSet(py::handle h, py::handle kinds, Depth depth, const std::string &key, StagedAttribute &out,
                 std::string &reason) {
  if (!py::isinstance<py::dict>(h))
    return Fit::WRONG_KIND;
  // The attribute's own value stands at depth 1 and each inner dict one deeper, so a dict at depth
  // MAX_NESTING is still taken and the next one is refused. This also ends the recursion for a
  // dict that contains itself.
  if (depth > vmr::DataSet::MAX_NESTING) {
    reason = "the data set \"" + key + "\" is nested deeper than " +
             std::to_string(vmr::DataSet::MAX_NESTING) + " data sets, which no file keeps";
    return Fit::OUT_OF_RANGE;
  }
  vmr::DataSet nested;
  for (auto item : py::reinterpret_borrow<py::dict>(h)) {
    std::string name;
    const Fit named = fromPython(item.first, name);
    if (named != Fit::EXACT) {
      reason = "a key of the data set \"" + key + "\" is no " +
               (named == Fit::WRONG_KIND ? "str: " : "valid Unicode text: ") +
               py::repr(item.first).cast<std::string>();
      return named;
    }
    StagedAttribute inner;
    py::object kind = py::none();
    // Keys without an entry get None, and their kind is then suggested from the value. If the type
    // was the plain name "dataset", kinds is no dict and this holds for every key.
    if (py::isinstance<py::dict>(kinds) && kinds.contains(item.first))
      kind = kinds[item.first];
    const Fit fit = stageAttribute(name, item.second, kind, depth + 1, inner, reason);
    if (fit != Fit::EXACT)
      return fit;
    // Applied at once, but to the local nested set. If a later key fails, that set is dropped and
    // out has not been assigned.
    inner(nested);
  }
  out = [key, nested](vmr::DataSet &set) { set.set(key, nested); };
  return Fit::EXACT;
}

struct AttributeKind {
  Reader read;
  Stager stage;
};

/// The kinds by the names the data set's text form gives them.
const std::map<std::string, AttributeKind> &attributeKinds() {
  // Each row pairs the reader and the stager of one kind, and both must use the same C++ type. The
  // names are also the ones looked up from DataSet::typeName and accepted from Python as attribute
  // types.
  static const std::map<std::string, AttributeKind> kinds = {
      {"string", {attributeValue<std::string>, stageValue<std::string>}},
      {"boolean", {attributeValue<bool>, stageValue<bool>}},
      {"integer", {attributeValue<int>, stageValue<int>}},
      {"unsigned", {attributeValue<unsigned int>, stageUnsigned}},
      {"long", {attributeValue<std::int64_t>, stageLong}},
      {"double", {attributeValue<double>, stageValue<double>}},
      {"float", {attributeValue<float>, stageValue<float>}},
      {"color", {attributeValue<vmr::Color>, stageValue<vmr::Color>}},
      {"coord", {attributeValue<vmr::Coord>, stageValue<vmr::Coord>}},
      {"size", {attributeValue<vmr::DataSet::Size>, stageSize}},
      {"string-list", {attributeValue<std::vector<std::string>>, stageValue<std::vector<std::string>>}},
      {"integer-list", {attributeValue<std::vector<int>>, stageValue<std::vector<int>>}},
      {"double-list", {attributeValue<std::vector<double>>, stageValue<std::vector<double>>}},
      {"dataset", {attributeValue<vmr::DataSet>, stageDataSet}},
  };
  return kinds;
}

bool isInteger(py::handle h) {
  long long v = 0;
  // Out of range still counts as an integer: 2**70 is suggested as long and then refused there,
  // instead of falling through to double.
  return !PyBool_Check(h.ptr()) && !isNumpyBool(h) && integerIn(h, LLONG_MIN, LLONG_MAX, v) != Fit::WRONG_KIND;
}

bool isInt32(py::handle h) {
  long long v = 0;
  return !PyBool_Check(h.ptr()) && !isNumpyBool(h) && integerIn(h, INT_MIN, INT_MAX, v) == Fit::EXACT;
}

bool isReal(py::handle h) {
  double v = 0;
  // Integers count as reals here, also those a double cannot hold. That lets a mixed list such as
  // [1, 2.5] be a list of doubles, while one holding 2**53 + 1 is refused when it is converted.
  return !PyBool_Check(h.ptr()) && !isNumpyBool(h) && realOf(h, v) != Fit::WRONG_KIND;
}

bool allItems(py::handle list, bool (*test)(py::handle)) {
  for (py::handle item : list)
    if (!test(item))
      return false;
  return true;
}

/// The kind a Python value is stored as when none is asked for: integers as
/// integer, or long beyond 32 bits (an integer beyond 64 bits is refused as
/// a long, never rounded into a double), reals as double, lists by their
/// items (an empty one as string-list).
std::string suggestedKind(py::handle h) {
  // The order of the tests decides the kind, because isReal accepts integers too. 5 is integer,
  // 2**40 is long and 2.0 is double. A list has no long form: [1, 2**40] fails isInt32 and becomes
  // double-list. [True, 1] passes none of the list tests.
  if (PyBool_Check(h.ptr()) || isNumpyBool(h))
    return "boolean";
  if (isInt32(h))
    return "integer";
  if (isInteger(h))
    return "long";
  if (isReal(h))
    return "double";
  if (py::isinstance<py::str>(h))
    return "string";
  if (py::isinstance<py::dict>(h))
    return "dataset";
  if (py::isinstance<py::list>(h) || py::isinstance<py::tuple>(h)) {
    if (allItems(h, [](py::handle item) { return bool(py::isinstance<py::str>(item)); }))
      return "string-list";
    if (allItems(h, isInt32))
      return "integer-list";
    if (allItems(h, isReal))
      return "double-list";
  }
  // No row of attributeKinds has this name, so stageAttribute reports a value of no attribute
  // type. None ends here, for example.
  return "";
}

Fit stageAttribute(const std::string &key, py::handle value, py::handle typeGiven, Depth depth,
                   StagedAttribute &out, std::string &reason) {
  // The kind: named, or a dict of the kinds of a data set's keys.
  std::string type;
  if (py::isinstance<py::dict>(typeGiven)) {
    type = "dataset";
  } else if (!typeGiven.is_none()) {
    const Fit named = fromPython(typeGiven, type);
    if (named != Fit::EXACT) {
      reason = "an attribute type is a str, or a dict of the types of a data set's keys, not " +
               py::repr(typeGiven).cast<std::string>();
      return named;
    }
  }
  // Holds a reference of its own, because given may be replaced by the new list from tolist, which
  // nothing else keeps alive.
  py::object given = py::reinterpret_borrow<py::object>(value);
  // A numpy array stands for the list of its values.
  if (py::isinstance<py::array>(given) && py::array(given).ndim() == 1)
    given = given.attr("tolist")();
  const std::string kindName = type.empty() ? suggestedKind(given) : type;
  auto kind = attributeKinds().find(kindName);
  if (kind == attributeKinds().end()) {
    reason = type.empty() ? "the attribute \"" + key + "\" has a value of no attribute type: " +
                                py::repr(given).cast<std::string>()
                          : "no attribute type is named \"" + type + "\"";
    // A value that suits no kind becomes a TypeError. An unknown kind name is a str with a bad
    // value, so it becomes a ValueError.
    return type.empty() ? Fit::WRONG_KIND : Fit::OUT_OF_RANGE;
  }
  const Fit fit = kind->second.stage(given, typeGiven, depth, key, out, reason);
  // A nested data set may have set the reason already. Keeping it makes the message name the inner
  // key that failed, not the outer attribute.
  if (fit != Fit::EXACT && reason.empty())
    reason = "the attribute \"" + key + "\" cannot hold " + py::repr(given).cast<std::string>() +
             " as " + kindName + (fit == Fit::OUT_OF_RANGE ? " without change" : "");
  return fit;
}

} // namespace

py::dict attributeTypesToPython(const vmr::DataSet &set) {
  py::dict out;
  for (const std::string &key : set.keys()) {
    const std::string kind = set.typeName(key);
    if (kind == "dataset") {
      vmr::DataSet nested;
      set.get(key, nested);
      // Nested sets give nested dicts, the form stageAttribute takes as a type. A set with an
      // integer a and a data set b holding a double c gives {"a": "integer", "b": {"c":
      // "double"}}, which can be passed back to keep the kinds.
      out[toPython(key)] = attributeTypesToPython(nested);
    } else {
      out[toPython(key)] = kind;
    }
  }
  return out;
}

py::dict attributesToPython(const vmr::DataSet &set) {
  py::dict out;
  for (const std::string &key : set.keys()) {
    auto kind = attributeKinds().find(set.typeName(key));
    // An entry whose kind is not in the table is left out of the values, though
    // attributeTypesToPython still lists it.
    if (kind != attributeKinds().end())
      out[toPython(key)] = kind->second.read(set, key);
  }
  return out;
}

StagedAttribute attributeFromPython(const std::string &key, py::handle value, py::handle type) {
  StagedAttribute staged;
  std::string reason;
  // raiseUnless takes reason by reference, so it sees the text stageAttribute wrote whichever
  // argument is evaluated first. Nothing has been stored yet at this point: the caller applies the
  // returned change.
  raiseUnless(stageAttribute(key, value, type, 1, staged, reason), reason);
  return staged;
}

py::array_t<std::uint32_t> idArray(const std::vector<unsigned int> &ids) {
  py::array_t<std::uint32_t> out(static_cast<py::ssize_t>(ids.size()));
  std::uint32_t *data = out.mutable_data();
  for (std::size_t i = 0; i < ids.size(); ++i)
    data[i] = ids[i];
  return out;
}

std::string nameFrom(py::handle value, const char *what) {
  std::string name;
  const Fit fit = fromPython(value, name);
  if (fit == Fit::WRONG_KIND)
    throw py::type_error(std::string(what) + " must be a str, not " + Py_TYPE(value.ptr())->tp_name);
  // The text has no UTF-8 form in this case, so the message shows its repr, which escapes the
  // offending characters.
  if (fit == Fit::OUT_OF_RANGE)
    throw py::value_error(std::string(what) + " is no valid Unicode text: " + py::repr(value).cast<std::string>());
  return name;
}

std::string pathFrom(py::handle value) {
  std::string path;
  if (PyBytes_Check(value.ptr())) {
    path = value.cast<std::string>();
  } else if (PyUnicode_Check(value.ptr())) {
    // As the system's file names are bytes: a name that os.listdir gave with
    // escaped bytes goes back as those bytes.
    py::object encoded = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(value.ptr()));
    if (!encoded)
      throw py::error_already_set();
    path = encoded.cast<std::string>();
  } else {
    throw py::type_error(std::string("a path must be a str, bytes or os.PathLike, not ") +
                         Py_TYPE(value.ptr())->tp_name);
  }
  // The system's file calls stop at the first null byte, so "a\0b" would silently name the file
  // "a".
  if (path.find('\0') != std::string::npos)
    throw py::value_error("embedded null byte");
  return path;
}

} // namespace vemrapy
