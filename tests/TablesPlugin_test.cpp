// The two CSV plug-ins as a host meets them: through the registry, with the
// run's data set and reporter, the node table beside the edge table; and
// through the vmrb tool.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/ExportModule.h>
#include <vemra/Graph.h>
#include <vemra/ImportModule.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>
#include <vemra/StringProperty.h>

#include "PluginTestSupport.h"
#include "TablesExportImport.h"

namespace {

using plugintest::exportTo;
using plugintest::TempDir;
#ifdef VMRB_TOOL
using plugintest::runTool;
using plugintest::ToolRun;
#endif

/// A run of the CSV importer.
struct PluginRun : plugintest::PluginRun {
  // Binds the shared import fixture to the CSV importer, so a test sets run parameters first, then
  // calls importFile and reads graph, parameters, progress or reason().
  PluginRun() : plugintest::PluginRun("csv") {}
};

TEST(TablesPlugins, AreFoundByTheirExtension) {
  // The lookup ignores case and a leading dot: "CSV" here and ".csv" below both lead to the
  // plug-ins of "csv".
  EXPECT_EQ(vmr::PluginLister::importPluginForExtension("CSV"), "CSV Import");
  EXPECT_EQ(vmr::PluginLister::exportPluginForExtension(".csv"), "CSV Export");
  std::unique_ptr<vmr::Plugin> importer(vmr::PluginLister::createPlugin("CSV Import"));
  std::unique_ptr<vmr::Plugin> exporter(vmr::PluginLister::createPlugin("CSV Export"));
  EXPECT_EQ(importer->category(), "Import");
  EXPECT_EQ(exporter->category(), "Export");
  // The cast is to a reference, so a plug-in of the wrong class throws std::bad_cast and fails the
  // test instead of giving a null pointer to dereference.
  EXPECT_EQ(dynamic_cast<vmr::ImportModule &>(*importer).fileExtensions(), std::list<std::string>{"csv"});
  // CSV has no mark of its own.
  EXPECT_FALSE(dynamic_cast<vmr::ImportModule &>(*importer).recognizes("src,dst\n0,1\n"));
}

// The path is derived from the last path component alone: a csv extension in any case keeps its
// spelling and gets ".nodes" put before it, and any other name gets ".nodes.csv" appended.
TEST(TablesPlugins, TheNodeTableIsTheFileBesideTheEdgeTable) {
  EXPECT_EQ(tables::nodeTablePath("g.csv"), "g.nodes.csv");
  EXPECT_EQ(tables::nodeTablePath("/a.b/G.CSV"), "/a.b/G.nodes.CSV");
  // The dot belongs to the directory, so "edges" counts as a name without an extension.
  EXPECT_EQ(tables::nodeTablePath("/a.csv/edges"), "/a.csv/edges.nodes.csv");
  EXPECT_EQ(tables::nodeTablePath("edges.txt"), "edges.txt.nodes.csv");
  // With nothing before the dot, ".csv" is the name itself and not an extension, so the suffix is
  // appended.
  EXPECT_EQ(tables::nodeTablePath(".csv"), ".csv.nodes.csv");
}

TEST(TablesPlugins, ImportReadsTheNodeTableBesideWhenThereIsOne) {
  TempDir dir;
  // The rows are out of alphabetical order on purpose. Nodes are numbered by row, so b is 0, a is
  // 1 and c is 2, and the edge a,b must start at node 1. Numbering by first use in the edge table
  // would give a the id 0. c has no edge and still counts.
  dir.file("g.nodes.csv", "id,label\nb,B\na,A\nc,C\n");
  PluginRun run;
  ASSERT_TRUE(run.importFile(dir.file("g.csv", "src,dst\na,b\n"))) << run.reason();
  EXPECT_EQ(run.graph->numberOfNodes(), 3u);
  EXPECT_EQ(run.graph->source(vmr::edge(0)).id, 1u);
  EXPECT_EQ(run.graph->localProperty("label")->getNodeStringValue(vmr::node(2)), "C");
  EXPECT_FALSE(run.parameters.exist("import::error::reason"));

  // The directory holds no h.nodes.csv, and that is no error: the nodes are then just the two the
  // edge names.
  PluginRun alone;
  ASSERT_TRUE(alone.importFile(dir.file("h.csv", "src,dst\na,b\n")));
  EXPECT_EQ(alone.graph->numberOfNodes(), 2u);
}

TEST(TablesPlugins, RunParametersSetTheNodeTableDelimiterAndHeader) {
  TempDir dir;
  // This name could not be derived from e.csv, so only the parameter can lead the importer to it.
  const std::string nodes = dir.file("other.txt", "x;5\n");
  PluginRun run;
  run.parameters.set<std::string>(tables::NODES_PARAMETER, nodes);
  run.parameters.set<std::string>(tables::DELIMITER_PARAMETER, ";");
  run.parameters.set<bool>(tables::HEADER_PARAMETER, false);
  ASSERT_TRUE(run.importFile(dir.file("e.csv", "x;y;1.5\n"))) << run.reason();
  // x comes from the node table and y only from the edge table: an edge may name a node that the
  // node table lacks.
  EXPECT_EQ(run.graph->numberOfNodes(), 2u);
  // Without a header, columns are named by their position from 0 in their own table: the node
  // table's second is _c1, the edge table's third _c2.
  EXPECT_EQ(run.graph->localProperty("_c1")->getNodeStringValue(vmr::node(0)), "5");
  EXPECT_EQ(run.graph->localProperty("_c2")->getEdgeStringValue(vmr::edge(0)), "1.5");

  // A node table named by parameter must exist, unlike one merely looked for beside the edge
  // table. The recorded reason puts the kind of failure before the message that the reporter gets.
  PluginRun missing;
  missing.parameters.set<std::string>(tables::NODES_PARAMETER, dir.path + "/none.csv");
  EXPECT_FALSE(missing.importFile(dir.file("f.csv", "src,dst\n")));
  EXPECT_EQ(missing.reason(), "unreadable: " + dir.path + "/none.csv: No such file or directory");
  EXPECT_EQ(missing.progress.errorMessage(), dir.path + "/none.csv: No such file or directory");

  PluginRun bad;
  bad.parameters.set<std::string>(tables::DELIMITER_PARAMETER, "|");
  EXPECT_FALSE(bad.importFile(dir.file("f.csv", "src,dst\n")));
  EXPECT_EQ(bad.reason(), "rejected: csv::delimiter must be one of \",\", \";\" and a tab, not |");
  // The fault lies in a parameter and not at a byte of a table, so no offset is recorded.
  EXPECT_FALSE(bad.parameters.exist("import::error::offset"));
}

TEST(TablesPlugins, AFailedImportRecordsWhereAndWhy) {
  TempDir dir;
  dir.file("g.nodes.csv", "id\na\n\"b\n");
  PluginRun run;
  ASSERT_FALSE(run.importFile(dir.file("g.csv", "src,dst\n")));
  std::int64_t line = 0, column = 0, offset = 0;
  EXPECT_TRUE(run.parameters.get("import::error::line", line));
  EXPECT_TRUE(run.parameters.get("import::error::column", column));
  EXPECT_TRUE(run.parameters.get("import::error::offset", offset));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(run.reason(), "node table " + dir.path +
                              "/g.nodes.csv: line 3, column 1: truncated: the table ends inside this quoted "
                              "field (no closing quote)");
}

// Builds three nodes and the single edge 0 to 1. Node 2 is left without an edge, so an edge table
// alone cannot hold this graph; the export tests depend on that. Only node 2 is given a label.
std::unique_ptr<vmr::Graph> smallGraph(const char *label) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> nodes;
  graph->createNodes(3, nodes);
  std::vector<vmr::edge> edges;
  graph->createEdges({{nodes[0], nodes[1]}}, edges);
  graph->getLocalProperty<vmr::StringProperty>("label")->setNodeValue(nodes[2], label);
  return graph;
}

TEST(TablesPlugins, ExportWritesTheNodeTableBesideItsOutput) {
  TempDir dir;
  auto graph = smallGraph("two");
  vmr::DataSet parameters;
  // The edge table goes to the stream passed in; this name only tells the exporter where the node
  // table belongs. That is why out.csv itself is not among the directory's files below.
  parameters.set<std::string>("file::filename", dir.path + "/out.csv");
  std::ostringstream edges;
  ASSERT_TRUE(exportTo("csv", *graph, parameters, edges));
  EXPECT_EQ(edges.str(), "src,dst\n0,1\n");
  EXPECT_EQ(dir.read("out.nodes.csv"), "id,label:string\n0,\n1,\n2,two\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.nodes.csv"});
  struct stat info;
  ASSERT_EQ(stat((dir.path + "/out.nodes.csv").c_str(), &info), 0);
  // umask can only be read by setting it, so it is put back at once. With a mask of 022 the node
  // table must have mode 0644, as a file created in the ordinary way would.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(TablesPlugins, AFailedExportLeavesTheOldNodeTable) {
  TempDir dir;
  dir.file("out.nodes.csv", "old\n");
  auto graph = smallGraph("two");
  // The byte 0xFF occurs nowhere in valid UTF-8. It sits in an edge value, so the node table is
  // good and the export fails only at the edge table.
  graph->getLocalProperty<vmr::StringProperty>("bad")->setEdgeValue(vmr::edge(0), "\xFF");
  vmr::DataSet parameters;
  parameters.set<std::string>("file::filename", dir.path + "/out.csv");
  std::ostringstream edges;
  EXPECT_FALSE(exportTo("csv", *graph, parameters, edges));
  std::string reason;
  parameters.get("export::error::reason", reason);
  EXPECT_EQ(reason, "the value of edge 0 in column \"bad:string\" is not valid UTF-8");
  // The node table was written whole first, and is thrown away.
  EXPECT_EQ(dir.read("out.nodes.csv"), "old\n");
  // One name in the directory also means that no temporary file stayed behind.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.nodes.csv"});

  // A stream that fails keeps the old node table too.
  auto good = smallGraph("two");
  // Here the graph is valid and the stream alone is at fault, which shows that the node table is
  // replaced only once the edge table has been written.
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_FALSE(exportTo("csv", *good, parameters, broken));
  EXPECT_EQ(dir.read("out.nodes.csv"), "old\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.nodes.csv"});
}

TEST(TablesPlugins, WithoutAnOutputNameOnlyTheEdgeTableIsWritten) {
  // Node 2 has neither an edge nor a label text, and the export is still refused rather than
  // dropping the node silently.
  auto graph = smallGraph("");
  vmr::DataSet parameters;
  parameters.set<std::string>(tables::DELIMITER_PARAMETER, "\t");
  std::ostringstream edges;
  EXPECT_FALSE(exportTo("csv", *graph, parameters, edges));
  std::string reason;
  parameters.get("export::error::reason", reason);
  EXPECT_EQ(reason, "node 2 has no edge, so only a node table holds it: there is no node table without "
                    "an output file to put it beside (as on standard output)");
  // Both nodes have an edge and there are no node values, so the edge table holds everything. The
  // edge runs from 1 to 0 to show that the source comes first.
  std::unique_ptr<vmr::Graph> linked(vmr::newGraph());
  std::vector<vmr::node> nodes;
  linked->createNodes(2, nodes);
  std::vector<vmr::edge> made;
  linked->createEdges({{nodes[1], nodes[0]}}, made);
  vmr::DataSet tabs;
  tabs.set<std::string>(tables::DELIMITER_PARAMETER, "\t");
  tabs.set<bool>(tables::HEADER_PARAMETER, false);
  std::ostringstream out;
  ASSERT_TRUE(exportTo("csv", *linked, tabs, out));
  EXPECT_EQ(out.str(), "1\t0\n");
}

#ifdef VMRB_TOOL
TEST(TablesTool, ConvertsAnEdgeListToVmrbAndBack) {
  TempDir dir;
  const std::string edges = dir.file("edges.csv", "src,dst,weight\nalice,bob,0.5\nbob,carol,2\n");
  const ToolRun to = runTool("convert '" + edges + "' '" + dir.path + "/graph.vmrb'", dir);
  ASSERT_EQ(to.status, 0) << to.err;
  const ToolRun back = runTool("convert '" + dir.path + "/graph.vmrb' '" + dir.path + "/back.csv'", dir);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(dir.read("back.csv"), "src,dst,weight:double\nalice,bob,0.5\nbob,carol,2\n");
  // The names outlive the vmrb file, so the graph itself carries them. They come out in order of
  // first use in the edge table.
  EXPECT_EQ(dir.read("back.nodes.csv"), "id\nalice\nbob\ncarol\n");
  const ToolRun check = runTool("check '" + dir.path + "/back.csv'", dir);
  EXPECT_EQ(check.out, dir.path + "/back.csv: OK: 3 nodes, 2 edges, 0 subgraphs, 2 properties\n");
}

TEST(TablesTool, TakesADelimiterAndTablesWithoutAHeader) {
  TempDir dir;
  const std::string edges = dir.file("e.csv", "0\t1\t7\n1\t2\t8\n");
  // Standard output has no extension to choose a format by, hence --to. The delimiter and the
  // missing header apply to the table read and to the one written.
  const ToolRun run = runTool("convert --delimiter tab --no-header '" + edges + "' - --to csv", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0\t1\t7\n1\t2\t8\n");
  const ToolRun toVmrb = runTool("convert --delimiter tab --no-header '" + edges + "' '" + dir.path +
                                     "/g.vmrb'", dir);
  ASSERT_EQ(toVmrb.status, 0) << toVmrb.err;
  // The header is back by default, and the column keeps the name _c2 that it got by position when
  // it was imported.
  const ToolRun out = runTool("convert --delimiter ';' '" + dir.path + "/g.vmrb' '" + dir.path + "/x.csv'", dir);
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(dir.read("x.csv"), "src;dst;_c2:integer\n0;1;7\n1;2;8\n");
  const ToolRun wrong = runTool("info --delimiter '|' '" + edges + "'", dir);
  // Status 2 marks a wrong option; a table that cannot be read gives 1, as the next test shows.
  EXPECT_EQ(wrong.status, 2);
}

TEST(TablesTool, ABadTableIsCheckedWithItsPlace) {
  TempDir dir;
  // The place is that of the first field too many: the first two lines take 8 and 4 bytes, so the
  // last row starts at byte 12 and its "3" is byte 16, column 5.
  const std::string bad = dir.file("bad.csv", "src,dst\n0,1\n1,2,3\n");
  const ToolRun run = runTool("check '" + bad + "'", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, bad + ": byte 16: line 3, column 5: malformed: a row of 3 fields, not 2 as the header has\n");
  const ToolRun info = runTool("info '" + bad + "'", dir);
  EXPECT_EQ(info.status, 1);
  // check prints its verdict on standard output, whereas info leaves that empty when it fails.
  EXPECT_EQ(info.out, "");
}
#endif

} // namespace
