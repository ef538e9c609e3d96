// The GEXF reader: expat's callbacks drive a small state machine that builds
// the graph as the elements arrive. Attributes become properties when they
// are declared, so an <attvalue> is decoded straight into its property;
// nothing of the document is held besides the text of the one default or
// data set being read, and the parents of Gephi's hierarchy, which become
// subgraphs once every node is known.

#include "GexfReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/ProgressReporter.h>

#include <vemra/PropertyClasses.h>

#include "DocumentFile.h"
#include "ExpatReader.h"
#include "GexfNames.h"
#include "GexfValues.h"
#include "NodeIds.h"
#include "OneElement.h"

using textformats::DocumentNodeIds;
using textformats::OneElement;
using vmr::Graph;
using vmr::PropertyInterface;

namespace gexf {

namespace {

/// The notes kept word for word; the rest are counted.
const std::size_t MAX_NOTES = 100;
/// Subgraph memberships a document may ask for, per node and edge it holds
/// (on top of a fixed allowance): a hierarchy nested d deep puts each of
/// its inner elements into d subgraphs, so that depth is what this bounds.
const unsigned long long MEMBERSHIPS_PER_ELEMENT = 16;
// Leaves small documents free of the limit per element: this is 1048576 memberships. With 1000
// nodes and 500 edges the whole budget is 16 * 1500 + 1048576 = 1072576.
const unsigned long long MEMBERSHIP_ALLOWANCE = 1ull << 20;
/// Integers beyond this magnitude have no exact double.
const std::int64_t EXACT_DOUBLE_INTEGER = std::int64_t(1) << 53;

// Put by expat between a name's namespace and its local part. XML 1.0 does not allow this control
// character in a document, so it occurs in neither of them and the first one found is the
// boundary.
const char NAMESPACE_SEPARATOR = '\x01';

std::string quoted(std::string_view text) { return shownValue(text); }

// Compares two C strings in one pass and stops at the first difference, often the first character.
// Both must be terminated, and neither may be null.
inline bool sameText(const char *a, const char *b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0')
      return true;
  return false;
}

/// Yields the elements of a vector.
template <typename T>
class VectorElements : public vmr::Iterator<T> {
public:
  // Keeps a reference, not a copy: the vector must outlive the iterator and stay unchanged while a
  // graph draws from it. buildHierarchy frees each vector only after the call that consumed it.
  explicit VectorElements(const std::vector<std::uint32_t> &ids) : ids(ids) {}
  T next() override { return T(ids[at++]); }
  bool hasNext() override { return at < ids.size(); }

private:
  const std::vector<std::uint32_t> &ids;
  std::size_t at = 0;
};

// --- names with their namespaces -----------------------------------------------

enum class Space { Gexf, Viz, Ours, Other };

/// The namespace of a GEXF document: gexf.net's, of any version, or none.
Space spaceOfUri(std::string_view uri) {
  // Our own namespace has to match to the letter, while GEXF's is recognised by its host and, for
  // viz, by its last part: a rest of 1.2 gives Gexf and 1.2/viz gives Viz. A bare base with
  // nothing after it counts as Other.
  if (uri == EXTENSION_NAMESPACE)
    return Space::Ours;
  for (const char *base : {"http://www.gexf.net/", "http://gexf.net/", "https://www.gexf.net/",
                           "https://gexf.net/"}) {
    const std::size_t length = std::strlen(base);
    if (uri.size() > length && uri.compare(0, length, base) == 0) {
      const std::string_view rest = uri.substr(length);
      const bool viz = rest.size() >= 4 && rest.compare(rest.size() - 4, 4, "/viz") == 0;
      return viz ? Space::Viz : Space::Gexf;
    }
  }
  return Space::Other;
}

// local points into the string that expat passed to the callback, so a Name is good only until
// that callback returns.
struct Name {
  Space space;
  const char *local;
};

/// The namespaces of a document are few: the last one met is kept with its
/// kind, so that most names cost one comparison.
struct SpaceCache {
  std::string uri;
  Space space = Space::Other;

  Name nameOf(const char *qualified) {
    const char *separator = std::strchr(qualified, NAMESPACE_SEPARATOR);
    // Expat adds no separator to a name without a namespace, and a document that declares none is
    // read as GEXF.
    if (separator == nullptr)
      return {Space::Gexf, qualified};
    const std::string_view found(qualified, std::size_t(separator - qualified));
    // uri and space change together; the text is copied because found points into expat's memory.
    if (found != uri) {
      uri.assign(found.data(), found.size());
      space = spaceOfUri(found);
    }
    return {space, separator + 1};
  }
};

/// The attributes of a node or an edge, found in one pass.
struct ElementAttributes {
  // A pointer stays null when its attribute is absent, which differs from an empty value: readNode
  // refuses both for an id, but in different words, and readTimes passes over both. The values
  // belong to expat and last as long as the callback.
  const char *id = nullptr, *label = nullptr, *pid = nullptr, *start = nullptr, *end = nullptr;
  const char *source = nullptr, *target = nullptr, *type = nullptr, *weight = nullptr;
  bool openBounds = false, timestamp = false, kind = false;

  explicit ElementAttributes(const char **pairs) {
    // Pairs come as name, value, name, value, closed by a null name. The first letter picks the
    // few full comparisons worth making, as this runs for each node and edge. A name with a
    // namespace contains the separator and so matches none of these.
    for (const char **a = pairs; a[0] != nullptr; a += 2) {
      const char *name = a[0], *value = a[1];
      switch (name[0]) {
      case 'i': if (name[1] == 'd' && name[2] == '\0') id = value; break;
      case 'l': if (std::strcmp(name, "label") == 0) label = value; break;
      case 'p': if (std::strcmp(name, "pid") == 0) pid = value; break;
      case 's':
        if (std::strcmp(name, "source") == 0) source = value;
        else if (std::strcmp(name, "start") == 0) start = value;
        else if (std::strcmp(name, "startopen") == 0) openBounds = true;
        break;
      case 't':
        if (std::strcmp(name, "target") == 0) target = value;
        else if (std::strcmp(name, "type") == 0) type = value;
        else if (std::strcmp(name, "timestamp") == 0) timestamp = true;
        break;
      case 'w': if (std::strcmp(name, "weight") == 0) weight = value; break;
      case 'e':
        if (std::strcmp(name, "end") == 0) end = value;
        else if (std::strcmp(name, "endopen") == 0) openBounds = true;
        break;
      case 'k': if (std::strcmp(name, "kind") == 0) kind = true; break;
      default: break;
      }
    }
  }
};

/// The attributes of a start tag, found by name; ours by our namespace.
struct Attributes {
  const char **pairs;

  // Finds attributes without a namespace, which is what unprefixed ones are in XML even when the
  // element itself has a default namespace. The search is linear, and null means absent.
  const char *plain(const char *name) const {
    for (const char **a = pairs; a[0] != nullptr; a += 2)
      if (sameText(a[0], name))
        return a[1];
    return nullptr;
  }
  const char *ours(const char *name) const {
    for (const char **a = pairs; a[0] != nullptr; a += 2) {
      const char *separator = std::strchr(a[0], NAMESPACE_SEPARATOR);
      if (separator != nullptr && sameText(separator + 1, name) &&
          std::string_view(a[0], std::size_t(separator - a[0])) == EXTENSION_NAMESPACE)
        return a[1];
    }
    return nullptr;
  }
};

// --- the text of values --------------------------------------------------------

template <std::int64_t Lowest, std::int64_t Highest>
struct IntegerText {
  typedef int Value;
  // The range is checked on 64 bits before the cast to int: a short of 40000 is refused though an
  // int would hold it, and an integer of 3000000000 is refused rather than altered.
  static bool parse(std::string_view text, int &v) {
    std::int64_t parsed;
    if (!parseInteger(text, Lowest, Highest, parsed))
      return false;
    v = int(parsed);
    return true;
  }
};
typedef IntegerText<std::numeric_limits<int>::min(), std::numeric_limits<int>::max()> IntText;
typedef IntegerText<-32768, 32767> ShortText;
typedef IntegerText<-128, 127> ByteText;

struct DoubleText {
  typedef double Value;
  static bool parse(std::string_view text, double &v) { return parseDouble(text, v) == RealRead::Read; }
};

/// A float is rounded once, to binary32, and kept as that double.
struct FloatText {
  typedef double Value;
  static bool parse(std::string_view text, double &v) {
    float f;
    if (parseFloat(text, f) != RealRead::Read)
      return false;
    v = f;
    return true;
  }
};

struct BooleanText {
  typedef bool Value;
  static bool parse(std::string_view text, bool &v) { return parseBoolean(text, v); }
};

struct StringText {
  typedef std::string Value;
  static bool parse(std::string_view text, std::string &v) {
    v.assign(text.data(), text.size());
    return true;
  }
};

/// A colour in its plain text form "(r,g,b,a)" read here; any other shape
/// goes to the type's own reader, which has the last word.
struct ColorText {
  typedef vmr::Color Value;
  static bool parse(std::string_view text, vmr::Color &v) {
    unsigned char channels[4];
    std::size_t at = 0;
    // Each round takes one separator and the digits after it, and leaves at on the character after
    // the last digit. For (255,0,10,128) the rounds start at 0, 4, 6 and 9, and at ends on the
    // closing parenthesis at 13.
    for (int i = 0; i < 4; ++i) {
      if (at >= text.size() || text[at] != (i == 0 ? '(' : ','))
        return vmr::ColorType::fromString(v, std::string(text));
      std::size_t end = at + 1;
      unsigned int channel = 0;
      // end - at <= 3 admits at most three digits, so channel stays at 999 or below and cannot
      // overflow. A fourth digit is met where a separator is expected, and the text goes to
      // fromString, as it does for an empty channel or one above 255.
      while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at <= 3)
        channel = channel * 10 + unsigned(text[end++] - '0');
      if (end == at + 1 || channel > 255)
        return vmr::ColorType::fromString(v, std::string(text));
      channels[i] = static_cast<unsigned char>(channel);
      at = end;
    }
    if (at + 1 != text.size() || text[at] != ')')
      return vmr::ColorType::fromString(v, std::string(text));
    v = vmr::Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
  }
};

// --- what an attribute's values go into ------------------------------------------

class Reader;

/// The destination of one attribute's values, for the one kind of element
/// its class names. Each returns false when the text is no value of the
/// attribute's type.
class Target {
public:
  virtual ~Target() {}
  virtual std::string typeName() const = 0;
  virtual bool set(Reader &reader, std::uint32_t id, std::string_view text) = 0;
  virtual bool setDefault(std::string_view text) = 0;
};

// Nodes is fixed when the attribute is declared, by the class of its block, so id is a node's
// number for true and an edge's for false. A text that does not parse returns before the property
// is touched.
template <typename Property, typename Text, bool Nodes>
class ValueTarget : public Target {
public:
  ValueTarget(Property *property, const char *type) : property(property), type(type) {}
  std::string typeName() const override { return type; }
  bool set(Reader &, std::uint32_t id, std::string_view text) override {
    if (!Text::parse(text, scratch))
      return false;
    if (Nodes)
      property->setNodeValue(vmr::node(id), scratch);
    else
      property->setEdgeValue(vmr::edge(id), scratch);
    return true;
  }
  bool setDefault(std::string_view text) override {
    if (!Text::parse(text, scratch))
      return false;
    if (Nodes)
      property->setAllNodeValue(scratch);
    else
      property->setAllEdgeValue(scratch);
    return true;
  }

private:
  Property *property;
  const char *type;
  // A member rather than a local, so that a string can reuse its buffer from one value to the
  // next.
  typename Text::Value scratch{};
};

/// Our own types, in their text forms.
template <bool Nodes>
class TextTarget : public Target {
public:
  explicit TextTarget(PropertyInterface *property) : property(property) {}
  std::string typeName() const override { return property->getTypename(); }
  bool set(Reader &, std::uint32_t id, std::string_view text) override {
    return Nodes ? property->setNodeStringValue(vmr::node(id), std::string(text))
                 : property->setEdgeStringValue(vmr::edge(id), std::string(text));
  }
  bool setDefault(std::string_view text) override {
    return Nodes ? property->setAllNodeStringValue(std::string(text))
                 : property->setAllEdgeStringValue(std::string(text));
  }

private:
  PropertyInterface *property;
};

/// The values of "long" attributes of one name, held until the end: their
/// property is an integer one when every value fits 32 bits, a double one
/// otherwise (refused when a value has no exact double).
struct LongStage {
  Graph *owner;
  std::string name;
  std::string title;
  // Which sides an attribute has declared; only those get their default when the property is
  // built. A side that is left out keeps a default of 0, which fits 32 bits and so does not sway
  // the choice of class.
  bool nodes = false, edges = false;
  std::int64_t nodeDefault = 0, edgeDefault = 0;
  std::vector<std::pair<std::uint32_t, std::int64_t>> nodeValues, edgeValues;
};

template <bool Nodes>
class LongTarget : public Target {
public:
  // Holds a bare pointer to a stage that Reader::longs owns. The map keeps each stage in its own
  // allocation, so the pointer survives later insertions.
  explicit LongTarget(LongStage *stage) : stage(stage) {}
  std::string typeName() const override { return "long"; }
  bool set(Reader &, std::uint32_t id, std::string_view text) override {
    std::int64_t v;
    if (!parseInteger(text, std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max(), v))
      return false;
    (Nodes ? stage->nodeValues : stage->edgeValues).emplace_back(id, v);
    return true;
  }
  bool setDefault(std::string_view text) override {
    return parseInteger(text, std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max(),
                        Nodes ? stage->nodeDefault : stage->edgeDefault);
  }

private:
  LongStage *stage;
};

/// The members of one of our subgraphs: "true" adds the element to it.
template <bool Nodes>
class MemberTarget : public Target {
public:
  MemberTarget(Graph *subGraph, unsigned int depth) : subGraph(subGraph), depth(depth) {}
  std::string typeName() const override { return "boolean"; }
  bool set(Reader &reader, std::uint32_t id, std::string_view text) override;
  // A default of false says nothing and is accepted. A default of true would put elements into the
  // subgraph that give no value of their own, which set never sees, so it is refused.
  bool setDefault(std::string_view text) override {
    bool member;
    return parseBoolean(text, member) && !member;
  }

private:
  Graph *subGraph;
  unsigned int depth;
};

// --- property classes by type name ---------------------------------------------

struct PropertyClass {
  const std::string *typeName;
  PropertyInterface *(*create)(Graph &, const std::string &);
};

// Gives each property class the same function type, so that one table can hold them all and the
// class to make is chosen at run time by its name.
template <typename P>
PropertyInterface *createLocal(Graph &graph, const std::string &name) {
  return graph.getLocalProperty<P>(name);
}

// Builds one row per class by pack expansion, in the order of the list. The rows point at the
// classes' static names rather than copying them.
template <typename... P>
std::vector<PropertyClass> propertyClassTable(vmr::PropertyClassList<P...>) {
  return {{&P::propertyTypename, &createLocal<P>}...};
}

const PropertyClass *propertyClassNamed(std::string_view typeName) {
  static const std::vector<PropertyClass> table = propertyClassTable(vmr::PropertyClasses());
  for (const PropertyClass &c : table)
    if (*c.typeName == typeName)
      return &c;
  return nullptr;
}

// --- the document ---------------------------------------------------------------

enum class Frame {
  Gexf, Graph, AttributeBlock, Attribute, Default, Nodes, Node, Edges, Edge, AttValues, Dataset
};

// One entry per open element that is being read, the innermost on top; elements passed over are
// counted in skipDepth instead.
struct Open {
  Frame frame;
  bool nodes;            // AttributeBlock, Attribute, AttValues: of nodes (else edges)
  std::uint32_t element; // Node, Edge, AttValues: the element; Nodes: the enclosing node
};

struct Attribute {
  std::string id;
  std::string title;
  std::unique_ptr<Target> target;
  /// The element whose value was given last, + 1: a second value for the
  /// same element is refused.
  std::uint64_t lastElement = 0;
  // The attribute that followed this one the last time, a guess that AttributeTable::find tries
  // before the hash lookup; null until one has followed.
  Attribute *next = nullptr;
};

/// One attribute class: node or edge.
struct AttributeTable {
  // Keys are views of the id string inside the Attribute that the same entry owns, so no key
  // outlives its text, and an id must not change once it is in the map.
  std::unordered_map<std::string_view, std::unique_ptr<Attribute>> byId;
  std::vector<Attribute *> order;
  Attribute *last = nullptr;

  Attribute *find(const char *id) {
    // Elements tend to give their values in the same order, so the attribute that came after the
    // last one is tried first. With values a, b, c per element, the first element links a to b and
    // b to c, the second links c to a, and from then on each lookup is one comparison.
    Attribute *const expected = last == nullptr ? nullptr : last->next;
    if (expected != nullptr && sameText(expected->id.c_str(), id))
      return last = expected;
    const auto at = byId.find(std::string_view(id));
    Attribute *found = at == byId.end() ? nullptr : at->second.get();
    if (found != nullptr) {
      if (last != nullptr)
        last->next = found;
      last = found;
    }
    return found;
  }
};

/// The sides of the view properties (and weight) that GEXF's own forms
/// carry, and who fills each.
enum class Slot { LayoutNodes, ColorNodes, ColorEdges, SizeNodes, SizeEdges, LabelNodes, LabelEdges,
                  WeightEdges, Count };
// Native: the viz, label or weight form fills the side, with its property made on demand.
// DeclaredNative: the same, but an attribute of ours made the property beforehand and may give its
// default. Ours: the attribute's values fill the side, and what GEXF's own form says is not
// stored.
enum class SlotOwner { Native, DeclaredNative, Ours };

struct SlotInfo {
  const char *name;
  bool nodes;
};

// Must follow the order of Slot, as slotOf returns an index into this array and slotProperty uses
// the enumerator's value as one.
const SlotInfo SLOTS[] = {{LAYOUT_PROPERTY, true}, {COLOR_PROPERTY, true}, {COLOR_PROPERTY, false},
                          {SIZE_PROPERTY, true},   {SIZE_PROPERTY, false}, {LABEL_PROPERTY, true},
                          {LABEL_PROPERTY, false}, {WEIGHT_PROPERTY, false}};

/// The class a view name (or weight) is bound to at the root, or null.
const std::string *boundClassOf(std::string_view name) {
  if (name == LAYOUT_PROPERTY)
    return &vmr::LayoutProperty::propertyTypename;
  if (name == COLOR_PROPERTY)
    return &vmr::ColorProperty::propertyTypename;
  if (name == SIZE_PROPERTY)
    return &vmr::SizeProperty::propertyTypename;
  if (name == LABEL_PROPERTY)
    return &vmr::StringProperty::propertyTypename;
  if (name == WEIGHT_PROPERTY)
    return &vmr::DoubleProperty::propertyTypename;
  return nullptr;
}

// -1 says that GEXF has no form of its own for that side, as for the nodes' weight or the edges'
// layout.
int slotOf(std::string_view name, bool nodes) {
  for (int i = 0; i < int(Slot::Count); ++i)
    if (name == SLOTS[i].name && nodes == SLOTS[i].nodes)
      return i;
  return -1;
}

bool isReservedName(std::string_view name) {
  return name == ID_PROPERTY || name == TYPE_PROPERTY || name == START_PROPERTY || name == END_PROPERTY;
}

// Who already uses a property name: one node attribute and one edge attribute may share it, so
// each side has its own flag. A stage of long values holds its name with both flags false and the
// type name "long".
struct Claim {
  bool nodes = false, edges = false;
  std::string typeName;
};

class Reader : public textformats::ExpatReader {
public:
  Reader(Graph *graph, vmr::ProgressReporter *progress, unsigned long long total);

  std::vector<std::string> notes() const;

  /// Charges memberships to the budget; false (failed) beyond it.
  bool chargeMemberships(unsigned long long count);

private:
  void startElement(const char *name, const char **attributes) override;
  void endElement() override;
  void characters(const char *text, int length) override;
  bool finishDocument() override;
  const char *openElement() const override;
  // Each of these functions takes a start tag met directly inside the element it is named after.
  // It pushes a frame, or calls skip, or fails; the matching end tag undoes exactly one of the
  // first two. One that did neither and went on would make endElement close the wrong frame.
  bool startInGexf(const Name &name, Attributes attributes);
  bool startInGraph(const Name &name, Attributes attributes);
  bool startInAttributeBlock(const Name &name, Attributes attributes);
  bool startInAttribute(const Name &name);
  bool startInNodes(const Name &name, Attributes attributes);
  bool startInNode(const Name &name, Attributes attributes);
  bool startInEdges(const Name &name, Attributes attributes);
  bool startInEdge(const Name &name, Attributes attributes);
  bool startInAttValues(const Name &name, Attributes attributes);

  bool readGraph(Attributes attributes);
  bool readAttributeBlock(Attributes attributes);
  bool readAttribute(Attributes attributes);
  bool makeTarget(Attribute &attribute, bool nodes, Attributes attributes);
  bool makeSubGraphTarget(Attribute &attribute, bool nodes, const char *subGraphText,
                          Attributes attributes);
  bool makeGexfTarget(Attribute &attribute, bool nodes, Graph &owner, const std::string &name,
                      std::string_view type);
  bool makeOwnTarget(Attribute &attribute, bool nodes, Graph &owner, const std::string &name,
                     const char *ourType, bool native);
  PropertyInterface *claimProperty(Graph &owner, const std::string &name, const std::string &id,
                                   bool nodes, const PropertyClass &propertyClass, bool foreign);
  /// name + " (id)", or, when that is taken too, a further count.
  std::string freeName(Graph &owner, const std::string &name, const std::string &id) const;
  bool readNode(Attributes attributes, std::uint32_t enclosing);
  bool readEdge(Attributes attributes);
  bool readAttValue(Attributes attributes, bool nodes, std::uint32_t element);
  bool readColor(Attributes attributes, bool nodes, std::uint32_t element);
  bool readPosition(Attributes attributes, std::uint32_t element);
  bool readSize(Attributes attributes, bool nodes, std::uint32_t element);
  bool readTimes(const ElementAttributes &attributes, bool nodes, std::uint32_t element);
  bool applyDefault();
  bool applyDataset();
  void startText();

  /// The node of a document id, or DocumentNodeIds::ABSENT.
  std::uint32_t nodeOf(const char *id) const;
  bool registerNodeId(const char *id, std::uint32_t n);
  /// The root's id property, made (with the ids so far) on first need.
  vmr::StringProperty *idProperty();
  /// The property of a slot, made on first need; null when our own
  /// attribute fills that side.
  template <typename P>
  P *slotProperty(Slot slot);
  vmr::StringProperty *typeProperty();
  vmr::StringProperty *timeProperty(const char *name);

  bool finishLongs();
  bool buildHierarchy();
  void note(const std::string &text);
  /// The first note of a kind, with the count of the rest at the end.
  void noteOnce(int kind, const std::string &text);

  void skip() { ++skipDepth; }

  Graph *const graph;

  std::vector<Open> stack;
  SpaceCache spaces;
  // Open elements from the one passed over inwards; 0 while reading. Start tags raise it, end tags
  // lower it, and no frame is pushed meanwhile.
  unsigned int skipDepth = 0;
  bool graphSeen = false;
  // Set by the first nodes or edges element. From then on no attribute may be declared, since a
  // default applied to all elements later would cover values already stored.
  bool elementsBegun = false;
  std::string defaultEdgeType = "undirected";

  AttributeTable nodeAttributes, edgeAttributes;
  // The attribute declared last, whose default element may be open; its table owns it.
  Attribute *defaultOf = nullptr;
  // Both maps are keyed by graph id and property name, so equal names in different graphs do not
  // meet.
  std::map<std::pair<unsigned int, std::string>, Claim> claims;
  std::map<std::pair<unsigned int, std::string>, std::unique_ptr<LongStage>> longs;
  std::vector<LongStage *> longOrder;
  SlotOwner slotOwners[int(Slot::Count)];
  PropertyInterface *slotProperties[int(Slot::Count)] = {};
  /// The subgraphs our membership attributes declared, with their depth.
  std::unordered_map<unsigned int, unsigned int> memberDepths;
  std::string text;
  unsigned int datasetGraph = 0;

  std::uint32_t nodeCount = 0;
  std::uint32_t edgeCount = 0;
  /// The nodes' ids; the canonical ones are "0", "1", ...
  DocumentNodeIds nodeIds{""};
  // Null as long as the nodes and the named edges so far have their canonical ids; such a document
  // needs no id property.
  vmr::StringProperty *ids = nullptr;
  vmr::StringProperty *types = nullptr;
  vmr::StringProperty *starts = nullptr;
  vmr::StringProperty *ends = nullptr;
  /// Gephi's hierarchy: each child node's parent, by node (nested nodes) or
  /// by id (pid), resolved at the end.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> parentNodes;
  std::vector<std::pair<std::uint32_t, std::string>> parentIds;
  unsigned long long memberships = 0;

  // Reused buffers of one element each, sized in the constructor, so that the reader needs no new
  // vector per node or edge.
  std::vector<vmr::node> addedNodes;
  std::vector<std::pair<vmr::node, vmr::node>> edgeEnds;
  std::vector<vmr::edge> addedEdges;

  std::vector<std::string> noteLines;
  unsigned long long notesDropped = 0;
  std::map<int, unsigned long long> noteKinds;
};

// Defined after Reader, whose budget it needs. The charge is the subgraph's depth, as an element
// added at depth 3 also joins the two subgraphs around it.
template <bool Nodes>
bool MemberTarget<Nodes>::set(Reader &reader, std::uint32_t id, std::string_view text) {
  bool member;
  if (!parseBoolean(text, member))
    return false;
  if (!member)
    return true;
  if (!reader.chargeMemberships(depth))
    return true; // failed; the parser stops
  if (Nodes) {
    OneElement<vmr::node> one{vmr::node(id)};
    subGraph->addNodesFrom(&one);
  } else {
    OneElement<vmr::edge> one{vmr::edge(id)};
    subGraph->addEdgesFrom(&one);
  }
  return true;
}

Reader::Reader(Graph *graph, vmr::ProgressReporter *progress, unsigned long long total)
    : ExpatReader(progress, total, NAMESPACE_SEPARATOR), graph(graph) {
  for (SlotOwner &owner : slotOwners)
    owner = SlotOwner::Native;
  // A graph that cannot be filled fails the reader before any byte is fed. The constructor itself
  // goes on, so the members are set up in either case.
  const std::string refusal = textformats::unfillable(graph);
  if (!refusal.empty())
    fail(refusal);
  stack.reserve(64);
  addedNodes.resize(1);
  edgeEnds.resize(1);
  addedEdges.resize(1);
}

void Reader::note(const std::string &line) {
  if (noteLines.size() < MAX_NOTES)
    noteLines.push_back(line);
  else
    ++notesDropped;
}

// Counts each call but writes a line, with the place in the document, only at the first: a
// document with a million spells leaves one note and a number.
void Reader::noteOnce(int kind, const std::string &line) {
  if (noteKinds[kind]++ == 0)
    note(placeText() + line);
}

std::vector<std::string> Reader::notes() const {
  std::vector<std::string> all = noteLines;
  // Indexed by NoteKind, so the order here and there must match; a new kind needs an entry in
  // both.
  static const char *const kinds[] = {"timed attribute values",
                                      "spells",
                                      "multiple parents (<parents>)",
                                      "viz:shape elements",
                                      "edge kinds",
                                      "attribute blocks of other classes",
                                      "open interval bounds",
                                      "timestamps"};
  // A kind met once is told by its first note alone; met 7 times, spells add the line "7 spells in
  // all were dropped". These totals come on top of the limit on notes.
  for (const auto &kind : noteKinds)
    if (kind.second > 1 && kind.first >= 0 && kind.first < int(sizeof kinds / sizeof *kinds))
      all.push_back(std::to_string(kind.second) + " " + kinds[kind.first] + " in all were dropped");
  if (notesDropped > 0)
    all.push_back("... and " + std::to_string(notesDropped) + " more notes");
  return all;
}

enum NoteKind { TIMED_VALUES, SPELLS, PARENTS, SHAPES, KINDS, OTHER_CLASSES, OPEN_BOUNDS, TIMESTAMPS };

const char *frameName(Frame frame) {
  switch (frame) {
  case Frame::Gexf: return "<gexf>";
  case Frame::Graph: return "<graph>";
  case Frame::AttributeBlock: return "<attributes>";
  case Frame::Attribute: return "<attribute>";
  case Frame::Default: return "<default>";
  case Frame::Nodes: return "<nodes>";
  case Frame::Node: return "<node>";
  case Frame::Edges: return "<edges>";
  case Frame::Edge: return "<edge>";
  case Frame::AttValues: return "<attvalues>";
  case Frame::Dataset: return "<vmr:dataset>";
  }
  return "";
}

const char *Reader::openElement() const { return stack.empty() ? nullptr : frameName(stack.back().frame); }

void Reader::characters(const char *text, int length) {
  if (skipDepth == 0)
    this->text.append(text, std::size_t(length));
}

void Reader::startElement(const char *qualified, const char **pairs) {
  // Inside a skipped element only the depth matters. Names are not looked at, so a foreign
  // vocabulary may hold anything that is well formed.
  if (skipDepth > 0) {
    ++skipDepth;
    return;
  }
  const Name name = spaces.nameOf(qualified);
  const Attributes attributes{pairs};
  if (stack.empty()) {
    if (name.space != Space::Gexf || !sameText(name.local, "gexf")) {
      fail(std::string("malformed: the root element is <") + name.local + ">, not <gexf>");
      return;
    }
    stack.push_back({Frame::Gexf, false, 0});
    return;
  }
  // The results are dropped: a function that returns false has recorded its failure through fail,
  // and that is what stops the parser.
  switch (stack.back().frame) {
  case Frame::Gexf: startInGexf(name, attributes); break;
  case Frame::Graph: startInGraph(name, attributes); break;
  case Frame::AttributeBlock: startInAttributeBlock(name, attributes); break;
  case Frame::Attribute: startInAttribute(name); break;
  case Frame::Nodes: startInNodes(name, attributes); break;
  case Frame::Node: startInNode(name, attributes); break;
  case Frame::Edges: startInEdges(name, attributes); break;
  case Frame::Edge: startInEdge(name, attributes); break;
  case Frame::AttValues: startInAttValues(name, attributes); break;
  case Frame::Default:
  case Frame::Dataset: fail(std::string("malformed: an element <") + name.local + "> inside " +
                            frameName(stack.back().frame)); break;
  }
}

void Reader::endElement() {
  if (skipDepth > 0) {
    --skipDepth;
    return;
  }
  const Open closed = stack.back();
  stack.pop_back();
  if (closed.frame == Frame::Default || closed.frame == Frame::Dataset)
    receiveText(false);
  if (closed.frame == Frame::Default)
    applyDefault();
  else if (closed.frame == Frame::Dataset)
    applyDataset();
  else if (closed.frame == Frame::Node || closed.frame == Frame::Edge)
    countElement();
}

// Charged before the graph is touched, so a hierarchy that is too deep is stopped ahead of the
// memory it would take. The budget grows with the elements read so far; early in the document the
// fixed allowance carries it.
bool Reader::chargeMemberships(unsigned long long count) {
  memberships += count;
  // 0ull widens the sum to 64 bits; two counts near 4294967294 would wrap in 32.
  const unsigned long long budget =
      MEMBERSHIPS_PER_ELEMENT * (nodeCount + 0ull + edgeCount) + MEMBERSHIP_ALLOWANCE;
  if (memberships <= budget)
    return true;
  return fail("unsupported: the hierarchy puts elements into more than " + std::to_string(budget) +
              " subgraph memberships (" + std::to_string(MEMBERSHIPS_PER_ELEMENT) +
              " per node and edge, and " + std::to_string(MEMBERSHIP_ALLOWANCE) +
              "): it is nested too deep");
}

// Both callers push their frame right after; endElement turns the text off again and hands it to
// applyDefault or applyDataset.
void Reader::startText() {
  text.clear();
  receiveText(true);
}

// --- structure ------------------------------------------------------------------

bool Reader::startInGexf(const Name &name, Attributes attributes) {
  if (name.space == Space::Gexf && sameText(name.local, "graph"))
    return readGraph(attributes);
  skip(); // <meta> and other vocabularies
  return true;
}

bool Reader::startInGraph(const Name &name, Attributes attributes) {
  if (name.space == Space::Gexf) {
    if (sameText(name.local, "attributes"))
      return readAttributeBlock(attributes);
    if (sameText(name.local, "nodes")) {
      elementsBegun = true;
      // ABSENT says that these nodes have no enclosing node; a nested list carries its parent's
      // number here.
      stack.push_back({Frame::Nodes, false, DocumentNodeIds::ABSENT});
      return true;
    }
    if (sameText(name.local, "edges")) {
      elementsBegun = true;
      stack.push_back({Frame::Edges, false, 0});
      return true;
    }
  } else if (name.space == Space::Ours && sameText(name.local, DATASET_ELEMENT)) {
    const char *of = attributes.plain("graph");
    std::int64_t id = 0;
    if (of != nullptr && !parseInteger(of, 0, 0xFFFFFFFEll, id))
      return fail("malformed: <vmr:dataset> for the graph " + quoted(of));
    // Subgraphs are made by the membership attributes, so those have to come before the data set
    // that fills them.
    if (id != 0 && graph->descendantGraph(unsigned(id)) == nullptr)
      return fail("malformed: <vmr:dataset> for the graph " + std::to_string(id) +
                  ", which no earlier attribute declares");
    datasetGraph = unsigned(id);
    startText();
    stack.push_back({Frame::Dataset, false, 0});
    return true;
  }
  skip();
  return true;
}

bool Reader::readGraph(Attributes attributes) {
  if (graphSeen)
    return fail("unsupported: a second <graph>; a document holds one graph here");
  graphSeen = true;
  vmr::DataSet &set = graph->mutableAttributes();
  if (const char *type = attributes.plain("defaultedgetype")) {
    if (!sameText(type, "directed") && !sameText(type, "undirected") && !sameText(type, "mutual"))
      return fail("malformed: defaultedgetype " + quoted(type) + ", not directed, undirected or mutual");
    defaultEdgeType = type;
  }
  // GEXF's graphs are undirected unless they say so; ours are directed.
  if (defaultEdgeType != "directed")
    set.set(DEFAULT_EDGE_TYPE_ATTRIBUTE, defaultEdgeType);
  if (const char *mode = attributes.plain("mode")) {
    if (!sameText(mode, "static") && !sameText(mode, "dynamic"))
      return fail("malformed: mode " + quoted(mode) + ", not static or dynamic");
    if (sameText(mode, "dynamic"))
      set.set(MODE_ATTRIBUTE, std::string(mode));
  }
  if (const char *format = attributes.plain("timeformat"))
    set.set(TIME_FORMAT_ATTRIBUTE, std::string(format));
  if (const char *name = attributes.plain("name"))
    if (*name != '\0')
      set.set(NAME_ATTRIBUTE, std::string(name));
  stack.push_back({Frame::Graph, false, 0});
  return true;
}

bool Reader::readAttributeBlock(Attributes attributes) {
  if (elementsBegun)
    return fail("malformed: <attributes> after the nodes or edges; attributes are declared first");
  const char *kind = attributes.plain("class");
  if (kind == nullptr)
    return fail("malformed: <attributes> without a class");
  if (!sameText(kind, "node") && !sameText(kind, "edge")) {
    noteOnce(OTHER_CLASSES, "attributes of class " + quoted(kind) + " are not read");
    skip();
    return true;
  }
  // The flag chosen here goes down to the attribute and default frames and picks the table in
  // readAttribute.
  stack.push_back({Frame::AttributeBlock, sameText(kind, "node"), 0});
  return true;
}

bool Reader::startInAttributeBlock(const Name &name, Attributes attributes) {
  if (name.space == Space::Gexf && sameText(name.local, "attribute"))
    return readAttribute(attributes);
  skip();
  return true;
}

bool Reader::startInAttribute(const Name &name) {
  if (name.space == Space::Gexf && sameText(name.local, "default")) {
    startText();
    stack.push_back({Frame::Default, stack.back().nodes, 0});
    return true;
  }
  skip(); // <options>
  return true;
}

bool Reader::readAttribute(Attributes attributes) {
  const bool nodes = stack.back().nodes;
  const char *id = attributes.plain("id");
  if (id == nullptr)
    return fail("malformed: <attribute> without an id");
  AttributeTable &table = nodes ? nodeAttributes : edgeAttributes;
  if (table.byId.count(std::string_view(id)) != 0)
    return fail(std::string("malformed: the ") + (nodes ? "node" : "edge") + " attribute " +
                quoted(id) + " is declared twice");
  std::unique_ptr<Attribute> attribute(new Attribute);
  attribute->id = id;
  const char *title = attributes.plain("title");
  // A missing title falls back to the id, so that there is a name to ask for.
  attribute->title = title != nullptr ? title : id;
  if (!makeTarget(*attribute, nodes, attributes))
    return false;
  defaultOf = attribute.get();
  table.order.push_back(attribute.get());
  // The raw pointers are taken before the move. The object itself stays where it is, so they and
  // the key, a view of its id, remain valid.
  const std::string_view key(attribute->id);
  table.byId.emplace(key, std::move(attribute));
  stack.push_back({Frame::Attribute, nodes, 0});
  return true;
}

// Our attributes decide first: a subgraph mark wins over all else, then our type, and GEXF's own
// type is used when neither is there, with string for a missing one. Our graph and name apply in
// both of the latter cases.
bool Reader::makeTarget(Attribute &attribute, bool nodes, Attributes attributes) {
  const char *type = attributes.plain("type");
  const std::string_view gexfType = type != nullptr ? type : "string";
  if (const char *subGraph = attributes.ours(ATTRIBUTE_SUBGRAPH))
    return makeSubGraphTarget(attribute, nodes, subGraph, attributes);
  Graph *owner = graph;
  std::string name = attribute.title;
  if (const char *of = attributes.ours(ATTRIBUTE_GRAPH)) {
    std::int64_t id;
    // An unreadable number and an unknown graph both end as a null owner and share the message
    // below.
    owner = parseInteger(of, 0, 0xFFFFFFFEll, id)
                ? (id == 0 ? graph : graph->descendantGraph(unsigned(id)))
                : nullptr;
    if (owner == nullptr)
      return fail("malformed: attribute " + quoted(attribute.id) + " belongs to the graph " +
                  quoted(of) + ", which no earlier attribute declares");
  }
  if (const char *ownName = attributes.ours(ATTRIBUTE_NAME))
    name = ownName;
  if (const char *ourType = attributes.ours(ATTRIBUTE_TYPE)) {
    const char *native = attributes.ours(ATTRIBUTE_NATIVE);
    return makeOwnTarget(attribute, nodes, *owner, name, ourType,
                         native != nullptr && sameText(native, "true"));
  }
  return makeGexfTarget(attribute, nodes, *owner, name, gexfType);
}

// Checks the properties that exist, the names claimed and the names held for long values, whose
// properties come only at the end. For the title size and the id 3 the tries are "size (3)", "size
// (3, 2)", "size (3, 3)".
std::string Reader::freeName(Graph &owner, const std::string &name, const std::string &id) const {
  std::string chosen = name + " (" + id + ")";
  for (unsigned int k = 2; owner.localProperty(chosen) != nullptr ||
                           claims.count({owner.getId(), chosen}) != 0 ||
                           longs.count({owner.getId(), chosen}) != 0;
       ++k)
    chosen = name + " (" + id + ", " + std::to_string(k) + ")";
  return chosen;
}

// A name is shared by the node attribute and the edge attribute of one
// property class. Any other second use, a name the reader keeps for itself,
// and a foreign attribute named like a side that GEXF's own forms fill (or
// like a view property, of another class) get the attribute's id added:
// "title (id)".
PropertyInterface *Reader::claimProperty(Graph &owner, const std::string &name, const std::string &id,
                                         bool nodes, const PropertyClass &propertyClass, bool foreign) {
  const bool root = owner.getId() == 0;
  bool renamed = root && isReservedName(name);
  const std::string *bound = root ? boundClassOf(name) : nullptr;
  // A foreign edge attribute titled weight of type double is renamed, as the edges' weight has a
  // form of its own. The same title on nodes keeps its name, since GEXF gives nodes no weight, and
  // slotProperty may later share its property with the edges.
  if (bound != nullptr && foreign &&
      (*bound != *propertyClass.typeName || slotOf(name, nodes) >= 0))
    renamed = true;
  auto claimed = claims.find({owner.getId(), name});
  if (!renamed && claimed != claims.end()) {
    Claim &claim = claimed->second;
    PropertyInterface *existing = owner.localProperty(name);
    // Shared when the other side made the property with the same class and this side is still
    // free, as for a node and an edge attribute both titled rank and of type double.
    const bool shareable = existing != nullptr && claim.typeName == *propertyClass.typeName &&
                           !(nodes ? claim.nodes : claim.edges);
    if (shareable) {
      (nodes ? claim.nodes : claim.edges) = true;
      return existing;
    }
    renamed = true;
  }
  if (!renamed && (owner.localProperty(name) != nullptr || longs.count({owner.getId(), name}) != 0))
    renamed = true;
  const std::string chosen = renamed ? freeName(owner, name, id) : name;
  PropertyInterface *made = propertyClass.create(owner, chosen);
  if (made == nullptr) {
    fail("malformed: attribute " + quoted(id) + ": no property " + quoted(chosen) + " can be made");
    return nullptr;
  }
  // Our own attribute of a view name in another class: GEXF's own form of
  // that name is not ours to read.
  if (bound != nullptr && !renamed && *bound != *propertyClass.typeName)
    for (int i = 0; i < int(Slot::Count); ++i)
      if (name == SLOTS[i].name)
        slotOwners[i] = SlotOwner::Ours;
  // Recorded under the final name, so that later attributes find a renamed property as well and
  // share or avoid it.
  Claim claim;
  (nodes ? claim.nodes : claim.edges) = true;
  claim.typeName = *propertyClass.typeName;
  claims[{owner.getId(), chosen}] = claim;
  return made;
}

template <typename P, typename Text>
std::unique_ptr<Target> valueTarget(PropertyInterface *p, bool nodes, const char *type) {
  // The cast is unchecked: p must come from a claim made with the class P, which the callers name
  // beside the call.
  P *typed = static_cast<P *>(p);
  if (nodes)
    return std::make_unique<ValueTarget<P, Text, true>>(typed, type);
  return std::make_unique<ValueTarget<P, Text, false>>(typed, type);
}

bool Reader::makeGexfTarget(Attribute &attribute, bool nodes, Graph &owner, const std::string &name,
                            std::string_view type) {
  // true marks the attribute as foreign, which bars it from the sides that GEXF's own forms fill.
  // The type name must be one of the table's, as the pointer is used without a test.
  const auto claim = [&](const std::string &typeName) {
    return claimProperty(owner, name, attribute.id, nodes, *propertyClassNamed(typeName), true);
  };
  PropertyInterface *p = nullptr;
  if (type == "integer" || type == "short" || type == "byte") {
    if ((p = claim(vmr::IntegerProperty::propertyTypename)) != nullptr)
      attribute.target = type == "integer" ? valueTarget<vmr::IntegerProperty, IntText>(p, nodes, "integer")
                         : type == "short" ? valueTarget<vmr::IntegerProperty, ShortText>(p, nodes, "short")
                                           : valueTarget<vmr::IntegerProperty, ByteText>(p, nodes, "byte");
  } else if (type == "long" || type == "int") {
    // The class waits for the values; the name is taken now, and shared by
    // the node and the edge attribute of one title.
    const std::pair<unsigned int, std::string> key{owner.getId(), name};
    auto found = longs.find(key);
    LongStage *stage = nullptr;
    // An attribute of the other side joins the stage, so that both sides end in one property whose
    // class suits all the values. A second attribute of the same side gets a stage and a name of
    // its own.
    if (found != longs.end() && !(nodes ? found->second->nodes : found->second->edges)) {
      stage = found->second.get();
    } else {
      const bool taken = found != longs.end() || owner.localProperty(name) != nullptr ||
                         claims.count(key) != 0 ||
                         (owner.getId() == 0 && (isReservedName(name) || boundClassOf(name) != nullptr));
      const std::string chosen = taken ? freeName(owner, name, attribute.id) : name;
      std::unique_ptr<LongStage> fresh(new LongStage);
      fresh->owner = &owner;
      fresh->name = chosen;
      Claim held;
      held.typeName = "long";
      // Holds the name against other attributes until finishLongs makes the property.
      claims[{owner.getId(), chosen}] = held;
      stage = fresh.get();
      longOrder.push_back(stage);
      longs[{owner.getId(), chosen}] = std::move(fresh);
    }
    (nodes ? stage->nodes : stage->edges) = true;
    attribute.target = nodes ? std::unique_ptr<Target>(new LongTarget<true>(stage))
                             : std::unique_ptr<Target>(new LongTarget<false>(stage));
    return true;
  } else if (type == "double") {
    if ((p = claim(vmr::DoubleProperty::propertyTypename)) != nullptr)
      attribute.target = valueTarget<vmr::DoubleProperty, DoubleText>(p, nodes, "double");
  } else if (type == "float") {
    if ((p = claim(vmr::DoubleProperty::propertyTypename)) != nullptr)
      attribute.target = valueTarget<vmr::DoubleProperty, FloatText>(p, nodes, "float");
  } else if (type == "boolean") {
    if ((p = claim(vmr::BooleanProperty::propertyTypename)) != nullptr)
      attribute.target = valueTarget<vmr::BooleanProperty, BooleanText>(p, nodes, "boolean");
  } else {
    // string, anyURI, liststring, date, char, bigdecimal, biginteger and
    // GEXF 1.3's typed lists keep their text as it is.
    static const char *const textual[] = {"string", "anyURI", "liststring", "date", "char",
                                          "bigdecimal", "biginteger", "listboolean", "listinteger",
                                          "listlong", "listfloat", "listdouble", "listbyte",
                                          "listshort", "listchar", "listbigdecimal",
                                          "listbiginteger", "listdate", "liststring"};
    bool known = false;
    for (const char *t : textual)
      known = known || type == t;
    if (!known)
      note(placeText() + "attribute " + quoted(attribute.id) + " has the unknown type " + quoted(type) +
           "; its values are kept as strings");
    if ((p = claim(vmr::StringProperty::propertyTypename)) != nullptr)
      attribute.target = valueTarget<vmr::StringProperty, StringText>(p, nodes, "string");
  }
  // When p is null, claimProperty has already recorded the failure.
  return p != nullptr;
}

bool Reader::makeOwnTarget(Attribute &attribute, bool nodes, Graph &owner, const std::string &name,
                           const char *ourType, bool native) {
  const PropertyClass *propertyClass = propertyClassNamed(ourType);
  if (propertyClass == nullptr)
    return fail("malformed: attribute " + quoted(attribute.id) + " names the unknown property type " +
                quoted(ourType));
  // Slots exist at the root only; a property of the same name in a subgraph is an ordinary one.
  const int slot = owner.getId() == 0 ? slotOf(name, nodes) : -1;
  // The test of slot comes first, since boundClassOf gives null for names outside the slots.
  if (native && (slot < 0 || *boundClassOf(name) != *propertyClass->typeName))
    return fail("malformed: attribute " + quoted(attribute.id) + " says its values come in GEXF's own "
                "form, which carries no " + (nodes ? "node" : "edge") + " values of " + quoted(name));
  if (slot >= 0 && slotProperties[slot] != nullptr)
    return fail("malformed: attribute " + quoted(attribute.id) + " declares " + quoted(name) +
                " after its values began");
  PropertyInterface *p = claimProperty(owner, name, attribute.id, nodes, *propertyClass, false);
  if (p == nullptr)
    return false;
  // When claimProperty had to add the id, the property does not stand for the side and the slot is
  // left as it is. Otherwise a native declaration hands its property to the slot now, so that the
  // default given by the attribute is kept and slotProperty does not set its own for weights.
  if (slot >= 0 && p->getName() == name && *boundClassOf(name) == *propertyClass->typeName) {
    slotOwners[slot] = native ? SlotOwner::DeclaredNative : SlotOwner::Ours;
    if (native)
      slotProperties[slot] = p;
  }
  // These classes get a target that parses the text here and stores a typed value; the rest go
  // through the property's own text reader.
  const std::string &t = *propertyClass->typeName;
  if (t == vmr::DoubleProperty::propertyTypename)
    attribute.target = valueTarget<vmr::DoubleProperty, DoubleText>(p, nodes, "double");
  else if (t == vmr::IntegerProperty::propertyTypename)
    attribute.target = valueTarget<vmr::IntegerProperty, IntText>(p, nodes, "int");
  else if (t == vmr::BooleanProperty::propertyTypename)
    attribute.target = valueTarget<vmr::BooleanProperty, BooleanText>(p, nodes, "bool");
  else if (t == vmr::StringProperty::propertyTypename)
    attribute.target = valueTarget<vmr::StringProperty, StringText>(p, nodes, "string");
  else if (t == vmr::ColorProperty::propertyTypename)
    attribute.target = valueTarget<vmr::ColorProperty, ColorText>(p, nodes, "color");
  else if (nodes)
    attribute.target = std::make_unique<TextTarget<true>>(p);
  else
    attribute.target = std::make_unique<TextTarget<false>>(p);
  return true;
}

bool Reader::makeSubGraphTarget(Attribute &attribute, bool nodes, const char *subGraphText,
                                Attributes attributes) {
  const char *parentText = attributes.ours(ATTRIBUTE_PARENT);
  std::int64_t id = 0, parentId = 0;
  // Number 0 is the root, so no subgraph may use it, while a parent may be 0, which is also the
  // value when the attribute is missing.
  if (!parseInteger(subGraphText, 1, 0xFFFFFFFEll, id) ||
      (parentText != nullptr && !parseInteger(parentText, 0, 0xFFFFFFFEll, parentId)))
    return fail("malformed: attribute " + quoted(attribute.id) + " declares the subgraph " +
                quoted(subGraphText) + " under " + quoted(parentText ? parentText : "0"));
  if (!parentIds.empty() || !parentNodes.empty())
    return fail("unsupported: a hierarchy given both by pid or nested nodes and by vmr:subgraph");
  Graph *parent = parentId == 0 ? graph : graph->descendantGraph(unsigned(parentId));
  if (parent == nullptr)
    return fail("malformed: attribute " + quoted(attribute.id) + ": subgraph " + std::to_string(id) +
                " has the parent " + std::to_string(parentId) + ", which no earlier attribute declares");
  // The node attribute and the edge attribute of one subgraph both come through here; the second
  // finds it made and has only to agree on the parent.
  Graph *subGraph = graph->descendantGraph(unsigned(id));
  if (subGraph != nullptr && subGraph->getSuperGraph() != parent)
    return fail("malformed: attribute " + quoted(attribute.id) + ": subgraph " + std::to_string(id) +
                " is declared with two parents");
  if (subGraph == nullptr) {
    // A subgraph with a chosen number is made through GraphAbstract. The cast gives null for a
    // graph of another kind, which is reported like a refusal.
    vmr::GraphAbstract *hierarchy = dynamic_cast<vmr::GraphAbstract *>(parent);
    subGraph = hierarchy == nullptr ? nullptr : hierarchy->addSubGraph(unsigned(id), nullptr, "");
    if (subGraph == nullptr)
      return fail("malformed: attribute " + quoted(attribute.id) + ": subgraph " + std::to_string(id) +
                  " cannot be made");
    // Depth 1 under the root, otherwise one more than the parent's: under a parent of depth 2 it
    // is 3, and each member then costs 3 memberships.
    memberDepths[unsigned(id)] = parentId == 0 ? 1 : memberDepths[unsigned(parentId)] + 1;
  }
  const unsigned int depth = memberDepths[unsigned(id)];
  if (nodes)
    attribute.target = std::make_unique<MemberTarget<true>>(subGraph, depth);
  else
    attribute.target = std::make_unique<MemberTarget<false>>(subGraph, depth);
  return true;
}

bool Reader::applyDefault() {
  Attribute &attribute = *defaultOf;
  if (attribute.target->setDefault(text))
    return true;
  return fail("malformed: the default " + shownValue(text) + " of attribute " + quoted(attribute.id) +
              " is not of type " + attribute.target->typeName());
}

bool Reader::applyDataset() {
  // The added parenthesis closes the list for DataSet::read and shows where it stopped: the next
  // character must be that one and the last, or the element held more text than its entries.
  std::istringstream in(text + ")");
  vmr::DataSet read;
  vmr::DataSet::ReadFailure why;
  if (!vmr::DataSet::read(in, read, &why) || in.get() != ')' || in.peek() != EOF)
    return fail("malformed: the data set of graph " + std::to_string(datasetGraph) +
                " cannot be read: " + (why.reason.empty() ? "text after its entries" : why.reason));
  Graph *target = datasetGraph == 0 ? graph : graph->descendantGraph(datasetGraph);
  // Assigns the data set as a whole, so on the root it also takes the place of what readGraph
  // stored there.
  target->mutableAttributes() = read;
  return true;
}

// --- nodes and edges --------------------------------------------------------------

/// Whether id is the decimal form of n, without sign or leading zeros: an
/// edge's canonical id.
inline bool isIndexText(const char *id, std::uint32_t n) {
  char expected[12];
  const std::to_chars_result r = std::to_chars(expected, expected + sizeof expected, n);
  const std::size_t length = std::size_t(r.ptr - expected);
  return std::memcmp(id, expected, length) == 0 && id[length] == '\0';
}

std::uint32_t Reader::nodeOf(const char *id) const { return nodeIds.find(id); }

bool Reader::registerNodeId(const char *id, std::uint32_t n) { return nodeIds.add(id, n, ids == nullptr); }

vmr::StringProperty *Reader::idProperty() {
  if (ids != nullptr)
    return ids;
  // Made late, so that a document whose ids are 0, 1, 2 and so on gets no id property. With node
  // ids 0, 1 and then n7, the third node leads here: nodes 0 and 1 receive their numbers as text,
  // and readNode then stores n7.
  ids = graph->getLocalProperty<vmr::StringProperty>(ID_PROPERTY);
  if (ids == nullptr) {
    fail("malformed: the property " + quoted(ID_PROPERTY) + " cannot be made");
    return nullptr;
  }
  // The elements so far had their canonical ids, which now need saying.
  for (std::uint32_t n = 0; n < nodeIds.canonicalCount(); ++n)
    ids->setNodeValue(vmr::node(n), nodeIds.canonicalName(n));
  // An edge that leads here is already counted, so it first gets its number and then, from
  // readEdge, its own id.
  for (std::uint32_t e = 0; e < edgeCount; ++e)
    ids->setEdgeValue(vmr::edge(e), std::to_string(e));
  return ids;
}

template <typename P>
P *Reader::slotProperty(Slot slot) {
  const int i = int(slot);
  // Null without a failure means that our own attribute fills the side; null after fail means an
  // error. Callers tell the two apart with hasFailed.
  if (slotOwners[i] == SlotOwner::Ours)
    return nullptr;
  if (slotProperties[i] != nullptr)
    return static_cast<P *>(slotProperties[i]);
  const std::string name = SLOTS[i].name;
  auto claimed = claims.find({0, name});
  const bool nodes = SLOTS[i].nodes;
  P *p = nullptr;
  // Without a claim the property must not exist yet, or it would belong to something the reader
  // did not make. One claimed by an attribute is shared when its class is right and this side is
  // free, as with a double node attribute called weight.
  if (claimed == claims.end()) {
    if (graph->localProperty(name) == nullptr)
      p = graph->getLocalProperty<P>(name);
    if (p != nullptr)
      claims[{0, name}].typeName = P::propertyTypename;
  } else if (claimed->second.typeName == P::propertyTypename && !(nodes ? claimed->second.nodes
                                                                        : claimed->second.edges)) {
    p = dynamic_cast<P *>(graph->localProperty(name));
  }
  if (p == nullptr) {
    fail("malformed: the property " + quoted(name) + " of GEXF's " + (nodes ? "node" : "edge") +
         " data cannot be made");
    return nullptr;
  }
  Claim &claim = claims[{0, name}];
  (nodes ? claim.nodes : claim.edges) = true;
  // Of the slots only the weight is a DoubleProperty. Its default is set before the first weight
  // is stored, so edges without one read 1. A property from a native declaration has returned
  // above and keeps its attribute's default.
  if constexpr (std::is_same<P, vmr::DoubleProperty>::value)
    p->setAllEdgeValue(DEFAULT_WEIGHT);
  slotProperties[i] = p;
  return p;
}

vmr::StringProperty *Reader::typeProperty() {
  // Made at the first edge with a type of its own. The default, set before any single value, also
  // covers the edges read earlier, which gave no type and so have the document's.
  if (types != nullptr)
    return types;
  types = graph->getLocalProperty<vmr::StringProperty>(TYPE_PROPERTY);
  if (types == nullptr)
    fail("malformed: the property " + quoted(TYPE_PROPERTY) + " cannot be made");
  else
    types->setAllEdgeValue(defaultEdgeType);
  return types;
}

vmr::StringProperty *Reader::timeProperty(const char *name) {
  // p refers to the member itself, so the assignment in the test below keeps the property for the
  // next call.
  vmr::StringProperty *&p = sameText(name, START_PROPERTY) ? starts : ends;
  if (p == nullptr && (p = graph->getLocalProperty<vmr::StringProperty>(name)) == nullptr)
    fail("malformed: the property " + quoted(name) + " cannot be made");
  return p;
}

bool Reader::readTimes(const ElementAttributes &attributes, bool nodes, std::uint32_t element) {
  for (const char *value : {attributes.start, attributes.end}) {
    // An empty time counts as none, so no property is made for it.
    if (value == nullptr || *value == '\0')
      continue;
    // Compares pointers, not text: equal start and end times are still two separate values in
    // expat's array.
    vmr::StringProperty *p = timeProperty(value == attributes.start ? START_PROPERTY : END_PROPERTY);
    if (p == nullptr)
      return false;
    if (nodes)
      p->setNodeValue(vmr::node(element), std::string(value));
    else
      p->setEdgeValue(vmr::edge(element), std::string(value));
  }
  if (attributes.openBounds)
    noteOnce(OPEN_BOUNDS, "open interval bounds (startopen, endopen) are not read");
  if (attributes.timestamp)
    noteOnce(TIMESTAMPS, "timestamps are not read");
  return true;
}

bool Reader::startInNodes(const Name &name, Attributes attributes) {
  if (name.space == Space::Gexf && sameText(name.local, "node"))
    return readNode(attributes, stack.back().element);
  skip();
  return true;
}

bool Reader::readNode(Attributes tag, std::uint32_t enclosing) {
  const ElementAttributes attributes(tag.pairs);
  const char *id = attributes.id;
  if (id == nullptr)
    return fail("malformed: <node> without an id");
  if (*id == '\0')
    return fail("malformed: a node with an empty id");
  // The highest node number is thus 4294967293, which leaves the two top values of 32 bits unused.
  if (nodeCount == 0xFFFFFFFEu)
    return fail("rejected: more than 4294967294 nodes");
  // The id is registered before the node is made, so a duplicate is refused without adding a node
  // for it.
  const std::uint32_t n = nodeCount;
  if (!registerNodeId(id, n))
    return fail("malformed: the node id " + quoted(id) + " is used twice");
  graph->createNodes(1, addedNodes);
  // The reader addresses nodes by their position in the document, so the graph has to number them
  // 0, 1, 2 in the same order; any other number ends the read.
  if (addedNodes[0].id != n)
    return fail("rejected: the graph holds no more nodes");
  ++nodeCount;
  // canonicalCount falls behind nodeCount at the first id that is not its node's number, and that
  // makes the id property. Once it is there, each node writes its id.
  if ((ids != nullptr || nodeIds.canonicalCount() != nodeCount) && idProperty() == nullptr)
    return false;
  if (ids != nullptr)
    ids->setNodeValue(vmr::node(n), std::string(id));
  if (const char *label = attributes.label) {
    vmr::StringProperty *labels = slotOwners[int(Slot::LabelNodes)] == SlotOwner::Ours
                                      ? nullptr
                                      : slotProperty<vmr::StringProperty>(Slot::LabelNodes);
    if (hasFailed())
      return false;
    if (labels != nullptr)
      labels->setNodeValue(vmr::node(n), std::string(label));
  }
  const char *pid = attributes.pid;
  // Membership attributes make subgraphs with numbers given by the document, while buildHierarchy
  // numbers its own from 1, so the two ways are kept apart.
  if (!memberDepths.empty() && (pid != nullptr || enclosing != DocumentNodeIds::ABSENT))
    return fail("unsupported: a hierarchy given both by pid or nested nodes and by vmr:subgraph");
  if (enclosing != DocumentNodeIds::ABSENT) {
    // A nested node's parent is declared already, so its pid can be checked at once. A pid outside
    // such nesting may name a node still to come and is kept as text for buildHierarchy.
    if (pid != nullptr && nodeOf(pid) != enclosing)
      return fail("malformed: node " + quoted(id) + " has the pid " + quoted(pid) +
                  " inside another node");
    parentNodes.emplace_back(n, enclosing);
  } else if (pid != nullptr) {
    parentIds.emplace_back(n, std::string(pid));
  }
  if (!readTimes(attributes, true, n))
    return false;
  stack.push_back({Frame::Node, true, n});
  return true;
}

bool Reader::startInNode(const Name &name, Attributes attributes) {
  const std::uint32_t n = stack.back().element;
  if (name.space == Space::Gexf) {
    if (sameText(name.local, "attvalues")) {
      stack.push_back({Frame::AttValues, true, n});
      return true;
    }
    if (sameText(name.local, "nodes")) {
      // Passes n on as the enclosing node, which readNode records as the parent of each node
      // directly inside.
      stack.push_back({Frame::Nodes, false, n});
      return true;
    }
    // Edges listed in a node are read like those at the top; which subgraph of the hierarchy they
    // join depends on their ends alone.
    if (sameText(name.local, "edges")) {
      stack.push_back({Frame::Edges, false, 0});
      return true;
    }
    if (sameText(name.local, "spells"))
      noteOnce(SPELLS, "spells are not read");
    else if (sameText(name.local, "parents"))
      noteOnce(PARENTS, "multiple parents (<parents>) are not read");
  } else if (name.space == Space::Viz) {
    // Color, position and size push no frame. After a successful read the element is skipped, so
    // that its end tag is matched; a failed read needs none, since parsing ends.
    if (sameText(name.local, "color"))
      return readColor(attributes, true, n) && (skip(), true);
    if (sameText(name.local, "position"))
      return readPosition(attributes, n) && (skip(), true);
    if (sameText(name.local, "size"))
      return readSize(attributes, true, n) && (skip(), true);
    if (sameText(name.local, "shape"))
      noteOnce(SHAPES, "viz:shape elements are not read");
  }
  skip();
  return true;
}

bool Reader::startInEdges(const Name &name, Attributes attributes) {
  if (name.space == Space::Gexf && sameText(name.local, "edge"))
    return readEdge(attributes);
  skip();
  return true;
}

bool Reader::readEdge(Attributes tag) {
  const ElementAttributes attributes(tag.pairs);
  const char *source = attributes.source, *target = attributes.target, *id = attributes.id,
             *type = attributes.type, *weight = attributes.weight, *label = attributes.label;
  if (attributes.kind)
    noteOnce(KINDS, "edge kinds are not read");
  if (source == nullptr || target == nullptr)
    return fail(std::string("malformed: <edge> without a ") + (source == nullptr ? "source" : "target"));
  // Both ends are looked up at once, so the nodes have to stand before the edges that use them, in
  // nested lists too.
  const std::uint32_t s = nodeOf(source);
  const std::uint32_t t = nodeOf(target);
  if (s == DocumentNodeIds::ABSENT || t == DocumentNodeIds::ABSENT)
    return fail("malformed: the edge " + std::string(s == DocumentNodeIds::ABSENT ? "source " : "target ") +
                quoted(s == DocumentNodeIds::ABSENT ? source : target) + " names no node declared before it");
  if (edgeCount == 0xFFFFFFFEu)
    return fail("rejected: more than 4294967294 edges");
  if (type != nullptr && !sameText(type, "directed") && !sameText(type, "undirected") &&
      !sameText(type, "mutual"))
    return fail("malformed: edge type " + quoted(type) + ", not directed, undirected or mutual");
  double weightValue = 0;
  // The weight is parsed before the edge is made, and an unreadable one ends the read even where
  // our own attribute fills the weights.
  if (weight != nullptr) {
    const RealRead read = parseDouble(weight, weightValue);
    if (read != RealRead::Read)
      return fail("malformed: the weight " + quoted(weight) +
                  (read == RealRead::OutOfRange ? " is beyond the range of a double" : " is no number"));
  }
  edgeEnds[0] = {vmr::node(s), vmr::node(t)};
  graph->createEdges(edgeEnds, addedEdges);
  // Edge numbers have to follow the document's order as the nodes' do, since attribute values are
  // stored under e.
  if (addedEdges[0].id != edgeCount)
    return fail("rejected: the graph holds no more edges");
  const std::uint32_t e = edgeCount++;
  // An id of 5 on edge 5 needs no property, whereas x5 or 05 does. An edge without an id does not
  // cause one to be made.
  if (id != nullptr && ids == nullptr && !isIndexText(id, e) && idProperty() == nullptr)
    return false;
  if (ids != nullptr && id != nullptr)
    ids->setEdgeValue(vmr::edge(e), std::string(id));
  if (type != nullptr) {
    if (typeProperty() == nullptr)
      return false;
    types->setEdgeValue(vmr::edge(e), std::string(type));
  }
  if (weight != nullptr) {
    vmr::DoubleProperty *weights = slotOwners[int(Slot::WeightEdges)] == SlotOwner::Ours
                                       ? nullptr
                                       : slotProperty<vmr::DoubleProperty>(Slot::WeightEdges);
    if (hasFailed())
      return false;
    if (weights != nullptr)
      weights->setEdgeValue(vmr::edge(e), weightValue);
  }
  if (label != nullptr) {
    vmr::StringProperty *labels = slotOwners[int(Slot::LabelEdges)] == SlotOwner::Ours
                                      ? nullptr
                                      : slotProperty<vmr::StringProperty>(Slot::LabelEdges);
    if (hasFailed())
      return false;
    if (labels != nullptr)
      labels->setEdgeValue(vmr::edge(e), std::string(label));
  }
  if (!readTimes(attributes, false, e))
    return false;
  stack.push_back({Frame::Edge, false, e});
  return true;
}

bool Reader::startInEdge(const Name &name, Attributes attributes) {
  const std::uint32_t e = stack.back().element;
  if (name.space == Space::Gexf) {
    if (sameText(name.local, "attvalues")) {
      stack.push_back({Frame::AttValues, false, e});
      return true;
    }
    if (sameText(name.local, "spells"))
      noteOnce(SPELLS, "spells are not read");
  } else if (name.space == Space::Viz) {
    if (sameText(name.local, "color"))
      return readColor(attributes, false, e) && (skip(), true);
    if (sameText(name.local, "thickness"))
      return readSize(attributes, false, e) && (skip(), true);
    if (sameText(name.local, "shape"))
      noteOnce(SHAPES, "viz:shape elements are not read");
  }
  skip();
  return true;
}

bool Reader::startInAttValues(const Name &name, Attributes attributes) {
  if (name.space == Space::Gexf && sameText(name.local, "attvalue")) {
    const Open &owner = stack.back();
    if (!readAttValue(attributes, owner.nodes, owner.element))
      return false;
  }
  skip();
  return true;
}

bool Reader::readAttValue(Attributes attributes, bool nodes, std::uint32_t element) {
  const char *key = nullptr, *value = nullptr;
  bool timed = false;
  for (const char **a = attributes.pairs; a[0] != nullptr; a += 2) {
    const char *name = a[0];
    // for wins over id wherever it stands: an id is taken only while no key is known, and a later
    // for replaces it.
    if (sameText(name, "for") || (key == nullptr && sameText(name, "id")))
      key = a[1];
    else if (sameText(name, "value"))
      value = a[1];
    else if (sameText(name, "start") || sameText(name, "end") || sameText(name, "startopen") ||
             sameText(name, "endopen") || sameText(name, "timestamp") || sameText(name, "timestamps"))
      timed = true;
  }
  if (key == nullptr)
    return fail("malformed: <attvalue> without a for");
  Attribute *attribute = (nodes ? nodeAttributes : edgeAttributes).find(key);
  if (attribute == nullptr)
    return fail(std::string("malformed: <attvalue> for the undeclared ") + (nodes ? "node" : "edge") +
                " attribute " + quoted(key));
  if (value == nullptr)
    return fail("malformed: <attvalue> for " + quoted(key) + " without a value");
  // Dropped after the checks of the key and the value's presence but before parsing, so a timed
  // value of the wrong type does not fail the document.
  if (timed) {
    noteOnce(TIMED_VALUES, "timed attribute values (with start, end or timestamps) are not read");
    return true;
  }
  // One number for element and side that is never 0, the mark of an attribute without values so
  // far: edge 5 gives 11 and node 5 gives 12. The 64 bits keep the shift from losing the top bit.
  const std::uint64_t mark = (std::uint64_t(element) << 1 | (nodes ? 1 : 0)) + 1;
  if (attribute->lastElement == mark)
    return fail(std::string("malformed: the ") + (nodes ? "node" : "edge") + " has two values of attribute " +
                quoted(key));
  attribute->lastElement = mark;
  // set also returns true when the membership budget ran out, so the recorded failure decides.
  if (attribute->target->set(*this, element, value))
    return !hasFailed();
  return fail("malformed: the value " + shownValue(value) + " of attribute " + quoted(key) +
              " is not of type " + attribute->target->typeName());
}

// --- viz ----------------------------------------------------------------------------

/// A float of a viz attribute, or a failure naming it.
bool readVizFloat(Reader &reader, const char *element, const char *name, const char *text, float &v) {
  const RealRead read = parseFloat(text, v);
  // A text may be read and still give an infinity or a NaN; coordinates and sizes must be finite,
  // so that is refused as well.
  if (read == RealRead::Read && std::isfinite(v))
    return true;
  return reader.fail("malformed: viz:" + std::string(element) + " " + name + " " + shownValue(text) +
                     (read == RealRead::OutOfRange ? " is beyond the range of a float" : " is no finite number"));
}

bool readChannel(const char *text, unsigned char &channel) {
  std::int64_t v;
  if (!parseInteger(text, 0, 255, v))
    return false;
  channel = static_cast<unsigned char>(v);
  return true;
}

using textformats::hexDigit;

bool Reader::readColor(Attributes attributes, bool nodes, std::uint32_t element) {
  // Opaque unless an a attribute says otherwise.
  unsigned char rgba[4] = {0, 0, 0, 255};
  if (const char *hex = attributes.plain("hex")) {
    const std::string_view h = trimmed(hex);
    bool good = h.size() == 7 && h[0] == '#';
    // Digit pairs start at 1, 3 and 5: #FF8000 gives 255, 128 and 0. A bad digit clears good,
    // which ends the loop, and the colour is refused before it is used.
    for (int i = 0; good && i < 3; ++i) {
      const int high = hexDigit(h[1 + 2 * i]), low = hexDigit(h[2 + 2 * i]);
      good = high >= 0 && low >= 0;
      rgba[i] = static_cast<unsigned char>(high * 16 + low);
    }
    if (!good)
      return fail("malformed: viz:color hex " + quoted(hex) + ", not #RRGGBB");
  } else {
    const char *names[3] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
      const char *value = attributes.plain(names[i]);
      if (value == nullptr)
        return fail(std::string("malformed: viz:color without ") + names[i]);
      if (!readChannel(value, rgba[i]))
        return fail(std::string("malformed: viz:color ") + names[i] + " " + quoted(value) +
                    ", not an integer from 0 to 255");
    }
  }
  if (const char *alpha = attributes.plain("a")) {
    double a;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused.
    if (parseDouble(alpha, a) != RealRead::Read || !(a >= 0.0 && a <= 1.0))
      return fail("malformed: viz:color a " + quoted(alpha) + ", not a number from 0 to 1");
    // a lies within 0 to 1, so the rounded product stays within 0 to 255; 0.5 gives 127.5, which
    // is rounded up to 128.
    rgba[3] = static_cast<unsigned char>(std::lround(a * 255.0));
  }
  vmr::ColorProperty *colors =
      slotOwners[int(nodes ? Slot::ColorNodes : Slot::ColorEdges)] == SlotOwner::Ours
          ? nullptr
          : slotProperty<vmr::ColorProperty>(nodes ? Slot::ColorNodes : Slot::ColorEdges);
  // A failure in slotProperty ends the read, whereas a null because of our own attribute only
  // drops the colour, once its text has been checked.
  if (hasFailed())
    return false;
  if (colors == nullptr)
    return true;
  const vmr::Color color(rgba[0], rgba[1], rgba[2], rgba[3]);
  if (nodes)
    colors->setNodeValue(vmr::node(element), color);
  else
    colors->setEdgeValue(vmr::edge(element), color);
  return true;
}

bool Reader::readPosition(Attributes attributes, std::uint32_t element) {
  // A missing coordinate is 0, so a flat layout may leave out z.
  float xyz[3] = {0, 0, 0};
  const char *names[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i)
    if (const char *value = attributes.plain(names[i]))
      if (!readVizFloat(*this, "position", names[i], value, xyz[i]))
        return false;
  vmr::LayoutProperty *layout = slotOwners[int(Slot::LayoutNodes)] == SlotOwner::Ours
                                    ? nullptr
                                    : slotProperty<vmr::LayoutProperty>(Slot::LayoutNodes);
  if (hasFailed())
    return false;
  if (layout != nullptr)
    layout->setNodeValue(vmr::node(element), vmr::Coord(xyz[0], xyz[1], xyz[2]));
  return true;
}

// A node's size is its width, height and depth alike; an edge's thickness
// is its width at both ends and its arrow's.
bool Reader::readSize(Attributes attributes, bool nodes, std::uint32_t element) {
  const char *what = nodes ? "size" : "thickness";
  const char *value = attributes.plain("value");
  if (value == nullptr)
    return fail(std::string("malformed: viz:") + what + " without a value");
  float s;
  if (!readVizFloat(*this, what, "value", value, s))
    return false;
  const Slot slot = nodes ? Slot::SizeNodes : Slot::SizeEdges;
  vmr::SizeProperty *sizes =
      slotOwners[int(slot)] == SlotOwner::Ours ? nullptr : slotProperty<vmr::SizeProperty>(slot);
  if (hasFailed())
    return false;
  if (sizes == nullptr)
    return true;
  if (nodes)
    sizes->setNodeValue(vmr::node(element), vmr::Size(s, s, s));
  else
    sizes->setEdgeValue(vmr::edge(element), vmr::Size(s, s, s));
  return true;
}

// --- the end ------------------------------------------------------------------------

bool Reader::finishLongs() {
  // Runs once all values are known. One value outside 32 bits makes the whole property a double
  // one: with 5 and 3000000000 both are stored as doubles.
  for (LongStage *stage : longOrder) {
    const auto fits = [](std::int64_t v) {
      return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    };
    bool allFit = fits(stage->nodeDefault) && fits(stage->edgeDefault);
    // Keeps the last value beyond 2^53 for the message; 0 means none, as 0 itself is within the
    // range. 9007199254740993, which is 2^53 + 1, would have to be rounded and is refused.
    std::int64_t widest = 0;
    for (const auto *values : {&stage->nodeValues, &stage->edgeValues})
      for (const auto &v : *values) {
        allFit = allFit && fits(v.second);
        if (v.second < -EXACT_DOUBLE_INTEGER || v.second > EXACT_DOUBLE_INTEGER)
          widest = v.second;
      }
    for (std::int64_t d : {stage->nodeDefault, stage->edgeDefault})
      if (d < -EXACT_DOUBLE_INTEGER || d > EXACT_DOUBLE_INTEGER)
        widest = d;
    if (!allFit && widest != 0)
      return fail("unsupported: the long value " + std::to_string(widest) + " of " + quoted(stage->name) +
                  " is beyond 32 bits and has no exact double (|v| <= 2^53)");
    Graph &owner = *stage->owner;
    // Generic over the property class, since the integer and the double property share the names
    // of their setters. Defaults go in first, because setting one for all elements afterwards
    // would cover the single values.
    const auto build = [&](auto *property, auto cast) {
      if (property == nullptr)
        return fail("malformed: the property " + quoted(stage->name) + " cannot be made");
      if (stage->nodes)
        property->setAllNodeValue(cast(stage->nodeDefault));
      if (stage->edges)
        property->setAllEdgeValue(cast(stage->edgeDefault));
      for (const auto &v : stage->nodeValues)
        property->setNodeValue(vmr::node(v.first), cast(v.second));
      for (const auto &v : stage->edgeValues)
        property->setEdgeValue(vmr::edge(v.first), cast(v.second));
      return true;
    };
    const bool built =
        owner.localProperty(stage->name) != nullptr
            ? fail("malformed: the property " + quoted(stage->name) + " exists twice")
        : allFit ? build(owner.getLocalProperty<vmr::IntegerProperty>(stage->name),
                         [](std::int64_t v) { return int(v); })
                 : build(owner.getLocalProperty<vmr::DoubleProperty>(stage->name),
                         [](std::int64_t v) { return double(v); });
    if (!built)
      return false;
    // Swapping with an empty vector gives the memory back before the next stage is built; clear
    // would keep the capacity.
    std::vector<std::pair<std::uint32_t, std::int64_t>>().swap(stage->nodeValues);
    std::vector<std::pair<std::uint32_t, std::int64_t>>().swap(stage->edgeValues);
  }
  return true;
}

// Gephi's hierarchy: a node with children becomes a subgraph of its own
// parent's subgraph (the root's for a node without one), holding every
// descendant and every edge between two of them.
bool Reader::buildHierarchy() {
  if (parentNodes.empty() && parentIds.empty())
    return true;
  const std::uint32_t none = DocumentNodeIds::ABSENT;
  std::vector<std::uint32_t> parent(nodeCount, none);
  for (const auto &p : parentNodes)
    parent[p.first] = p.second;
  for (const auto &p : parentIds) {
    const std::uint32_t of = nodeOf(p.second.c_str());
    if (of == none)
      return fail("malformed: the pid " + quoted(p.second) + " of node " + std::to_string(p.first) +
                  " names no node");
    // Catches only the shortest cycle; longer ones show up while climbing.
    if (of == p.first)
      return fail("malformed: node " + quoted(p.second) + " is its own pid");
    parent[p.first] = of;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(parentNodes);
  std::vector<std::pair<std::uint32_t, std::string>>().swap(parentIds);
  // Each group node's subgraph, made parents first, in the order of the
  // first child of each; depth 0 is the root.
  std::vector<std::uint32_t> groupOf(nodeCount, none); // the subgraph index of a group node
  std::vector<Graph *> groups;
  std::vector<std::uint32_t> groupDepth;
  std::vector<std::uint32_t> groupParent; // index, or none for the root
  std::vector<std::uint32_t> groupNode;
  std::vector<std::uint32_t> chain;
  std::vector<std::uint8_t> visiting(nodeCount, 0);
  for (std::uint32_t n = 0; n < nodeCount; ++n) {
    if (parent[n] == none || groupOf[parent[n]] != none)
      continue;
    // Climb to the first ancestor that has its subgraph (or the top), then
    // make the subgraphs on the way down.
    chain.clear();
    // With node 0 under 2 and 2 under 1, n = 0 collects 2, then 1; on the way back 1 gets subgraph
    // 1, and 2 gets subgraph 2 inside it. A node enters a chain at most once, so all the climbs
    // together take time linear in the nodes.
    for (std::uint32_t p = parent[n]; p != none && groupOf[p] == none; p = parent[p]) {
      // Marks are not cleared: a node from a finished climb has its group, and the loop stops at
      // it before this test. Meeting a mark here thus means that this same climb came round.
      if (visiting[p])
        return fail("malformed: the pids of node " + quoted(ids ? ids->getNodeValue(vmr::node(p))
                                                                  : std::to_string(p)) +
                    " form a cycle");
      visiting[p] = 1;
      chain.push_back(p);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const std::uint32_t p = *it;
      // The chain is walked from the top down, so the group of p's parent is set already.
      const std::uint32_t above = parent[p] == none ? none : groupOf[parent[p]];
      Graph *parentGraph = above == none ? graph : groups[above];
      vmr::GraphAbstract *hierarchy = dynamic_cast<vmr::GraphAbstract *>(parentGraph);
      // Subgraph numbers run from 1, one above the index in groups.
      Graph *made = hierarchy == nullptr ? nullptr
                                         : hierarchy->addSubGraph(unsigned(groups.size() + 1), nullptr, "");
      if (made == nullptr)
        return fail("malformed: no subgraph can be made for the children of node " + std::to_string(p));
      groupOf[p] = std::uint32_t(groups.size());
      groups.push_back(made);
      groupDepth.push_back(above == none ? 1 : groupDepth[above] + 1);
      groupParent.push_back(above);
      groupNode.push_back(p);
    }
  }
  // Every element goes into its innermost subgraph, which adds it to the
  // enclosing ones: the cost is the depth, charged first.
  std::vector<std::vector<std::uint32_t>> nodeMembers(groups.size()), edgeMembers(groups.size());
  for (std::uint32_t n = 0; n < nodeCount; ++n)
    if (parent[n] != none) {
      // parent[n] has its group by now, since the loop above made one for each node with children.
      // n itself, even when it heads a group too, belongs to the group above.
      const std::uint32_t g = groupOf[parent[n]];
      if (!chargeMemberships(groupDepth[g]))
        return false;
      nodeMembers[g].push_back(n);
    }
  // A node's innermost subgraph is that of its parent, not the one it heads: an edge from a group
  // node to its child therefore lands in the subgraph that holds the group node.
  const auto innermost = [&](std::uint32_t n) { return parent[n] == none ? none : groupOf[parent[n]]; };
  for (std::uint32_t e = 0; e < edgeCount; ++e) {
    std::uint32_t a = innermost(graph->source(vmr::edge(e)).id);
    std::uint32_t b = innermost(graph->target(vmr::edge(e)).id);
    const auto depth = [&](std::uint32_t g) { return g == none ? 0u : groupDepth[g]; };
    // Pays for the climb below as well as for the memberships, hence both depths and the factor 2:
    // ends at depths 3 and 1 cost 8.
    if (!chargeMemberships(2ull * (depth(a) + depth(b))))
      return false;
    // Finds the deepest subgraph that holds both ends: the deeper side climbs to the other's
    // depth, then both climb together. With a at depth 3 and b at depth 1, a climbs twice before
    // the two are compared. At depth 0 both are none and so equal, and groupParent is not indexed
    // with none.
    while (depth(a) > depth(b))
      a = groupParent[a];
    while (depth(b) > depth(a))
      b = groupParent[b];
    while (a != b) {
      a = groupParent[a];
      b = groupParent[b];
    }
    // none means that the ends meet only at the root, which has the edge already.
    if (a != none)
      edgeMembers[a].push_back(e);
  }
  // All nodes go in before the first edge, so the ends of an edge are in its subgraph when the
  // edge comes. Each list is freed as soon as it is used.
  for (std::size_t g = 0; g < groups.size(); ++g) {
    VectorElements<vmr::node> nodes(nodeMembers[g]);
    groups[g]->addNodesFrom(&nodes);
    std::vector<std::uint32_t>().swap(nodeMembers[g]);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    VectorElements<vmr::edge> edges(edgeMembers[g]);
    groups[g]->addEdgesFrom(&edges);
    std::vector<std::uint32_t>().swap(edgeMembers[g]);
  }
  // Looked up rather than made: without labels the id serves as the name. The cast gives null too
  // when the property is of another class.
  vmr::StringProperty *labels = dynamic_cast<vmr::StringProperty *>(graph->localProperty(LABEL_PROPERTY));
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const vmr::node p(groupNode[g]);
    // Without an id property the ids are canonical, so the node's number is its id.
    const std::string id = ids != nullptr ? ids->getNodeValue(p) : std::to_string(p.id);
    std::string label = labels != nullptr ? labels->getNodeValue(p) : std::string();
    vmr::DataSet &set = groups[g]->mutableAttributes();
    set.set(PID_ATTRIBUTE, id);
    set.set(SUBGRAPH_NAME_ATTRIBUTE, label.empty() ? id : label);
  }
  return true;
}

bool Reader::finishDocument() {
  if (!graphSeen)
    return fail("malformed: the document holds no <graph>");
  // Both steps wait for the end: the class of a long property depends on all its values, and a pid
  // may name a later node. A failure in the first leaves out the second.
  return finishLongs() && buildHierarchy();
}

} // namespace

// Lets GexfReader hold its state without naming Reader, which is local here; the constructors are
// inherited as they are.
class GexfReader::State : public Reader {
public:
  using Reader::Reader;
};

GexfReader::GexfReader(vmr::Graph *graph, vmr::ProgressReporter *progress, unsigned long long totalBytes)
    : state(new State(graph, progress, totalBytes)) {}

GexfReader::~GexfReader() {}

bool GexfReader::feed(const char *bytes, std::size_t size, bool last) {
  return state->feed(bytes, size, last);
}

const ReadFailure &GexfReader::failure() const { return state->failure(); }

std::vector<std::string> GexfReader::notes() const { return state->notes(); }

bool readGexfBytes(const char *bytes, std::size_t size, vmr::Graph *graph, ReadFailure &failure,
                   std::vector<std::string> *notes) {
  return textformats::readDocumentBytes<GexfReader>(bytes, size, graph, failure, notes);
}

bool readGexfFile(const std::string &path, vmr::Graph *graph, vmr::ProgressReporter *progress,
                  ReadFailure &failure, std::vector<std::string> *notes) {
  return textformats::readDocumentFile<GexfReader>(path, graph, progress, failure, notes);
}

bool looksLikeGexf(const std::string &head) {
  // Skips a byte order mark, white space, processing instructions and comments, then compares the
  // first element's local name. It decides on the head alone: where that ends inside a comment or
  // before the name is complete, the answer is false. A document type declaration also gives
  // false.
  std::size_t i = 0;
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0)
    i = 3;
  const auto skipSpace = [&] {
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\n' || head[i] == '\r'))
      ++i;
  };
  // i never passes the end of head, so compare is given a valid position; at the end it finds
  // neither opening and the loop breaks.
  for (;;) {
    skipSpace();
    if (head.compare(i, 2, "<?") == 0) {
      const std::size_t end = head.find("?>", i + 2);
      if (end == std::string::npos)
        return false;
      i = end + 2;
    } else if (head.compare(i, 4, "<!--") == 0) {
      const std::size_t end = head.find("-->", i + 4);
      if (end == std::string::npos)
        return false;
      i = end + 3;
    } else {
      break;
    }
  }
  if (i >= head.size() || head[i] != '<')
    return false;
  std::size_t nameEnd = i + 1;
  while (nameEnd < head.size() && head[nameEnd] != ' ' && head[nameEnd] != '\t' && head[nameEnd] != '\n' &&
         head[nameEnd] != '\r' && head[nameEnd] != '>' && head[nameEnd] != '/')
    ++nameEnd;
  // The name must be followed by something in the head, or it might be cut short: gexf at the very
  // end could still go on.
  if (nameEnd >= head.size())
    return false;
  std::string name = head.substr(i + 1, nameEnd - i - 1);
  // A prefix is dropped unchecked, so x:gexf passes here; the reader itself looks at the
  // namespace.
  const std::size_t colon = name.find(':');
  if (colon != std::string::npos)
    name = name.substr(colon + 1);
  return name == "gexf";
}

} // namespace gexf
