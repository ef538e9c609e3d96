#ifndef VEMRA_ABSTRACTPROPERTY_H
#define VEMRA_ABSTRACTPROPERTY_H

#include <iosfwd>
#include <string>
#include <type_traits>

#include <vemra/DataMem.h>
#include <vemra/ElementId.h>
#include <vemra/Graph.h>
#include <vemra/Iterator.h>
#include <vemra/MutableContainer.h>
#include <vemra/PropertyInterface.h>
#include <vemra/detail/StoredType.h>

namespace vmr {

/// One value of a fixed type for every node and every edge of a graph, with
/// one default for nodes and one for edges. NodeT and EdgeT are type classes
/// (classes of static operations: defaultValue, toString/fromString,
/// readb/writeb, valueSize); BaseT is PropertyInterface or a class derived
/// from it.
///
/// Values live in two MutableContainers, which store only values that differ
/// from their default; the defaults kept here always equal the ones inside
/// the containers. Every typed setter tells the observers before and after
/// the change, even when nothing changes; the binary readers change values
/// silently, so that filling a property from a file costs no observer
/// traffic. Ids are not checked against the graph.
///
/// The order of the virtual operations is part of the interface: the
/// operations of PropertyInterface, then the typed ones introduced here
/// (getNodeDefaultValue ... clone_handler). clonePrototype and getTypename
/// are left to the concrete classes.
template <class NodeT, class EdgeT, class BaseT = PropertyInterface>
class AbstractProperty : public BaseT {
public:
  /// The type classes of the node and edge values.
  typedef NodeT NodeTypeClass;
  typedef EdgeT EdgeTypeClass;
  typedef typename NodeT::RealType NodeValue;
  typedef typename EdgeT::RealType EdgeValue;
  typedef typename StoredType<NodeValue>::ReturnedConstValue NodeReturn;
  typedef typename StoredType<EdgeValue>::ReturnedConstValue EdgeReturn;

  /// The calculator of meta values for this very instance; a calculator made
  /// for another instance is refused by setMetaValueCalculator.
  class MetaValueCalculator : public PropertyInterface::MetaValueCalculator {
  public:
    virtual void computeMetaValue(AbstractProperty *property, node metaNode, Graph *subGraph,
                                  Graph *metaGraph);
    virtual void computeMetaValue(AbstractProperty *property, edge metaEdge,
                                  Iterator<edge> *edges, Graph *metaGraph);
  };

  /// Not registered anywhere: the graph's getLocalProperty does that.
  AbstractProperty(Graph *graph, std::string name);
  ~AbstractProperty() override = default;

  // --- single elements ---

  /// Back to the default, with the notifications of setNodeValue.
  void erase(const node n) override;
  void erase(const edge e) override;
  /// dst receives the value src holds in source, read straight from its
  /// container. False, with nothing changed or notified, for a null source,
  /// a source of another instance, or (onlyNonDefault) a src holding the
  /// source's default.
  bool copy(const node dst, const node src, PropertyInterface *source,
            bool onlyNonDefault = false) override;
  bool copy(const edge dst, const edge src, PropertyInterface *source,
            bool onlyNonDefault = false) override;
  /// Assigns a property of this same instance (operator=). A null source or
  /// one of another instance leaves this property unchanged.
  void copy(PropertyInterface *source) override;

  // --- text forms; the setters refuse text that does not parse, changing
  // and telling nothing ---

  std::string getNodeStringValue(const node n) const override;
  std::string getEdgeStringValue(const edge e) const override;
  bool setNodeStringValue(const node n, const std::string &text) override;
  bool setEdgeStringValue(const edge e, const std::string &text) override;
  std::string getNodeDefaultStringValue() const override;
  std::string getEdgeDefaultStringValue() const override;
  bool setAllNodeStringValue(const std::string &text) override;
  bool setAllEdgeStringValue(const std::string &text) override;

  // --- value boxes: handed out new, owned by the caller; boxes passed in are
  // only read and must be TypedValueContainers of the value type ---

  DataMem *getNodeDefaultDataMemValue() const override;
  DataMem *getEdgeDefaultDataMemValue() const override;
  void setAllNodeDataMemValue(const DataMem *box) override;
  void setAllEdgeDataMemValue(const DataMem *box) override;
  DataMem *getNodeDataMemValue(const node n) const override;
  DataMem *getEdgeDataMemValue(const edge e) const override;
  /// Null, allocating nothing, when the element holds no value of its own.
  DataMem *getNonDefaultDataMemValue(const node n) const override;
  DataMem *getNonDefaultDataMemValue(const edge e) const override;
  void setNodeDataMemValue(const node n, const DataMem *box) override;
  void setEdgeDataMemValue(const edge e, const DataMem *box) override;

  // --- enumeration ---

  /// A new iterator, owned by the caller, over the nodes holding a value of
  /// their own, in the container's order. A named property filters only
  /// when asked for a graph other than its own; an unnamed one always
  /// filters, by g or else by its own graph (nothing when both are null).
  Iterator<node> *getNonDefaultValuatedNodes(const Graph *g = nullptr) const override;
  /// Never restricted to a graph; one read.
  unsigned int numberOfNonDefaultValuatedNodes() const override;
  Iterator<edge> *getNonDefaultValuatedEdges(const Graph *g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedEdges() const override;

  // --- binary forms; the readers send no notification and, on a failed
  // read, change nothing and leave the stream failed ---

  /// Bytes of one value, 0 when that varies.
  unsigned int nodeValueSize() const override;
  void writeNodeDefaultValue(std::ostream &os) const override;
  void writeNodeValue(std::ostream &os, const node n) const override;
  /// The value read becomes the default of every node.
  bool readNodeDefaultValue(std::istream &is) override;
  bool readNodeValue(std::istream &is, const node n) override;
  unsigned int edgeValueSize() const override;
  void writeEdgeDefaultValue(std::ostream &os) const override;
  void writeEdgeValue(std::ostream &os, const edge e) const override;
  bool readEdgeDefaultValue(std::istream &is) override;
  bool readEdgeValue(std::istream &is, const edge e) override;
  /// One walk of the container, in blocks of at most RECORDS_PER_BLOCK
  /// records or about RECORD_BLOCK_BYTES bytes; each value is encoded with
  /// the type class's writeb, so the records hold exactly what
  /// writeNodeValue / writeEdgeValue write.
  typename PropertyInterface::RecordWalk writeNodeValueRecords(ValueRecordSink &sink,
                                                               unsigned int idLimit) const override;
  typename PropertyInterface::RecordWalk writeEdgeValueRecords(ValueRecordSink &sink,
                                                               unsigned int idLimit) const override;

  // --- meta values ---

  /// Hands the arguments on to the calculator, if any.
  void computeMetaValue(node metaNode, Graph *subGraph, Graph *metaGraph) override;
  void computeMetaValue(edge metaEdge, Iterator<edge> *edges, Graph *metaGraph) override;
  /// Null or a calculator of this instance (or derived) is stored; anything
  /// else writes one line to warning() and aborts the process. The former
  /// calculator is neither deleted nor told.
  void setMetaValueCalculator(PropertyInterface::MetaValueCalculator *calculator) override;

  /// -1, 0 or 1 as the first value is less than, equal to, or neither less
  /// than nor equal to the second (a NaN makes it 1).
  int compare(const node n1, const node n2) const override;
  int compare(const edge e1, const edge e2) const override;

  // --- typed values ---

  virtual NodeValue getNodeDefaultValue() const;
  virtual EdgeValue getEdgeDefaultValue() const;
  /// For strings and lists a reference into the container, valid until the
  /// element or the whole property next changes.
  virtual NodeReturn getNodeValue(const node n) const;
  virtual EdgeReturn getEdgeValue(const edge e) const;
  /// A value equal to the default drops what was stored; both notifications
  /// are sent in any case.
  virtual void setNodeValue(const node n, const NodeValue &v);
  virtual void setEdgeValue(const edge e, const EdgeValue &v);
  /// v becomes the default of every node and every stored node value goes;
  /// one before/after pair, no per-node notification.
  virtual void setAllNodeValue(const NodeValue &v);
  virtual void setAllEdgeValue(const EdgeValue &v);

  /// Same graph (or this one had none and takes the source's): the source's
  /// defaults, then its non-default values one by one. Different graphs:
  /// this property keeps its defaults and every element of its graph that the
  /// source's graph also holds receives the source's value (a source without
  /// a graph counts as holding every element). Ends with clone_handler.
  /// Assigning a property to itself does nothing at all.
  virtual AbstractProperty &operator=(AbstractProperty &source);
  /// The last step of operator=, for derived classes to complete it.
  virtual void clone_handler(AbstractProperty &source);

protected:
  MutableContainer<NodeValue> nodeValues;
  MutableContainer<EdgeValue> edgeValues;
  NodeValue nodeDefaultValue;
  EdgeValue edgeDefaultValue;

private:
  // Node and edge twins differ only in the container, the default, the type
  // class and the typed operations they use; these pick them by element kind
  // so that the twins share one body.
  template <class E>
  using TypeOf = typename std::conditional<std::is_same<E, node>::value, NodeT, EdgeT>::type;
  template <class E>
  using ValueOf = typename TypeOf<E>::RealType;

  MutableContainer<NodeValue> &valuesOf(node) { return nodeValues; }
  MutableContainer<EdgeValue> &valuesOf(edge) { return edgeValues; }
  const MutableContainer<NodeValue> &valuesOf(node) const { return nodeValues; }
  const MutableContainer<EdgeValue> &valuesOf(edge) const { return edgeValues; }
  NodeValue &defaultOf(node) { return nodeDefaultValue; }
  EdgeValue &defaultOf(edge) { return edgeDefaultValue; }
  const NodeValue &defaultOf(node) const { return nodeDefaultValue; }
  const EdgeValue &defaultOf(edge) const { return edgeDefaultValue; }
  NodeReturn valueOf(const node n) const { return getNodeValue(n); }
  EdgeReturn valueOf(const edge e) const { return getEdgeValue(e); }
  void assign(const node n, const NodeValue &v) { setNodeValue(n, v); }
  void assign(const edge e, const EdgeValue &v) { setEdgeValue(e, v); }
  static bool belongsTo(const Graph &g, const node n) { return g.containsNode(n); }
  static bool belongsTo(const Graph &g, const edge e) { return g.containsEdge(e); }

  template <class E>
  bool copyElement(const E dst, const E src, PropertyInterface *source, bool onlyNonDefault);
  template <class E>
  bool readDefault(std::istream &is);
  template <class E>
  bool readValue(std::istream &is, const E e);
  template <class E>
  DataMem *boxIfStored(const E e) const;
  template <class E>
  typename PropertyInterface::RecordWalk writeValueRecords(ValueRecordSink &sink,
                                                           unsigned int idLimit) const;
  /// The walk's two ways: values with a memory image are put straight into
  /// a block of records; the others go through a stream over one.
  template <class E>
  bool writeImageRecords(ValueRecordSink &sink, unsigned int idLimit,
                         unsigned int records) const;
  template <class E>
  bool writeStreamedRecords(ValueRecordSink &sink, unsigned int idLimit) const;
  static constexpr unsigned int RECORDS_PER_BLOCK = 4096;
  static constexpr std::size_t RECORD_BLOCK_BYTES = 64 * 1024;
  template <class E>
  Iterator<E> *nonDefaultElements(const Graph *g) const;
  /// Gives each element the iterator yields (which is deleted) the source's
  /// value, skipping those commonWith lacks when it is non-null.
  template <class E>
  void copyEach(Iterator<E> *elements, AbstractProperty &source, const Graph *commonWith);

  /// Parses text with TypeClass and, when it parses, hands the value to apply.
  template <class TypeClass, class Apply>
  static bool parseThen(const std::string &text, Apply apply);
  template <class V>
  static int order(const V &a, const V &b);
};

} // namespace vmr

#include <vemra/cxx/AbstractProperty.cxx>

#endif
