// The tables reader on good tables: ids, node order, typed and untyped
// columns, the text of RFC 4180, subgraphs, and a file read in pieces.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <vemra/Graph.h>
#include <vemra/PropertyClasses.h>

#include "CsvRecords.h"
#include "TableReader.h"
#include "TablesNames.h"

namespace {

// Checks what the tables reader makes of good input: the nodes and their order, the edges, the
// properties with their types and values, and the subgraphs. Most tests pass strings through
// readTables() and look at the graph through small helpers that turn it into text, so one
// comparison covers a whole edge list or value. Two tests drive the record readers directly, one
// to collect the reader's notes and one to read a file in pieces of several sizes.
struct Read {
  std::unique_ptr<vmr::Graph> graph{vmr::newGraph()};
  tables::ReadFailure failure;
  bool ok = false;
};

// A null nodes means that there is no node table, and the reader then gets a null pointer as well.
// The options apply to both tables.
Read readTables(const std::string &edges, const std::string *nodes = nullptr,
                tables::ReadOptions options = tables::ReadOptions()) {
  Read read;
  std::string_view nodeView;
  if (nodes != nullptr)
    nodeView = *nodes;
  read.ok = tables::readTableBytes(edges, nodes == nullptr ? nullptr : &nodeView, options,
                                   read.graph.get(), read.failure);
  return read;
}

// Gives the edges in order as node numbers, not ids, with a space after each one: "0>1 1>2 ". It
// thus checks node numbering and edge order at once.
std::string endsOf(const vmr::Graph &g) {
  std::string text;
  for (unsigned int e = 0; e < g.numberOfEdges(); ++e)
    text += std::to_string(g.source(vmr::edge(e)).id) + ">" + std::to_string(g.target(vmr::edge(e)).id) + " ";
  return text;
}

// "(none)" tells a property that does not exist from one whose value is empty, and spares the
// tests a null check.
std::string nodeText(const vmr::Graph &g, const std::string &property, unsigned int n) {
  const vmr::PropertyInterface *p = g.localProperty(property);
  return p == nullptr ? "(none)" : p->getNodeStringValue(vmr::node(n));
}

std::string edgeText(const vmr::Graph &g, const std::string &property, unsigned int e) {
  const vmr::PropertyInterface *p = g.localProperty(property);
  return p == nullptr ? "(none)" : p->getEdgeStringValue(vmr::edge(e));
}

std::string typeOf(const vmr::Graph &g, const std::string &property) {
  const vmr::PropertyInterface *p = g.localProperty(property);
  return p == nullptr ? "(none)" : p->getTypename();
}

// The ids are met in the order 0, 1, 2, so each equals the number of its node. An id property
// would add nothing, and none is made.
TEST(TablesImport, ABareEdgeListOfIndicesNeedsNoIdProperty) {
  const Read read = readTables("src,dst\n0,1\n1,2\n2,0\n");
  ASSERT_TRUE(read.ok) << read.failure.text();
  EXPECT_EQ(read.graph->numberOfNodes(), 3u);
  EXPECT_EQ(endsOf(*read.graph), "0>1 1>2 2>0 ");
  EXPECT_TRUE(read.graph->localPropertyNames().empty());
}

TEST(TablesImport, OtherIdsAreKeptInTheIdProperty) {
  // "1" first is not node 1's canonical id: every id is said.
  const Read read = readTables("src,dst\n1,2\nb,1\n");
  ASSERT_TRUE(read.ok) << read.failure.text();
  // Nodes are numbered as their ids are first met: "1" becomes node 0, "2" node 1 and "b" node 2.
  // The second row, from b to 1, is therefore 2>0.
  EXPECT_EQ(endsOf(*read.graph), "0>1 2>0 ");
  EXPECT_EQ(nodeText(*read.graph, tables::ID_PROPERTY, 0), "1");
  EXPECT_EQ(nodeText(*read.graph, tables::ID_PROPERTY, 1), "2");
  EXPECT_EQ(nodeText(*read.graph, tables::ID_PROPERTY, 2), "b");
}

// The node table gives c, a and lonely the numbers 0, 1 and 2, though the edge table names a
// first. "new" is met in the edges alone and becomes node 3, so the edges read 1>0 and 0>3.
TEST(TablesImport, TheNodeTableGivesTheOrderThenTheEdgesMakeTheRest) {
  const std::string nodes = "id,label\nc,C\na,A\nlonely,L\n";
  std::vector<std::string> notes;
  const std::string edges = "src,dst\na,c\nc,new\n";
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  // Built by hand because readTables() above has no way to hand over the list that collects the
  // notes.
  tables::RecordReader nodeRecords(nodes.data(), nodes.size(), ',');
  tables::RecordReader edgeRecords(edges.data(), edges.size(), ',');
  tables::ReadFailure failure;
  ASSERT_TRUE(tables::readTables(graph.get(), &nodeRecords, "g.nodes.csv", edgeRecords, tables::ReadOptions(),
                                 nullptr, 0, failure, &notes))
      << failure.text();
  EXPECT_EQ(graph->numberOfNodes(), 4u);
  EXPECT_EQ(endsOf(*graph), "1>0 0>3 ");
  EXPECT_EQ(nodeText(*graph, tables::ID_PROPERTY, 2), "lonely");
  EXPECT_EQ(nodeText(*graph, tables::ID_PROPERTY, 3), "new");
  EXPECT_EQ(nodeText(*graph, "label", 2), "L");
  // A node made from the edge table has no row to take a label from, so it keeps the empty
  // default.
  EXPECT_EQ(nodeText(*graph, "label", 3), "");
  EXPECT_EQ(notes, std::vector<std::string>{
                       "1 node is named only in the edge table (the first: \"new\"); made after the node table's nodes"});
}

// One node with one typed cell per case. The expected text is the property's own form, which may
// differ from the cell: TRUE reads as true, 1e300 as 1e+300, and spaces inside a color go. A
// string keeps its text, so 007 stays 007. Cells with commas are quoted for the table, and quotes
// inside them doubled.
TEST(TablesImport, EveryTypeNameMakesItsPropertyClass) {
  struct Case {
    const char *header, *cell, *type, *text;
  };
  const Case cases[] = {
      {"v:integer", "-7", "integer", "-7"},
      {"v:double", "0.1", "double", "0.1"},
      {"v:Double", "1e300", "double", "1e+300"},
      {"v:boolean", "TRUE", "boolean", "true"},
      {"v:boolean", "0", "boolean", "false"},
      {"v:string", "007", "string", "007"},
      {"v:color", "\"(1,2,3,4)\"", "color", "(1,2,3,4)"},
      {"v:color", "\"( 1, 2 ,3,4 )\"", "color", "(1,2,3,4)"},
      {"v:layout", "\"(0.5,-1,2)\"", "layout", "(0.5,-1,2)"},
      {"v:size", "\"(1,2,3)\"", "size", "(1,2,3)"},
      {"v:string-list", "\"(\"\"a\"\", \"\"b,c\"\")\"", "string-list", "(\"a\", \"b,c\")"},
      {"v:integer-list", "\"(1, 2)\"", "integer-list", "(1, 2)"},
      {"v:double-list", "(0.5)", "double-list", "(0.5)"},
      {"v:boolean-list", "\"(true, false)\"", "boolean-list", "(true, false)"},
      {"v:color-list", "\"((1,2,3,4))\"", "color-list", "((1,2,3,4))"},
      {"v:size-list", "\"((1,2,3))\"", "size-list", "((1,2,3))"},
      {"v:coord-list", "\"((1,2,3))\"", "coord-list", "((1,2,3))"},
      {"v:graph", "0", "graph", "0"},
  };
  for (const Case &c : cases) {
    const std::string nodes = std::string("id,") + c.header + "\n0," + c.cell + "\n";
    // The edge table is a header and nothing more, which is a valid table without edges; the node
    // comes from the node table.
    const Read read = readTables("src,dst\n", &nodes);
    ASSERT_TRUE(read.ok) << c.header << " " << c.cell << ": " << read.failure.text();
    EXPECT_EQ(typeOf(*read.graph, "v"), c.type) << c.header;
    EXPECT_EQ(nodeText(*read.graph, "v", 0), c.text) << c.header << " " << c.cell;
  }
}

// Integer is the narrowest number type, then double, and string takes what fits nothing else.
// 9007199254740993 is 2^53 + 1, which a double would turn into ...992, so it stays a string. In an
// untyped column 1 is a number and not a boolean, so 1 beside true gives string.
TEST(TablesImport, UntypedColumnsGetTheTypeAllTheirValuesFit) {
  struct Case {
    std::vector<const char *> cells;
    const char *type;
  };
  const Case cases[] = {
      {{"1", "-2", "+3"}, "integer"},
      {{"1", "2.5"}, "double"},
      {{"1", "nan", "-inf", ".5"}, "double"},
      {{"2147483648"}, "double"},               // beyond int32, a double holds it exactly
      {{"9007199254740993"}, "string"},         // a double would round it
      {{"true", "FALSE", "True"}, "boolean"},
      {{"1", "true"}, "string"},
      {{"1", "x"}, "string"},
      {{"", ""}, "string"},                     // no value at all
      {{"1", "", "2"}, "integer"},              // an empty cell is no value
  };
  for (const Case &c : cases) {
    std::string nodes = "id,v\n";
    // The row number serves as the id, which keeps the ids unique while the cells may repeat or be
    // empty.
    for (std::size_t i = 0; i < c.cells.size(); ++i)
      nodes += std::to_string(i) + "," + c.cells[i] + "\n";
    const Read read = readTables("src,dst\n", &nodes);
    ASSERT_TRUE(read.ok) << read.failure.text();
    EXPECT_EQ(typeOf(*read.graph, "v"), c.type) << nodes;
  }
}

// A graph has one property per name, shared by nodes and edges, so columns of the same name in
// both tables must agree on a type.
TEST(TablesImport, APropertyOfBothTablesHasOneTypeForBoth) {
  // Untyped on both sides: the type both fit.
  const std::string nodes = "id,w,label:string\n0,1,x\n1,2,y\n";
  const Read read = readTables("src,dst,w,label\n0,1,0.5,7\n", &nodes);
  ASSERT_TRUE(read.ok) << read.failure.text();
  // The node cells 1 and 2 alone would give integer; the edge cell 0.5 widens the property to
  // double for both tables. Node 1 still reads "2", so the type has to be checked separately.
  EXPECT_EQ(typeOf(*read.graph, "w"), "double");
  EXPECT_EQ(nodeText(*read.graph, "w", 1), "2");
  EXPECT_EQ(edgeText(*read.graph, "w", 0), "0.5");
  // The node table's type reads the edge table's untyped column.
  EXPECT_EQ(typeOf(*read.graph, "label"), "string");
  EXPECT_EQ(edgeText(*read.graph, "label", 0), "7");
  // And the edge table's type the node table's values held as text.
  const std::string untyped = "id,n\n0,3\n";
  const Read later = readTables("src,dst,n:double\n0,0,4\n", &untyped);
  ASSERT_TRUE(later.ok) << later.failure.text();
  EXPECT_EQ(typeOf(*later.graph, "n"), "double");
  EXPECT_EQ(nodeText(*later.graph, "n", 0), "3");
}

// A type is split off at the last colon: "a::integer" is the property "a:" of type integer, and
// ":double" has an empty name. "gexf::type" and "time:12:30" do not end in a type and stay whole
// as names. A wholly empty header field is named after its position counted from 0, here _c5.
TEST(TablesImport, HeaderNamesWithColonsAndWithoutNames) {
  const Read read = readTables("src,dst,gexf::type,time:12:30,a::integer,,:double\n0,1,k,t,5,u,2\n");
  ASSERT_TRUE(read.ok) << read.failure.text();
  EXPECT_EQ(typeOf(*read.graph, "gexf::type"), "string");
  EXPECT_EQ(typeOf(*read.graph, "time:12:30"), "string");
  EXPECT_EQ(typeOf(*read.graph, "a:"), "integer");
  EXPECT_EQ(edgeText(*read.graph, "_c5", 0), "u");
  EXPECT_EQ(typeOf(*read.graph, ""), "double");
}

TEST(TablesImport, TheTextOfRfc4180) {
  // Quotes doubled, breaks inside quotes, CRLF, a lone CR, blank lines, a
  // byte order mark and no final line break.
  const Read read = readTables("\xEF\xBB\xBFsrc,dst,t\r\n0,1,\"a \"\"b\"\", c\"\r\n\r\n1,2,\"x\r\ny\"\r2,0,plain");
  ASSERT_TRUE(read.ok) << read.failure.text();
  EXPECT_EQ(edgeText(*read.graph, "t", 0), "a \"b\", c");
  // A break inside quotes belongs to the value and is kept byte for byte, not turned into a plain
  // newline.
  EXPECT_EQ(edgeText(*read.graph, "t", 1), "x\r\ny");
  EXPECT_EQ(edgeText(*read.graph, "t", 2), "plain");
  // Three edges show that the blank line made no row, that the lone CR ended one, and that the
  // last row counts without a line break.
  EXPECT_EQ(endsOf(*read.graph), "0>1 1>2 2>0 ");
}

TEST(TablesImport, OtherDelimitersAndNoHeader) {
  tables::ReadOptions semicolon;
  semicolon.delimiter = ';';
  // With a semicolon as the delimiter the comma in 1,5 is ordinary text and needs no quotes.
  const Read read = readTables("src;dst;w\n0;1;1,5\n", nullptr, semicolon);
  ASSERT_TRUE(read.ok) << read.failure.text();
  EXPECT_EQ(edgeText(*read.graph, "w", 0), "1,5");

  tables::ReadOptions tabs;
  tabs.delimiter = '\t';
  tabs.header = false;
  // Without a header the first node column is the id and the first two edge columns are src and
  // dst. The others are named by position from 0, so the node table's second column is _c1 and the
  // edge table's third is _c2.
  const std::string nodes = "x\t1\ny\t2\n";
  const Read bare = readTables("x\ty\tred\n", &nodes, tabs);
  ASSERT_TRUE(bare.ok) << bare.failure.text();
  EXPECT_EQ(endsOf(*bare.graph), "0>1 ");
  EXPECT_EQ(nodeText(*bare.graph, "_c1", 1), "2");
  EXPECT_EQ(edgeText(*bare.graph, "_c2", 0), "red");
  EXPECT_EQ(typeOf(*bare.graph, "_c1"), "integer");
}

// Member cells may be true and false or 1 and 0, and the column may leave out its type. Subgraph 1
// is declared before 2, which names it as its parent.
TEST(TablesImport, SubgraphColumnsMakeTheHierarchy) {
  const std::string nodes =
      "id,csv::subgraph::1::0:boolean,csv::subgraph::2::1\n0,true,true\n1,false,false\n2,1,0\n3,false,false\n";
  const Read read = readTables("src,dst,csv::subgraph::1::0:boolean\n0,1,false\n1,3,true\n", &nodes);
  ASSERT_TRUE(read.ok) << read.failure.text();
  const vmr::Graph *one = read.graph->descendantGraph(1);
  const vmr::Graph *two = read.graph->descendantGraph(2);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->getSuperGraph(), one);
  // Node 0 is the one node with a true cell in the column of subgraph 2; node 2 has 0 there.
  EXPECT_EQ(two->numberOfNodes(), 1u);
  // Node 0 and 2 by their cells, 1 and 3 as the ends of edge 1.
  EXPECT_EQ(one->numberOfNodes(), 4u);
  EXPECT_EQ(one->numberOfEdges(), 1u);
  EXPECT_TRUE(one->containsEdge(vmr::edge(1)));
}

/// A memory file holding text, read from its start.
int memoryFile(const std::string &text) {
  // An anonymous file in memory has a real descriptor to read from and leaves nothing on disk to
  // clean up. The caller closes it.
  const int fd = memfd_create("tables-test", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Writing left the file position at the end, where a reader would find no data.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// The reader must give the same result wherever a piece ends, even between the two quotes of a
// doubled pair or between CR and LF. The rows vary in length so that such places fall on many
// different piece boundaries.
TEST(TablesImport, AFileReadInSmallPiecesGivesTheSameGraph) {
  std::string edges = "src,dst,t\n";
  for (int i = 0; i < 300; ++i) {
    std::string inside;
    for (int k = 0; k < i % 37; ++k)
      inside += i % 2 ? "x" : "\"\"";
    edges += std::to_string(i) + "," + std::to_string((i * 7) % 300) + ",\"" + inside +
             (i % 5 ? "\r\n" : "\n") + "\"\r\n";
  }
  edges += "0,1,\"" + std::string(200, 'y') + "\"\n";  // longer than a piece
  // The same text read from memory serves as the reference for each piece size.
  const Read whole = readTables(edges);
  ASSERT_TRUE(whole.ok) << whole.failure.text();
  // 16 and 17 differ by one byte, so their boundaries drift apart through the text. At 4096 the
  // long last field fits into one piece, unlike at the smaller sizes.
  for (const std::size_t piece : {16u, 17u, 64u, 4096u}) {
    const int fd = memoryFile(edges);
    std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
    tables::RecordReader records(fd, ',', piece);
    tables::ReadFailure failure;
    ASSERT_TRUE(tables::readTables(graph.get(), nullptr, "", records, tables::ReadOptions(), nullptr, 0, failure))
        << piece << ": " << failure.text();
    // The records are read from the descriptor during readTables(), so it must stay open until
    // that call has returned.
    close(fd);
    // Equal counts are required first, because the loop uses the same edge numbers in both graphs.
    ASSERT_EQ(graph->numberOfEdges(), whole.graph->numberOfEdges());
    for (unsigned int e = 0; e < graph->numberOfEdges(); ++e)
      ASSERT_EQ(edgeText(*graph, "t", e), edgeText(*whole.graph, "t", e)) << piece << " edge " << e;
    EXPECT_EQ(endsOf(*graph), endsOf(*whole.graph));
  }
}

} // namespace
