#include "Transfer.h"

#include <climits>
#include <cstring>
#include <functional>
#include <map>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/PropertyTypes.h>

namespace vemrapy {

py::object toPython(const std::string &v) {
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
  return py::make_tuple(double(v[0]), double(v[1]), double(v[2]));
}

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

bool isNumber(py::handle h) {
  return PyNumber_Check(h.ptr()) && !py::isinstance<py::str>(h);
}

/// An integral Python value (int, numpy integer, bool) in [low, high].
bool integerIn(py::handle h, long long low, long long high, long long &v) {
  if (PyFloat_Check(h.ptr()) || !PyIndex_Check(h.ptr()))
    return false;
  int overflow = 0;
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(h.ptr()));
  if (!index) {
    PyErr_Clear();
    return false;
  }
  const long long value = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0 || (value == -1 && PyErr_Occurred())) {
    PyErr_Clear();
    return false;
  }
  if (value < low || value > high)
    return false;
  v = value;
  return true;
}

/// A sequence of exactly count numbers, or between low and count.
bool numbersOf(py::handle h, std::size_t low, std::size_t count, std::vector<py::handle> &items) {
  if (py::isinstance<py::str>(h) || !py::isinstance<py::sequence>(h))
    return false;
  py::sequence s = py::reinterpret_borrow<py::sequence>(h);
  if (s.size() < low || s.size() > count)
    return false;
  for (py::handle item : s) {
    if (!isNumber(item))
      return false;
    items.push_back(item);
  }
  return true;
}

} // namespace

bool fromPython(py::handle h, std::string &v) {
  if (!py::isinstance<py::str>(h))
    return false;
  v = h.cast<std::string>();
  return true;
}

bool fromPython(py::handle h, double &v) {
  if (!isNumber(h))
    return false;
  const double value = PyFloat_AsDouble(h.ptr());
  if (value == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  v = value;
  return true;
}

bool fromPython(py::handle h, int &v) {
  long long value = 0;
  if (!integerIn(h, INT_MIN, INT_MAX, value))
    return false;
  v = static_cast<int>(value);
  return true;
}

bool fromPython(py::handle h, bool &v) {
  const int truth = PyObject_IsTrue(h.ptr());
  const bool boolean = PyBool_Check(h.ptr()) || std::strcmp(Py_TYPE(h.ptr())->tp_name, "numpy.bool_") == 0;
  if (truth < 0 || !boolean) {
    PyErr_Clear();
    return false;
  }
  v = truth == 1;
  return true;
}

bool fromPython(py::handle h, vmr::Color &v) {
  std::vector<py::handle> items;
  if (!numbersOf(h, 4, 4, items))
    return false;
  long long parts[4];
  for (int i = 0; i < 4; ++i)
    if (!integerIn(items[i], 0, 255, parts[i]))
      return false;
  v = vmr::Color(parts[0], parts[1], parts[2], parts[3]);
  return true;
}

bool fromPython(py::handle h, vmr::Coord &v) {
  std::vector<py::handle> items;
  if (!numbersOf(h, 2, 3, items))
    return false;
  vmr::Coord out;
  out[2] = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    double part = 0;
    if (!fromPython(items[i], part))
      return false;
    out[i] = static_cast<float>(part);
  }
  v = out;
  return true;
}

bool fromPython(py::handle h, std::set<vmr::edge> &v) {
  std::vector<int> ids;
  if (!fromPython(h, ids))
    return false;
  std::set<vmr::edge> out;
  for (int id : ids) {
    if (id < 0)
      return false;
    out.insert(vmr::edge(static_cast<unsigned int>(id)));
  }
  v = std::move(out);
  return true;
}

namespace {

/// The value of one attribute, by the kind the data set names.
template <typename T>
py::object attributeValue(const vmr::DataSet &set, const std::string &key) {
  T value{};
  set.get(key, value);
  return toPython(value);
}

template <>
py::object attributeValue<unsigned int>(const vmr::DataSet &set, const std::string &key) {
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
  return attributesToPython(value);
}

typedef std::function<py::object(const vmr::DataSet &, const std::string &)> Reader;
typedef std::function<bool(vmr::DataSet &, const std::string &, py::handle, std::string &)> Writer;

template <typename T>
bool storeAttribute(vmr::DataSet &set, const std::string &key, py::handle h, std::string &) {
  T value{};
  if (!fromPython(h, value))
    return false;
  set.set(key, value);
  return true;
}

template <typename T>
bool storeIntegral(vmr::DataSet &set, const std::string &key, py::handle h, long long low,
                   long long high) {
  long long value = 0;
  if (!integerIn(h, low, high, value))
    return false;
  set.set(key, static_cast<T>(value));
  return true;
}

bool storeUnsigned(vmr::DataSet &set, const std::string &key, py::handle h, std::string &) {
  return storeIntegral<unsigned int>(set, key, h, 0, UINT_MAX);
}

bool storeLong(vmr::DataSet &set, const std::string &key, py::handle h, std::string &) {
  return storeIntegral<std::int64_t>(set, key, h, LLONG_MIN, LLONG_MAX);
}

bool storeFloat(vmr::DataSet &set, const std::string &key, py::handle h, std::string &) {
  double value = 0;
  if (!fromPython(h, value))
    return false;
  set.set(key, static_cast<float>(value));
  return true;
}

bool storeSize(vmr::DataSet &set, const std::string &key, py::handle h, std::string &) {
  vmr::DataSet::Size value;
  if (!fromPython(h, value.value))
    return false;
  set.set(key, value);
  return true;
}

bool storeDataSet(vmr::DataSet &set, const std::string &key, py::handle h, std::string &reason) {
  if (!py::isinstance<py::dict>(h))
    return false;
  vmr::DataSet nested;
  for (auto item : py::reinterpret_borrow<py::dict>(h)) {
    if (!py::isinstance<py::str>(item.first)) {
      reason = "a key of the data set \"" + key + "\" is no string";
      return false;
    }
    if (!attributeFromPython(nested, item.first.cast<std::string>(), item.second, "", reason))
      return false;
  }
  set.set(key, nested);
  return true;
}

struct AttributeKind {
  Reader read;
  Writer write;
};

/// The kinds by the names the data set's text form gives them.
const std::map<std::string, AttributeKind> &attributeKinds() {
  static const std::map<std::string, AttributeKind> kinds = {
      {"string", {attributeValue<std::string>, storeAttribute<std::string>}},
      {"boolean", {attributeValue<bool>, storeAttribute<bool>}},
      {"integer", {attributeValue<int>, storeAttribute<int>}},
      {"unsigned", {attributeValue<unsigned int>, storeUnsigned}},
      {"long", {attributeValue<std::int64_t>, storeLong}},
      {"double", {attributeValue<double>, storeAttribute<double>}},
      {"float", {attributeValue<float>, storeFloat}},
      {"color", {attributeValue<vmr::Color>, storeAttribute<vmr::Color>}},
      {"coord", {attributeValue<vmr::Coord>, storeAttribute<vmr::Coord>}},
      {"size", {attributeValue<vmr::DataSet::Size>, storeSize}},
      {"string-list", {attributeValue<std::vector<std::string>>, storeAttribute<std::vector<std::string>>}},
      {"integer-list", {attributeValue<std::vector<int>>, storeAttribute<std::vector<int>>}},
      {"double-list", {attributeValue<std::vector<double>>, storeAttribute<std::vector<double>>}},
      {"dataset", {attributeValue<vmr::DataSet>, storeDataSet}},
  };
  return kinds;
}

bool allItems(py::handle list, bool (*test)(py::handle)) {
  for (py::handle item : list)
    if (!test(item))
      return false;
  return true;
}

bool isString(py::handle h) { return py::isinstance<py::str>(h); }
bool isInteger(py::handle h) {
  long long v = 0;
  return !PyBool_Check(h.ptr()) && integerIn(h, INT_MIN, INT_MAX, v);
}
bool isReal(py::handle h) { return isNumber(h) && !PyBool_Check(h.ptr()); }

/// The kind a Python value is stored as when none is asked for.
std::string suggestedKind(py::handle h) {
  long long v = 0;
  if (PyBool_Check(h.ptr()))
    return "boolean";
  if (integerIn(h, INT_MIN, INT_MAX, v))
    return "integer";
  if (integerIn(h, LLONG_MIN, LLONG_MAX, v))
    return "long";
  if (isReal(h))
    return "double";
  if (py::isinstance<py::str>(h))
    return "string";
  if (py::isinstance<py::dict>(h))
    return "dataset";
  if (py::isinstance<py::list>(h) || py::isinstance<py::tuple>(h)) {
    if (allItems(h, isString))
      return "string-list";
    if (allItems(h, isInteger))
      return "integer-list";
    if (allItems(h, isReal))
      return "double-list";
  }
  return "";
}

} // namespace

py::dict attributesToPython(const vmr::DataSet &set) {
  py::dict out;
  for (const std::string &key : set.keys()) {
    auto kind = attributeKinds().find(set.typeName(key));
    if (kind != attributeKinds().end())
      out[toPython(key)] = kind->second.read(set, key);
  }
  return out;
}

bool attributeFromPython(vmr::DataSet &set, const std::string &key, py::handle value,
                         const std::string &type, std::string &reason) {
  const std::string kindName = type.empty() ? suggestedKind(value) : type;
  auto kind = attributeKinds().find(kindName);
  if (kind == attributeKinds().end()) {
    reason = type.empty() ? "the attribute \"" + key + "\" has a value of no attribute type: " +
                                py::repr(value).cast<std::string>()
                          : "no attribute type is named \"" + type + "\"";
    return false;
  }
  if (kind->second.write(set, key, value, reason))
    return true;
  if (reason.empty())
    reason = "the attribute \"" + key + "\" cannot hold " + py::repr(value).cast<std::string>() +
             " as " + kindName;
  return false;
}

py::array_t<std::uint32_t> idArray(const std::vector<unsigned int> &ids) {
  py::array_t<std::uint32_t> out(static_cast<py::ssize_t>(ids.size()));
  std::uint32_t *data = out.mutable_data();
  for (std::size_t i = 0; i < ids.size(); ++i)
    data[i] = ids[i];
  return out;
}

} // namespace vemrapy
