// The tables writer: one pass over the root's nodes, then one over its
// edges, each row's fields formatted straight into a buffer that goes to
// its stream a megabyte at a time.

#include "TableWriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RealText.h>

#include <vemra/PropertyClasses.h>

#include "ElementSides.h"
#include "OutputBuffer.h"
#include "SubGraphs.h"
#include "TableHeader.h"
#include "TableValues.h"
#include "TablesNames.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace tables {

namespace {

// Rows written between two looks at the stream and the progress reporter: 65536.
const unsigned int PROGRESS_STEP = 1u << 16;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

/// One table's output: the text formats' buffer, with fields quoted when
/// RFC 4180 wants them quoted.
class Output : public textformats::OutputBuffer {
public:
  Output(std::ostream &os, char delimiter) : OutputBuffer(os), delimiter(delimiter) {}

  void separate() { put(delimiter); }
  void endRow() { put('\n'); }
  /// A text field: in quotes when it holds the delimiter, a quote or a line
  /// break, or starts with what a reader takes for a byte order mark. False
  /// when it is not valid UTF-8.
  bool putField(std::string_view text);

private:
  const char delimiter;
};

// One scan settles quoting and encoding before anything is put, so a refused field leaves nothing
// of itself in the buffer. The full UTF-8 check runs only when a byte of 0x80 or above was seen.
bool Output::putField(std::string_view text) {
  bool ascii = true;
  bool needsQuotes = text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0;
  for (const char c : text) {
    if (c == delimiter || c == '"' || c == '\n' || c == '\r')
      needsQuotes = true;
    else if (static_cast<unsigned char>(c) >= 0x80)
      ascii = false;
  }
  if (!ascii && !isUtf8(text))
    return false;
  if (!needsQuotes) {
    put(text);
    return true;
  }
  put('"');
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '"') {
      // Each piece is put up to and including its quote, then the quote again: a"b goes out as
      // "a""b". plain is where the text not yet written starts.
      put(text.substr(plain, i + 1 - plain));
      put('"');
      plain = i + 1;
    }
  put(text.substr(plain));
  put('"');
  return true;
}

// --- the values of one column ------------------------------------------------------

using textformats::EdgeSide;
using textformats::NodeSide;

/// One column of a table.
class Column {
public:
  explicit Column(std::string header) : header(std::move(header)) {}
  virtual ~Column() {}
  /// Writes the element's field; false when its text is not valid UTF-8.
  virtual bool write(Output &out, std::uint32_t id) = 0;
  const std::string header;
};

// The putText overloads cover exactly the types listed in FormattedHere. A type added there needs
// its own overload here, or an implicit conversion may pick another one.
bool putText(Output &out, bool v) {
  out.put(v ? "true" : "false");
  return true;
}
bool putText(Output &out, int v) {
  out.putNumber(v);
  return true;
}
bool putText(Output &out, double v) {
  out.putShortest(v);
  return true;
}
bool putText(Output &out, const std::string &v) { return out.putField(v); }
// The text holds commas, so it goes through putField: with a comma as delimiter the field is
// quoted, with a semicolon it goes out as (255,0,0,255).
bool putText(Output &out, const vmr::Color &c) {
  std::string text(1, '(');
  const unsigned char channels[4] = {c.r, c.g, c.b, c.a};
  for (int i = 0; i < 4; ++i) {
    if (i > 0)
      text += ',';
    text += std::to_string(unsigned(channels[i]));
  }
  text += ')';
  return out.putField(text);
}
bool putText(Output &out, const vmr::Coord &v) {
  // Room for three numbers and the four characters "(", ",", "," and ")". There is no terminating
  // zero, so the length comes from at.
  char text[3 * vmr::REAL_TEXT_CAPACITY + 4];
  char *at = text;
  *at++ = '(';
  for (int i = 0; i < 3; ++i) {
    if (i > 0)
      *at++ = ',';
    at = vmr::writeShortestText(at, float(v[i]));
  }
  *at++ = ')';
  return out.putField(std::string_view(text, std::size_t(at - text)));
}

/// The value types whose text the writer formats itself, the same text as
/// their type classes give; the others go through the property's text form.
template <typename T>
struct FormattedHere
    : std::disjunction<std::is_same<T, bool>, std::is_same<T, int>, std::is_same<T, double>,
                       std::is_same<T, std::string>, std::is_same<T, vmr::Color>,
                       std::is_same<T, vmr::Coord>> {};

template <typename Property, typename Side>
class ValueColumn : public Column {
  // The plain type that Side::value returns, without reference or const, so that it can be
  // compared with the types in FormattedHere. The call is never evaluated.
  typedef typename std::decay<decltype(Side::value(std::declval<const Property &>(), 0))>::type Value;

public:
  ValueColumn(std::string header, const Property &p) : Column(std::move(header)), p(p) {}
  bool write(Output &out, std::uint32_t id) override {
    // The branch is chosen at compile time, so a value type without a putText overload still
    // compiles and is written through Side::text.
    if constexpr (FormattedHere<Value>::value)
      return putText(out, Side::value(p, id));
    else
      return out.putField(Side::text(p, id));
  }

private:
  // A reference, not a copy: the property has to outlive the column. The same holds for the other
  // column classes.
  const Property &p;
};

/// A property of a class none of the host's: its text forms throughout.
template <typename Side>
class TextColumn : public Column {
public:
  TextColumn(std::string header, const PropertyInterface &p) : Column(std::move(header)), p(p) {}
  bool write(Output &out, std::uint32_t id) override { return out.putField(Side::text(p, id)); }

private:
  const PropertyInterface &p;
};

// Tells for each element of the root whether the subgraph has it. The field is one of two ASCII
// words, so write cannot fail.
template <typename Side>
class MemberColumn : public Column {
public:
  MemberColumn(std::string header, const Graph &subGraph) : Column(std::move(header)), subGraph(subGraph) {}
  bool write(Output &out, std::uint32_t id) override {
    out.put(Side::contains(subGraph, id) ? "true" : "false");
    return true;
  }

private:
  const Graph &subGraph;
};

// Null when the property is not of this class, which lets columnOf go on to the next one.
template <typename Property, typename Side>
std::unique_ptr<Column> columnIfOf(const PropertyInterface &p, const std::string &header) {
  const Property *typed = dynamic_cast<const Property *>(&p);
  if (typed == nullptr)
    return nullptr;
  return std::make_unique<ValueColumn<Property, Side>>(header, *typed);
}

template <typename Side, typename... Property>
std::unique_ptr<Column> columnOf(const PropertyInterface &p, const std::string &header,
                                 vmr::PropertyClassList<Property...>) {
  // The fold tries the listed classes in order and stops at the first that fits. A property that
  // passes the cast for two of them gets the column of the earlier one.
  std::unique_ptr<Column> made;
  (void)((made == nullptr && (made = columnIfOf<Property, Side>(p, header)) != nullptr) || ...);
  if (made == nullptr)
    made = std::make_unique<TextColumn<Side>>(header, p);
  return made;
}

template <typename Side>
std::unique_ptr<Column> columnFor(const PropertyInterface &p) {
  return columnOf<Side>(p, propertyColumnName(p.getName(), p.getTypename()), vmr::PropertyClasses());
}

// --- the tables -----------------------------------------------------------------------

class Writer {
public:
  // Whatever graph of the hierarchy is passed, its root is what gets written. Without a nodes
  // stream nodeOut stays null, and that is how the other methods know that the edge table stands
  // alone.
  Writer(std::ostream *nodes, std::ostream &edges, Graph &graph, const WriteOptions &options,
         vmr::ProgressReporter *progress)
      : root(*graph.getRoot()), options(options), progress(progress), edgeOut(edges, options.delimiter) {
    if (nodes != nullptr)
      nodeOut = std::make_unique<Output>(*nodes, options.delimiter);
  }

  // Meant to be called once per Writer: the choose methods append to the column lists, so a second
  // call would write every column twice.
  bool write(std::string &reason);

private:
  bool chooseIds();
  bool chooseColumns();
  bool checkEdgeTableAlone();
  bool writeHeader(Output &out, const char *const *keys, std::size_t keyCount,
                   const std::vector<std::unique_ptr<Column>> &columns);
  bool writeId(Output &out, std::uint32_t n);
  bool writeFields(Output &out, std::vector<std::unique_ptr<Column>> &columns, std::uint32_t id,
                   const char *noun);
  bool writeNodes();
  bool writeEdges();
  bool goOn(Output &out, unsigned long long done);
  // Keeps the reason and returns false, so a check can end in "return fail(...)" or "good() ||
  // fail(...)". write() hands the reason on.
  bool fail(const std::string &why) {
    failure = why;
    return false;
  }

  Graph &root;
  const WriteOptions options;
  vmr::ProgressReporter *progress;
  std::unique_ptr<Output> nodeOut;
  Output edgeOut;
  std::string failure;
  // Null when the root has no id property; nodes are then named by their numbers in both tables.
  const vmr::StringProperty *ids = nullptr;
  std::vector<const Graph *> subGraphs;
  std::vector<std::unique_ptr<Column>> nodeColumns, edgeColumns;
  /// The node columns of properties, for the edge table alone.
  std::vector<std::string> nodePropertyNames;
  // Not reset between the tables, so the rows of both count towards the same step.
  unsigned long long sinceProgress = 0;
};

// Called after every row, but does its work only on each PROGRESS_STEP-th call. The stream is
// looked at first, so a failed output ends the run even without a reporter.
bool Writer::goOn(Output &out, unsigned long long done) {
  if (++sinceProgress < PROGRESS_STEP)
    return true;
  sinceProgress = 0;
  if (!out.good())
    return fail("the output cannot be written");
  // The 0ull makes the addition 64 bits wide, so that two large 32-bit counts cannot wrap around.
  const unsigned long long total = root.numberOfNodes() + 0ull + root.numberOfEdges();
  if (progress == nullptr || progress->progress(done, total))
    return true;
  return fail("cancelled");
}

// The ids kept from tables are written back; they must name every node once.
bool Writer::chooseIds() {
  // Sets ids when the root has the property. Every node must then have an id that is not empty and
  // not used twice, since the edge rows name their ends by it alone. Whether an id is valid UTF-8
  // is found out later, in writeId.
  const PropertyInterface *p = root.localProperty(ID_PROPERTY);
  if (p == nullptr)
    return true;
  ids = dynamic_cast<const vmr::StringProperty *>(p);
  if (ids == nullptr)
    return fail(std::string("the property ") + ID_PROPERTY + " holds the node ids and must be a string "
                "property, not " + p->getTypename());
  const unsigned int count = root.numberOfNodes();
  // Holds views, not copies, so it relies on getNodeValue giving references to strings that stay
  // in place during the loop.
  std::unordered_set<std::string_view> seen;
  seen.reserve(count);
  for (unsigned int n = 0; n < count; ++n) {
    const std::string &id = ids->getNodeValue(vmr::node(n));
    if (id.empty())
      return fail(std::string("node ") + std::to_string(n) + " has no id in " + ID_PROPERTY +
                  " (an empty string), which holds the node ids");
    if (!seen.insert(id).second)
      return fail(std::string("the node id ") + shownValue(id) + " of " + ID_PROPERTY + " names node " +
                  std::to_string(n) + " and another");
  }
  return true;
}

/// Whether the property holds anything for one kind of element: a value
/// other than the default, or a default other than its class's.
bool holdsNodes(const PropertyInterface &p, const PropertyInterface &fresh) {
  // The count alone would miss a property whose default was changed and which no node departs
  // from: fresh, a new property of the same class, shows the class's own default.
  return p.numberOfNonDefaultValuatedNodes() != 0 ||
         p.getNodeDefaultStringValue() != fresh.getNodeDefaultStringValue();
}
bool holdsEdges(const PropertyInterface &p, const PropertyInterface &fresh) {
  return p.numberOfNonDefaultValuatedEdges() != 0 ||
         p.getEdgeDefaultStringValue() != fresh.getEdgeDefaultStringValue();
}

// A property that holds nothing for one kind of element has no column in
// that table; one that holds nothing at all keeps a column in the node table
// (in the edge table when there is none), so that it is not lost.
bool Writer::chooseColumns() {
  // Subgraph columns come before the property columns. A subgraph without edges gets no edge
  // column, as it would say "false" in every row; its node column is still there to keep it.
  for (const Graph *g : subGraphs) {
    const unsigned int id = g->getId();
    const unsigned int parent = g->getSuperGraph()->getId();
    if (nodeOut != nullptr)
      nodeColumns.push_back(std::make_unique<MemberColumn<NodeSide>>(subgraphColumnName(id, parent), *g));
    if (g->numberOfEdges() != 0)
      edgeColumns.push_back(std::make_unique<MemberColumn<EdgeSide>>(subgraphColumnName(id, parent), *g));
  }
  const std::string_view reserved = SUBGRAPH_COLUMN_PREFIX;
  for (const std::string &name : root.localPropertyNames()) {
    const PropertyInterface *p = root.localProperty(name);
    // The id property is left out because writeId already puts its values in the key columns. This
    // needs ids to be set, so chooseIds has to run first.
    if (p == nullptr || (name == ID_PROPERTY && ids != nullptr))
      continue;
    // Such a name could not be told from a member column when the header is read, so the graph is
    // refused before any row is written.
    if (std::string_view(name).substr(0, reserved.size()) == reserved)
      return fail("the property name " + shownValue(name) + " starts with " + SUBGRAPH_COLUMN_PREFIX +
                  ", which names the columns of subgraph members");
    if (!isUtf8(name))
      return fail("the property name " + shownValue(name) + " is not valid UTF-8");
    // Made without a graph and dropped at the end of the turn; it serves only to compare defaults.
    const std::unique_ptr<PropertyInterface> fresh(p->clonePrototype(nullptr, name));
    const bool nodes = holdsNodes(*p, *fresh);
    const bool edges = holdsEdges(*p, *fresh);
    // With a node table, a property that holds nothing goes here; without one, the second test
    // sends it to the edge table. Node values are listed even when there is no node table, because
    // checkEdgeTableAlone needs the name to refuse them.
    if (nodes || (!edges && nodeOut != nullptr)) {
      nodeColumns.push_back(columnFor<NodeSide>(*p));
      nodePropertyNames.push_back(name);
    }
    if (edges || (!nodes && nodeOut == nullptr))
      edgeColumns.push_back(columnFor<EdgeSide>(*p));
  }
  return true;
}

// The edge table alone keeps the nodes its edges name, with their ids; what
// else a node table would say is refused rather than lost.
const char *const NO_NODE_TABLE =
    ": there is no node table without an output file to put it beside (as on standard output)";

// Runs after chooseColumns, whose nodePropertyNames it reads. It refuses three things: node
// values, nodes without an edge, and subgraphs whose nodes do not all follow from their edges.
bool Writer::checkEdgeTableAlone() {
  if (!nodePropertyNames.empty())
    return fail("the graph has node values (property " + shownValue(nodePropertyNames.front()) +
                "), which only a node table holds" + NO_NODE_TABLE);
  const unsigned int count = root.numberOfNodes();
  for (unsigned int n = 0; n < count; ++n)
    if (root.deg(vmr::node(n)) == 0)
      return fail("node " + std::to_string(n) + " has no edge, so only a node table holds it" + NO_NODE_TABLE);
  for (const Graph *g : subGraphs) {
    std::unique_ptr<vmr::Iterator<vmr::node>> nodes(g->nodeIterator());
    // The degree is counted inside the subgraph. With nodes 1, 2 and 3 and a single edge from 1 to
    // 2, node 3 has degree 0 there and the graph is refused, even if the root has an edge at node
    // 3. A subgraph without edges is refused at once, empty or not.
    bool alone = g->numberOfEdges() == 0;
    while (!alone && nodes->hasNext())
      alone = g->deg(nodes->next()) == 0;
    if (alone)
      return fail("subgraph " + std::to_string(g->getId()) +
                  " holds a node none of its edges has (or no edge at all), which only a node table says" +
                  NO_NODE_TABLE);
  }
  return true;
}

// Has to put the columns in the order writeFields uses: the keys first, then the list as it
// stands. Without the header option it writes nothing, not even an empty row.
bool Writer::writeHeader(Output &out, const char *const *keys, std::size_t keyCount,
                         const std::vector<std::unique_ptr<Column>> &columns) {
  if (!options.header)
    return true;
  for (std::size_t i = 0; i < keyCount; ++i) {
    if (i > 0)
      out.separate();
    out.put(keys[i]);
  }
  for (const std::unique_ptr<Column> &column : columns) {
    out.separate();
    out.putField(column->header);
  }
  out.endRow();
  return true;
}

// Used for the node table and for both ends of an edge, so a node has the same text wherever it is
// named.
bool Writer::writeId(Output &out, std::uint32_t n) {
  if (ids == nullptr) {
    out.putNumber(n);
    return true;
  }
  const std::string &id = ids->getNodeValue(vmr::node(n));
  return out.putField(id) ||
         fail("the node id " + shownValue(id) + " of node " + std::to_string(n) + " is not valid UTF-8");
}

// The delimiter goes before each field, which is right because one or two key fields have already
// been written in the row.
bool Writer::writeFields(Output &out, std::vector<std::unique_ptr<Column>> &columns, std::uint32_t id,
                         const char *noun) {
  for (const std::unique_ptr<Column> &column : columns) {
    out.separate();
    if (!column->write(out, id))
      return fail("the value of " + std::string(noun) + " " + std::to_string(id) + " in column " +
                  quoted(column->header) + " is not valid UTF-8");
  }
  return true;
}

bool Writer::writeNodes() {
  Output &out = *nodeOut;
  const char *const keys[] = {ID_COLUMN};
  writeHeader(out, keys, 1, nodeColumns);
  const unsigned int count = root.numberOfNodes();
  for (unsigned int n = 0; n < count; ++n) {
    if (!writeId(out, n) || !writeFields(out, nodeColumns, n, "node"))
      return false;
    out.endRow();
    if (!goOn(out, n))
      return false;
  }
  // Rows may still sit in the buffer, so the stream's state counts only after the flush.
  out.flush();
  return out.good() || fail("the node table cannot be written");
}

bool Writer::writeEdges() {
  Output &out = edgeOut;
  const char *const keys[] = {SOURCE_COLUMN, TARGET_COLUMN};
  writeHeader(out, keys, 2, edgeColumns);
  const unsigned int count = root.numberOfEdges();
  // Progress goes on where the nodes ended: with 1000 nodes, edge 5 is reported as 1005 of the
  // total. The offset is the same when no node table was written.
  const unsigned long long before = root.numberOfNodes();
  for (unsigned int e = 0; e < count; ++e) {
    const vmr::edge edge(e);
    if (!writeId(out, root.source(edge).id))
      return false;
    out.separate();
    if (!writeId(out, root.target(edge).id) || !writeFields(out, edgeColumns, e, "edge"))
      return false;
    out.endRow();
    if (!goOn(out, before + e))
      return false;
  }
  out.flush();
  return out.good() || fail("the output cannot be written");
}

// The order matters: the subgraphs are needed by the two checks after them, and ids by
// chooseColumns. All structural checks come before the first row, and each step runs only if the
// one before succeeded. Text that is not valid UTF-8 and stream errors show up only while writing,
// so after a failure the streams may hold part of the tables.
bool Writer::write(std::string &reason) {
  subGraphs = textformats::subGraphsBreadthFirst(root);
  const bool written = chooseIds() && chooseColumns() && (nodeOut != nullptr || checkEdgeTableAlone()) &&
                       (nodeOut == nullptr || writeNodes()) && writeEdges();
  if (!written)
    reason = failure;
  return written;
}

} // namespace

// nodes may be null, which means an edge table alone. reason is set only when the result is false.
bool writeTables(std::ostream *nodes, std::ostream &edges, vmr::Graph &graph, const WriteOptions &options,
                 vmr::ProgressReporter *progress, std::string &reason) {
  Writer writer(nodes, edges, graph, options, progress);
  return writer.write(reason);
}

} // namespace tables
