/*
 * Gives the property interface bodies that do nothing, so that a test can create a property and
 * replace just the calls it is about. The object holds no state of its own: what a setter is given
 * is dropped, and a getter answers the same whatever was set before. Calls may therefore come in
 * any order, and none of these bodies reaches another.
 */
#ifndef VMRB_TEST_STUBPROPERTY_H
#define VMRB_TEST_STUBPROPERTY_H

#include <string>

#include <vemra/PropertyInterface.h>

namespace vmrbtest {

/// The smallest concrete property: every value operation is inert. Tests
/// derive from it and override what they observe.
class StubProperty : public vmr::PropertyInterface {
public:
  using node = vmr::node;
  using edge = vmr::edge;
  using Graph = vmr::Graph;
  using DataMem = vmr::DataMem;
  // Needs an alias template, unlike the plain aliases above, because the signatures below name it
  // with both node and edge.
  template <typename T>
  using Iterator = vmr::Iterator<T>;

  void erase(const node) override {}
  void erase(const edge) override {}
  // Answers false without looking at the source property or the flag.
  bool copy(const node, const node, PropertyInterface *, bool) override { return false; }
  bool copy(const edge, const edge, PropertyInterface *, bool) override { return false; }
  void copy(PropertyInterface *) override {}
  // Hands back no property, so code under test that uses the clone needs an override.
  PropertyInterface *clonePrototype(Graph *, const std::string &) const override { return nullptr; }
  std::string getTypename() const override { return "stub"; }
  std::string getNodeStringValue(const node) const override { return ""; }
  std::string getEdgeStringValue(const edge) const override { return ""; }
  // False whatever the text, even for a string a real property could parse.
  bool setNodeStringValue(const node, const std::string &) override { return false; }
  bool setEdgeStringValue(const edge, const std::string &) override { return false; }
  std::string getNodeDefaultStringValue() const override { return ""; }
  std::string getEdgeDefaultStringValue() const override { return ""; }
  bool setAllNodeStringValue(const std::string &) override { return false; }
  bool setAllEdgeStringValue(const std::string &) override { return false; }
  // Null stands in for a value object here and in the getters below; override them where the
  // caller reads through the result.
  DataMem *getNodeDefaultDataMemValue() const override { return nullptr; }
  DataMem *getEdgeDefaultDataMemValue() const override { return nullptr; }
  void setAllNodeDataMemValue(const DataMem *) override {}
  void setAllEdgeDataMemValue(const DataMem *) override {}
  DataMem *getNodeDataMemValue(const node) const override { return nullptr; }
  DataMem *getEdgeDataMemValue(const edge) const override { return nullptr; }
  DataMem *getNonDefaultDataMemValue(const node) const override { return nullptr; }
  DataMem *getNonDefaultDataMemValue(const edge) const override { return nullptr; }
  void setNodeDataMemValue(const node, const DataMem *) override {}
  void setEdgeDataMemValue(const edge, const DataMem *) override {}
  // A null pointer, not an empty iterator: a caller that loops with hasNext() needs an override,
  // even though the count below says 0.
  Iterator<node> *getNonDefaultValuatedNodes(const Graph *) const override { return nullptr; }
  unsigned int numberOfNonDefaultValuatedNodes() const override { return 0; }
  Iterator<edge> *getNonDefaultValuatedEdges(const Graph *) const override { return nullptr; }
  unsigned int numberOfNonDefaultValuatedEdges() const override { return 0; }
  // Size 0 agrees with the writers below, which put no bytes in the stream.
  unsigned int nodeValueSize() const override { return 0; }
  void writeNodeDefaultValue(std::ostream &) const override {}
  void writeNodeValue(std::ostream &, const node) const override {}
  // Reports false and consumes nothing, so the stream stays where it was.
  bool readNodeDefaultValue(std::istream &) override { return false; }
  bool readNodeValue(std::istream &, const node) override { return false; }
  unsigned int edgeValueSize() const override { return 0; }
  void writeEdgeDefaultValue(std::ostream &) const override {}
  void writeEdgeValue(std::ostream &, const edge) const override {}
  bool readEdgeDefaultValue(std::istream &) override { return false; }
  bool readEdgeValue(std::istream &, const edge) override { return false; }
  void computeMetaValue(node, Graph *, Graph *) override {}
  void computeMetaValue(edge, Iterator<edge> *, Graph *) override {}
  // The calculator is dropped, and neither computeMetaValue above consults one.
  void setMetaValueCalculator(MetaValueCalculator *) override {}
  // Every pair ties, so ordering elements by this property tells none of them apart.
  int compare(const node, const node) const override { return 0; }
  int compare(const edge, const edge) const override { return 0; }
};

} // namespace vmrbtest

#endif
