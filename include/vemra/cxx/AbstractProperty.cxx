// Template bodies of AbstractProperty; included by AbstractProperty.h.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <typeinfo>
#include <utility>
#include <vector>

#include <vemra/GraphEltIterator.h>
#include <vemra/IteratorValue.h>
#include <vemra/Log.h>
#include <vemra/TypeInterface.h>

namespace vmr {

// Keeps one value for each node and edge and offers it in typed, text, boxed and binary form. Text
// and box setters convert their input and then call the typed setters, which put a notification
// before and after the change; the binary readers store straight into the containers and notify
// nobody. Each default lives twice, in a field and in its container, and the two must change
// together. Record writing walks the non-default values by id and hands them to a sink in blocks,
// while assignment between properties depends on whether both have the same graph.
#define VMR_ABSTRACT_PROPERTY AbstractProperty<NodeT, EdgeT, BaseT>

// --- the calculator ---

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::MetaValueCalculator::computeMetaValue(AbstractProperty *, node,
                                                                  Graph *, Graph *) {}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::MetaValueCalculator::computeMetaValue(AbstractProperty *, edge,
                                                                  Iterator<edge> *, Graph *) {}

// --- life ---

template <class NodeT, class EdgeT, class BaseT>
VMR_ABSTRACT_PROPERTY::AbstractProperty(Graph *graph, std::string name) {
  // The members of BaseT are reached through this-> because the base depends on a template
  // parameter, so an unqualified name would not be looked up there.
  this->graph = graph;
  this->propertyName = std::move(name);
  // The fields hold the defaults that erase, the default getters and the enumeration use; the
  // setAll calls below give the containers the same values. If the two differed, an element could
  // read as one default and be enumerated against another.
  nodeDefaultValue = NodeT::defaultValue();
  edgeDefaultValue = EdgeT::defaultValue();
  nodeValues.setAll(NodeT::defaultValue());
  edgeValues.setAll(EdgeT::defaultValue());
  this->metaValueCalculator = nullptr;
}

// --- single elements ---

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::erase(const node n) {
  // Goes through the typed setter, so an erased node is announced like any other change and reads
  // as the current default afterwards.
  setNodeValue(n, nodeDefaultValue);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::erase(const edge e) {
  setEdgeValue(e, edgeDefaultValue);
}

template <class NodeT, class EdgeT, class BaseT>
template <class E>
bool VMR_ABSTRACT_PROPERTY::copyElement(const E dst, const E src, PropertyInterface *source,
                                        bool onlyNonDefault) {
  // Only a property of this same template instance matches. A null source or one with other type
  // classes gives null here, and the call answers false with nothing written.
  AbstractProperty *from = dynamic_cast<AbstractProperty *>(source);
  if (from == nullptr)
    return false;
  // Filled in by get below, which tells along with the value whether src has one of its own or
  // merely reads as the default.
  bool notDefault = false;
  // A reference into the source for strings and lists: storing copies it
  // before anything is released, so even dst == src on this very property is
  // safe.
  decltype(auto) value = from->valuesOf(src).get(src.id, notDefault);
  // The destination keeps its value in this case. The answer false is therefore shared by a source
  // of the wrong type and a source element at its default.
  if (onlyNonDefault && !notDefault)
    return false;
  assign(dst, value);
  return true;
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::copy(const node dst, const node src, PropertyInterface *source,
                                 bool onlyNonDefault) {
  return copyElement(dst, src, source, onlyNonDefault);
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::copy(const edge dst, const edge src, PropertyInterface *source,
                                 bool onlyNonDefault) {
  return copyElement(dst, src, source, onlyNonDefault);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::copy(PropertyInterface *source) {
  AbstractProperty *from = dynamic_cast<AbstractProperty *>(source);
  // A null source or one of another instance is ignored without a sign to the caller; otherwise
  // the assignment operator below does the work, notifications included.
  if (from != nullptr)
    *this = *from;
}

// --- text forms ---

template <class NodeT, class EdgeT, class BaseT>
template <class TypeClass, class Apply>
bool VMR_ABSTRACT_PROPERTY::parseThen(const std::string &text, Apply apply) {
  // Parsing goes into a local value and apply runs only after it succeeds, so text that cannot be
  // read changes nothing and triggers no notification.
  typename TypeClass::RealType value = typename TypeClass::RealType();
  if (!TypeClass::fromString(value, text))
    return false;
  apply(value);
  return true;
}

template <class NodeT, class EdgeT, class BaseT>
std::string VMR_ABSTRACT_PROPERTY::getNodeStringValue(const node n) const {
  return NodeT::toString(getNodeValue(n));
}

template <class NodeT, class EdgeT, class BaseT>
std::string VMR_ABSTRACT_PROPERTY::getEdgeStringValue(const edge e) const {
  return EdgeT::toString(getEdgeValue(e));
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::setNodeStringValue(const node n, const std::string &text) {
  // The lambda may capture n by reference because parseThen calls it before returning and does not
  // keep it.
  return parseThen<NodeT>(text, [&](const NodeValue &v) { setNodeValue(n, v); });
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::setEdgeStringValue(const edge e, const std::string &text) {
  return parseThen<EdgeT>(text, [&](const EdgeValue &v) { setEdgeValue(e, v); });
}

template <class NodeT, class EdgeT, class BaseT>
std::string VMR_ABSTRACT_PROPERTY::getNodeDefaultStringValue() const {
  return NodeT::toString(getNodeDefaultValue());
}

template <class NodeT, class EdgeT, class BaseT>
std::string VMR_ABSTRACT_PROPERTY::getEdgeDefaultStringValue() const {
  return EdgeT::toString(getEdgeDefaultValue());
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::setAllNodeStringValue(const std::string &text) {
  // One parsed text becomes both the new default and the value of every node, since
  // setAllNodeValue replaces the two together.
  return parseThen<NodeT>(text, [&](const NodeValue &v) { setAllNodeValue(v); });
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::setAllEdgeStringValue(const std::string &text) {
  return parseThen<EdgeT>(text, [&](const EdgeValue &v) { setAllEdgeValue(v); });
}

// --- value boxes ---

template <class NodeT, class EdgeT, class BaseT>
DataMem *VMR_ABSTRACT_PROPERTY::getNodeDefaultDataMemValue() const {
  // The box is newly allocated for each call and holds its own copy of the value; the caller has
  // to delete it.
  return new TypedValueContainer<NodeValue>(getNodeDefaultValue());
}

template <class NodeT, class EdgeT, class BaseT>
DataMem *VMR_ABSTRACT_PROPERTY::getEdgeDefaultDataMemValue() const {
  return new TypedValueContainer<EdgeValue>(getEdgeDefaultValue());
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setAllNodeDataMemValue(const DataMem *box) {
  // The cast is unchecked: box must be non-null and hold exactly a NodeValue, as the boxes made by
  // the getters here do. The same holds for the other setters that take a box.
  setAllNodeValue(static_cast<const TypedValueContainer<NodeValue> *>(box)->value);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setAllEdgeDataMemValue(const DataMem *box) {
  setAllEdgeValue(static_cast<const TypedValueContainer<EdgeValue> *>(box)->value);
}

template <class NodeT, class EdgeT, class BaseT>
DataMem *VMR_ABSTRACT_PROPERTY::getNodeDataMemValue(const node n) const {
  return new TypedValueContainer<NodeValue>(getNodeValue(n));
}

template <class NodeT, class EdgeT, class BaseT>
DataMem *VMR_ABSTRACT_PROPERTY::getEdgeDataMemValue(const edge e) const {
  return new TypedValueContainer<EdgeValue>(getEdgeValue(e));
}

template <class NodeT, class EdgeT, class BaseT>
template <class E>
DataMem *VMR_ABSTRACT_PROPERTY::boxIfStored(const E e) const {
  bool notDefault = false;
  // decltype(auto) keeps a reference when get returns one, so a long string or list is copied
  // once, into the box, and not at all when the element is at its default.
  decltype(auto) value = valuesOf(e).get(e.id, notDefault);
  // Null stands for an element at its default, which spares the caller an allocation and a
  // comparison; a box that is returned belongs to the caller.
  return notDefault ? new TypedValueContainer<ValueOf<E>>(value) : nullptr;
}

template <class NodeT, class EdgeT, class BaseT>
DataMem *VMR_ABSTRACT_PROPERTY::getNonDefaultDataMemValue(const node n) const {
  return boxIfStored(n);
}

template <class NodeT, class EdgeT, class BaseT>
DataMem *VMR_ABSTRACT_PROPERTY::getNonDefaultDataMemValue(const edge e) const {
  return boxIfStored(e);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setNodeDataMemValue(const node n, const DataMem *box) {
  setNodeValue(n, static_cast<const TypedValueContainer<NodeValue> *>(box)->value);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setEdgeDataMemValue(const edge e, const DataMem *box) {
  setEdgeValue(e, static_cast<const TypedValueContainer<EdgeValue> *>(box)->value);
}

// --- enumeration ---

template <class NodeT, class EdgeT, class BaseT>
template <class E>
Iterator<E> *VMR_ABSTRACT_PROPERTY::nonDefaultElements(const Graph *g) const {
  // The ids come from the container, by asking for those whose value is not the default. The
  // unique_ptr frees this iterator if building the filter below throws.
  std::unique_ptr<Iterator<E>> ids(
      new UINTIterator<E>(valuesOf(E()).findAllValues(defaultOf(E()), false)));
  // An unnamed property always filters, by its own graph when given none (a
  // null filter lets everything through); a named one only for another graph.
  const bool unnamed = this->propertyName.empty();
  // Example: a named property of graph A asked with null or with A returns the ids as they are;
  // asked with graph B, it goes on to keep only the elements of B.
  if (!unnamed && (g == nullptr || g == this->graph))
    return ids.release();
  const Graph *filter = unnamed && g == nullptr ? this->graph : g;
  Iterator<E> *filtered = new GraphEltIterator<E>(filter, ids.get());
  // Given up only after the constructor has succeeded: from here the filtering iterator holds the
  // ids, and releasing earlier would leak them if the allocation failed.
  ids.release();
  return filtered;
}

template <class NodeT, class EdgeT, class BaseT>
Iterator<node> *VMR_ABSTRACT_PROPERTY::getNonDefaultValuatedNodes(const Graph *g) const {
  return nonDefaultElements<node>(g);
}

template <class NodeT, class EdgeT, class BaseT>
unsigned int VMR_ABSTRACT_PROPERTY::numberOfNonDefaultValuatedNodes() const {
  // Counts in the container without a graph filter, so for an unnamed property the number can
  // exceed what its iterator yields.
  return nodeValues.countNonDefault();
}

template <class NodeT, class EdgeT, class BaseT>
Iterator<edge> *VMR_ABSTRACT_PROPERTY::getNonDefaultValuatedEdges(const Graph *g) const {
  return nonDefaultElements<edge>(g);
}

template <class NodeT, class EdgeT, class BaseT>
unsigned int VMR_ABSTRACT_PROPERTY::numberOfNonDefaultValuatedEdges() const {
  return edgeValues.countNonDefault();
}

// --- binary forms ---

template <class NodeT, class EdgeT, class BaseT>
template <class E>
bool VMR_ABSTRACT_PROPERTY::readDefault(std::istream &is) {
  // Read into a local first, so a stream that fails halfway leaves the old default and all stored
  // values as they were.
  ValueOf<E> value = ValueOf<E>();
  if (!TypeOf<E>::readb(is, value))
    return false;
  ValueOf<E> &kept = defaultOf(E());
  kept = std::move(value);
  // setAll discards the individual values, so a loader has to read the default before the values
  // of single elements. No observer is told, unlike with setAllNodeValue and setAllEdgeValue.
  valuesOf(E()).setAll(kept);
  return true;
}

template <class NodeT, class EdgeT, class BaseT>
template <class E>
bool VMR_ABSTRACT_PROPERTY::readValue(std::istream &is, const E e) {
  ValueOf<E> value = ValueOf<E>();
  if (!TypeOf<E>::readb(is, value))
    return false;
  // Stored directly, without the notifications of the typed setters. A failed read returns before
  // this point and the element keeps its former value.
  valuesOf(e).set(e.id, std::move(value));
  return true;
}

template <class NodeT, class EdgeT, class BaseT>
unsigned int VMR_ABSTRACT_PROPERTY::nodeValueSize() const {
  return NodeT::valueSize();
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::writeNodeDefaultValue(std::ostream &os) const {
  NodeT::writeb(os, nodeDefaultValue);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::writeNodeValue(std::ostream &os, const node n) const {
  NodeT::writeb(os, nodeValues.get(n.id));
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::readNodeDefaultValue(std::istream &is) {
  return readDefault<node>(is);
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::readNodeValue(std::istream &is, const node n) {
  return readValue(is, n);
}

template <class NodeT, class EdgeT, class BaseT>
unsigned int VMR_ABSTRACT_PROPERTY::edgeValueSize() const {
  return EdgeT::valueSize();
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::writeEdgeDefaultValue(std::ostream &os) const {
  EdgeT::writeb(os, edgeDefaultValue);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::writeEdgeValue(std::ostream &os, const edge e) const {
  EdgeT::writeb(os, edgeValues.get(e.id));
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::readEdgeDefaultValue(std::istream &is) {
  return readDefault<edge>(is);
}

template <class NodeT, class EdgeT, class BaseT>
bool VMR_ABSTRACT_PROPERTY::readEdgeValue(std::istream &is, const edge e) {
  return readValue(is, e);
}

template <class NodeT, class EdgeT, class BaseT>
template <class E>
typename PropertyInterface::RecordWalk
VMR_ABSTRACT_PROPERTY::writeValueRecords(ValueRecordSink &sink, unsigned int idLimit) const {
  typedef typename PropertyInterface::RecordWalk Walk;
  // The number of records is needed before the walk because the sink receives it first. The count
  // and the walks use the same idLimit, so they cover the same elements as long as the property
  // does not change in between.
  const unsigned int records = valuesOf(E()).countNonDefaultBelow(idLimit);
  if (!sink.begin(records))
    return Walk::Stopped;
  bool walked;
  // if constexpr leaves the other branch uninstantiated, so a type class without binarySize or the
  // in-memory writeb still compiles.
  if constexpr (HasMemoryImageWrite<TypeOf<E>>::value)
    walked = writeImageRecords<E>(sink, idLimit, records);
  else
    walked = writeStreamedRecords<E>(sink, idLimit);
  return walked ? Walk::Done : Walk::Stopped;
}

// Each record is put in place: the id, then the value by the type class.
// The block starts as large as the records need, up to RECORD_BLOCK_BYTES,
// so that the walks of many small properties cost little. A record larger
// than the room left moves on to the next block, which grows for a value
// larger than a block.
template <class NodeT, class EdgeT, class BaseT>
template <class E>
bool VMR_ABSTRACT_PROPERTY::writeImageRecords(ValueRecordSink &sink, unsigned int idLimit,
                                              unsigned int records) const {
  const std::size_t fixedSize = TypeOf<E>::valueSize();
  // Each record has 4 bytes of id before its value. Ten records of a 12-byte value give 10 * (4 +
  // 12) = 160 bytes, an exact size; when the value size varies, 16 bytes a record is only a first
  // guess that the walk corrects.
  const std::size_t expected = fixedSize != 0 ? records * (4 + fixedSize) : records * 16ull;
  std::vector<char> block(std::min(expected, RECORD_BLOCK_BYTES));
  std::size_t used = 0;
  unsigned int inBlock = 0;
  // The counters restart whatever the sink answers, and the same memory is filled again by later
  // records, so the sink must be finished with the bytes when take returns.
  const auto handOn = [&] {
    const bool taken = sink.take(block.data(), used, inBlock);
    used = 0;
    inBlock = 0;
    return taken;
  };
  const bool walked =
      valuesOf(E()).forEachNonDefault(idLimit, [&](unsigned int id, const auto &value) {
        const std::size_t size = 4 + TypeOf<E>::binarySize(value);
        // A block still below the limit grows before anything is handed on. With 160 bytes, 150
        // used and a record of 40, the larger of 320 and 190 is chosen, capped at
        // RECORD_BLOCK_BYTES; resize keeps the records already written.
        if (block.size() - used < size && block.size() < RECORD_BLOCK_BYTES)
          block.resize(std::min(std::max(2 * block.size(), used + size), RECORD_BLOCK_BYTES));
        // Still too little room means that the block has reached the limit or that the record
        // alone exceeds it. Handing on first sets used to 0, so the record then starts at the
        // front and the block needs to be no larger than that one record.
        if (block.size() - used < size) {
          if (inBlock > 0 && !handOn())
            return false;
          if (block.size() < size)
            block.resize(size);
        }
        // Taken only after any resize, which may move the bytes and would leave an earlier pointer
        // dangling.
        char *const at = block.data() + used;
        writeRaw(at, std::uint32_t(id));
        TypeOf<E>::writeb(at + 4, value);
        used += size;
        // The record is counted before the test, so a handed-on block includes it. While both
        // limits leave room the walk goes on; once either is reached, the sink's answer decides
        // whether it continues.
        return (++inBlock < RECORDS_PER_BLOCK && used < RECORD_BLOCK_BYTES) || handOn();
      });
  // Hands on the last, partly filled block. A stopped walk sends nothing more, and an empty block
  // is never passed to the sink.
  return walked && (inBlock == 0 || handOn());
}

template <class NodeT, class EdgeT, class BaseT>
template <class E>
bool VMR_ABSTRACT_PROPERTY::writeStreamedRecords(ValueRecordSink &sink,
                                                 unsigned int idLimit) const {
  ValueRecordBuffer block;
  // The stream formats into block and holds no bytes of its own, so ids put directly into the
  // buffer and values written through the stream stay in order.
  std::ostream os(&block);
  unsigned int inBlock = 0;
  const auto handOn = [&] {
    const bool taken = sink.take(block.data(), block.size(), inBlock);
    block.clear();
    inBlock = 0;
    return taken;
  };
  const bool walked =
      valuesOf(E()).forEachNonDefault(idLimit, [&](unsigned int id, const auto &value) {
        block.putU32(id);
        TypeOf<E>::writeb(os, value);
        // The size is tested after the value is written, because its length is not known
        // beforehand; a block can thus exceed RECORD_BLOCK_BYTES by part of its last record.
        return (++inBlock < RECORDS_PER_BLOCK && block.size() < RECORD_BLOCK_BYTES) || handOn();
      });
  return walked && (inBlock == 0 || handOn());
}

template <class NodeT, class EdgeT, class BaseT>
typename PropertyInterface::RecordWalk
VMR_ABSTRACT_PROPERTY::writeNodeValueRecords(ValueRecordSink &sink, unsigned int idLimit) const {
  return writeValueRecords<node>(sink, idLimit);
}

template <class NodeT, class EdgeT, class BaseT>
typename PropertyInterface::RecordWalk
VMR_ABSTRACT_PROPERTY::writeEdgeValueRecords(ValueRecordSink &sink, unsigned int idLimit) const {
  return writeValueRecords<edge>(sink, idLimit);
}

// --- meta values ---

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::computeMetaValue(node metaNode, Graph *subGraph, Graph *metaGraph) {
  // Only calculators of this instance are ever stored (setMetaValueCalculator).
  if (this->metaValueCalculator != nullptr)
    static_cast<MetaValueCalculator *>(this->metaValueCalculator)
        ->computeMetaValue(this, metaNode, subGraph, metaGraph);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::computeMetaValue(edge metaEdge, Iterator<edge> *edges,
                                             Graph *metaGraph) {
  if (this->metaValueCalculator != nullptr)
    static_cast<MetaValueCalculator *>(this->metaValueCalculator)
        ->computeMetaValue(this, metaEdge, edges, metaGraph);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setMetaValueCalculator(
    PropertyInterface::MetaValueCalculator *calculator) {
  // Null is accepted and removes the calculator. Any other object must be a calculator of this
  // instance, because computeMetaValue casts it later without a check.
  if (calculator != nullptr && dynamic_cast<MetaValueCalculator *>(calculator) == nullptr) {
    warning() << "Warning : " << __PRETTY_FUNCTION__ << " ... invalid conversion of "
              << typeid(PropertyInterface::MetaValueCalculator *).name() << "into "
              << typeid(MetaValueCalculator *).name() << '\n'
              << std::flush;
    // The process ends here rather than at some later call through a wrongly typed pointer. The
    // message is flushed first because abort need not flush open streams.
    std::abort();
  }
  this->metaValueCalculator = calculator;
}

// --- comparison ---

template <class NodeT, class EdgeT, class BaseT>
template <class V>
int VMR_ABSTRACT_PROPERTY::order(const V &a, const V &b) {
  // std::less gives pointers (graph values) a total order too.
  if (std::less<V>()(a, b))
    return -1;
  // Equality is the type's own, which may be tolerant: Coord components 1 and 1.0001 differ by
  // less than VECTOR_EPSILON, so neither is less and the result is 0. A NaN of a plain floating
  // type is neither less nor equal, which gives 1 in both directions.
  if (a == b)
    return 0;
  return 1;
}

template <class NodeT, class EdgeT, class BaseT>
int VMR_ABSTRACT_PROPERTY::compare(const node n1, const node n2) const {
  NodeReturn first = getNodeValue(n1);
  NodeReturn second = getNodeValue(n2);
  // V is named explicitly so that the comparison uses the stored value type, whether getNodeValue
  // returns a value or a reference.
  return order<NodeValue>(first, second);
}

template <class NodeT, class EdgeT, class BaseT>
int VMR_ABSTRACT_PROPERTY::compare(const edge e1, const edge e2) const {
  EdgeReturn first = getEdgeValue(e1);
  EdgeReturn second = getEdgeValue(e2);
  return order<EdgeValue>(first, second);
}

// --- typed values ---

template <class NodeT, class EdgeT, class BaseT>
typename VMR_ABSTRACT_PROPERTY::NodeValue VMR_ABSTRACT_PROPERTY::getNodeDefaultValue() const {
  return nodeDefaultValue;
}

template <class NodeT, class EdgeT, class BaseT>
typename VMR_ABSTRACT_PROPERTY::EdgeValue VMR_ABSTRACT_PROPERTY::getEdgeDefaultValue() const {
  return edgeDefaultValue;
}

template <class NodeT, class EdgeT, class BaseT>
typename VMR_ABSTRACT_PROPERTY::NodeReturn VMR_ABSTRACT_PROPERTY::getNodeValue(const node n) const {
  return nodeValues.get(n.id);
}

template <class NodeT, class EdgeT, class BaseT>
typename VMR_ABSTRACT_PROPERTY::EdgeReturn VMR_ABSTRACT_PROPERTY::getEdgeValue(const edge e) const {
  return edgeValues.get(e.id);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setNodeValue(const node n, const NodeValue &v) {
  // The order matters to observers: during the first call the node still reads as its old value,
  // during the last as the new one.
  this->notifyBeforeSetNodeValue(n);
  nodeValues.set(n.id, v);
  this->notifyAfterSetNodeValue(n);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setEdgeValue(const edge e, const EdgeValue &v) {
  this->notifyBeforeSetEdgeValue(e);
  edgeValues.set(e.id, v);
  this->notifyAfterSetEdgeValue(e);
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setAllNodeValue(const NodeValue &v) {
  // Afterwards no node has a value of its own, and erase restores v, because the default is
  // replaced as well.
  this->notifyBeforeSetAllNodeValue();
  nodeDefaultValue = v;
  // v may be a reference to a stored value that setAll is about to release;
  // the copy just made is not.
  nodeValues.setAll(nodeDefaultValue);
  this->notifyAfterSetAllNodeValue();
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::setAllEdgeValue(const EdgeValue &v) {
  this->notifyBeforeSetAllEdgeValue();
  edgeDefaultValue = v;
  // Passes the field rather than v, which may refer to a stored edge value that setAll releases.
  edgeValues.setAll(edgeDefaultValue);
  this->notifyAfterSetAllEdgeValue();
}

// --- assignment ---

template <class NodeT, class EdgeT, class BaseT>
template <class E>
void VMR_ABSTRACT_PROPERTY::copyEach(Iterator<E> *elements, AbstractProperty &source,
                                     const Graph *commonWith) {
  // Takes ownership of the iterator, so it is freed at the end and also when an assignment throws.
  std::unique_ptr<Iterator<E>> it(elements);
  while (it->hasNext()) {
    const E e = it->next();
    // A null commonWith means that every element of the iterator is copied; otherwise elements
    // outside that graph are skipped and keep their values here.
    if (commonWith == nullptr || belongsTo(*commonWith, e))
      assign(e, source.valueOf(e));
  }
}

template <class NodeT, class EdgeT, class BaseT>
VMR_ABSTRACT_PROPERTY &VMR_ABSTRACT_PROPERTY::operator=(AbstractProperty &source) {
  // Without this test, setting the defaults below would discard the very values that are to be
  // copied.
  if (&source == this)
    return *this;
  // A property without a graph takes over the source's, which also sends it down the same-graph
  // path below.
  if (this->graph == nullptr)
    this->graph = source.graph;
  if (this->graph == source.graph) {
    // The defaults must come first, since setting them clears all individual values. After that
    // only the source's non-default elements need copying, and the rest already read correctly.
    setAllNodeValue(source.getNodeDefaultValue());
    setAllEdgeValue(source.getEdgeDefaultValue());
    copyEach(source.getNonDefaultValuatedNodes(nullptr), source, nullptr);
    copyEach(source.getNonDefaultValuatedEdges(nullptr), source, nullptr);
  } else {
    // With different graphs only shared elements change, and the defaults here stay. If this graph
    // has nodes 1, 2, 3 and the source's has 2, 3, 4, nodes 2 and 3 take the source's values, even
    // where those are its default, and node 1 keeps its own. A source without a graph restricts
    // nothing.
    copyEach(this->graph->nodeIterator(), source, source.graph);
    copyEach(this->graph->edgeIterator(), source, source.graph);
  }
  // Called last on both paths, so the handler finds the values already copied; self-assignment
  // does not reach it.
  clone_handler(source);
  return *this;
}

template <class NodeT, class EdgeT, class BaseT>
void VMR_ABSTRACT_PROPERTY::clone_handler(AbstractProperty &) {}

#undef VMR_ABSTRACT_PROPERTY

} // namespace vmr
