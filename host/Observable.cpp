#include <vemra/Observable.h>

#include <algorithm>

namespace vmr {

namespace {

bool contains(const std::vector<Observable *> &list, const Observable *item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void eraseFrom(std::vector<Observable *> &list, const Observable *item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

Event::Event(const Observable &sender, EventType type)
    : senderObject(const_cast<Observable *>(&sender)), eventType(type) {}

Event::~Event() {}

Observable::Observable() {}

Observable::~Observable() {
  // Both lists are taken out first: an object may watch itself, and then each
  // loop below edits the list the other one walks.
  std::vector<Observable *> watchers;
  watchers.swap(observers);
  for (Observable *watcher : watchers)
    eraseFrom(watcher->observed, this);
  std::vector<Observable *> watched;
  watched.swap(observed);
  for (Observable *subject : watched)
    eraseFrom(subject->observers, this);
}

void Observable::treatEvents(const std::vector<Event> &events) {
  for (const Event &event : events)
    treatEvent(event);
}

void Observable::treatEvent(const Event &) {}

void Observable::addObserver(Observable *observer) {
  if (observer == nullptr || contains(observers, observer))
    return;
  observers.push_back(observer);
  observer->observed.push_back(this);
}

void Observable::removeObserver(Observable *observer) {
  if (!contains(observers, observer))
    return;
  eraseFrom(observers, observer);
  eraseFrom(observer->observed, this);
}

unsigned int Observable::countObservers() const {
  return static_cast<unsigned int>(observers.size());
}

void Observable::sendEvent(const Event &event) {
  if (observers.empty())
    return;
  // An observer may remove or destroy itself or others while it is told, and
  // may register new ones. The copy fixes who is told; the membership test
  // skips anyone who left in the meantime, so no call reaches a dead object.
  // The sender itself must outlive the delivery.
  const std::vector<Observable *> recipients(observers);
  for (Observable *recipient : recipients) {
    if (contains(observers, recipient))
      recipient->treatEvent(event);
  }
}

} // namespace vmr
