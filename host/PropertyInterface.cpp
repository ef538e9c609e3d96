/*
 * Sends the change events of a property and provides the growing memory buffer that value records
 * are written to. Each kind of write has a before and an after event, which the code doing the
 * write must send around it. The buffer is a stream buffer whose put area always covers its whole
 * storage.
 */
#include <vemra/PropertyInterface.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vmr {

PropertyInterface::PropertyInterface() : graph(nullptr), metaValueCalculator(nullptr) {}

PropertyInterface::~PropertyInterface() {}

PropertyInterface::RecordWalk PropertyInterface::writeNodeValueRecords(ValueRecordSink &,
                                                                      unsigned int) const {
  // The answer of a property that does not override this; the sink is left untouched.
  return RecordWalk::NotOffered;
}

PropertyInterface::RecordWalk PropertyInterface::writeEdgeValueRecords(ValueRecordSink &,
                                                                      unsigned int) const {
  return RecordWalk::NotOffered;
}

ValueRecordBuffer::ValueRecordBuffer() : bytes(64 * 1024) { clear(); }

// At least doubles the storage, so many small writes cause few copies. With 65536 bytes used and
// 200000 more needed, doubling gives 131072, so the size becomes 265536 instead.
void ValueRecordBuffer::grow(std::size_t more) {
  // Taken before setp, which moves the write position back to the start; advance then restores it.
  // Resizing can also move the storage, so older pointers into it are invalid.
  const std::size_t used = size();
  bytes.resize(std::max(bytes.size() * 2, used + more));
  setp(bytes.data(), bytes.data() + bytes.size());
  advance(used);
}

void ValueRecordBuffer::advance(std::size_t count) {
  // pbump takes an int, so larger distances go in steps: 3000000000 becomes 2147483647 and then
  // 852516353.
  const std::size_t step = std::size_t(std::numeric_limits<int>::max());
  for (; count > step; count -= step)
    pbump(int(step));
  pbump(int(count));
}

ValueRecordBuffer::int_type ValueRecordBuffer::overflow(int_type c) {
  // An end-of-file argument carries no character to store; any other value than end-of-file
  // reports success.
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  grow(1);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize ValueRecordBuffer::putLarge(const char *s, std::streamsize n) {
  // A block that fits exactly does not grow the buffer; the next single character does, through
  // overflow.
  if (epptr() - pptr() < n)
    grow(std::size_t(n));
  std::memcpy(pptr(), s, std::size_t(n));
  advance(std::size_t(n));
  return n;
}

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

// No element id is passed here, because the change concerns every node.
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
