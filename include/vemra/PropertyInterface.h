#ifndef VEMRA_PROPERTYINTERFACE_H
#define VEMRA_PROPERTYINTERFACE_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <streambuf>
#include <string>
#include <vector>

#include <vemra/ElementId.h>
#include <vemra/Iterator.h>
#include <vemra/Observable.h>

namespace vmr {

class Graph;
struct DataMem;

/// Receives the non-default values of a property as binary records, by
/// ascending element id: each record is the id in four little-endian bytes
/// followed by the value exactly as writeNodeValue / writeEdgeValue writes
/// it. The records come in blocks, so that a writer pays one call per block
/// rather than per value.
class ValueRecordSink {
public:
  virtual ~ValueRecordSink() {}
  /// Called once before any block, with the number of records to come.
  /// False stops the walk.
  virtual bool begin(unsigned int records) = 0;
  /// size bytes holding count whole records; false stops the walk.
  virtual bool take(const char *bytes, std::size_t size, unsigned int count) = 0;
};

/// An output stream buffer over memory that grows as it is written: the
/// block of records a property encodes before handing it to a sink.
class ValueRecordBuffer : public std::streambuf {
public:
  ValueRecordBuffer();
  ValueRecordBuffer(const ValueRecordBuffer &) = delete;
  ValueRecordBuffer &operator=(const ValueRecordBuffer &) = delete;

  const char *data() const { return pbase(); }
  std::size_t size() const { return std::size_t(pptr() - pbase()); }
  void clear() { setp(bytes.data(), bytes.data() + bytes.size()); }
  /// Four little-endian bytes, put straight in.
  void putU32(std::uint32_t value) {
    if (epptr() - pptr() < 4)
      grow(4);
    char *at = pptr();
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8 & 0xFF);
    at[2] = char(value >> 16 & 0xFF);
    at[3] = char(value >> 24 & 0xFF);
    pbump(4);
  }

protected:
  int_type overflow(int_type c) override;
  /// Inline, as a fixed-size value arrives here once per record: a few bytes
  /// copied in place, without a call into the library.
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    if (n <= 16 && epptr() - pptr() >= n) {
      char *at = pptr();
      for (std::streamsize i = 0; i < n; ++i)
        at[i] = s[i];
      pbump(int(n));
      return n;
    }
    return putLarge(s, n);
  }

private:
  /// Makes room for at least more bytes beyond those written.
  void grow(std::size_t more);
  /// pbump for counts beyond an int (a single string may exceed one).
  void advance(std::size_t count);
  std::streamsize putLarge(const char *s, std::streamsize n);
  std::vector<char> bytes;
};

/// The generic face of every property: values of nodes and edges of one graph
/// reached without knowing their type, as strings, value boxes or bytes. The
/// typed template (AbstractProperty) implements every pure operation. The
/// order of the virtual operations is part of the interface; keep it.
class PropertyInterface : public Observable {
public:
  /// Computes the value of a meta node or meta edge; one class per property
  /// value type derives from it.
  class MetaValueCalculator {
  public:
    virtual ~MetaValueCalculator() {}
  };

  PropertyInterface();
  ~PropertyInterface() override;

  virtual void erase(const node n) = 0;
  virtual void erase(const edge e) = 0;
  virtual bool copy(const node dst, const node src, PropertyInterface *source,
                    bool onlyNonDefault = false) = 0;
  virtual bool copy(const edge dst, const edge src, PropertyInterface *source,
                    bool onlyNonDefault = false) = 0;
  virtual void copy(PropertyInterface *source) = 0;
  /// A new empty property of the same class, registered nowhere.
  virtual PropertyInterface *clonePrototype(Graph *graph, const std::string &name) const = 0;
  virtual std::string getTypename() const = 0;

  virtual std::string getNodeStringValue(const node n) const = 0;
  virtual std::string getEdgeStringValue(const edge e) const = 0;
  virtual bool setNodeStringValue(const node n, const std::string &text) = 0;
  virtual bool setEdgeStringValue(const edge e, const std::string &text) = 0;
  virtual std::string getNodeDefaultStringValue() const = 0;
  virtual std::string getEdgeDefaultStringValue() const = 0;
  virtual bool setAllNodeStringValue(const std::string &text) = 0;
  virtual bool setAllEdgeStringValue(const std::string &text) = 0;
  virtual DataMem *getNodeDefaultDataMemValue() const = 0;
  virtual DataMem *getEdgeDefaultDataMemValue() const = 0;
  virtual void setAllNodeDataMemValue(const DataMem *box) = 0;
  virtual void setAllEdgeDataMemValue(const DataMem *box) = 0;
  virtual DataMem *getNodeDataMemValue(const node n) const = 0;
  virtual DataMem *getEdgeDataMemValue(const edge e) const = 0;
  virtual DataMem *getNonDefaultDataMemValue(const node n) const = 0;
  virtual DataMem *getNonDefaultDataMemValue(const edge e) const = 0;
  virtual void setNodeDataMemValue(const node n, const DataMem *box) = 0;
  virtual void setEdgeDataMemValue(const edge e, const DataMem *box) = 0;

  virtual Iterator<node> *getNonDefaultValuatedNodes(const Graph *g = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedNodes() const = 0;
  virtual Iterator<edge> *getNonDefaultValuatedEdges(const Graph *g = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedEdges() const = 0;

  virtual unsigned int nodeValueSize() const = 0;
  virtual void writeNodeDefaultValue(std::ostream &os) const = 0;
  virtual void writeNodeValue(std::ostream &os, const node n) const = 0;
  virtual bool readNodeDefaultValue(std::istream &is) = 0;
  virtual bool readNodeValue(std::istream &is, const node n) = 0;
  virtual unsigned int edgeValueSize() const = 0;
  virtual void writeEdgeDefaultValue(std::ostream &os) const = 0;
  virtual void writeEdgeValue(std::ostream &os, const edge e) const = 0;
  virtual bool readEdgeDefaultValue(std::istream &is) = 0;
  virtual bool readEdgeValue(std::istream &is, const edge e) = 0;

  virtual void computeMetaValue(node metaNode, Graph *subGraph, Graph *metaGraph) = 0;
  virtual void computeMetaValue(edge metaEdge, Iterator<edge> *edges, Graph *metaGraph) = 0;
  virtual void setMetaValueCalculator(MetaValueCalculator *calculator) = 0;

  virtual int compare(const node n1, const node n2) const = 0;
  virtual int compare(const edge e1, const edge e2) const = 0;

  /// How a walk of writeNodeValueRecords / writeEdgeValueRecords ended.
  enum class RecordWalk { NotOffered, Stopped, Done };
  /// Hands sink the values of the nodes (edges) below idLimit that differ
  /// from the default, as records by ascending id. A class that cannot do so
  /// cheaply answers NotOffered, calling nothing, and the caller takes the
  /// per-element operations instead; Stopped when the sink answered false.
  virtual RecordWalk writeNodeValueRecords(ValueRecordSink &sink, unsigned int idLimit) const;
  virtual RecordWalk writeEdgeValueRecords(ValueRecordSink &sink, unsigned int idLimit) const;

  const std::string &getName() const { return propertyName; }
  Graph *getGraph() const { return graph; }
  MetaValueCalculator *getMetaValueCalculator() const { return metaValueCalculator; }

protected:
  std::string propertyName;
  Graph *graph;
  MetaValueCalculator *metaValueCalculator;

  // Each sends one PropertyEvent to the observers, synchronously.
  void notifyBeforeSetNodeValue(const node n);
  void notifyAfterSetNodeValue(const node n);
  void notifyBeforeSetEdgeValue(const edge e);
  void notifyAfterSetEdgeValue(const edge e);
  void notifyBeforeSetAllNodeValue();
  void notifyAfterSetAllNodeValue();
  void notifyBeforeSetAllEdgeValue();
  void notifyAfterSetAllEdgeValue();
};

/// What a property tells its observers before and after a change.
class PropertyEvent : public Event {
public:
  enum PropertyEventType {
    TLP_BEFORE_SET_NODE_VALUE = 0,
    TLP_AFTER_SET_NODE_VALUE,
    TLP_BEFORE_SET_ALL_NODE_VALUE,
    TLP_AFTER_SET_ALL_NODE_VALUE,
    TLP_BEFORE_SET_EDGE_VALUE,
    TLP_AFTER_SET_EDGE_VALUE,
    TLP_BEFORE_SET_ALL_EDGE_VALUE,
    TLP_AFTER_SET_ALL_EDGE_VALUE
  };

  PropertyEvent(const PropertyInterface &property, PropertyEventType type,
                unsigned int elementId = UINT_MAX);

  PropertyInterface *getProperty() const;
  PropertyEventType getType() const { return propertyEventType; }
  /// The element of a single-value event; invalid for the set-all events.
  node getNode() const { return node(elementId); }
  edge getEdge() const { return edge(elementId); }

private:
  PropertyEventType propertyEventType;
  unsigned int elementId;
};

} // namespace vmr

#endif
