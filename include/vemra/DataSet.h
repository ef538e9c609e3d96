#ifndef VEMRA_DATASET_H
#define VEMRA_DATASET_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <vemra/Color.h>
#include <vemra/Vector.h>

namespace vmr {

/// Keys mapped to typed values: the attributes of a graph and the parameters
/// of a plug-in run.
///
/// A value is one of: std::string, bool, int, unsigned int, std::int64_t,
/// double, float, Color, Coord, DataSet::Size, std::vector<std::string>,
/// std::vector<int>, std::vector<double> or a nested DataSet. A coordinate and
/// a size share one C++ type, so a size goes through the wrapper
/// DataSet::Size to keep its own kind.
///
/// Text form: zero or more entries `(TYPE "KEY" VALUE)`, TYPE being one of
/// string boolean integer unsigned long double float color coord size
/// string-list integer-list double-list dataset; KEY and string values are in
/// double quotes with `\"` and `\\` escaped (a backslash before any other
/// character is refused); the value of a nested data set is its entries,
/// closed by the ")" of the entry holding them:
///   (string "name" "Les Mis\"érables")(dataset "view" (color "bg" (255,255,255,255)))
/// White space may stand between tokens. Always the classic "C" conventions,
/// whatever the stream's locale.
class DataSet {
public:
  /// A size: the same three floats as a coordinate, kept as its own kind.
  /// (vmr::Size is only another name of Coord: set with it stores a coord.)
  struct Size {
    Coord value;
    friend bool operator==(const Size &a, const Size &b) { return a.value == b.value; }
  };

  DataSet();
  DataSet(const DataSet &other);
  DataSet(DataSet &&other) noexcept;
  DataSet &operator=(const DataSet &other);
  DataSet &operator=(DataSet &&other) noexcept;
  ~DataSet();

  bool exist(const std::string &key) const;
  /// False, value untouched, when the key is absent or holds another type.
  template <typename T>
  bool get(const std::string &key, T &value) const;
  /// Replaces any value the key held, whatever its type.
  template <typename T>
  void set(const std::string &key, const T &value);
  /// Stores a std::string.
  void set(const std::string &key, const char *value);
  /// False when the key was absent.
  bool remove(const std::string &key);
  unsigned int size() const;
  /// The keys in ascending byte order.
  std::vector<std::string> keys() const;

  /// The kind of the key's value as the text form names it ("integer",
  /// "size", "dataset", ...); empty when the key is absent.
  std::string typeName(const std::string &key) const;
  /// The key's value as write() writes it (for a nested set, its entries),
  /// except that a string is given as it is, without quotes or escapes; empty
  /// when the key is absent.
  std::string valueText(const std::string &key) const;

  /// Calls visit with the key's value as its own type (DataSet::Size for a
  /// size, a DataSet for a nested set); false when the key is absent.
  template <typename Visit>
  bool visitValue(const std::string &key, Visit &&visit) const;
  /// Calls visit with a null pointer of the value type of the kind the text
  /// form names name ("unsigned": unsigned int, "dataset": DataSet, ...), so
  /// that a caller handles every kind without a list of its own; false when
  /// no kind has the name.
  template <typename Visit>
  static bool withKindNamed(const std::string &name, Visit &&visit);
  static bool isKindName(const std::string &name) { return kindIndex(name) < KIND_COUNT; }

  /// Writes the entries in key order.
  static void write(std::ostream &os, const DataSet &set);
  /// Reads entries until the ")" that closes the enclosing record, which it
  /// leaves unread, and returns true. Returns false, with the stream's fail
  /// bit set, on anything else: end of stream, an unknown type, a bad key or
  /// value, data sets nested more than MAX_NESTING deep. After a false result
  /// the set keeps the entries read before the fault; the entry being read is
  /// not stored. An entry whose key exists replaces its value.
  static bool read(std::istream &is, DataSet &set);

  /// Where and why read stopped.
  struct ReadFailure {
    /// The characters taken from the stream, from where read began to where
    /// the problem starts: the first character of the token that is wrong,
    /// or, when the stream ended too soon, all that it held.
    std::uint64_t offset = 0;
    /// What is wrong, for instance `unknown type "foo"`, `the color value of
    /// "bg" cannot be read`, `the stream ends inside the entry "k"`.
    std::string reason;
  };
  /// read, which on a false result also tells where and why it stopped, in
  /// failure when that is not null. The result, the stream's state and what
  /// the set receives are those of read. The characters come through a
  /// counter one at a time, so this costs a little more than read.
  static bool read(std::istream &is, DataSet &set, ReadFailure *failure);

  /// The deepest nesting read accepts: a data set value inside the set being
  /// read is at depth 1.
  static const unsigned int MAX_NESTING = 64;

  friend bool operator==(const DataSet &a, const DataSet &b);
  friend bool operator!=(const DataSet &a, const DataSet &b) { return !(a == b); }

private:
  /// A nested data set, held through a pointer since a DataSet cannot hold
  /// itself by value; copies are deep.
  class Nested {
  public:
    Nested();
    explicit Nested(const DataSet &set);
    Nested(const Nested &other);
    Nested(Nested &&other) noexcept;
    Nested &operator=(const Nested &other);
    Nested &operator=(Nested &&other) noexcept;
    ~Nested();
    const DataSet &get() const { return *set; }
    DataSet &get() { return *set; }
    friend bool operator==(const Nested &a, const Nested &b) { return a.get() == b.get(); }

  private:
    std::unique_ptr<DataSet> set;
  };

  /// The kinds of value, in the order of the text form's type list. Each
  /// alternative T has its kind class Kind<T> (name in the text form, text
  /// reader and writer) in DataSet.cpp; this list is the only place the kinds
  /// are enumerated.
  typedef std::variant<std::string, bool, int, unsigned int, std::int64_t, double, float, Color,
                       Coord, Size, std::vector<std::string>, std::vector<int>,
                       std::vector<double>, Nested>
      Value;

  static constexpr std::size_t KIND_COUNT = std::variant_size<Value>::value;
  /// The index in Value of the kind named name; KIND_COUNT for none.
  static std::size_t kindIndex(const std::string &name);

  /// The type a caller sees of a stored alternative.
  template <typename T>
  struct ViewOf {
    typedef T type;
  };

  template <typename Visit, std::size_t... I>
  static bool visitKindAt(std::size_t index, Visit &visit, std::index_sequence<I...>) {
    return ((index == I
                 ? (visit(static_cast<const typename ViewOf<std::variant_alternative_t<I, Value>>::type *>(
                        nullptr)),
                    true)
                 : false) ||
            ...);
  }

  template <typename T>
  struct Kind;
  /// The text form's reader and writer, over the table of kinds.
  struct Text;
  /// What a read that tells its failures keeps while it runs.
  class ReadTrace;

  /// How a value of type T is held: itself, or a Nested for a DataSet.
  template <typename T>
  struct StoredAs {
    typedef T type;
  };

  template <typename T, typename Alternatives>
  struct IsAlternative;
  template <typename T, typename... A>
  struct IsAlternative<T, std::variant<A...>> : std::disjunction<std::is_same<T, A>...> {};

  template <typename T>
  static void checkValueType() {
    static_assert(IsAlternative<typename StoredAs<T>::type, Value>::value,
                  "not a data set value type (for a size use DataSet::Size; "
                  "for a 64-bit integer use std::int64_t)");
  }

  static const DataSet &view(const Nested &n) { return n.get(); }
  template <typename T>
  static const T &view(const T &v) { return v; }

  std::map<std::string, Value> entries;
};

template <>
struct DataSet::StoredAs<DataSet> {
  typedef Nested type;
};

template <>
struct DataSet::ViewOf<DataSet::Nested> {
  typedef DataSet type;
};

template <typename Visit>
bool DataSet::visitValue(const std::string &key, Visit &&visit) const {
  auto it = entries.find(key);
  if (it == entries.end())
    return false;
  std::visit([&](const auto &stored) { visit(view(stored)); }, it->second);
  return true;
}

template <typename Visit>
bool DataSet::withKindNamed(const std::string &name, Visit &&visit) {
  return visitKindAt(kindIndex(name), visit, std::make_index_sequence<KIND_COUNT>());
}

template <typename T>
bool DataSet::get(const std::string &key, T &value) const {
  checkValueType<T>();
  auto it = entries.find(key);
  if (it == entries.end())
    return false;
  const auto *stored = std::get_if<typename StoredAs<T>::type>(&it->second);
  if (stored == nullptr)
    return false;
  value = view(*stored);
  return true;
}

template <typename T>
void DataSet::set(const std::string &key, const T &value) {
  checkValueType<T>();
  typedef typename StoredAs<T>::type Stored;
  entries.insert_or_assign(key, Value(std::in_place_type<Stored>, value));
}

} // namespace vmr

#endif
