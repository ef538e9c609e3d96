// The tables reader: the header of each table makes its columns, each a
// destination for one field of every row (a property's values, a
// subgraph's members, or, for an untyped column, text held until its type
// is known); the rows then go straight into the graph.

#include "TableReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/ProgressReporter.h>

#include <vemra/PropertyClasses.h>

#include "ElementSides.h"
#include "NodeIds.h"
#include "OneElement.h"
#include "TableHeader.h"
#include "TableValues.h"
#include "TablesNames.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace tables {

std::string ReadFailure::text() const {
  if (at.line == 0)
    return reason;
  const std::string place = "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": ";
  return (nodeTable.empty() ? "" : "node table " + nodeTable + ": ") + place + reason;
}

namespace {

/// Rows between two questions to the progress reporter.
const unsigned int PROGRESS_STEP = 1u << 13;
// With this many elements the ids run from 0 to 4294967293, so the 32-bit counts cannot wrap.
const std::uint32_t MOST_ELEMENTS = 0xFFFFFFFEu;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

using textformats::OneElement;

// --- the two kinds of element -------------------------------------------------

using textformats::EdgeSide;
using textformats::NodeSide;

// --- the text of the values a column's type reads itself --------------------------
// Each parse returns false with what the text is not, for the message.

bool looksLikeInteger(std::string_view text) {
  // Steps over one sign; a sign alone, or no text at all, is then no integer. This only picks the
  // message once a parse has failed.
  std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size())
    return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9')
      return false;
  return true;
}

struct IntegerText {
  typedef int Value;
  // Text that is all digits but does not fit gets its own message: "3000000000" is beyond the
  // range, "3.5" is not an integer.
  static bool parse(std::string_view text, int &v, std::string &why) {
    if (parseInteger(text, v))
      return true;
    why = looksLikeInteger(text) ? "is beyond the integer range (-2147483648 to 2147483647)"
                                 : "is not an integer";
    return false;
  }
};

struct RealText {
  typedef double Value;
  static bool parse(std::string_view text, double &v, std::string &why) {
    // Set by parseReal to tell a number too large for a double from text that is no number.
    bool tooLarge = false;
    if (parseReal(text, v, &tooLarge))
      return true;
    why = tooLarge ? "is beyond the range of a double (1.8e308)" : "is not a double";
    return false;
  }
};

struct BooleanText {
  typedef bool Value;
  static bool parse(std::string_view text, bool &v, std::string &why) {
    if (parseBoolean(text, v))
      return true;
    why = "is not a boolean (true, false, 1 or 0)";
    return false;
  }
};

struct StringText {
  typedef std::string Value;
  // Any text is a string, so this cannot fail and leaves the reason unset. Assigning to v lets it
  // keep its memory from one row to the next.
  static bool parse(std::string_view text, std::string &v, std::string &) {
    v.assign(text.data(), text.size());
    return true;
  }
};

struct ColorText {
  typedef vmr::Color Value;
  static bool parse(std::string_view text, vmr::Color &v, std::string &why) {
    if (parseColor(text, v))
      return true;
    why = "is not a color (\"(r,g,b,a)\", each 0 to 255)";
    return false;
  }
};

struct CoordText {
  typedef vmr::Coord Value;
  static bool parse(std::string_view text, vmr::Coord &v, std::string &why) {
    if (parseCoord(text, v))
      return true;
    why = "is not a point (\"(x,y,z)\")";
    return false;
  }
};

/// The text a property class's values are read with here, per kind of
/// element; void: the property's own text form.
template <typename P>
struct FastText {
  // A property class without a specialization below is read through its own text form, so a new
  // class in the library's list works without a change here.
  typedef void Node;
  typedef void Edge;
};
template <>
struct FastText<vmr::IntegerProperty> {
  typedef IntegerText Node;
  typedef IntegerText Edge;
};
template <>
struct FastText<vmr::DoubleProperty> {
  typedef RealText Node;
  typedef RealText Edge;
};
template <>
struct FastText<vmr::BooleanProperty> {
  typedef BooleanText Node;
  typedef BooleanText Edge;
};
template <>
struct FastText<vmr::StringProperty> {
  typedef StringText Node;
  typedef StringText Edge;
};
template <>
struct FastText<vmr::ColorProperty> {
  typedef ColorText Node;
  typedef ColorText Edge;
};
template <>
struct FastText<vmr::LayoutProperty> {
  typedef CoordText Node;
  // Edges go through the property's own text form, as CoordText reads a single point and is used
  // for the nodes' layout only.
  typedef void Edge;
};
template <>
struct FastText<vmr::SizeProperty> {
  // A size is read from the same three-number text as a point, for nodes and edges alike.
  typedef CoordText Node;
  typedef CoordText Edge;
};

template <typename Text>
struct ScratchOf {
  typedef typename Text::Value type;
};
// void has no Value, but ValueColumn declares its scratch member in either case, so this gives it
// a small type that is never used.
template <>
struct ScratchOf<void> {
  typedef char type;
};

// --- columns ------------------------------------------------------------------------

/// The destination of one column's values.
class Column {
public:
  explicit Column(std::string header) : header(std::move(header)) {}
  virtual ~Column() {}
  /// Takes the value of element (a node or an edge) from a non-empty cell;
  /// false, with what the text is not, when it is no value of the column.
  virtual bool take(std::uint32_t element, std::string_view text, std::string &why) = 0;
  /// The header cell, for messages.
  const std::string header;
};

/// A property's values, decoded by Text (void: by the property's text form).
template <typename Property, typename Side, typename Text>
class ValueColumn : public Column {
public:
  ValueColumn(std::string header, Property *property) : Column(std::move(header)), property(property) {}
  // The branch is chosen at compile time, and has to be: with Text void, a call to Text::parse
  // would not compile. The text form needs a std::string made for each value, which the other
  // branch avoids.
  bool take(std::uint32_t element, std::string_view text, std::string &why) override {
    if constexpr (std::is_void<Text>::value) {
      if (Side::setText(*property, element, std::string(text)))
        return true;
      why = "is not a value of type " + property->getTypename();
      return false;
    } else {
      // A value is parsed into scratch first, so text that fails leaves the property untouched.
      // Scratch is a member so that strings reuse its memory over the rows.
      if (!Text::parse(text, scratch, why))
        return false;
      Side::set(*property, element, scratch);
      return true;
    }
  }

private:
  Property *property;
  typename ScratchOf<Text>::type scratch{};
};

/// The members of a subgraph: true adds the element to it.
template <typename Side>
class MemberColumn : public Column {
public:
  MemberColumn(std::string header, Graph *subGraph) : Column(std::move(header)), subGraph(subGraph) {}
  // A false only leaves the element out; nothing is removed. It therefore has the same effect as
  // an empty cell, which takeValues does not pass on.
  bool take(std::uint32_t element, std::string_view text, std::string &why) override {
    bool member;
    if (!parseBoolean(text, member)) {
      why = "is not a boolean (true, false, 1 or 0)";
      return false;
    }
    if (member)
      Side::join(*subGraph, element);
    return true;
  }

private:
  Graph *subGraph;
};

/// The values of an untyped column, as text, until the type is known.
struct Staged {
  // The values stand end to end, and ends[i] is where value i stops. "12" and then "345" give the
  // bytes "12345" and the ends 2 and 5, so value(1) covers bytes 2 to 5.
  std::string bytes;
  std::vector<std::uint64_t> ends;
  // The element of each value, in step with ends. It has to be stored because rows with an empty
  // cell add nothing, so the value's number is not the element's.
  std::vector<std::uint32_t> elements;
  /// What every value so far can be read as.
  unsigned kinds = ALL_KINDS;
  // Set by the header alone, so that a column without a single value still has its property made
  // at the end.
  bool present = false;

  // The view points into bytes, so the next append or a release() ends its life.
  std::string_view value(std::size_t i) const {
    const std::uint64_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes.data() + start, std::size_t(ends[i] - start));
  }
  // Swapping with empty temporaries gives the memory back at once; clear() would keep the
  // capacity.
  void release() {
    std::string().swap(bytes);
    std::vector<std::uint64_t>().swap(ends);
    std::vector<std::uint32_t>().swap(elements);
  }
};

class StagedColumn : public Column {
public:
  StagedColumn(std::string header, Staged *staged) : Column(std::move(header)), staged(staged) {}
  // Takes every text, as there is no type yet to hold it against. A value that does not fit a type
  // given later is found in finishPlan.
  bool take(std::uint32_t element, std::string_view text, std::string &) override {
    staged->bytes.append(text.data(), text.size());
    staged->ends.push_back(staged->bytes.size());
    staged->elements.push_back(element);
    // Kinds are only ever taken away, so once none is left the rest of the column needs no more
    // testing.
    if (staged->kinds != 0)
      staged->kinds &= kindsOf(text);
    return true;
  }

private:
  // Points into a Plan in the reader's map. A std::map does not move its entries, so the pointer
  // stays good while later columns add plans.
  Staged *staged;
};

/// A property's column made for one kind of element, with its property.
struct MadeColumn {
  PropertyInterface *property = nullptr;
  std::unique_ptr<Column> column;
};

// Returns true when P is the class of that type, even if its property could not be made, so that
// the search stops there. Callers must look at made.column: null means failure.
template <typename P>
bool makeIfOf(const std::string &type, Graph &root, const std::string &name, bool edges,
              const std::string &header, MadeColumn &made) {
  if (type != P::propertyTypename)
    return false;
  P *property = root.getLocalProperty<P>(name);
  made.property = property;
  if (property == nullptr)
    return true;
  // Side and text parser are fixed here as template arguments, so each row costs one virtual call
  // to take and no test of the type.
  if (edges)
    made.column = std::make_unique<ValueColumn<P, EdgeSide, typename FastText<P>::Edge>>(header, property);
  else
    made.column = std::make_unique<ValueColumn<P, NodeSide, typename FastText<P>::Node>>(header, property);
  return true;
}

// The fold over || tries the classes in the list's order and stops at the first match. A type that
// no class has leaves the column null, which callers treat as a property that cannot be made.
template <typename... P>
MadeColumn makeColumnOf(const std::string &type, Graph &root, const std::string &name, bool edges,
                        const std::string &header, vmr::PropertyClassList<P...>) {
  MadeColumn made;
  (void)(makeIfOf<P>(type, root, name, edges, header, made) || ...);
  return made;
}

/// The root's property of the type name (made when it has none) and a
/// column of its values.
MadeColumn makeColumn(const std::string &type, Graph &root, const std::string &name, bool edges,
                      const std::string &header) {
  return makeColumnOf(type, root, name, edges, header, vmr::PropertyClasses());
}

// --- the reader -----------------------------------------------------------------------

/// What the tables say of one property.
struct Plan {
  /// Its type, once a header gave one.
  std::string type;
  /// The header cell that gave it, for the failure of a value held as text.
  std::string typedHeader;
  // Empty when the edge table's header gave the type, as in Table::name.
  std::string typedTable;
  // Kept because the header record is long gone from the buffer when finishPlan may need to name
  // this place.
  TextPosition typedAt;
  /// Untyped columns: [0] of the node table, [1] of the edge table.
  Staged staged[2];
};

// What is known of one table while it is read. It lasts for one readTable call, while things both
// tables share are kept in Reader.
struct Table {
  Table(RecordReader &records, bool edges, std::string name)
      : records(records), edges(edges), name(std::move(name)) {}
  RecordReader &records;
  const bool edges;
  /// The node table's name, for failures; empty for the edge table.
  const std::string name;
  // The field count of the first record, which every row must have.
  std::size_t width = 0;
  // SIZE_MAX stands for a key column not seen yet; declareKey and checkKeys rely on it.
  std::size_t idField = SIZE_MAX, sourceField = SIZE_MAX, targetField = SIZE_MAX;
  /// The column of each field; null for the key columns.
  std::vector<std::unique_ptr<Column>> columns;
  // The fields that hold values, in header order. The key columns are left out, so takeValues
  // never meets their null entries in columns.
  std::vector<std::size_t> valueFields;
  /// What the header names, to find a column named twice.
  std::set<std::string> propertyNames;
  std::set<unsigned int> subgraphIds;
};

// The parent is kept so that a column for the same subgraph in the edge table can be held against
// it.
struct SubGraphEntry {
  Graph *graph;
  unsigned int parent;
};

// Fills the graph from one or two tables. The calls must come in this order: start, readTable for
// the node table if there is one, readTable for the edge table, finish. After any false the caller
// must stop and take failure(). The node ids, plans and subgraphs outlive each table, which is how
// edge rows find the node table's nodes.
class Reader {
public:
  Reader(Graph *graph, const ReadOptions &options, vmr::ProgressReporter *progress,
         unsigned long long totalBytes, std::vector<std::string> *notes)
      : graph(graph), options(options), progress(progress), totalBytes(totalBytes), notes(notes) {
    // The library makes nodes and edges through vectors; these hold one element and are reused for
    // every row.
    addedNodes.resize(1);
    edgeEnds.resize(1);
    addedEdges.resize(1);
  }

  bool start();
  bool readTable(Table &table);
  bool finish();
  const ReadFailure &failure() const { return firstFailure; }

private:
  bool readHeader(Table &table);
  bool declareColumn(Table &table, std::size_t index, std::string_view cell);
  bool declareKey(Table &table, std::size_t index, std::size_t &field, const char *name);
  bool declareSubgraph(Table &table, std::size_t index, const ColumnName &column, const std::string &header);
  bool declareProperty(Table &table, std::size_t index, const ColumnName &column, const std::string &header);
  bool checkKeys(Table &table);
  bool readRow(Table &table);
  bool readNodeRow(Table &table);
  bool readEdgeRow(Table &table);
  bool endOf(Table &table, std::size_t field, std::uint32_t &node);
  bool takeValues(Table &table, std::uint32_t element);
  bool finishPlan(const std::string &name, Plan &plan);
  bool goOn(Table &table);

  /// The node of a table id, or DocumentNodeIds::ABSENT.
  std::uint32_t nodeOf(std::string_view id) const;
  /// Makes the next node, named id (which no node has).
  bool makeNode(Table &table, std::string_view id, std::size_t field, std::uint32_t &node);
  /// The root's id property, made (with the ids so far) on first need.
  vmr::StringProperty *idProperty();

  bool failAt(const Table &table, const TextPosition &at, const std::string &reason);
  bool failInTable(const std::string &nodeTable, const TextPosition &at, const std::string &reason);
  bool failFromRecords(const Table &table);

  Graph *const graph;
  const ReadOptions options;
  vmr::ProgressReporter *const progress;
  const unsigned long long totalBytes;
  std::vector<std::string> *notes;
  ReadFailure firstFailure;
  bool failed = false;

  // One plan per property name, shared by both tables, so a name means one property of one type
  // for nodes and edges.
  std::map<std::string, Plan> plans;
  std::map<unsigned int, SubGraphEntry> subGraphs;

  // Also the id the next node must get: nodes are numbered from 0 in the order they are made.
  std::uint32_t nodeCount = 0;
  std::uint32_t edgeCount = 0;
  /// The nodes' ids; the canonical ones are "0", "1", ...
  textformats::DocumentNodeIds nodeIds{""};
  // Null as long as each node's id is its own number; from the first other id on, each node's id
  // is written here.
  vmr::StringProperty *ids = nullptr;
  bool nodeTableRead = false;
  std::uint32_t nodesOfEdgesOnly = 0;
  std::string firstNodeOfEdgesOnly;
  // Bytes of the tables already finished, so that progress runs on over both instead of starting
  // again.
  unsigned long long bytesBefore = 0;
  unsigned int rowsSinceProgress = 0;

  std::vector<vmr::node> addedNodes;
  std::vector<std::pair<vmr::node, vmr::node>> edgeEnds;
  std::vector<vmr::edge> addedEdges;
  std::string why;
};

// Keeps the first failure only, and always returns false so that callers can fail in a single
// return statement.
bool Reader::failInTable(const std::string &nodeTable, const TextPosition &at, const std::string &reason) {
  if (!failed) {
    failed = true;
    firstFailure.nodeTable = nodeTable;
    firstFailure.at = at;
    firstFailure.reason = reason;
  }
  return false;
}

bool Reader::failAt(const Table &table, const TextPosition &at, const std::string &reason) {
  return failInTable(table.name, at, reason);
}

// The reason is passed on word for word; readTableFiles later looks for its "unreadable: " at the
// start.
bool Reader::failFromRecords(const Table &table) {
  return failAt(table, table.records.failurePosition(), table.records.failureReason());
}

bool Reader::start() {
  if (graph == nullptr)
    return failInTable("", TextPosition(), "rejected: no graph to fill");
  // Nodes and edges must be numbered from 0, as makeNode and readEdgeRow compare each new id with
  // their own count. A graph with elements in it would break that from the first row.
  if (graph->numberOfNodes() != 0 || graph->numberOfEdges() != 0)
    return failInTable("", TextPosition(),
                       "rejected: the graph to fill is not empty (" + std::to_string(graph->numberOfNodes()) +
                           " nodes, " + std::to_string(graph->numberOfEdges()) + " edges)");
  return true;
}

// Called once per PROGRESS_STEP rows. Without a reporter reading just goes on; a false from the
// reporter ends it as a failure with the reason "cancelled".
bool Reader::goOn(Table &table) {
  rowsSinceProgress = 0;
  if (progress == nullptr || progress->progress(bytesBefore + table.records.bytesRead(), totalBytes))
    return true;
  return failAt(table, table.records.endPosition(), "cancelled");
}

// --- the header ------------------------------------------------------------------------

bool Reader::declareKey(Table &table, std::size_t index, std::size_t &field, const char *name) {
  // field refers to one of the table's three key indexes, so the same check serves src, dst and
  // id.
  if (field != SIZE_MAX)
    return failAt(table, table.records.positionOf(index),
                  std::string("malformed: a second ") + name + " column");
  field = index;
  // An empty entry keeps columns in step with the record: columns[i] must always belong to field
  // i.
  table.columns.emplace_back();
  return true;
}

bool Reader::declareSubgraph(Table &table, std::size_t index, const ColumnName &column,
                             const std::string &header) {
  const TextPosition at = table.records.positionOf(index);
  if (!table.subgraphIds.insert(column.subgraph).second)
    return failAt(table, at, "malformed: a second column of subgraph " + std::to_string(column.subgraph));
  Graph *subGraph = nullptr;
  // A second column in this table was refused just above, so a subgraph found here was declared by
  // the node table. It is used again, and only its parent is checked.
  const auto known = subGraphs.find(column.subgraph);
  if (known != subGraphs.end()) {
    if (known->second.parent != column.parent)
      return failAt(table, at, "malformed: column " + quoted(header) + " gives subgraph " +
                                   std::to_string(column.subgraph) + " the parent " +
                                   std::to_string(column.parent) + ", the node table's gave it " +
                                   std::to_string(known->second.parent));
    subGraph = known->second.graph;
  } else {
    Graph *parent = graph;
    // Parent 0 is the graph itself. Any other must have been declared further left or in the node
    // table: subgraph 3 with parent 2 is refused if 2 comes later. Parents thus exist before their
    // children, and no cycle can arise.
    if (column.parent != 0) {
      const auto found = subGraphs.find(column.parent);
      if (found == subGraphs.end())
        return failAt(table, at, "malformed: column " + quoted(header) + " names the parent subgraph " +
                                     std::to_string(column.parent) +
                                     ", which no column before it declares");
      parent = found->second.graph;
    }
    // Making a subgraph with a chosen id goes through GraphAbstract, so a parent of another class
    // ends in the failure below.
    vmr::GraphAbstract *hierarchy = dynamic_cast<vmr::GraphAbstract *>(parent);
    subGraph = hierarchy == nullptr ? nullptr : hierarchy->addSubGraph(column.subgraph, nullptr, "");
    if (subGraph == nullptr)
      return failAt(table, at, "malformed: subgraph " + std::to_string(column.subgraph) + " cannot be made");
    // Lets later columns name this subgraph as their parent, and lets the edge table add its edges
    // to it.
    subGraphs[column.subgraph] = SubGraphEntry{subGraph, column.parent};
  }
  if (table.edges)
    table.columns.push_back(std::make_unique<MemberColumn<EdgeSide>>(header, subGraph));
  else
    table.columns.push_back(std::make_unique<MemberColumn<NodeSide>>(header, subGraph));
  table.valueFields.push_back(index);
  return true;
}

// A property's type is one for both tables: the one a header gives, else
// the one both tables' values fit. Untyped columns wait as text until the
// end, when that is known.
bool Reader::declareProperty(Table &table, std::size_t index, const ColumnName &column,
                             const std::string &header) {
  const TextPosition at = table.records.positionOf(index);
  // Names are unique within a table only; the same name in the other table is the same property,
  // and shares its plan.
  if (!table.propertyNames.insert(column.name).second)
    return failAt(table, at, "malformed: a second column of the property " + quoted(column.name));
  Plan &plan = plans[column.name];
  if (!column.type.empty()) {
    // A type already in the plan can only come from the node table, as a repeat within this table
    // has been refused. "w:int" there and "w:double" here therefore clash.
    if (!plan.type.empty() && plan.type != column.type)
      return failAt(table, at, "malformed: column " + quoted(header) + " gives the property " +
                                   quoted(column.name) + " the type " + column.type +
                                   ", the node table's gave it " + plan.type);
    if (plan.type.empty()) {
      plan.type = column.type;
      plan.typedHeader = header;
      plan.typedTable = table.name;
      plan.typedAt = at;
    }
  }
  // The plan decides, not the cell: an untyped edge column whose property the node table typed is
  // decoded at once. The other way round, an untyped node column waits as text, even if the edge
  // table's header types it later.
  if (plan.type.empty()) {
    Staged &staged = plan.staged[table.edges ? 1 : 0];
    staged.present = true;
    table.columns.push_back(std::make_unique<StagedColumn>(header, &staged));
  } else {
    MadeColumn made = makeColumn(plan.type, *graph, column.name, table.edges, header);
    // The only sign of failure is the missing column.
    if (made.column == nullptr)
      return failAt(table, at, "malformed: the property " + quoted(column.name) + " cannot be made");
    table.columns.push_back(std::move(made.column));
  }
  table.valueFields.push_back(index);
  return true;
}

bool Reader::declareColumn(Table &table, std::size_t index, std::string_view cell) {
  ColumnName column;
  std::string reason;
  if (!parseColumnName(cell, index, table.edges, column, reason))
    return failAt(table, table.records.positionOf(index), reason);
  // A copy, because cell may be a view into the record buffer, which the next record overwrites,
  // while the column needs its header for messages until the end.
  const std::string header(cell);
  switch (column.kind) {
  case ColumnName::SOURCE:
    return declareKey(table, index, table.sourceField, SOURCE_COLUMN);
  case ColumnName::TARGET:
    return declareKey(table, index, table.targetField, TARGET_COLUMN);
  case ColumnName::ID:
    return declareKey(table, index, table.idField, ID_COLUMN);
  case ColumnName::SUBGRAPH:
    return declareSubgraph(table, index, column, header);
  case ColumnName::PROPERTY:
    break;
  }
  return declareProperty(table, index, column, header);
}

// Runs once all cells are declared, so the key columns may stand anywhere in the header. The
// header, or the first row without one, is still the current record, which gives the position.
bool Reader::checkKeys(Table &table) {
  const TextPosition at = table.records.recordPosition();
  const char *without = options.header ? "" : " (without a header row, the first columns are ";
  if (!table.edges) {
    if (table.idField != SIZE_MAX)
      return true;
    return failAt(table, at, options.header
                                 ? "malformed: the node table has no id column (a column named id, "
                                   "without a type)"
                                 : "malformed: the node table has no id column");
  }
  if (table.sourceField != SIZE_MAX && table.targetField != SIZE_MAX)
    return true;
  // Names src if both are missing. The hint added below depends on the case: an "id" in an edge
  // table is read as a plain property, so finding that name suggests a node table was given
  // instead.
  std::string reason = std::string("malformed: the edge table has no ") +
                       (table.sourceField == SIZE_MAX ? SOURCE_COLUMN : TARGET_COLUMN) + " column";
  if (!options.header)
    reason += std::string(without) + "src and dst)";
  else if (table.propertyNames.count(ID_COLUMN) != 0)
    reason += " (is it a node table? the edge table NAME.csv has the columns src and dst; its "
              "node table is NAME.nodes.csv)";
  else
    reason += " (its first row must name the columns, src and dst among them; for a table "
              "without a header row, turn the header off)";
  return failAt(table, at, reason);
}

bool Reader::readHeader(Table &table) {
  RecordReader &records = table.records;
  if (!records.next()) {
    if (records.failed())
      return failFromRecords(table);
    // Without a header an empty table is allowed: it has no columns and adds no rows.
    if (!options.header)
      return true;
    return failAt(table, records.endPosition(),
                  std::string("malformed: the ") + (table.edges ? "edge" : "node") +
                      " table is empty: it has no header row");
  }
  table.width = records.fieldCount();
  for (std::size_t i = 0; i < table.width; ++i) {
    // Without a header, columns are named by position: an edge table of four fields has src, dst,
    // _c2 and _c3. The same _c2 in the node table is then the same property, and its type must fit
    // the values of both. The string must outlive the declareColumn call, which gets a view of it.
    std::string synthetic;
    if (!options.header) {
      if (table.edges)
        synthetic = i == 0 ? SOURCE_COLUMN : i == 1 ? TARGET_COLUMN : unnamedColumn(i);
      else
        synthetic = i == 0 ? ID_COLUMN : unnamedColumn(i);
    }
    if (!declareColumn(table, i, options.header ? records.text(i) : std::string_view(synthetic)))
      return false;
  }
  return checkKeys(table);
}

// --- the rows ---------------------------------------------------------------------------

std::uint32_t Reader::nodeOf(std::string_view id) const { return nodeIds.find(id); }

// Called by makeNode when an id is not simply the node's number. With the ids "0", "1", "x" it
// runs at "x" and first writes "0" and "1" for the nodes 0 and 1. Later calls return the property
// as it is.
vmr::StringProperty *Reader::idProperty() {
  if (ids != nullptr)
    return ids;
  ids = graph->getLocalProperty<vmr::StringProperty>(ID_PROPERTY);
  if (ids == nullptr)
    return nullptr;
  // The nodes so far had their canonical ids, which now need saying.
  for (std::uint32_t n = 0; n < nodeIds.canonicalCount(); ++n)
    ids->setNodeValue(vmr::node(n), nodeIds.canonicalName(n));
  return ids;
}

// The id must be new, which both callers check with nodeOf first. made is set only on success.
bool Reader::makeNode(Table &table, std::string_view id, std::size_t field, std::uint32_t &made) {
  if (nodeCount == MOST_ELEMENTS)
    return failAt(table, table.records.positionOf(field), "rejected: more than 4294967294 nodes");
  const std::uint32_t n = nodeCount;
  graph->createNodes(1, addedNodes);
  // The number is used as the node's id from here on, so a graph that gave another one, or made no
  // node, cannot be filled further.
  if (addedNodes[0].id != n)
    return failAt(table, table.records.positionOf(field), "rejected: the graph holds no more nodes");
  ++nodeCount;
  // add is told whether canonical ids still count, which they do only until the id property
  // exists. If the count has not grown, the id must be written out, so after an "x" even a node 3
  // with the id "3" gets its text stored.
  const std::uint32_t canonicalBefore = nodeIds.canonicalCount();
  nodeIds.add(id, n, ids == nullptr);
  if (nodeIds.canonicalCount() == canonicalBefore) {
    if (idProperty() == nullptr)
      return failAt(table, table.records.positionOf(field),
                    std::string("malformed: the property ") + ID_PROPERTY + " cannot be made");
    ids->setNodeValue(vmr::node(n), std::string(id));
  }
  made = n;
  return true;
}

bool Reader::takeValues(Table &table, std::uint32_t element) {
  for (const std::size_t field : table.valueFields) {
    const std::string_view text = table.records.text(field);
    // An empty cell, quoted or not, means no value: the element keeps the property's default, or
    // stays out of the subgraph.
    if (text.empty())
      continue;
    Column &column = *table.columns[field];
    if (!column.take(element, text, why))
      return failAt(table, table.records.positionOf(field),
                    "malformed: value " + shownValue(text) + " of column " + quoted(column.header) + " " + why);
  }
  return true;
}

bool Reader::readNodeRow(Table &table) {
  const std::string_view id = table.records.text(table.idField);
  if (id.empty())
    return failAt(table, table.records.positionOf(table.idField),
                  "malformed: a node without an id (its id cell is empty)");
  // Must come before makeNode, which does not look for duplicates itself.
  if (nodeOf(id) != textformats::DocumentNodeIds::ABSENT)
    return failAt(table, table.records.positionOf(table.idField),
                  "malformed: node id " + shownValue(id) + " appears twice in the node table");
  std::uint32_t n;
  // The order matters: values can be set only on a node that exists, and n has no value until
  // makeNode succeeds.
  return makeNode(table, id, table.idField, n) && takeValues(table, n);
}

// Finds the node at one end of an edge, making it if no row so far has named it. The edge table
// alone is thus enough to build a graph.
bool Reader::endOf(Table &table, std::size_t field, std::uint32_t &node) {
  const std::string_view id = table.records.text(field);
  if (id.empty())
    return failAt(table, table.records.positionOf(field),
                  std::string("malformed: an edge without a ") +
                      (field == table.sourceField ? SOURCE_COLUMN : TARGET_COLUMN) + " (the cell is empty)");
  node = nodeOf(id);
  if (node != textformats::DocumentNodeIds::ABSENT)
    return true;
  // Counted only when a node table came first, as otherwise every node comes from the edges and
  // there is nothing to note. The count is 0 just once, so only the first id is kept.
  if (nodeTableRead && nodesOfEdgesOnly++ == 0)
    firstNodeOfEdgesOnly = std::string(id);
  return makeNode(table, id, field, node);
}

bool Reader::readEdgeRow(Table &table) {
  std::uint32_t source, target;
  // The source is settled before the target, which fixes the numbering: a first row "a,b" makes a
  // node 0 and b node 1, while "a,a" makes one node with a loop.
  if (!endOf(table, table.sourceField, source) || !endOf(table, table.targetField, target))
    return false;
  if (edgeCount == MOST_ELEMENTS)
    return failAt(table, table.records.recordPosition(), "rejected: more than 4294967294 edges");
  edgeEnds[0] = {vmr::node(source), vmr::node(target)};
  graph->createEdges(edgeEnds, addedEdges);
  // As with nodes, the edge's id must equal the count, since the values below are set by that
  // number.
  if (addedEdges[0].id != edgeCount)
    return failAt(table, table.records.recordPosition(), "rejected: the graph holds no more edges");
  // Passes the new edge's id and counts the edge in one step, so the count is right even if a
  // value fails.
  return takeValues(table, edgeCount++);
}

bool Reader::readRow(Table &table) {
  RecordReader &records = table.records;
  // Comes before any access by field number, as the indexes in the table are valid only for rows
  // of this width. A row too long is reported at its first extra field, one too short at its
  // start.
  if (records.fieldCount() != table.width) {
    const std::size_t count = records.fieldCount();
    const TextPosition at = count > table.width ? records.positionOf(table.width) : records.recordPosition();
    return failAt(table, at, "malformed: a row of " + std::to_string(count) + " fields, not " +
                                 std::to_string(table.width) + " as the " +
                                 (options.header ? "header has" : "first row has"));
  }
  return table.edges ? readEdgeRow(table) : readNodeRow(table);
}

bool Reader::readTable(Table &table) {
  if (!readHeader(table))
    return false;
  RecordReader &records = table.records;
  // Without a header the first row, read already, is data.
  if (!options.header && records.fieldCount() != 0 && !readRow(table))
    return false;
  // A false ends the loop both at the end of the table and on a fault; only the failed() check
  // below tells them apart.
  while (records.next()) {
    if (!readRow(table))
      return false;
    // The counter runs on from the node table into the edge table, and goOn sets it back to 0.
    if (++rowsSinceProgress == PROGRESS_STEP && !goOn(table))
      return false;
  }
  if (records.failed())
    return failFromRecords(table);
  bytesBefore += records.bytesRead();
  // Set only after the last row of the node table, since endOf takes it to mean that a node not
  // found is missing from that table.
  if (!table.edges)
    nodeTableRead = true;
  return true;
}

// --- the end ---------------------------------------------------------------------------

bool Reader::finishPlan(const std::string &name, Plan &plan) {
  // Columns that had a type from the start wrote their values row by row, so such a property needs
  // nothing more.
  if (!plan.staged[0].present && !plan.staged[1].present)
    return true;
  const bool inferred = plan.type.empty();
  if (inferred) {
    // Both tables' values are judged together: a kind stays only if every value in either table
    // can be read as it. A column without values has no say.
    unsigned kinds = ALL_KINDS;
    bool anyValue = false;
    for (const Staged &staged : plan.staged)
      if (staged.present && !staged.elements.empty()) {
        kinds &= staged.kinds;
        anyValue = true;
      }
    // Without a single value every kind would still be open, so the type is settled as string
    // here.
    plan.type = anyValue ? inferredType(kinds) : "string";
  }
  for (int side = 0; side < 2; ++side) {
    Staged &staged = plan.staged[side];
    if (!staged.present)
      continue;
    // Made even when no value is waiting, so an empty column still gives the graph its property.
    // When the type was inferred, the header passed is empty.
    MadeColumn made = makeColumn(plan.type, *graph, name, side == 1, plan.typedHeader);
    if (made.column == nullptr)
      return failInTable(plan.typedTable, plan.typedAt,
                         "malformed: the property " + quoted(name) + " cannot be made");
    // Hands the stored texts to a typed column, in the order of the rows.
    for (std::size_t i = 0; i < staged.elements.size(); ++i) {
      const std::string_view text = staged.value(i);
      if (made.column->take(staged.elements[i], text, why))
        continue;
      // Only a type the other table's header gave can fail here.
      return failInTable(plan.typedTable, plan.typedAt,
                         "malformed: column " + quoted(plan.typedHeader) + " gives the property " +
                             quoted(name) + " the type " + plan.type + ", but the " +
                             (side == 0 ? "node" : "edge") + " table's untyped column holds " +
                             shownValue(text) + ", which " + why);
    }
    // Frees the node side's text before the edge side is decoded, so less memory is in use at the
    // peak.
    staged.release();
  }
  return true;
}

// Must run after both tables, as only then are the types of the untyped columns known. The plans
// are taken in the order of the property names.
bool Reader::finish() {
  for (auto &entry : plans)
    if (!finishPlan(entry.first, entry.second))
      return false;
  if (notes != nullptr && nodesOfEdgesOnly != 0)
    notes->push_back(std::to_string(nodesOfEdgesOnly) + " node" + (nodesOfEdgesOnly == 1 ? " is" : "s are") +
                     " named only in the edge table (the first: " + shownValue(firstNodeOfEdgesOnly) +
                     "); made after the node table's nodes");
  return true;
}

/// Closes a descriptor when it goes.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    // -1 stands for no open file, as when there is no node table or its opening failed.
    if (fd >= 0)
      ::close(fd);
  }
  // A copy would close the same descriptor a second time.
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int fd;
};

/// Opens a table for reading; false with the reason. A folder is refused
/// here, as reading one fails only later and less clearly.
bool openTable(const std::string &path, Descriptor &file, unsigned long long &size, std::string &reason) {
  // O_CLOEXEC keeps the descriptor out of programs this process starts meanwhile.
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  // If open worked but fstat did not, the descriptor is still closed, as file already holds it.
  if (file.fd < 0 || fstat(file.fd, &info) != 0) {
    reason = "unreadable: " + path + ": " + std::strerror(errno);
    return false;
  }
  // Opening a folder read-only succeeds, so it has to be asked for; the message is the system's
  // own for that case.
  if (S_ISDIR(info.st_mode)) {
    reason = "unreadable: " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  // A pipe or a device has no size known ahead and adds 0 to the total given to the progress
  // reporter.
  size = S_ISREG(info.st_mode) ? static_cast<unsigned long long>(info.st_size) : 0;
  return true;
}

} // namespace

// Reads the node table first, if there is one, so that its nodes get the lowest numbers and edge
// rows can find them. A null nodes means no node table. failure is written only on false, and
// whatever reached the graph before a failure stays in it.
bool readTables(vmr::Graph *graph, RecordReader *nodes, const std::string &nodeTableName,
                RecordReader &edges, const ReadOptions &options, vmr::ProgressReporter *progress,
                unsigned long long totalBytes, ReadFailure &failure, std::vector<std::string> *notes) {
  Reader reader(graph, options, progress, totalBytes, notes);
  bool read = reader.start();
  if (read && nodes != nullptr) {
    Table nodeTable(*nodes, false, nodeTableName.empty() ? std::string("(nodes)") : nodeTableName);
    read = reader.readTable(nodeTable);
  }
  if (read) {
    Table edgeTable(edges, true, std::string());
    read = reader.readTable(edgeTable);
  }
  // Settling the untyped columns makes sense only if both tables were read to the end.
  read = read && reader.finish();
  if (!read)
    failure = reader.failure();
  return read;
}

bool readTableFiles(const std::string &edgePath, const std::string &nodePath, const ReadOptions &options,
                    vmr::Graph *graph, vmr::ProgressReporter *progress, ReadFailure &failure,
                    std::vector<std::string> *notes) {
  failure = ReadFailure();
  // Declared before the record readers, which use the descriptors without owning them, so the
  // files are closed only after the readers are gone.
  Descriptor edgeFile(-1), nodeFile(-1);
  unsigned long long edgeBytes = 0, nodeBytes = 0;
  if (!openTable(edgePath, edgeFile, edgeBytes, failure.reason))
    return false;
  if (!nodePath.empty() && !openTable(nodePath, nodeFile, nodeBytes, failure.reason))
    return false;
  RecordReader edges(edgeFile.fd, options.delimiter);
  std::unique_ptr<RecordReader> nodes;
  if (!nodePath.empty())
    nodes = std::make_unique<RecordReader>(nodeFile.fd, options.delimiter);
  // A failed read gives a reason without a path, so the path is put in after the 12 characters of
  // "unreadable: ". A second ": " in the reason is taken as a sign that it has more than the bare
  // cause, and it is then left alone.
  const bool read = readTables(graph, nodes.get(), nodePath, edges, options, progress,
                               edgeBytes + nodeBytes, failure, notes);
  // A read that failed names the file it could not read.
  if (!read && failure.at.line == 0 && failure.reason.compare(0, 12, "unreadable: ") == 0 &&
      failure.reason.find(": ", 12) == std::string::npos)
    failure.reason = "unreadable: " + (failure.nodeTable.empty() ? edgePath : failure.nodeTable) + ": " +
                     failure.reason.substr(12);
  return read;
}

// The bytes need to last for this call only, as both readers end with it. A null nodes means no
// node table; an empty one is still read, and fails if a header is expected.
bool readTableBytes(std::string_view edges, const std::string_view *nodes, const ReadOptions &options,
                    vmr::Graph *graph, ReadFailure &failure) {
  RecordReader edgeRecords(edges.data(), edges.size(), options.delimiter);
  std::unique_ptr<RecordReader> nodeRecords;
  if (nodes != nullptr)
    nodeRecords = std::make_unique<RecordReader>(nodes->data(), nodes->size(), options.delimiter);
  // The node table has no name here, so its failures call it "(nodes)". No reporter is passed, so
  // the read cannot be cancelled.
  return readTables(graph, nodeRecords.get(), "", edgeRecords, options, nullptr,
                    edges.size() + (nodes == nullptr ? 0 : nodes->size()), failure);
}

} // namespace tables
