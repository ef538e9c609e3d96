// The plug-in runner: which plug-in a file goes to, what one run gives back,
// and the plug-in folder it loads them from. The plug-ins are the build's,
// loaded as a host loads them.

#include <vemra/PluginFolder.h>
#include <vemra/PluginRunner.h>

#include <vemra/DataSet.h>
#include <vemra/Log.h>
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>
#include <vemra/StringProperty.h>
#include <vemra/Vemra.h>

#include "VmrbBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

using vmrbtest::TempFile;
using vmrbtest::VmrbBuilder;

namespace {

const char *const GRAPHML_TEXT =
    "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
    "<graph edgedefault=\"directed\"><node id=\"a\"/></graph></graphml>\n";

class PluginRunner : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Kept loaded for the whole program, as the graphs of the tests may
    // outlive any one of them.
    static vmr::PluginFolder folder(vmr::PluginFolder::KEPT_LOADED);
    folder.load(VMRB_PLUGIN_DIR);
  }

  /// The importer chosen for bytes in a file named "graph" + suffix.
  std::string importerFor(const std::string &bytes, const std::string &suffix,
                          const std::string &format = "") {
    TempFile folder("");
    EXPECT_EQ(mkdir(folder.path().c_str(), 0700), 0);
    const std::string path = folder.path() + "/graph" + suffix;
    EXPECT_TRUE(vmrbtest::writeFile(path, bytes));
    vmr::RunOptions options;
    options.format = format;
    std::string reason;
    const std::string chosen = vmr::chooseImporter(path, options, reason);
    unlink(path.c_str());
    rmdir(folder.path().c_str());
    return chosen.empty() ? "none: " + reason : chosen;
  }
};

TEST_F(PluginRunner, ChoosesByFormatThenNameThenFirstBytes) {
  const std::string vmrb = VmrbBuilder::emptyGraph().data();
  struct Case {
    std::string bytes, suffix, format, expected;
  } cases[] = {
      {vmrb, ".vmrb", "", "VMRB Import"},
      {GRAPHML_TEXT, ".graphml", "", "GraphML Import"},
      // The format asked for wins over the name and the content.
      {vmrb, ".graphml", "vmrb", "VMRB Import"},
      {vmrb, ".vmrb", "graphml", "GraphML Import"},
      // A name without an extension: the content says.
      {GRAPHML_TEXT, "", "", "GraphML Import"},
      {vmrb, "", "", "VMRB Import"},
      // Nothing says: the host's own format.
      {"plain text", "", "", "VMRB Import"},
      // An extension no importer reads is refused, whatever the content.
      {vmrb, ".txt", "", "none: no import plug-in reads '.txt' files"},
      {vmrb, ".vmrb", "nope", "none: no import plug-in reads '.nope' files"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("suffix \"" + c.suffix + "\", format \"" + c.format + "\"");
    EXPECT_EQ(importerFor(c.bytes, c.suffix, c.format), c.expected);
  }
}

TEST_F(PluginRunner, ChoosesTheExporterByFormatOrNameAndVmrbOtherwise) {
  const struct {
    std::string name, format, expected;
  } cases[] = {
      {"out.graphml", "", "GraphML Export"},
      {"out.graphml", "vmrb", "VMRB Export"},
      {"-", "", "VMRB Export"},
      {"out", "", "VMRB Export"},
      {"out.txt", "", "none: no export plug-in writes '.txt' files"},
  };
  for (const auto &c : cases) {
    vmr::RunOptions options;
    options.name = c.name;
    options.format = c.format;
    std::string reason;
    const std::string chosen = vmr::chooseExporter(options, reason);
    EXPECT_EQ(chosen.empty() ? "none: " + reason : chosen, c.expected) << c.name;
  }
}

TEST_F(PluginRunner, AFileThatCannotBeOpenedFailsWithTheSystemsReason) {
  const vmr::RunResult result = vmr::importFile("/nonexistent/graph.vmrb", vmr::RunOptions());
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.graph, nullptr);
  EXPECT_EQ(result.systemError, ENOENT);
  EXPECT_EQ(result.reason, "No such file or directory");
  EXPECT_EQ(result.plugin, "");
}

TEST_F(PluginRunner, AFailedImportGivesTheRecordAndShowsTheNameAsGiven) {
  TempFile file;
  // Two nodes announced, one edge whose record is cut short.
  ASSERT_TRUE(VmrbBuilder().header(2, 1).u32(0).writeTo(file.path()));
  vmr::RunOptions options;
  options.shownName = "given.vmrb";
  const vmr::RunResult result = vmr::importFile(file.path(), options);
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.graph, nullptr);
  EXPECT_EQ(result.plugin, "VMRB Import");
  EXPECT_TRUE(result.offsetKnown);
  EXPECT_EQ(result.offset, 16u);
  EXPECT_EQ(result.failureText().compare(0, 20, "byte 16: truncated: "), 0) << result.failureText();
  EXPECT_EQ(result.reason.find(file.path()), std::string::npos) << result.reason;
}

TEST_F(PluginRunner, ThePluginsErrorLinesAreGatheredNotPrinted) {
  std::ostringstream elsewhere;
  vmr::setErrorStream(&elsewhere);
  TempFile file;
  ASSERT_TRUE(VmrbBuilder().header(0, 0, 0x12345678).writeTo(file.path()));
  vmr::RunOptions options;
  options.format = "vmrb";
  const vmr::RunResult result = vmr::importFile(file.path(), options);
  vmr::setErrorStream(nullptr);
  EXPECT_FALSE(result.succeeded);
  // "file is not compatible" is the reason already; it is not said twice.
  EXPECT_EQ(result.diagnostics, "");
  EXPECT_EQ(elsewhere.str(), "");
}

TEST_F(PluginRunner, TheBitmapFolderIsAParameterOfTheRunNotOfTheProcess) {
  TempFile file;
  ASSERT_TRUE(VmrbBuilder()
                  .header(1, 0)
                  .subGraphCount(0)
                  .propertyCount(1)
                  .propertyHead("viewTexture", 0, vmrbtest::TYPE_STRING)
                  .stringValue("VemraBitmapDir/cube.png")
                  .stringValue("")
                  .valueCount(0)
                  .valueCount(0)
                  .attributes(0, "")
                  .writeTo(file.path()));
  const std::string processWide = vmr::VemraBitmapDir;
  vmr::RunOptions options;
  options.bitmapDirGiven = true;
  options.bitmapDir = "/run/only/";
  const vmr::RunResult result = vmr::importFile(file.path(), options);
  ASSERT_TRUE(result.succeeded) << result.failureText();
  auto *texture = dynamic_cast<vmr::StringProperty *>(result.graph->findProperty("viewTexture"));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->getNodeValue(vmr::node(0)), "/run/only/cube.png");
  EXPECT_EQ(vmr::VemraBitmapDir, processWide);

  // Written back with the same folder, the marker returns.
  std::ostringstream out;
  vmr::RunOptions writing = options;
  writing.name = "out.vmrb";
  ASSERT_TRUE(vmr::exportGraph(*result.graph, out, writing).succeeded);
  EXPECT_NE(out.str().find("VemraBitmapDir/cube.png"), std::string::npos);
}

/// Answers "stop" at the first question.
class Stopping : public vmr::SilentProgressReporter {
public:
  bool progress(unsigned long long, unsigned long long) override { return false; }
};

TEST_F(PluginRunner, AStopAskedForIsACancelledRunWithoutAGraph) {
  TempFile file;
  ASSERT_TRUE(VmrbBuilder().header(70000, 0).subGraphCount(0).propertyCount(0).attributes(0, "")
                  .writeTo(file.path()));
  Stopping stop;
  vmr::RunOptions options;
  options.progress = &stop;
  const vmr::RunResult result = vmr::importFile(file.path(), options);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.graph, nullptr);
}

TEST(PluginFolder, AFolderThatCannotBeReadOrHoldsNoPluginIsNamedInTheFailure) {
  const bool registryEmpty = vmr::PluginLister::pluginNames().empty();
  vmr::PluginFolder missing;
  EXPECT_FALSE(missing.load("/nonexistent/plugins"));
  EXPECT_TRUE(missing.unreadable());
  EXPECT_EQ(missing.failure(), "/nonexistent/plugins: No such file or directory");

  // A library that does not load is a warning; a folder of nothing else
  // holds no plug-in (in a process that has none registered yet, as each
  // test is run by ctest).
  TempFile folder("");
  ASSERT_EQ(mkdir(folder.path().c_str(), 0700), 0);
  const std::string bogus = folder.path() + "/bogus.so";
  ASSERT_TRUE(vmrbtest::writeFile(bogus, "not a library"));
  vmr::PluginFolder empty;
  EXPECT_EQ(empty.load(folder.path()), !registryEmpty);
  EXPECT_FALSE(empty.unreadable());
  if (registryEmpty) {
    EXPECT_EQ(empty.failure(), folder.path() + " holds no plug-in");
  }
  ASSERT_EQ(empty.warnings().size(), 1u);
  EXPECT_EQ(empty.warnings()[0], "plug-in library not loaded: " + bogus +
                                     ": file too short")
      << empty.warnings()[0];
  unlink(bogus.c_str());
  rmdir(folder.path().c_str());
}

TEST(PluginFolder, TheHostsWarningsWhileLoadingAreTheFoldersNotStandardErrors) {
  // A second library registering the same plug-in names: a copy.
  TempFile folder("");
  ASSERT_EQ(mkdir(folder.path().c_str(), 0700), 0);
  const std::string copy = folder.path() + "/libcopy.so";
  {
    std::ifstream in(VMRB_PLUGIN_FILE, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  std::ostringstream elsewhere;
  vmr::setWarningStream(&elsewhere);
  vmr::PluginFolder first, second;
  ASSERT_TRUE(first.load(VMRB_PLUGIN_DIR));
  ASSERT_TRUE(second.load(folder.path()));
  vmr::setWarningStream(nullptr);
  EXPECT_EQ(elsewhere.str(), "");
  ASSERT_FALSE(second.warnings().empty());
  EXPECT_EQ(second.warnings()[0],
            "a plug-in named \"VMRB Import\" is already registered; the new one is ignored");
  unlink(copy.c_str());
  rmdir(folder.path().c_str());
}

} // namespace
