// Bad tables, one defect each: refused with the line, the column, the byte
// and the reason.

#include <gtest/gtest.h>

#include <string>

#include <vemra/Graph.h>

#include "TableReader.h"

namespace {

// Feeds the tables reader broken input and checks the whole refusal: the message and the line,
// column and byte offset it points at. Most defects are rows of one array, which a parameterized
// test runs one by one, each on a fresh graph. Two tests stand apart because they need another
// setup: a target graph that already has nodes, and options that turn the header row off.
struct Case {
  const char *name;
  const char *nodes;  // null: no node table
  const char *edges;
  unsigned long long line, column, offset;
  const char *text;   // the failure as ReadFailure::text() gives it
};

const Case CASES[] = {
    {"UnterminatedQuote", nullptr, "src,dst\n0,\"1\n", 2, 3, 10,
     "line 2, column 3: truncated: the table ends inside this quoted field (no closing quote)"},
    {"TextAfterTheClosingQuote", nullptr, "src,dst\n0,\"1\"x\n", 2, 6, 13,
     "line 2, column 6: malformed: text after the closing quote of a field (a quote inside a "
     "quoted field is written twice)"},
    {"QuoteInAPlainField", nullptr, "src,dst\n0,1\"\n", 2, 4, 11,
     "line 2, column 4: malformed: a double quote inside a field that does not start with one "
     "(such a field is written in quotes, the quote doubled)"},
    {"TooManyFields", nullptr, "src,dst\n0,1\n1,2,3\n", 3, 5, 16,
     "line 3, column 5: malformed: a row of 3 fields, not 2 as the header has"},
    {"TooFewFields", nullptr, "src,dst,w\n0,1,2\n\"a\nb\",c,d\n7,8\n", 5, 1, 26,
     "line 5, column 1: malformed: a row of 2 fields, not 3 as the header has"},
    {"NotAnInteger", nullptr, "src,dst,n:integer\n0,1,\xC3\xA9t\xC3\xA9\n0,1,x2\n", 2, 5, 22,
     "line 2, column 5: malformed: value \"\xC3\xA9t\xC3\xA9\" of column \"n:integer\" is not an integer"},
    {"IntegerBeyondItsRange", nullptr, "src,dst,n:integer\n0,1,2147483648\n", 2, 5, 22,
     "line 2, column 5: malformed: value \"2147483648\" of column \"n:integer\" is beyond the "
     "integer range (-2147483648 to 2147483647)"},
    {"DoubleBeyondItsRange", nullptr, "src,dst,w:double\n0,1,1e400\n", 2, 5, 21,
     "line 2, column 5: malformed: value \"1e400\" of column \"w:double\" is beyond the range of "
     "a double (1.8e308)"},
    {"NotABoolean", "id,b:boolean\n\xC3\xA9,yes\n", "src,dst\n", 2, 3, 16,
     "node table (nodes): line 2, column 3: malformed: value \"yes\" of column \"b:boolean\" is "
     "not a boolean (true, false, 1 or 0)"},
    {"NotAColor", "id,c:color\n0,\"(1,2,300,4)\"\n", "src,dst\n", 2, 3, 13,
     "node table (nodes): line 2, column 3: malformed: value \"(1,2,300,4)\" of column "
     "\"c:color\" is not a color (\"(r,g,b,a)\", each 0 to 255)"},
    {"NotAList", "id,l:integer-list\n0,(1 2)\n", "src,dst\n", 2, 3, 20,
     "node table (nodes): line 2, column 3: malformed: value \"(1 2)\" of column "
     "\"l:integer-list\" is not a value of type integer-list"},
    {"UnknownType", nullptr, "src,dst,w:float\n", 1, 9, 8,
     "line 1, column 9: malformed: column \"w:float\" has the unknown type \"float\" (the types: "
     "graph, double, layout, size, color, integer, boolean, string, size-list, color-list, "
     "coord-list, double-list, integer-list, boolean-list, string-list)"},
    {"DuplicateNodeId", "id\na\nb\na\n", "src,dst\n", 4, 1, 7,
     "node table (nodes): line 4, column 1: malformed: node id \"a\" appears twice in the node table"},
    {"NoSourceColumn", nullptr, "source,dst\n0,1\n", 1, 1, 0,
     "line 1, column 1: malformed: the edge table has no src column (its first row must name "
     "the columns, src and dst among them; for a table without a header row, turn the header off)"},
    {"ANodeTableForAnEdgeTable", nullptr, "id,label\n0,a\n", 1, 1, 0,
     "line 1, column 1: malformed: the edge table has no src column (is it a node table? the "
     "edge table NAME.csv has the columns src and dst; its node table is NAME.nodes.csv)"},
    {"NoIdColumn", "id:string,x\n", "src,dst\n", 1, 1, 0,
     "node table (nodes): line 1, column 1: malformed: the node table has no id column (a "
     "column named id, without a type)"},
    {"EmptyId", "id,x\n,1\n", "src,dst\n", 2, 1, 5,
     "node table (nodes): line 2, column 1: malformed: a node without an id (its id cell is empty)"},
    {"EmptyTarget", nullptr, "src,dst\n0,\n", 2, 3, 10,
     "line 2, column 3: malformed: an edge without a dst (the cell is empty)"},
    {"InvalidUtf8", nullptr, "src,dst\n\xC3\xA9\xC3\xA9,\xFF\n", 2, 4, 13,
     "line 2, column 4: malformed: a byte that is not part of valid UTF-8 text"},
    {"AColumnTwice", nullptr, "src,dst,w,w:double\n", 1, 11, 10,
     "line 1, column 11: malformed: a second column of the property \"w\""},
    {"ASecondSource", nullptr, "src,dst,src\n", 1, 9, 8, "line 1, column 9: malformed: a second src column"},
    {"UndeclaredParentSubgraph", nullptr, "src,dst,csv::subgraph::2::1\n", 1, 9, 8,
     "line 1, column 9: malformed: column \"csv::subgraph::2::1\" names the parent subgraph 1, "
     "which no column before it declares"},
    {"MalformedSubgraphColumn", nullptr, "src,dst,csv::subgraph::x\n", 1, 9, 8,
     "line 1, column 9: malformed: subgraph column \"csv::subgraph::x\" is not "
     "csv::subgraph::ID::PARENT (ID from 1, PARENT 0 for the root)"},
    {"TwoTypesForOneProperty", "id,w:integer\n", "src,dst,w:double\n", 1, 9, 8,
     "line 1, column 9: malformed: column \"w:double\" gives the property \"w\" the type double, "
     "the node table's gave it integer"},
    {"HeldTextOfAnotherType", "id,w\n0,abc\n", "src,dst,w:double\n", 1, 9, 8,
     "line 1, column 9: malformed: column \"w:double\" gives the property \"w\" the type double, "
     "but the node table's untyped column holds \"abc\", which is not a double"},
    {"TheIdPropertyAsAColumn", nullptr, "src,dst,graphml::id\n", 1, 9, 8,
     "line 1, column 9: malformed: the column name graphml::id is reserved for the node ids, which "
     "the column id of the node table holds"},
    {"EmptyEdgeTable", nullptr, "\n\n", 3, 1, 2,
     "line 3, column 1: malformed: the edge table is empty: it has no header row"},
    {"AByteOrderMarkAlone", nullptr, "\xEF\xBB\xBF", 1, 1, 3,
     "line 1, column 1: malformed: the edge table is empty: it has no header row"},
};

// The parameter is the whole Case, so a new defect needs just a new row in CASES.
class TablesImportFailure : public ::testing::TestWithParam<Case> {};

// Every field of the place is compared besides the text, because the message gives line and column
// but not the byte offset.
TEST_P(TablesImportFailure, IsRefusedWithItsPlaceAndReason) {
  const Case &c = GetParam();
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  tables::ReadFailure failure;
  // A string_view must not be built from a null pointer, so an empty text stands in when the case
  // has no node table. It goes unused, as the call below then passes a null pointer.
  const std::string_view nodes = c.nodes == nullptr ? "" : c.nodes;
  // A null pointer means that there is no node table, which differs from a node table that is
  // empty. ASSERT ends the case if the tables are accepted, since there would be no failure to
  // compare.
  ASSERT_FALSE(tables::readTableBytes(c.edges, c.nodes == nullptr ? nullptr : &nodes, tables::ReadOptions(),
                                      graph.get(), failure));
  EXPECT_EQ(failure.text(), c.text);
  EXPECT_EQ(failure.at.line, c.line);
  EXPECT_EQ(failure.at.column, c.column);
  EXPECT_EQ(failure.at.offset, c.offset);
}

// The case name becomes part of the test name, so it must be unique in CASES and hold nothing but
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Tables, TablesImportFailure, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

// The table itself is good, so the state of the graph is the sole ground for the refusal. The
// message starts with "rejected" and gives no line or column, because no place in the table is at
// fault.
TEST(TablesImportFailures, AGraphThatIsNotEmptyIsRefusedBeforeAnything) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> added;
  // Nodes without edges are enough to make the graph count as not empty.
  graph->createNodes(2, added);
  tables::ReadFailure failure;
  EXPECT_FALSE(tables::readTableBytes("src,dst\n0,1\n", nullptr, tables::ReadOptions(), graph.get(), failure));
  EXPECT_EQ(failure.text(), "rejected: the graph to fill is not empty (2 nodes, 0 edges)");
  // The table has one edge, so a count of 0 shows that the refusal came before an edge was made.
  EXPECT_EQ(graph->numberOfEdges(), 0u);
}

// Without a header row the columns go by position, and src and dst must be the first two. The
// width that later rows must have then comes from the first data row.
TEST(TablesImportFailures, WithoutAHeaderTheFirstRowSetsTheWidth) {
  tables::ReadOptions options;
  options.header = false;
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  tables::ReadFailure failure;
  // One field gives a src but no dst. The message speaks of the first columns instead of missing
  // names, since this table names none.
  EXPECT_FALSE(tables::readTableBytes("0\n", nullptr, options, graph.get(), failure));
  EXPECT_EQ(failure.text(), "line 1, column 1: malformed: the edge table has no dst column (without a "
                            "header row, the first columns are src and dst)");
  // A second graph keeps the two readings apart, as the reader takes nothing but an empty graph.
  // The failure object is used again, and the second call must replace its text.
  std::unique_ptr<vmr::Graph> other(vmr::newGraph());
  EXPECT_FALSE(tables::readTableBytes("0,1\n1,2,3\n", nullptr, options, other.get(), failure));
  // The place is the third field, the first beyond the width of 2: the "3" at column 5. The
  // wording says "the first row" where a table with a header gets "the header".
  EXPECT_EQ(failure.text(), "line 2, column 5: malformed: a row of 3 fields, not 2 as the first row has");
}

} // namespace
