// The two GEXF plug-ins as a host meets them: through the registry, with the
// run's data set, and through the vmrb tool, the samples included.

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
#include "GexfExportImport.h"

namespace {

using plugintest::TempDir;
#ifdef VMRB_TOOL
using plugintest::runTool;
using plugintest::ToolRun;
#endif

/// A run of the GEXF importer.
struct PluginRun : plugintest::PluginRun {
  PluginRun() : plugintest::PluginRun("gexf") {}
};

// The third node comes in a second nodes block after the edges, and its spells element is there to
// cause a note. The line breaks matter, because the tests below expect exact lines and columns.
const std::string GOOD = "<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\">\n"
                         "<graph defaultedgetype=\"directed\"><nodes><node id=\"a\" label=\"A\"/><node id=\"b\"/>"
                         "</nodes>\n<edges><edge source=\"a\" target=\"b\"/></edges>\n"
                         "<nodes><node id=\"c\"><spells><spell start=\"1\"/></spells></node></nodes></graph></gexf>\n";
const std::string BAD = "<gexf xmlns=\"http://gexf.net/1.3\">\n<graph><nodes><node id=\"a\"/></nodes>\n"
                        "  <edges><edge source=\"a\" target=\"zz\"/></edges></graph></gexf>\n";

TEST(GexfPlugins, AreFoundByTheirExtensionAndTheirFirstBytes) {
  // The two lookups differ on purpose: capitals without a dot here, lower case with a leading dot
  // below. Both spellings have to reach the GEXF plug-ins.
  EXPECT_EQ(vmr::PluginLister::importPluginForExtension("GEXF"), "GEXF Import");
  EXPECT_EQ(vmr::PluginLister::exportPluginForExtension(".gexf"), "GEXF Export");
  std::unique_ptr<vmr::Plugin> importer(vmr::PluginLister::createPlugin("GEXF Import"));
  std::unique_ptr<vmr::Plugin> exporter(vmr::PluginLister::createPlugin("GEXF Export"));
  EXPECT_EQ(importer->category(), "Import");
  EXPECT_EQ(exporter->category(), "Export");
  // A cast to a reference throws std::bad_cast when the plug-in is of another kind, so the test
  // fails there instead of going on with a null pointer.
  EXPECT_EQ(dynamic_cast<vmr::ExportModule &>(*exporter).fileExtensions(), std::list<std::string>{"gexf"});
  const auto &reader = dynamic_cast<vmr::ImportModule &>(*importer);
  EXPECT_TRUE(reader.recognizes(GOOD.substr(0, 20)));
  // GraphML also opens with "<g" and an xmlns attribute, which makes it the near miss to refuse.
  EXPECT_FALSE(reader.recognizes("<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"));
}

TEST(GexfPlugins, ImportRecordsTheEndAndTheNotes) {
  TempDir dir;
  PluginRun run;
  // Asserted, not just expected, since the checks below read the graph and the records of a
  // successful import.
  ASSERT_TRUE(run.importFile(dir.file("g.gexf", GOOD)));
  EXPECT_EQ(run.graph->numberOfNodes(), 3u);
  std::int64_t end = 0;
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_END_OFFSET, end));
  // GOOD ends in a newline after the closing tag, and the recorded end counts that byte too.
  EXPECT_EQ(end, std::int64_t(GOOD.size()));
  std::vector<std::string> notes;
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_NOTES, notes));
  // Seven characters of the nodes tag and thirteen of the node tag precede the spells element,
  // hence column 21. Comparing the whole vector also rules out a second note.
  EXPECT_EQ(notes, std::vector<std::string>{"line 4, column 21: spells are not read"});
}

TEST(GexfPlugins, AFailedImportRecordsWhereAndWhy) {
  TempDir dir;
  PluginRun run;
  EXPECT_FALSE(run.importFile(dir.file("bad.gexf", BAD)));
  // Starting from -1 keeps a value that was not written from passing for a real offset, line or
  // column.
  std::int64_t offset = -1, line = -1, column = -1;
  std::string reason;
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_OFFSET, offset));
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_LINE, line));
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_COLUMN, column));
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_REASON, reason));
  // The space in the search text skips "<edges>", which begins seven bytes earlier. The offset
  // counts from 0, while line and column count from 1.
  EXPECT_EQ(offset, std::int64_t(BAD.find("<edge ")));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 10);
  EXPECT_EQ(reason, "line 3, column 10: malformed: the edge target \"zz\" names no node declared before it");
}

TEST(GexfPlugins, AMissingFileIsToldToTheUser) {
  PluginRun run;
  EXPECT_FALSE(run.importFile("/nonexistent/g.gexf"));
  std::string reason;
  EXPECT_TRUE(run.parameters.get(vmr::run::IMPORT_ERROR_REASON, reason));
  // The text after the path is the system's own message for ENOENT.
  EXPECT_EQ(reason, "unreadable: /nonexistent/g.gexf: No such file or directory");
}

TEST(GexfPlugins, AFailedExportRecordsWhy) {
  std::unique_ptr<vmr::Graph> graph(vmr::newGraph());
  std::vector<vmr::node> added;
  graph->createNodes(1, added);
  // U+0001 is valid UTF-8 but is not allowed in XML 1.0, even as a character reference. Setting it
  // for all nodes makes it the property's default, which is why the reason below speaks of the
  // default.
  graph->getLocalProperty<vmr::StringProperty>("s")->setAllNodeValue("\x01");
  vmr::DataSet parameters;
  // The context points to the graph and the data set, so both are declared before it. Locals are
  // destroyed in reverse order, so the plug-in goes first.
  vmr::AlgorithmContext context(graph.get(), &parameters, nullptr);
  std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin("GEXF Export", &context));
  std::ostringstream out;
  EXPECT_FALSE(dynamic_cast<vmr::ExportModule &>(*plugin).exportGraph(out));
  std::string reason;
  EXPECT_TRUE(parameters.get(vmr::run::EXPORT_ERROR_REASON, reason));
  // The reason shows the control byte as the four printable characters \x01, not as the raw byte.
  EXPECT_EQ(reason, "unwritable: the string \"\\x01\" of the default of property \"s\" is not valid UTF-8 or "
                    "holds a character XML 1.0 cannot hold");
}

#ifdef VMRB_TOOL
TEST(GexfTool, ChecksADocumentWithLineAndColumn) {
  TempDir dir;
  const std::string bad = dir.file("bad.gexf", BAD);
  const ToolRun run = runTool("check '" + bad + "'", dir);
  EXPECT_EQ(run.status, 1);
  // Joining both streams leaves open which one carries the message, yet still demands that this
  // one line is all the tool prints.
  EXPECT_EQ(run.out + run.err, bad + ": byte " + std::to_string(BAD.find("<edge ")) +
                                   ": line 3, column 10: malformed: the edge target \"zz\" names no node "
                                   "declared before it\n");
}

// VMRB -> GEXF -> VMRB gives each sample back whole: the same dump.
TEST(GexfTool, ConvertsTheSamplesToGexfAndBackWhole) {
  TempDir dir;
  for (const std::string sample : {"karate", "lesmis"}) {
    const std::string from = std::string(VMRB_EXAMPLES_DIR) + "/" + sample + ".vmrb";
    // The file converted back has the sample's name but lies in the temporary folder, so the
    // sample itself is not overwritten.
    const std::string gexf = dir.path + "/" + sample + ".gexf", back = dir.path + "/" + sample + ".vmrb";
    ASSERT_EQ(runTool("convert '" + from + "' '" + gexf + "'", dir).status, 0) << sample;
    ASSERT_EQ(runTool("convert '" + gexf + "' '" + back + "'", dir).status, 0) << sample;
    const ToolRun first = runTool("dump --json '" + from + "'", dir);
    const ToolRun second = runTool("dump --json '" + back + "'", dir);
    // Without this check, two dumps that both failed with empty output would compare as equal.
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(second.out, first.out) << sample;
  }
}

// Every text format keeps node names in one property, so a name given in
// GEXF is the GraphML id, the DOT name and the CSV id of the same node, and
// comes back to GEXF as it was.
TEST(GexfTool, NodeNamesPassThroughTheOtherTextFormats) {
  TempDir dir;
  // The edge runs from Bob to Alice, against the order of the nodes, so swapped ends or names
  // handed out by position would show. Both nodes are ends of the edge, so its one CSV row names
  // them both.
  const std::string gexf = dir.file("g.gexf",
                                    "<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\"><graph defaultedgetype="
                                    "\"directed\"><nodes><node id=\"Alice\"/><node id=\"Bob\"/></nodes><edges>"
                                    "<edge source=\"Bob\" target=\"Alice\"/></edges></graph></gexf>\n");
  const std::string graphml = dir.path + "/g.graphml", dot = dir.path + "/g.dot", csv = dir.path + "/g.csv",
                    back = dir.path + "/back.gexf";
  // Each conversion reads the file the one before it wrote, so a failed step ends the test at
  // once.
  ASSERT_EQ(runTool("convert '" + gexf + "' '" + graphml + "'", dir).status, 0);
  EXPECT_NE(dir.read("g.graphml").find("<node id=\"Alice\""), std::string::npos);
  ASSERT_EQ(runTool("convert '" + graphml + "' '" + dot + "'", dir).status, 0);
  EXPECT_NE(dir.read("g.dot").find("Bob -> Alice"), std::string::npos) << dir.read("g.dot");
  ASSERT_EQ(runTool("convert '" + dot + "' '" + csv + "'", dir).status, 0);
  // Eighteen characters are the header line (8) and the first row (10), newlines included; what
  // follows them is not compared.
  EXPECT_EQ(dir.read("g.csv").substr(0, 18), "src,dst\nBob,Alice\n") << dir.read("g.csv");
  ASSERT_EQ(runTool("convert '" + csv + "' '" + back + "'", dir).status, 0);
  const std::string text = dir.read("back.gexf");
  // The search text stops before the end of the tag, so further attributes on the node do not
  // matter.
  EXPECT_NE(text.find("<node id=\"Alice\""), std::string::npos) << text;
  EXPECT_NE(text.find("source=\"Bob\" target=\"Alice\""), std::string::npos) << text;
}
#endif

} // namespace
