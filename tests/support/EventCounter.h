/*
 * An observer that registers itself with the watched object when constructed and tallies each
 * PropertyEvent delivered to it, passing over events of other types.
 */
#ifndef VMRB_TEST_EVENTCOUNTER_H
#define VMRB_TEST_EVENTCOUNTER_H

#include <vemra/Observable.h>
#include <vemra/PropertyInterface.h>

namespace vmrbtest {

/// Counts the property events it receives.
class Counter : public vmr::Observable {
public:
  explicit Counter(vmr::Observable &watched) { watched.addObserver(this); }
  void treatEvent(const vmr::Event &event) override {
    if (dynamic_cast<const vmr::PropertyEvent *>(&event) != nullptr)
      ++events;
  }
  int events = 0;
};

} // namespace vmrbtest

#endif
