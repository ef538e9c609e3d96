// End-to-end tests of the command-line host: each runs the built vmrb as a
// user would, with its own plug-in folder, and checks what it prints on both
// streams and its exit status.

#include "VmrbBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

using namespace vmrbtest;

namespace {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

/// Reads both pipes until the child closes them; polling both keeps a child
/// that fills one pipe from blocking while we wait on the other.
void drain(int outFd, int errFd, ToolRun &run) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string *sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0)
      break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

/// Runs vmrb with exactly these arguments.
ToolRun runTool(const std::vector<std::string> &args) {
  ToolRun run;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
    return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);

  std::vector<std::string> argStrings{VMRB_TOOL};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &arg : argStrings)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, VMRB_TOOL, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  drain(outPipe[0], errPipe[0], run);
  if (spawned != 0)
    return run;
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
    run.status = WEXITSTATUS(wstatus);
  return run;
}

/// Runs vmrb on the plug-ins of this build.
ToolRun vmrb(std::vector<std::string> args) {
  args.insert(args.begin(), {"--plugin-dir", VMRB_PLUGIN_DIR});
  return runTool(args);
}

// A small graph that touches every part of the document: two subgraphs
// created in an order other than their ids (5, then 3 inside 5), elements
// added out of order, properties on the root and on a subgraph, a string
// that is not valid UTF-8, a path property and attributes on two graphs.
//   edges: 0 = (0,1), 1 = (1,2), 2 = (2,0)
std::string smallGraph() {
  return VmrbBuilder()
      .header(4, 3)
      .edges({{0, 1}, {1, 2}, {2, 0}})
      .subGraphCount(2)
      .subgraph(5, 0, {{3, 3}, {0, 0}}, {{1, 1}})
      .subgraph(3, 5, {{2, 2}}, {})
      .propertyCount(3)
      .propertyHead("viewColor", 0, TYPE_COLOR)
      .colorValue(0, 0, 0, 255)
      .colorValue(1, 2, 3, 4)
      .valueCount(2)
      .nodeRecord(3).colorValue(255, 0, 128, 255)
      .nodeRecord(1).colorValue(9, 9, 9, 9)
      .valueCount(1)
      .edgeRecord(2).colorValue(1, 2, 3, 4)  // the default: stores nothing
      .propertyHead("label", 5, TYPE_STRING)
      .stringValue("")
      .stringValue("e")
      .valueCount(1)
      .nodeRecord(0).stringValue("caf\xC3\xA9 \xFF")
      .valueCount(1)
      .edgeRecord(1).stringValue("\"quoted\"")
      .propertyHead("viewTexture", 0, TYPE_STRING)
      .stringValue("VemraBitmapDir/a.png")
      .stringValue("")
      .valueCount(0)
      .valueCount(0)
      .attributes(0, "(string \"name\" \"tiny\")(integer \"year\" 2024)")
      .attributes(5, "(color \"color\" (1,2,3,255))")
      .attributes(3, "")
      .data();
}

class VmrbTool : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(writeFile(small.path(), smallGraph())); }
  TempFile small;
};

TEST_F(VmrbTool, DumpWritesTheWholeGraphAsOneJsonDocument) {
  const ToolRun run = vmrb({"dump", "--json", small.path(), "--bitmap-dir", "/bitmaps/"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run.out;
  const nlohmann::json expected = nlohmann::json::parse(R"json({
    "nodes": 4,
    "edges": [[0, 1], [1, 2], [2, 0]],
    "graphs": [
      {"id": 0, "parent": null, "nodes": [0, 1, 2, 3], "edges": [0, 1, 2],
       "attributes": {"name": {"type": "string", "value": "tiny"},
                      "year": {"type": "integer", "value": "2024"}},
       "properties": [
         {"name": "viewColor", "type": "color",
          "nodeDefault": "(0,0,0,255)", "edgeDefault": "(1,2,3,4)",
          "nodeValues": {"1": "(9,9,9,9)", "3": "(255,0,128,255)"},
          "edgeValues": {}},
         {"name": "viewTexture", "type": "string",
          "nodeDefault": "/bitmaps/a.png", "edgeDefault": "",
          "nodeValues": {}, "edgeValues": {}}]},
      {"id": 3, "parent": 5, "nodes": [2], "edges": [],
       "attributes": {}, "properties": []},
      {"id": 5, "parent": 0, "nodes": [0, 1, 2, 3], "edges": [1],
       "attributes": {"color": {"type": "color", "value": "(1,2,3,255)"}},
       "properties": [
         {"name": "label", "type": "string", "nodeDefault": "", "edgeDefault": "e",
          "nodeValues": {"0": "caf\u00e9 \ufffd"},
          "edgeValues": {"1": "\"quoted\""}}]}
    ]})json");
  EXPECT_EQ(document, expected) << document.dump(2);
}

TEST_F(VmrbTool, BitmapDirIsUsedExactlyAsGivenBeforeOrAfterTheCommand) {
  struct Case {
    std::vector<std::string> args;
    const char *texture;
  };
  const Case cases[] = {
      {{"--bitmap-dir", "/opt/bm/", "dump", "--json", small.path()}, "/opt/bm/a.png"},
      {{"dump", "--json", small.path(), "--bitmap-dir", "rel"}, "rela.png"},
      {{"dump", "--json", small.path(), "--bitmap-dir", ""}, "a.png"},
  };
  for (const Case &c : cases) {
    const ToolRun run = vmrb(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["graphs"][0]["properties"][1]["nodeDefault"], c.texture) << c.args[1];
  }
}

TEST_F(VmrbTool, CheckSaysOkWithTheCounts) {
  const ToolRun run = vmrb({"check", small.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "OK: 4 nodes, 3 edges, 2 subgraphs, 3 properties\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(VmrbTool, InfoShowsTheTreePropertiesAndAttributes) {
  const ToolRun run = vmrb({"info", small.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string expectedLines[] = {
      small.path() + ": 4 nodes, 3 edges, 2 subgraphs, 3 properties\n",
      // The tree in creation order, indented by depth.
      "graphs:\n"
      "  root \"tiny\": 4 nodes, 3 edges\n"
      "    #5: 4 nodes, 1 edge\n"
      "      #3: 1 node, 0 edges\n",
      "graph root \"tiny\"\n  properties:\n",
      "    viewColor    color                   2                  0\n",
      "    viewTexture  string                  0                  0\n",
      "  attributes:\n    name (string): tiny\n    year (integer): 2024\n",
      "graph #3\n  no properties, no attributes\n",
      "    label  string                  1                  1\n",
      "    color (color): (1,2,3,255)\n",
  };
  for (const std::string &line : expectedLines)
    EXPECT_NE(run.out.find(line), std::string::npos) << "missing:\n" << line << "in:\n" << run.out;
  EXPECT_NE(run.out.find("\nread "), std::string::npos);
  EXPECT_NE(run.out.find(" elements/s)\n"), std::string::npos);
}

TEST(VmrbToolHierarchy, InfoIndentationStopsGrowingOnADeepChain) {
  // 40 subgraphs, each inside the one before.
  const unsigned int depth = 40;
  VmrbBuilder file;
  file.header(1, 0).subGraphCount(depth);
  for (unsigned int id = 1; id <= depth; ++id)
    file.subgraph(id, id - 1, {{0, 0}}, {});
  file.propertyCount(0);
  for (unsigned int id = 0; id <= depth; ++id)
    file.attributes(id, "");
  TempFile path;
  ASSERT_TRUE(file.writeTo(path.path()));
  const ToolRun run = vmrb({"info", path.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\n" + std::string(2 + 2 * 16, ' ') + "[depth 40] #40: 1 node"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n" + std::string(2 + 2 * 16, ' ') + "#16: 1 node"), std::string::npos);
}

// Every command that reads a file fails the same way, with nothing on
// standard output: no half-printed graph.
TEST_F(VmrbTool, UnreadableFilesFailWithOneLineAndStatusOne) {
  TempFile badHeader, truncated, wrongExtension(".txt");
  ASSERT_TRUE(writeFile(badHeader.path(),
                        VmrbBuilder().header(0, 0, VMRB_MAGIC, 1, 1).subGraphCount(0).data()));
  ASSERT_TRUE(writeFile(truncated.path(), VmrbBuilder().header(2, 2).edges({{0, 1}}).data()));
  ASSERT_TRUE(writeFile(wrongExtension.path(), smallGraph()));
  const std::string folder = std::filesystem::path(small.path()).parent_path().string();
  const std::string missing = folder + "/missing.vmrb";

  struct Case {
    const char *defect;
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {"missing file", missing, missing + ": No such file or directory\n"},
      {"directory", folder, folder + ": Is a directory\n"},
      {"extension no plug-in reads", wrongExtension.path(),
       wrongExtension.path() + ": no import plug-in reads '.txt' files\n"},
      {"incompatible header", badHeader.path(),
       badHeader.path() + ": file is not compatible (byte 4: incompatible: version 1.1, not 1.0)\n"},
      {"file ends inside an edge", truncated.path(),
       truncated.path() + ": byte 24: truncated: file ends inside edge 1 of 2\n"},
  };
  const std::vector<std::vector<std::string>> commands = {{"info"}, {"dump", "--json"}, {"check"}};
  for (const Case &c : cases) {
    for (std::vector<std::string> command : commands) {
      command.push_back(c.path);
      const ToolRun run = vmrb(command);
      EXPECT_EQ(run.status, 1) << c.defect << " / " << command[0];
      EXPECT_EQ(run.out, "") << c.defect << " / " << command[0];
      EXPECT_EQ(run.err, c.line) << c.defect << " / " << command[0];
    }
  }
}

TEST_F(VmrbTool, AMissingPluginFolderIsNamedAndNothingReadsTheFile) {
  const ToolRun check = runTool({"--plugin-dir", "/nonexistent-plugins", "check", small.path()});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err,
            "vmrb: warning: cannot read the plug-in folder /nonexistent-plugins: No such file or "
            "directory\n" +
                small.path() + ": no import plug-in reads '.vmrb' files\n");
  const ToolRun plugins = runTool({"--plugin-dir", "/nonexistent-plugins", "plugins"});
  EXPECT_EQ(plugins.status, 1);
  EXPECT_EQ(plugins.out, "no plug-ins registered\n");
}

TEST(VmrbToolPlugins, ListsTheImporterWithItsMetadata) {
  const ToolRun run = vmrb({"plugins"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string expectedLines[] = {
      "VMRB Import (libVMRBExportImport.so)\n",
      "  category:   Import\n",
      "  group:      File\n",
      "  release:    1.0 (for Vemra 4.5)\n",
      "  date:       13/07/2012\n",
      "  info:       Reads a graph in Vemra binary format\n",
      "  extensions: vmrb\n",
      "  icon:       :/vmrb/vmrb_icon.png (2818 bytes)\n",
      "  parameter:  file::filename (string, mandatory)\n",
  };
  for (const std::string &line : expectedLines)
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
}

TEST(VmrbToolUsage, HelpOnEveryCommand) {
  struct Case {
    std::vector<std::string> args;
    const char *usage;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: vmrb [OPTIONS] SUBCOMMAND"},
      {{"info", "--help"}, "Usage: vmrb info [OPTIONS] [FILE]"},
      {{"dump", "-h"}, "Usage: vmrb dump [OPTIONS] FILE"},
      {{"check", "--help"}, "Usage: vmrb check [OPTIONS] FILE"},
      {{"plugins", "--help"}, "Usage: vmrb plugins [OPTIONS]"},
  };
  for (const Case &c : cases) {
    const ToolRun run = vmrb(c.args);
    EXPECT_EQ(run.status, 0) << c.usage;
    EXPECT_NE(run.out.find(c.usage), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--plugin-dir"), std::string::npos) << c.usage;
    EXPECT_NE(run.out.find("--bitmap-dir"), std::string::npos) << c.usage;
  }
}

TEST(VmrbToolUsage, UsageErrorsExitWithTwo) {
  struct Case {
    const char *defect;
    std::vector<std::string> args;
    const char *message;
  };
  const Case cases[] = {
      {"no command", {}, "Usage: vmrb"},
      {"unknown command", {"frob"}, "vmrb: unknown command 'frob'\n"},
      {"dump without a format", {"dump", "x.vmrb"}, "vmrb: --json is required\n"},
      {"check without a file", {"check"}, "vmrb: FILE is required\n"},
      {"two files", {"info", "a.vmrb", "b.vmrb"}, "not expected: b.vmrb\n"},
      {"unknown option", {"check", "--fast", "a.vmrb"}, "not expected: --fast\n"},
      {"option without its value", {"plugins", "--plugin-dir"}, "--plugin-dir"},
  };
  for (const Case &c : cases) {
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 2) << c.defect;
    EXPECT_EQ(run.out, "") << c.defect;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.defect << ": " << run.err;
  }
}

// The samples are what a new user runs first; they are found by default and
// every one of them reads whole.
TEST(VmrbToolSamples, InfoWithoutArgumentsShowsTheBundledSample) {
  const ToolRun run = runTool({"info"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(std::string(VMRB_EXAMPLES_DIR) + "/karate.vmrb: 34 nodes, 78 edges", 0),
            0u)
      << run.out;
}

TEST(VmrbToolSamples, EverySampleChecksOkAndDumpsValidJson) {
  unsigned int samples = 0;
  for (const auto &entry : std::filesystem::directory_iterator(VMRB_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".vmrb")
      continue;
    ++samples;
    const std::string path = entry.path().string();
    const ToolRun check = vmrb({"check", path});
    EXPECT_EQ(check.status, 0) << path << ": " << check.err;
    EXPECT_EQ(check.out.rfind("OK: ", 0), 0u) << path;
    const ToolRun dump = vmrb({"dump", "--json", path});
    EXPECT_EQ(dump.status, 0) << path;
    EXPECT_FALSE(nlohmann::json::parse(dump.out, nullptr, false).is_discarded()) << path;
  }
  EXPECT_GT(samples, 0u) << "no samples in " << VMRB_EXAMPLES_DIR;
}

} // namespace
