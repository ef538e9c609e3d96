// Documents the GraphML reader refuses: one defect each, with the line,
// the column and the reason it gives.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <vemra/Graph.h>
#include "GraphMLReader.h"
#include <vemra/ProgressReporter.h>

namespace {

// One document and the failure expected for it. The name becomes the last part of the test's name,
// so it has to be unique and may hold only letters, digits and underscores.
struct Refused {
  const char *name;
  std::string document;
  // Both count from 1. A column of 0 stands for one that is not compared.
  unsigned long long line, column;
  std::string reason;
};

// These strings are initialised in the order they are written, and OPEN is put together from HEAD
// and KEYS, so it has to stay below them.
const std::string HEAD = "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
const std::string KEYS = "<key id=\"i\" for=\"node\" attr.name=\"i\" attr.type=\"int\"/>\n"
                         "<key id=\"l\" for=\"edge\" attr.name=\"l\" attr.type=\"long\"/>\n"
                         "<key id=\"d\" for=\"all\" attr.name=\"d\" attr.type=\"double\"/>\n"
                         "<key id=\"b\" for=\"node\" attr.name=\"b\" attr.type=\"boolean\"/>\n";
// Line 6 is the first line inside the graph.
const std::string OPEN = HEAD + KEYS + "<graph edgedefault=\"directed\">\n";
const std::string CLOSE = "\n</graph></graphml>\n";

std::string inGraph(const std::string &body) { return OPEN + body + CLOSE; }

/// Graphs nested depth deep, a node in each: every node joins every graph
/// above it, so the memberships grow with the square of the depth.
std::string deepNesting(unsigned int depth) {
  // With a depth of 1600 the node v1 lies in one subgraph, v2 in two and so on, which makes 1600 *
  // 1599 / 2 = 1279200 memberships. That is above the limit of 1048576 from a document of about
  // 61000 bytes.
  std::string document = "<graphml><graph>";
  for (unsigned int i = 0; i < depth; ++i)
    document += "<node id=\"v" + std::to_string(i) + "\"><graph>";
  for (unsigned int i = 0; i < depth; ++i)
    document += "</graph></node>";
  return document + "</graph></graphml>";
}

// A value of the wrong type is reported at its <data> tag, not at the text: after <node id="a">,
// 13 characters long, that is column 14. After <node id="a"/> an edge starts at column 15, and a
// <data> inside it at 15 + 28 = 43. An edge that comes before its nodes is checked later, yet is
// reported at its own place. Errors of XML syntax point into the text, such as 16 for the name in
// the closing tag </edge> that starts at 14.
const std::vector<Refused> &cases() {
  // Columns count characters and not bytes: a two-byte letter as the id leaves the <data> after it
  // at column 14. CR LF counts as one line break and reaches the value as a single LF, which is
  // why the reason quotes only that. The limits are tried with the first number beyond them,
  // 2147483648 for int and 9223372036854775808 for long.
  static const std::vector<Refused> table = {
      {"UnclosedElement", inGraph("<node id=\"a\"></edge>"), 7, 16, "malformed: mismatched tag"},
      {"BadCharacterReference", inGraph("<node id=\"&#1;\"/>"), 7, 11,
       "malformed: reference to invalid character number"},
      {"EndsInsideTheGraph", OPEN + "<node id=\"a\"/>", 7, 15, "truncated: the document ends inside <graph>"},
      {"EmptyDocument", "", 1, 1, "truncated: the document ends before the root element"},
      {"RootIsNotGraphML", "<graph/>", 1, 1, "malformed: the root element is <graph>, not <graphml>"},
      {"NoGraph", HEAD + KEYS + "</graphml>", 6, 11, "malformed: the document holds no <graph>"},
      {"EdgeToUnknownNode", inGraph("<node id=\"a\"/><edge source=\"a\" target=\"b\"/>"), 7, 15,
       "malformed: edge target \"b\" names no node of the document"},
      {"WaitingEdgeToUnknownNode", inGraph("<edge source=\"z\" target=\"a\"/>\n<node id=\"a\"/>"), 7, 1,
       "malformed: edge source \"z\" names no node of the document"},
      {"WaitingEdgeValueOfWrongType",
       inGraph("<edge source=\"a\" target=\"a\">\n  <data key=\"l\">x</data></edge><node id=\"a\"/>"), 8, 3,
       "malformed: value \"x\" of key \"l\" is not of type long"},
      {"EdgeWithoutTarget", inGraph("<node id=\"a\"/><edge source=\"a\"/>"), 7, 15,
       "malformed: <edge> without a target"},
      {"NodeWithoutId", inGraph("<node/>"), 7, 1, "malformed: <node> without an id"},
      {"DuplicateNodeId", inGraph("<node id=\"n0\"/>\n<node id=\"n0\"/>"), 8, 1,
       "malformed: node id \"n0\" used twice"},
      {"DuplicateOtherNodeId", inGraph("<node id=\"x\"/><node id=\"x\"/>"), 7, 15,
       "malformed: node id \"x\" used twice"},
      {"DataForUnknownKey", inGraph("<node id=\"a\"><data key=\"zz\">1</data></node>"), 7, 14,
       "malformed: <data> for the undeclared key \"zz\""},
      {"DataForKeyOfOtherDomain", inGraph("<node id=\"a\"/><edge source=\"a\" target=\"a\"><data key=\"i\">1</data></edge>"), 7, 43, "malformed: key \"i\" is not for edges"},
      {"IntThatIsNoInteger", inGraph("<node id=\"a\"><data key=\"i\">1.5</data></node>"), 7, 14,
       "malformed: value \"1.5\" of key \"i\" is not of type int"},
      {"IntBeyond32Bits", inGraph("<node id=\"a\"><data key=\"i\">2147483648</data></node>"), 7, 14,
       "malformed: value \"2147483648\" of key \"i\" is not of type int"},
      {"LongBeyond64Bits",
       inGraph("<node id=\"a\"/><edge source=\"a\" target=\"a\"><data key=\"l\">9223372036854775808</data></edge>"), 7, 43, "malformed: value \"9223372036854775808\" of key \"l\" is not of type long"},
      {"DoubleThatIsText", inGraph("<node id=\"a\"><data key=\"d\">one</data></node>"), 7, 14,
       "malformed: value \"one\" of key \"d\" is not of type double"},
      {"ValueOverLines", inGraph("<node id=\"a\"><data key=\"d\">1\n2</data></node>"), 7, 14,
       "malformed: value \"1\n2\" of key \"d\" is not of type double"},
      {"ValueAfterNonAsciiText", inGraph("<node id=\"\xc3\xa9\"><data key=\"i\">x</data></node>"), 7, 14,
       "malformed: value \"x\" of key \"i\" is not of type int"},
      {"ValueAfterCarriageReturns", inGraph("<node id=\"a\">\r\n<data key=\"i\">\r\nx</data></node>"), 8, 1,
       "malformed: value \"\nx\" of key \"i\" is not of type int"},
      {"BooleanThatIsYes", inGraph("<node id=\"a\"><data key=\"b\">yes</data></node>"), 7, 14,
       "malformed: value \"yes\" of key \"b\" is not of type boolean"},
      {"DefaultOfWrongType",
       HEAD + "<key id=\"k\" for=\"node\" attr.type=\"int\"><default>x</default></key><graph/></graphml>", 2, 40,
       "malformed: default \"x\" of key \"k\" is not of type int"},
      {"RealBeyondTheRangeOfDoubles", inGraph("<node id=\"a\"><data key=\"d\">1e400</data></node>"), 7, 14,
       "malformed: value \"1e400\" of key \"d\" is not of type double"},
      {"SubgraphKeyDefaultThatIsNoBoolean",
       HEAD + "<key id=\"m\" for=\"node\" attr.type=\"boolean\" vmr:subgraph=\"1\">\n  <default>yes</default></key><graph/></graphml>",
       3, 3, "malformed: default \"yes\" of key \"m\" is not false, as a subgraph holds no element but those its values name"},
      {"SubgraphKeyDefaultTrue",
       HEAD + "<key id=\"m\" for=\"edge\" attr.type=\"boolean\" vmr:subgraph=\"1\"><default>true</default></key><graph/></graphml>",
       2, 61, "malformed: default \"true\" of key \"m\" is not false, as a subgraph holds no element but those its values name"},
      {"DocumentTypeDeclaration",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE graphml [<!ENTITY a \"aaaa\">]>\n<graphml><graph><node id=\"&a;\"/></graph></graphml>",
       2, 19, "unsupported: document type declarations"},
      {"ExternalDocumentType", "<!DOCTYPE graphml SYSTEM \"graphml.dtd\"><graphml><graph/></graphml>", 1, 39,
       "unsupported: document type declarations"},
      {"EntityWithoutDeclaration", inGraph("<node id=\"&a;\"/>"), 7, 1, "malformed: undefined entity"},
      {"EncodingExpatDoesNotRead", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><graphml><graph/></graphml>", 1, 31,
       "unsupported: the encoding \"windows-1252\"; documents in UTF-8, UTF-16, ISO-8859-1 or US-ASCII are read"},
      {"NestedGraphsBeyondTheBudgetOfMemberships", deepNesting(1600), 1, 0,
       "rejected: the nested graphs and subgraph keys make more than 1048576 memberships of subgraphs (4 for each byte of the document)"},
      {"UnknownKeyDomain", HEAD + "<key id=\"k\" for=\"nodes\"/><graph/></graphml>", 2, 1,
       "malformed: key \"k\" for \"nodes\", not node, edge, graph, graphml or all"},
      {"KeyDeclaredTwice", HEAD + "<key id=\"k\"/><key id=\"k\"/><graph/></graphml>", 2, 14,
       "malformed: key \"k\" for all declared twice"},
      {"KeyDeclaredTwiceForNodes",
       HEAD + "<key id=\"k\" for=\"node\"/><key id=\"k\" for=\"edge\"/><key id=\"k\" for=\"node\"/><graph/></graphml>",
       2, 49, "malformed: key \"k\" for nodes declared twice"},
      {"KeyAfterTheGraph", HEAD + "<graph/><key id=\"k\"/></graphml>", 2, 9,
       "malformed: <key> after the <graph>; keys come first"},
      {"Hyperedge", inGraph("<node id=\"a\"/><hyperedge><endpoint node=\"a\"/></hyperedge>"), 7, 15,
       "unsupported: hyperedges"},
      {"PortElement", inGraph("<node id=\"a\"><port name=\"p\"/></node>"), 7, 14, "unsupported: ports"},
      {"PortOfAnEdge", inGraph("<node id=\"a\"/><edge source=\"a\" target=\"a\" sourceport=\"p\"/>"), 7, 15,
       "unsupported: ports"},
      {"GraphInsideAnEdge", inGraph("<node id=\"a\"/><edge source=\"a\" target=\"a\"><graph/></edge>"), 7, 43,
       "unsupported: a <graph> inside an <edge>"},
      {"SecondTopLevelGraph", HEAD + "<graph/><graph/></graphml>", 2, 9,
       "unsupported: a second top-level <graph>; a document holds one graph here"},
      {"Locator", inGraph("<node id=\"a\"><locator xlink:href=\"x.graphml\"/></node>"), 7, 14,
       "unsupported: <locator> (a graph kept in another document)"},
      {"BadEdgeDefault", HEAD + "<graph edgedefault=\"mixed\"/></graphml>", 2, 1,
       "malformed: edgedefault \"mixed\", not directed or undirected"},
      {"BadDirected", inGraph("<node id=\"a\"/><edge source=\"a\" target=\"a\" directed=\"yes\"/>"), 7, 15,
       "malformed: directed \"yes\", not true or false"},
      {"NodeOutsideTheGraph", HEAD + "<node id=\"a\"/></graphml>", 2, 1, "malformed: <node> outside a <graph>"},
      {"SubgraphOfUnknownParent",
       HEAD + "<key id=\"m\" for=\"node\" attr.type=\"boolean\" vmr:subgraph=\"2\" vmr:parent=\"1\"/><graph/></graphml>", 2, 1, "malformed: key \"m\": subgraph 2 has the parent 1, which no earlier key declares"},
      {"OwnTypeValueThatDoesNotParse",
       HEAD + "<key id=\"k\" for=\"node\" attr.type=\"string\" vmr:type=\"color\"/><graph>"
              "<node id=\"a\"><data key=\"k\">(1,2,3,256)</data></node></graph></graphml>", 2, 81, "malformed: value \"(1,2,3,256)\" of key \"k\" is not of type color"},
  };
  return table;
}

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Refused &c, std::ostream *os) { *os << c.name; }

class GraphMLRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(GraphMLRefused, WithLineColumnAndReason) {
  const Refused &c = GetParam();
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  graphml::ReadFailure failure;
  // ASSERT, because for a document that was accepted there is no failure to compare. The reason is
  // compared before the position, so that a different defect shows as such.
  ASSERT_FALSE(graphml::readGraphMLBytes(c.document.data(), c.document.size(), graph.get(), failure));
  EXPECT_EQ(failure.reason, c.reason);
  EXPECT_EQ(failure.line, c.line);
  if (c.column != 0) { // 0: wherever the limit is passed
    EXPECT_EQ(failure.column, c.column);
  }
}

// The last argument names each test after its case instead of its index, so a single case can be
// picked with a filter and keeps its name when the table grows.
INSTANTIATE_TEST_SUITE_P(Documents, GraphMLRefused, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Refused> &info) { return info.param.name; });

TEST(GraphMLRefusedGraph, ThatIsNotEmpty) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> added(2);
  graph->createNodes(2, added);
  // This document is fine by itself, so the refusal can only come from the two nodes already in
  // the graph. The count at the end shows that they were left as they were.
  const std::string document = HEAD + "<graph/></graphml>";
  graphml::ReadFailure failure;
  ASSERT_FALSE(graphml::readGraphMLBytes(document.data(), document.size(), graph.get(), failure));
  EXPECT_EQ(failure.reason, "rejected: the graph to fill is not empty (2 nodes, 0 edges)");
  EXPECT_EQ(graph->numberOfNodes(), 2u);
}

TEST(GraphMLRefusedFile, ThatDoesNotExist) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  graphml::ReadFailure failure;
  ASSERT_FALSE(graphml::readGraphMLFile("/nonexistent/x.graphml", graph.get(), nullptr, failure));
  // The part after the path is the system's text for a missing file, so the whole reason is
  // compared as it reads on a POSIX system.
  EXPECT_EQ(failure.reason, "unreadable: /nonexistent/x.graphml: No such file or directory");
  EXPECT_EQ(failure.line, 0u);
}

} // namespace

namespace {

TEST(GraphMLRefusedRun, ThatTheReporterStops) {
  struct Stopping : vmr::SilentProgressReporter {
    // Refuses at the first question, so the reader has to stop at the first point where it reports
    // progress.
    bool progress(unsigned long long, unsigned long long) override { return false; }
  } stopping;
  std::string document = "<graphml><graph>";
  // Many small elements, so that the reader asks the reporter well before the end.
  for (int i = 0; i < 40000; ++i)
    document += "<node id=\"n" + std::to_string(i) + "\"/>";
  document += "</graph></graphml>";
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  // The reader is driven directly here, with the reporter and the size of the whole document given
  // at construction.
  graphml::GraphMLReader reader(graph.get(), &stopping, document.size());
  // The document goes in with one call, so the reader has to stop in the middle of a piece; it
  // cannot wait for the next one.
  EXPECT_FALSE(reader.feed(document.data(), document.size(), true));
  EXPECT_EQ(reader.failure().reason, "cancelled");
  // Asked after a block of elements, not at the end.
  EXPECT_LT(graph->numberOfNodes(), 40000u);
}

} // namespace
