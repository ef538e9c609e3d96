#include "PropertyInterface.h"

namespace vmr {

PropertyInterface::PropertyInterface() : graph(nullptr), metaValueCalculator(nullptr) {}

PropertyInterface::~PropertyInterface() {}

void PropertyInterface::notifyBeforeSetNodeValue(const node n) {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_BEFORE_SET_NODE_VALUE, n.id));
}

void PropertyInterface::notifyAfterSetNodeValue(const node n) {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_AFTER_SET_NODE_VALUE, n.id));
}

void PropertyInterface::notifyBeforeSetEdgeValue(const edge e) {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_BEFORE_SET_EDGE_VALUE, e.id));
}

void PropertyInterface::notifyAfterSetEdgeValue(const edge e) {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_AFTER_SET_EDGE_VALUE, e.id));
}

void PropertyInterface::notifyBeforeSetAllNodeValue() {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_BEFORE_SET_ALL_NODE_VALUE));
}

void PropertyInterface::notifyAfterSetAllNodeValue() {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_AFTER_SET_ALL_NODE_VALUE));
}

void PropertyInterface::notifyBeforeSetAllEdgeValue() {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_BEFORE_SET_ALL_EDGE_VALUE));
}

void PropertyInterface::notifyAfterSetAllEdgeValue() {
  sendEvent(PropertyEvent(*this, PropertyEvent::TLP_AFTER_SET_ALL_EDGE_VALUE));
}

PropertyEvent::PropertyEvent(const PropertyInterface &property, PropertyEventType type,
                             unsigned int element)
    : Event(property, Event::TLP_MODIFICATION), propertyEventType(type), elementId(element) {}

PropertyInterface *PropertyEvent::getProperty() const {
  // Only a PropertyInterface can be the sender: the constructor takes one.
  return static_cast<PropertyInterface *>(sender());
}

} // namespace vmr
