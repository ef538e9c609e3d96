/*
 * Checks event delivery between observables, first through the notifications a property sends and
 * then through plain events. An object here may send, observe or do both, since the observers
 * derive from the same base as the senders. A test registers observers, triggers a notification or
 * a send, and then compares what the observers wrote down; the comparison follows the send
 * directly, so delivery has to finish inside that call. The later tests change or destroy
 * registrations, some in the middle of a delivery, where stale pointers on either side would show.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <vemra/Observable.h>
#include <vemra/PropertyInterface.h>
#include "StubProperty.h"

using namespace vmr;

namespace {

// The smallest concrete property: every value operation is inert, and the
// eight notifications are opened up for the tests.
class NotifyingProperty : public vmrbtest::StubProperty {
public:
  using PropertyInterface::notifyAfterSetAllEdgeValue;
  using PropertyInterface::notifyAfterSetAllNodeValue;
  using PropertyInterface::notifyAfterSetEdgeValue;
  using PropertyInterface::notifyAfterSetNodeValue;
  using PropertyInterface::notifyBeforeSetAllEdgeValue;
  using PropertyInterface::notifyBeforeSetAllNodeValue;
  using PropertyInterface::notifyBeforeSetEdgeValue;
  using PropertyInterface::notifyBeforeSetNodeValue;

};

struct Received {
  const Observable *sender;
  PropertyEvent::PropertyEventType type;
  unsigned int element;
  bool operator==(const Received &other) const {
    return sender == other.sender && type == other.type && element == other.element;
  }
};

// Records the property events it is told of; other events are ignored.
class Recorder : public Observable {
public:
  // ASSERT_NE returns from this function alone, so an event that is no property event fails the
  // test and stops before change is dereferenced.
  void treatEvent(const Event &event) override {
    const PropertyEvent *change = dynamic_cast<const PropertyEvent *>(&event);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->type(), Event::TLP_MODIFICATION);
    EXPECT_EQ(change->getProperty(), event.sender());
    // The number is read through getNode for edge events too, so the expected list relies on edge
    // 7 showing up here as element 7.
    received.push_back({event.sender(), change->getType(), change->getNode().id});
  }
  std::vector<Received> received;
};

// Appends its tag to a shared log, then runs an optional action.
class Tagged : public Observable {
public:
  // The log is held by reference, so it must outlive the observer; the tests declare it first for
  // that reason.
  Tagged(std::vector<std::string> &log, std::string tag) : log(log), tag(std::move(tag)) {}
  void treatEvent(const Event &) override {
    log.push_back(tag);
    // An empty std::function throws when called, hence the check. The tag is logged before the
    // action runs, so the log shows the call whatever the action does to the registrations.
    if (action)
      action();
  }
  std::vector<std::string> &log;
  std::string tag;
  std::function<void()> action;
};

// Lets a test send a plain event.
class Sender : public Observable {
public:
  void send() { sendEvent(Event(*this, Event::TLP_INFORMATION)); }
};

// Element number expected in the events that concern all nodes or all edges, where no single
// element is named.
const unsigned int NONE = UINT_MAX;

TEST(PropertyInterface, StartsWithoutGraphNameOrCalculator) {
  NotifyingProperty property;
  EXPECT_EQ(property.getGraph(), nullptr);
  EXPECT_EQ(property.getMetaValueCalculator(), nullptr);
  EXPECT_EQ(property.getName(), "");
  EXPECT_EQ(property.countObservers(), 0u);
}

TEST(PropertyInterface, EachNotificationSendsOneEventOfItsTypeInCallOrder) {
  NotifyingProperty property;
  Recorder recorder;
  property.addObserver(&recorder);

  property.notifyBeforeSetNodeValue(node(3));
  property.notifyAfterSetNodeValue(node(3));
  property.notifyBeforeSetEdgeValue(edge(7));
  property.notifyAfterSetEdgeValue(edge(7));
  property.notifyBeforeSetAllNodeValue();
  property.notifyAfterSetAllNodeValue();
  property.notifyBeforeSetAllEdgeValue();
  property.notifyAfterSetAllEdgeValue();

  const Observable *p = &property;
  // Comparing whole vectors also checks the count, so a notification that sent two events, or
  // none, would fail as surely as one of the wrong type.
  const std::vector<Received> expected = {
      {p, PropertyEvent::TLP_BEFORE_SET_NODE_VALUE, 3},
      {p, PropertyEvent::TLP_AFTER_SET_NODE_VALUE, 3},
      {p, PropertyEvent::TLP_BEFORE_SET_EDGE_VALUE, 7},
      {p, PropertyEvent::TLP_AFTER_SET_EDGE_VALUE, 7},
      {p, PropertyEvent::TLP_BEFORE_SET_ALL_NODE_VALUE, NONE},
      {p, PropertyEvent::TLP_AFTER_SET_ALL_NODE_VALUE, NONE},
      {p, PropertyEvent::TLP_BEFORE_SET_ALL_EDGE_VALUE, NONE},
      {p, PropertyEvent::TLP_AFTER_SET_ALL_EDGE_VALUE, NONE},
  };
  EXPECT_EQ(recorder.received, expected);
}

TEST(PropertyInterface, EdgeEventCarriesTheEdgeId) {
  NotifyingProperty property;
  struct EdgeRecorder : Observable {
    void treatEvent(const Event &event) override {
      // The cast is unchecked, which holds because this recorder watches nothing but the property,
      // and the two calls below send property events.
      got = static_cast<const PropertyEvent &>(event).getEdge();
    }
    edge got;
  } recorder;
  property.addObserver(&recorder);
  property.notifyAfterSetEdgeValue(edge(42));
  EXPECT_EQ(recorder.got, edge(42));
  // The second event overwrites the stored edge 42 with an invalid one, which shows that the
  // set-all event carries no edge.
  property.notifyAfterSetAllEdgeValue();
  EXPECT_FALSE(recorder.got.isValid());
}

TEST(Observable, DeliversInRegistrationOrderOncePerObserver) {
  std::vector<std::string> log;
  Sender sender;
  Tagged a(log, "a"), b(log, "b"), c(log, "c");
  // Registering b before a makes delivery order differ from both declaration and alphabetical
  // order, so a container sorted by address or tag could not pass by luck.
  sender.addObserver(&b);
  sender.addObserver(&a);
  sender.addObserver(&c);
  sender.addObserver(&a); // a second registration changes nothing
  sender.addObserver(nullptr);
  EXPECT_EQ(sender.countObservers(), 3u);

  sender.send();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(Observable, RemovedObserverIsNoLongerTold) {
  std::vector<std::string> log;
  Sender sender, other;
  Tagged a(log, "a"), b(log, "b");
  sender.addObserver(&a);
  sender.addObserver(&b);
  sender.removeObserver(&a);
  sender.removeObserver(&a); // not registered any more: nothing happens
  other.removeObserver(&b);  // never registered there: b stays with sender
  sender.send();
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
  EXPECT_EQ(sender.countObservers(), 1u);
}

TEST(Observable, ObserverRemovingItselfDuringDeliveryLeavesTheOthersTold) {
  std::vector<std::string> log;
  Sender sender;
  Tagged a(log, "a"), b(log, "b"), c(log, "c");
  sender.addObserver(&a);
  sender.addObserver(&b);
  sender.addObserver(&c);
  // b is still registered for the first send and gone for the second. The first gives a, b, c, so
  // c must not be skipped when b's entry disappears, and the second gives a, c.
  b.action = [&] { sender.removeObserver(&b); };

  sender.send();
  sender.send();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a", "c"}));
}

TEST(Observable, ObserverDestroyedDuringDeliveryIsNotCalled) {
  std::vector<std::string> log;
  Sender sender;
  Tagged a(log, "a");
  Tagged *doomed = new Tagged(log, "doomed");
  Tagged c(log, "c");
  sender.addObserver(&a);
  sender.addObserver(doomed);
  sender.addObserver(&c);
  // a is told first, so doomed is deleted while its own turn is still to come. Delivery must
  // notice this instead of using a pointer saved when the send began.
  a.action = [&] {
    delete doomed;
    doomed = nullptr;
  };

  sender.send();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(sender.countObservers(), 2u);
}

TEST(Observable, ObserverAddedDuringDeliveryWaitsForTheNextEvent) {
  std::vector<std::string> log;
  Sender sender;
  Tagged a(log, "a"), late(log, "late");
  sender.addObserver(&a);
  // The action runs again on the second send, when late is already registered; the repeat adds
  // nothing, so late is logged once.
  a.action = [&] { sender.addObserver(&late); };

  sender.send();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  sender.send();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "late"}));
}

TEST(Observable, DestroyedObserverUnregistersItself) {
  std::vector<std::string> log;
  Sender sender;
  Tagged kept(log, "kept");
  {
    Tagged gone(log, "gone");
    sender.addObserver(&gone);
    sender.addObserver(&kept);
    EXPECT_EQ(sender.countObservers(), 2u);
  }
  EXPECT_EQ(sender.countObservers(), 1u);
  sender.send();
  EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
}

TEST(Observable, DestroyedObservableIsForgottenByItsObservers) {
  // Each observer watches two senders; destroying one sender must leave the
  // observers with no trace of it, which the sanitizer build checks when the
  // observers go away and when the surviving sender delivers.
  std::vector<std::string> log;
  Sender survivor;
  Tagged a(log, "a"), b(log, "b");
  {
    Sender gone;
    gone.addObserver(&a);
    gone.addObserver(&b);
    // Both observers now have links to two senders. When gone is destroyed, the links to survivor
    // must stay, which the later send and removal rely on.
    survivor.addObserver(&a);
    survivor.addObserver(&b);
  }
  survivor.send();
  survivor.removeObserver(&a);
  survivor.send();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
}

TEST(Observable, ObjectWatchingItselfCanBeDestroyed) {
  std::vector<std::string> log;
  Sender *self = new Sender;
  // Three links meet in this object: it watches itself, other watches it, and it watches other.
  // Its destructor has to undo them all without walking a list that it is changing.
  self->addObserver(self);
  Tagged other(log, "other");
  self->addObserver(&other);
  other.addObserver(self);
  delete self;
  EXPECT_EQ(other.countObservers(), 0u);
}

} // namespace
