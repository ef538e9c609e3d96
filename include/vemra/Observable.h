#ifndef VEMRA_OBSERVABLE_H
#define VEMRA_OBSERVABLE_H

#include <vector>

namespace vmr {

class Observable;

/// Something that happened to an observable, delivered to its observers.
class Event {
public:
  enum EventType { TLP_DELETE = 0, TLP_MODIFICATION, TLP_INFORMATION };
  Event(const Observable &sender, EventType type);
  virtual ~Event();
  Observable *sender() const { return senderObject; }
  EventType type() const { return eventType; }

private:
  Observable *senderObject;
  EventType eventType;
};

/// An object that others can watch. Events are delivered synchronously, on the
/// sender's thread, to every observer registered at the moment of sending, in
/// the order of registration. An observer or observable that is destroyed
/// unregisters itself on both sides, so no dangling registration remains.
class Observable {
public:
  Observable();
  Observable(const Observable &) = delete;
  Observable &operator=(const Observable &) = delete;
  virtual ~Observable();

  virtual void treatEvents(const std::vector<Event> &events);
  virtual void treatEvent(const Event &event);

  /// Registering twice registers once.
  void addObserver(Observable *observer);
  void removeObserver(Observable *observer);
  unsigned int countObservers() const;

protected:
  void sendEvent(const Event &event);

private:
  std::vector<Observable *> observers; // in registration order
  std::vector<Observable *> observed;  // what this object watches
};

} // namespace vmr

#endif
