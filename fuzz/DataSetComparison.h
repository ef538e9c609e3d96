#ifndef VMRB_FUZZ_DATASETCOMPARISON_H
#define VMRB_FUZZ_DATASETCOMPARISON_H

// Two data sets compared entry by entry, each entry's values by a
// comparison the caller gives (GraphEquality.h, ValueChecks.h), which a
// nested set reaches again through the caller's overload for data sets.

#include <string>
#include <type_traits>

#include <vemra/DataSet.h>

namespace vmrbfuzz {

/// Whether a and b hold the same keys, each under the same type, with
/// values that same(x, y) finds equal. Nesting is bounded by what the
/// readers accept (DataSet::MAX_NESTING), so the recursion is too.
template <typename Same>
bool sameEntries(const vmr::DataSet &a, const vmr::DataSet &b, Same &&same) {
  if (a.keys() != b.keys())
    return false;
  for (const std::string &key : a.keys()) {
    if (a.typeName(key) != b.typeName(key))
      return false;
    // Read by the type of a's entry, which b's shares (checked above).
    bool equal = false;
    a.visitValue(key, [&](const auto &x) {
      std::decay_t<decltype(x)> y{};
      equal = b.get(key, y) && same(x, y);
    });
    if (!equal)
      return false;
  }
  return true;
}

} // namespace vmrbfuzz

#endif
