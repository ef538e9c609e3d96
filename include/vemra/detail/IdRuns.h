#ifndef VEMRA_IDRUNS_H
#define VEMRA_IDRUNS_H

namespace vmr {

/// Joins ascending ids into maximal runs of consecutive ids. walk(take) must
/// call take(id) for each id, ascending, while take answers true, and answer
/// whether it went through; visit(first, last) is called for each run, first
/// to last inclusive, while it answers true. False when visit answered false.
template <typename Walk, typename Visit>
bool forEachIdRun(Walk walk, Visit visit) {
  bool open = false;
  unsigned int first = 0, last = 0;
  const bool walked = walk([&](unsigned int id) {
    if (open && id == last + 1) {
      last = id;
      return true;
    }
    if (open && !visit(first, last))
      return false;
    open = true;
    first = last = id;
    return true;
  });
  return walked && (!open || visit(first, last));
}

} // namespace vmr

#endif
