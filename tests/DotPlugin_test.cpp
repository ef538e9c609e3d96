// The two DOT plug-ins as a host meets them: through the registry, with the
// run's data set and reporter, and through the vmrb tool.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
#include <vemra/RunRecord.h>
#include <vemra/StringProperty.h>

#include "PluginTestSupport.h"
#include "DotExportImport.h"

namespace {

using plugintest::TempDir;
#ifdef VMRB_TOOL
using plugintest::runTool;
using plugintest::ToolRun;
#endif

/// A run of the DOT importer.
struct PluginRun : plugintest::PluginRun {
  PluginRun() : plugintest::PluginRun("dot") {}
};

const std::string GOOD = "digraph {\n  a [label=A];\n  a -> b;\n}\n";
const std::string BAD = "digraph {\n  a -> b\n  c -> ; }\n";
// "1a" is read as two nodes, "1" and "a", with one note about it, so the import succeeds and still
// has something to tell.
const std::string WARNED = "digraph { 1a }\n";

TEST(DotPlugins, AreFoundByBothExtensions) {
  // "DOT" is not in the exporter's own list of extensions checked below, so this lookup succeeds
  // only if case is ignored.
  for (const char *extension : {"dot", "gv", "DOT"}) {
    EXPECT_EQ(vmr::PluginLister::importPluginForExtension(extension), "DOT Import") << extension;
    EXPECT_EQ(vmr::PluginLister::exportPluginForExtension(extension), "DOT Export") << extension;
  }
  std::unique_ptr<vmr::Plugin> importer(vmr::PluginLister::createPlugin("DOT Import"));
  std::unique_ptr<vmr::Plugin> exporter(vmr::PluginLister::createPlugin("DOT Export"));
  EXPECT_EQ(importer->category(), "Import");
  EXPECT_EQ(exporter->category(), "Export");
  EXPECT_EQ(dynamic_cast<vmr::ExportModule &>(*exporter).fileExtensions(),
            (std::list<std::string>{"dot", "gv"}));
  // The cast to a reference throws std::bad_cast if the plug-in is of another class, which fails
  // the test here instead of leaving a null pointer to use.
  auto &module = dynamic_cast<vmr::ImportModule &>(*importer);
  EXPECT_TRUE(module.recognizes("/* a graph */\nstrict digraph G {"));
  EXPECT_FALSE(module.recognizes("<?xml version=\"1.0\"?><graphml>"));
}

TEST(DotPlugins, ImportRecordsTheEndAndTheNotes) {
  TempDir dir;
  PluginRun run;
  ASSERT_TRUE(run.importFile(dir.file("g.gv", WARNED), "gv"));
  EXPECT_EQ(run.graph->numberOfNodes(), 2u);
  std::int64_t end = 0;
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_END_OFFSET, end));
  // The end is an offset one past the last byte read: 15 for this text, its closing newline
  // included.
  EXPECT_EQ(end, std::int64_t(WARNED.size()));
  std::vector<std::string> notes;
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_NOTES, notes));
  EXPECT_EQ(notes.size(), 1u);
  // A note must not look like a failure: a host can take the presence of a reason as the sign that
  // the import failed.
  EXPECT_FALSE(run.parameters.exist(vmr::run::IMPORT_ERROR_REASON));
}

TEST(DotPlugins, AFailedImportRecordsWhereAndWhy) {
  TempDir dir;
  PluginRun run;
  ASSERT_FALSE(run.importFile(dir.file("bad.dot", BAD)));
  std::int64_t line = 0, column = 0, offset = 0;
  std::string reason;
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_LINE, line));
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_COLUMN, column));
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_OFFSET, offset));
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_REASON, reason));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 8);
  EXPECT_EQ(offset, std::int64_t(BAD.find(';')));
  EXPECT_EQ(reason, "line 3, column 8: malformed: syntax error near ';'");
  // A syntax error goes to the data set alone. The reporter's message stays empty, unlike for the
  // file that cannot be opened in the next test.
  EXPECT_EQ(run.progress.errorMessage(), "");
}

TEST(DotPlugins, AMissingFileIsToldToTheUser) {
  PluginRun run;
  ASSERT_FALSE(run.importFile("/nonexistent/g.dot"));
  EXPECT_EQ(run.progress.errorMessage(), "/nonexistent/g.dot: No such file or directory");
  std::string reason;
  // The result of get is not checked: without the entry the reason stays empty and the comparison
  // below fails.
  run.parameters.get(vmr::run::IMPORT_ERROR_REASON, reason);
  EXPECT_EQ(reason, "unreadable: /nonexistent/g.dot: No such file or directory");
}

TEST(DotPlugins, AFailedExportRecordsWhy) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> added;
  graph->createNodes(1, added);
  // The value ends in a single backslash. Written between quotes in DOT, it would stand right
  // before the closing quote and escape it, so the string would not end there.
  graph->getLocalProperty<vmr::StringProperty>("path")->setNodeValue(vmr::node(0), "C:\\dir\\");
  vmr::DataSet parameters;
  // The graph, the data set and the context are declared before the plug-in, so they are destroyed
  // after it and the pointers it was given stay valid throughout.
  vmr::AlgorithmContext context(graph.get(), &parameters, nullptr);
  std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin("DOT Export", &context));
  std::ostringstream out;
  // The stream itself is sound, so the refusal can come only from the value.
  EXPECT_FALSE(dynamic_cast<vmr::ExportModule &>(*plugin).exportGraph(out));
  std::string reason;
  EXPECT_TRUE(parameters.get(vmr::run::EXPORT_ERROR_REASON, reason));
  EXPECT_EQ(reason, "the node attribute \"C:\\dir\\\" cannot be written in DOT so that cgraph reads "
                    "it back: it ends in an odd number of backslashes");
}

#ifdef VMRB_TOOL
TEST(DotTool, ChecksATextWithLineAndColumn) {
  TempDir dir;
  const std::string bad = dir.file("bad.dot", BAD);
  const ToolRun run = runTool("check '" + bad + "'", dir);
  EXPECT_EQ(run.status, 1);
  // Both streams are joined, so the test does not fix which one carries the message, but nothing
  // else may be printed on either.
  EXPECT_EQ(run.out + run.err, bad + ": byte " + std::to_string(BAD.find(';')) +
                                   ": line 3, column 8: malformed: syntax error near ';'\n");
}

TEST(DotTool, ConvertsToVmrbAndBack) {
  TempDir dir;
  const std::string good = dir.file("g.dot", GOOD);
  // Each step reads the file the one before it wrote, so a failed conversion ends the test at
  // once. The formats are told only by the file names.
  ASSERT_EQ(runTool("convert '" + good + "' '" + dir.path + "/g.vmrb'", dir).status, 0);
  ASSERT_EQ(runTool("convert '" + dir.path + "/g.vmrb' '" + dir.path + "/back.gv'", dir).status, 0);
  const ToolRun first = runTool("dump --json '" + good + "'", dir);
  const ToolRun back = runTool("dump --json '" + dir.path + "/back.gv'", dir);
  ASSERT_EQ(first.status, 0);
  // The dumps are compared and not the DOT texts, as the exporter may lay out the same graph
  // differently from the hand-written source.
  EXPECT_EQ(back.out, first.out);
  // Two dumps that had both lost the label would still be equal, so this checks that label=A was
  // imported at all.
  EXPECT_NE(first.out.find("\"viewLabel\""), std::string::npos);
}
#endif

} // namespace
