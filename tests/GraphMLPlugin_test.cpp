// The two GraphML plug-ins as a host meets them: through the registry, with
// the run's data set and reporter, and through the vmrb tool.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <list>
#include <vector>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <vemra/DataSet.h>
#include <vemra/ExportModule.h>
#include <vemra/Graph.h>
#include "PluginTestSupport.h"
#include "GraphMLExportImport.h"
#include <vemra/ImportModule.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>
#include <vemra/StringProperty.h>

namespace {

using plugintest::TempDir;
#ifdef VMRB_TOOL
using plugintest::runTool;
using plugintest::ToolRun;
#endif

/// A run of the GraphML importer.
struct PluginRun : plugintest::PluginRun {
  // Passes the extension on to the shared base, so a test only has to name the file to import.
  PluginRun() : plugintest::PluginRun("graphml") {}
};

// Two nodes and one edge. Node a has a value for the string property "label" and b has none, so
// reading and writing also meet a node without data.
const std::string GOOD =
    "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
    "<key id=\"l\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>\n"
    "<graph edgedefault=\"directed\"><node id=\"a\"><data key=\"l\">A</data></node><node id=\"b\"/>\n"
    "<edge source=\"a\" target=\"b\"/></graph></graphml>\n";
const std::string BAD =
    "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
    "<graph edgedefault=\"directed\"><node id=\"a\"/>\n"
    "  <edge source=\"a\" target=\"zz\"/></graph></graphml>\n";

// The lookups take an extension in mixed case or with a leading dot, although the exporter lists
// itself simply as "graphml". Both plug-ins are created here without a context, which is enough to
// ask for category and extensions.
TEST(GraphMLPlugins, AreFoundByTheirExtension) {
  EXPECT_EQ(vmr::PluginLister::importPluginForExtension("GraphML"), "GraphML Import");
  EXPECT_EQ(vmr::PluginLister::exportPluginForExtension(".graphml"), "GraphML Export");
  std::unique_ptr<vmr::Plugin> importer(vmr::PluginLister::createPlugin("GraphML Import"));
  std::unique_ptr<vmr::Plugin> exporter(vmr::PluginLister::createPlugin("GraphML Export"));
  EXPECT_EQ(importer->category(), "Import");
  EXPECT_EQ(exporter->category(), "Export");
  EXPECT_EQ(dynamic_cast<vmr::ExportModule &>(*exporter).fileExtensions(), std::list<std::string>{"graphml"});
}

TEST(GraphMLPlugins, ImportReadsTheNamedFile) {
  TempDir dir;
  PluginRun run;
  ASSERT_TRUE(run.importFile(dir.file("g.graphml", GOOD)));
  EXPECT_EQ(run.graph->numberOfNodes(), 2u);
  EXPECT_EQ(run.graph->numberOfEdges(), 1u);
  // Success must leave no reason behind, so a host can take the key's presence as a sign of
  // failure.
  EXPECT_FALSE(run.parameters.exist("import::error::reason"));
}

TEST(GraphMLPlugins, AFailedImportRecordsWhereAndWhy) {
  TempDir dir;
  PluginRun run;
  ASSERT_FALSE(run.importFile(dir.file("bad.graphml", BAD)));
  std::int64_t line = 0, column = 0, offset = 0;
  std::string reason;
  EXPECT_TRUE(run.parameters.get("import::error::line", line));
  EXPECT_TRUE(run.parameters.get("import::error::column", column));
  EXPECT_TRUE(run.parameters.get("import::error::offset", offset));
  EXPECT_TRUE(run.parameters.get("import::error::reason", reason));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 3);
  // Line and column count from 1 but the offset counts bytes from 0. The first two lines take 56
  // and 45 bytes with their newlines, and two spaces follow, so the edge starts at offset 103.
  EXPECT_EQ(offset, std::int64_t(BAD.find("<edge")));
  EXPECT_EQ(reason, "line 3, column 3: malformed: edge target \"zz\" names no node of the document");
  // A malformed document is recorded in the data set only. The reporter stays silent, unlike for
  // the file that cannot be opened in the next test.
  EXPECT_EQ(run.progress.errorMessage(), "");
}

// The same failure is told twice: the reporter gets the path and the system's text, and the data
// set gets that text behind "unreadable: ". If the key were missing, reason would stay empty and
// the last comparison would fail.
TEST(GraphMLPlugins, AMissingFileIsToldToTheUser) {
  PluginRun run;
  ASSERT_FALSE(run.importFile("/nonexistent/g.graphml"));
  EXPECT_EQ(run.progress.errorMessage(), "/nonexistent/g.graphml: No such file or directory");
  std::string reason;
  run.parameters.get("import::error::reason", reason);
  EXPECT_EQ(reason, "unreadable: /nonexistent/g.graphml: No such file or directory");
}

TEST(GraphMLPlugins, ExportWritesTheGraph) {
  TempDir dir;
  PluginRun run;
  ASSERT_TRUE(run.importFile(dir.file("g.graphml", GOOD)));
  vmr::DataSet parameters;
  // The context has no reporter, so the exporter must manage with a null one. Parameters and
  // context are declared before the plug-in and so outlive it.
  vmr::AlgorithmContext context(run.graph.get(), &parameters, nullptr);
  std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin("GraphML Export", &context));
  std::ostringstream out;
  ASSERT_TRUE(dynamic_cast<vmr::ExportModule &>(*plugin).exportGraph(out));
  // The property's key is written as d0 and not as the l it was imported under, while the node ids
  // a and b come back as they were read.
  EXPECT_NE(out.str().find("<node id=\"a\"><data key=\"d0\">A</data></node>"), std::string::npos);
  EXPECT_NE(out.str().find("<edge source=\"a\" target=\"b\"></edge>"), std::string::npos);
}

TEST(GraphMLPlugins, AFailedExportRecordsWhy) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> added(1);
  graph->createNodes(1, added);
  // The byte 0x01 is well-formed UTF-8, but XML 1.0 has no way to hold that character, so the
  // export has to fail. Node 0 is the one just created, because a new graph numbers its nodes from
  // 0.
  graph->getLocalProperty<vmr::StringProperty>("s")->setNodeValue(vmr::node(0), "\x01");
  vmr::DataSet parameters;
  vmr::AlgorithmContext context(graph.get(), &parameters, nullptr);
  std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin("GraphML Export", &context));
  std::ostringstream out;
  EXPECT_FALSE(dynamic_cast<vmr::ExportModule &>(*plugin).exportGraph(out));
  std::string reason;
  EXPECT_TRUE(parameters.get("export::error::reason", reason));
  EXPECT_EQ(reason, "the string \"\x01\" of property \"s\" is not valid UTF-8 or holds a character XML 1.0 cannot hold");
}

#ifdef VMRB_TOOL
// The tool's line is the path, the zero-based byte offset and then the same reason the importer
// records. Joining both output streams also proves that nothing else was printed on either.
TEST(GraphMLTool, ChecksADocumentWithLineAndColumn) {
  TempDir dir;
  const std::string bad = dir.file("bad.graphml", BAD);
  const ToolRun run = runTool("check '" + bad + "'", dir);
  EXPECT_EQ(run.status, 1);
  // One verdict line, wherever the tool puts it.
  EXPECT_EQ(run.out + run.err, bad + ": byte " + std::to_string(BAD.find("<edge")) +
                         ": line 3, column 3: malformed: edge target \"zz\" names no node of the document\n");
}

// GraphML goes to vmrb and back, and the JSON dumps of the first and last file must be equal. The
// conversions are asserted, so the dumps are not compared after a failed step.
TEST(GraphMLTool, ConvertsToVmrbAndBack) {
  TempDir dir;
  const std::string good = dir.file("g.graphml", GOOD);
  ASSERT_EQ(runTool("convert '" + good + "' '" + dir.path + "/g.vmrb'", dir).status, 0);
  ASSERT_EQ(runTool("convert '" + dir.path + "/g.vmrb' '" + dir.path + "/back.graphml'", dir).status, 0);
  const ToolRun first = runTool("dump --json '" + good + "'", dir);
  const ToolRun back = runTool("dump --json '" + dir.path + "/back.graphml'", dir);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(back.out, first.out);
  // Equal dumps alone would also pass if the ids were lost on both sides, so their presence is
  // checked separately.
  EXPECT_NE(first.out.find("\"graphml::id\""), std::string::npos); // the ids a and b are kept
}
#endif

} // namespace
