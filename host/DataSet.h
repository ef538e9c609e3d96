#ifndef VEMRA_DATASET_H
#define VEMRA_DATASET_H

// Interface sketch; the full class (typed values, text serialisation) replaces it.

#include <iosfwd>
#include <string>
#include <vector>

namespace vmr {

/// Keys mapped to typed values: the attributes of a graph and the parameters
/// of a plug-in run.
class DataSet {
public:
  bool exist(const std::string &key) const;
  /// False, value untouched, when the key is absent or holds another type.
  template <typename T>
  bool get(const std::string &key, T &value) const;
  /// Replaces any value the key held.
  template <typename T>
  void set(const std::string &key, const T &value);
  bool remove(const std::string &key);
  unsigned int size() const;
  /// The keys in ascending order.
  std::vector<std::string> keys() const;

  static void write(std::ostream &os, const DataSet &set);
  /// Reads entries until the ")" that closes the enclosing record, which it
  /// leaves unread. False on anything else.
  static bool read(std::istream &is, DataSet &set);
};

} // namespace vmr

#endif
