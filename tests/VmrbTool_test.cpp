// End-to-end tests of the command-line host: each runs the built vmrb as a
// user would, with its own plug-in folder, and checks what it prints on both
// streams and its exit status.

#include "VmrbBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

using namespace vmrbtest;

namespace {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  bool killed = false; // it ran out of time and was killed
  std::string out;
  std::string err;
};

/// How long one run of the tool may take, and a test wait for it: many
/// times what the slowest run here takes under the sanitizers on two cores.
/// A run that takes longer is killed and fails its test, naming the command,
/// so that a tool that hangs fails in seconds.
const std::chrono::seconds TOOL_LIMIT(30);

/// How the tool's standard streams are set up; by default standard input is
/// empty (/dev/null) and both outputs are read through pipes.
struct ToolSetup {
  std::string stdinFile;     // standard input read from this file
  bool stdinPiped = false;   // standard input a pipe fed with stdinBytes
  std::string stdinBytes;
  std::string stdoutFile;    // standard output written to this file
  bool stdoutClosed = false; // standard output a pipe nobody reads
  std::size_t stdoutRead = std::numeric_limits<std::size_t>::max(); // read this far, then closed
  std::string shell;         // sh commands run before the tool (limits, traps)
};

/// Reads the open pipes until the child closes them; polling both keeps a
/// child that fills one pipe from blocking while we wait on the other. A
/// child still running at the deadline is killed.
void drain(int outFd, int errFd, ToolRun &run, pid_t child,
           std::chrono::steady_clock::time_point deadline, std::size_t outLimit) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string *sinks[2] = {&run.out, &run.err};
  int open = (outFd >= 0) + (errFd >= 0);
  while (open > 0) {
    long long wait = -1;
    if (!run.killed)
      wait = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
    const int ready = poll(fds, 2, static_cast<int>(wait));
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (ready == 0) {
      if (child > 0)
        kill(child, SIGKILL);
      run.killed = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      // A reader that has read enough goes away.
      if (n <= 0 || (i == 0 && run.out.size() >= outLimit)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

/// A running vmrb: started with exactly the arguments given, finished by
/// wait(), which collects both streams and the exit status.
class ToolProcess {
public:
  ToolProcess(const std::vector<std::string> &args, const ToolSetup &setup = {}) {
    // A tool that stops reading its input must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 ||
        (setup.stdinPiped && pipe2(inPipe, O_CLOEXEC) != 0))
      return;
    // A pipe nobody reads: closed before the tool starts, so that its first
    // write already finds no reader.
    if (setup.stdoutClosed) {
      close(outPipe[0]);
      outPipe[0] = -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (setup.stdinPiped)
      posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                       setup.stdinFile.empty() ? "/dev/null" : setup.stdinFile.c_str(),
                                       O_RDONLY, 0);
    if (setup.stdoutFile.empty())
      posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.stdoutFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]})
      if (fd >= 0)
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> argStrings;
    if (!setup.shell.empty())
      argStrings = {"/bin/sh", "-c", setup.shell + "\nexec \"$@\"", "sh"};
    argStrings.push_back(VMRB_TOOL);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    for (const std::string &arg : args)
      command += " " + arg;
    deadline = std::chrono::steady_clock::now() + TOOL_LIMIT;
    std::vector<char *> argv;
    for (std::string &arg : argStrings)
      argv.push_back(arg.data());
    argv.push_back(nullptr);

    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
      child = -1;
    close(outPipe[1]);
    close(errPipe[1]);
    if (setup.stdinPiped) {
      close(inPipe[0]);
      feeder = std::thread([fd = inPipe[1], bytes = setup.stdinBytes] {
        for (std::size_t at = 0; at < bytes.size();) {
          const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
          if (n <= 0)
            break;
          at += static_cast<std::size_t>(n);
        }
        close(fd);
      });
    }
    outFd = outPipe[0];
    errFd = errPipe[0];
    stdoutRead = setup.stdoutRead;
    if (!setup.stdoutFile.empty()) {
      close(outFd);
      outFd = -1;
    }
  }
  ~ToolProcess() { wait(); }
  ToolProcess(const ToolProcess &) = delete;
  ToolProcess &operator=(const ToolProcess &) = delete;

  pid_t pid() const { return child; }

  ToolRun wait() {
    if (!waited) {
      waited = true;
      drain(outFd, errFd, run, child, deadline, stdoutRead);
      if (feeder.joinable())
        feeder.join();
      int wstatus = 0;
      if (child > 0 && waitpid(child, &wstatus, 0) == child) {
        if (WIFEXITED(wstatus))
          run.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus))
          run.signal = WTERMSIG(wstatus);
      }
      if (run.killed)
        ADD_FAILURE() << "vmrb" << command << " did not end within " << TOOL_LIMIT.count()
                      << " s and was killed";
    }
    return run;
  }

private:
  std::string command;
  std::chrono::steady_clock::time_point deadline;
  std::size_t stdoutRead = std::numeric_limits<std::size_t>::max();
  pid_t child = -1;
  int outFd = -1;
  int errFd = -1;
  std::thread feeder;
  bool waited = false;
  ToolRun run;
};

/// Runs vmrb with exactly these arguments.
ToolRun runTool(const std::vector<std::string> &args, const ToolSetup &setup = {}) {
  return ToolProcess(args, setup).wait();
}

std::vector<std::string> withPlugins(std::vector<std::string> args) {
  args.insert(args.begin(), {"--plugin-dir", VMRB_PLUGIN_DIR});
  return args;
}

/// Runs vmrb on the plug-ins of this build.
ToolRun vmrb(const std::vector<std::string> &args, const ToolSetup &setup = {}) {
  return runTool(withPlugins(args), setup);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Waits until the process has the file at path open; false when it did not
/// within TOOL_LIMIT.
bool waitUntilOpen(pid_t pid, const std::string &path) {
  const std::string wanted = std::filesystem::canonical(path).string();
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto deadline = std::chrono::steady_clock::now() + TOOL_LIMIT;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(fds, ec)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(entry.path(), linkError).string() == wanted)
        return true;
    }
    usleep(1000);
  }
  return false;
}

/// A folder of its own, removed with what it holds when the object goes.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = tempFilePath("-folder.XXXXXX");
    if (mkdtemp(&pattern[0]) != nullptr)
      path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) {
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
      std::filesystem::remove_all(path_, ec);
    }
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  /// The names the folder holds, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(path_, ec))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

private:
  std::string path_;
};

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
  const ToolRun run = vmrb({"dump", "--json", "--text", small.path(), "--bitmap-dir", "/bitmaps/"});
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

// Names and strings are shown quoted and escaped, so that a quote, a line
// break or trailing space inside one cannot pass for the layout around it.
TEST(VmrbToolInfo, NamesAndStringsAreQuotedAndEscaped) {
  TempFile file;
  ASSERT_TRUE(writeFile(file.path(), VmrbBuilder()
                                         .header(1, 0)
                                         .subGraphCount(0)
                                         .propertyCount(1)
                                         .propertyHead("back\\slash ", 0, TYPE_INTEGER)
                                         .intValue(0)
                                         .intValue(0)
                                         .valueCount(0)
                                         .valueCount(0)
                                         .attributes(0, "(string \"name\" \"say \\\"hi\\\"\nbye\")"
                                                        "(string \"tab\tkey\" \"\x01\")")
                                         .data()));
  const ToolRun run = vmrb({"info", file.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char *line : {"  root \"say \\\"hi\\\"\\nbye\": 1 node, 0 edges\n",
                           "    \"back\\\\slash \"  integer",
                           "    \"name\" (string): \"say \\\"hi\\\"\\nbye\"\n",
                           "    \"tab\\tkey\" (string): \"\\u0001\"\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in:\n" << run.out;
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
  EXPECT_EQ(run.out, small.path() + ": OK: 4 nodes, 3 edges, 2 subgraphs, 3 properties\n");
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
      "    \"viewColor\"    color                   2                  0\n",
      "    \"viewTexture\"  string                  0                  0\n",
      "  attributes:\n    \"name\" (string): \"tiny\"\n    \"year\" (integer): 2024\n",
      "graph #3\n  no properties, no attributes\n",
      "    \"label\"  string                  1                  1\n",
      "    \"color\" (color): (1,2,3,255)\n",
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

// Every command that reads a file fails the same way, with one line naming
// the file and saying why once: info and dump on standard error with nothing
// on standard output (no half-printed graph), check as its verdict on
// standard output.
TEST_F(VmrbTool, UnreadableFilesFailWithOneLineAndStatusOne) {
  TempFile badVersion, badMagic, truncated, wrongExtension(".txt"), escapes, nul;
  // Bytes of the file quoted in a reason reach the terminal escaped: neither
  // a sequence that sets the title and clears the screen nor a NUL that
  // would cut the line short.
  const auto unknownType = [](const std::string &typeName) {
    return VmrbBuilder().header(0, 0).subGraphCount(0).propertyCount(1).str("x").u32(0)
        .str(typeName);
  };
  const std::string typeAt = std::to_string(unknownType("").size() - 4);
  ASSERT_TRUE(unknownType("\x1b]0;owned\x07\x1b[2J").writeTo(escapes.path()));
  ASSERT_TRUE(unknownType(std::string("a\0b", 3)).writeTo(nul.path()));
  ASSERT_TRUE(writeFile(badVersion.path(),
                        VmrbBuilder().header(0, 0, VMRB_MAGIC, 1, 1).subGraphCount(0).data()));
  ASSERT_TRUE(writeFile(badMagic.path(), VmrbBuilder().header(0, 0, 0x12345678).data()));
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
      {"other version", badVersion.path(),
       badVersion.path() + ": byte 4: incompatible: version 1.1, not 1.0\n"},
      {"other magic number", badMagic.path(),
       badMagic.path() + ": byte 0: incompatible: not a VMRB file (magic number)\n"},
      {"file ends inside an edge", truncated.path(),
       truncated.path() + ": byte 24: truncated: file ends inside edge 1 of 2\n"},
      {"escape sequences in a type name", escapes.path(),
       escapes.path() + ": byte " + typeAt +
           ": malformed: property \"x\" type \"\\x1b]0;owned\\x07\\x1b[2J\" is unknown\n"},
      {"a NUL in a type name", nul.path(),
       nul.path() + ": byte " + typeAt + ": malformed: property \"x\" type \"a\\x00b\" is unknown\n"},
  };
  for (const Case &c : cases) {
    for (std::vector<std::string> command :
         std::vector<std::vector<std::string>>{{"info"}, {"dump", "--json"}}) {
      command.push_back(c.path);
      const ToolRun run = vmrb(command);
      EXPECT_EQ(run.status, 1) << c.defect << " / " << command[0];
      EXPECT_EQ(run.out, "") << c.defect << " / " << command[0];
      EXPECT_EQ(run.err, c.line) << c.defect << " / " << command[0];
    }
    const ToolRun check = vmrb({"check", c.path});
    EXPECT_EQ(check.status, 1) << c.defect;
    EXPECT_EQ(check.out, c.line) << c.defect;
    EXPECT_EQ(check.err, "") << c.defect;
  }
}

// check reads every file it is given and says one line about each, in the
// order given; one bad file makes the status 1 but stops nothing.
TEST_F(VmrbTool, CheckGivesOneVerdictPerFile) {
  TempFile truncated;
  ASSERT_TRUE(writeFile(truncated.path(), VmrbBuilder().header(2, 2).edges({{0, 1}}).data()));
  const std::string missing = tempFilePath();
  const ToolRun run = vmrb({"check", small.path(), truncated.path(), missing, small.path()});
  EXPECT_EQ(run.status, 1);
  const std::string ok = small.path() + ": OK: 4 nodes, 3 edges, 2 subgraphs, 3 properties\n";
  EXPECT_EQ(run.out, ok + truncated.path() + ": byte 24: truncated: file ends inside edge 1 of 2\n" +
                         missing + ": No such file or directory\n" + ok);
  EXPECT_EQ(run.err, "");

  const ToolRun good = vmrb({"check", small.path(), small.path()});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, ok + ok);
}

// check is stricter than the import: bytes after the last attribute record
// fail it, though info and dump read such a file; what the importer noted
// without failing follows the verdict, which it does not change.
TEST_F(VmrbTool, CheckRefusesTrailingBytesAndShowsNotes) {
  TempFile trailing, oneTrailing, noted;
  const struct {
    const TempFile &file;
    const char *extra;
    const char *said;
  } trailingCases[] = {
      {trailing, "xyz", "3 bytes"},
      {oneTrailing, "x", "1 byte"},
  };
  for (const auto &c : trailingCases)
    ASSERT_TRUE(writeFile(c.file.path(), smallGraph() + c.extra));
  // A value of a subgraph's property for a node the subgraph does not hold.
  VmrbBuilder file;
  file.header(2, 0)
      .subGraphCount(1)
      .subgraph(1, 0, {{0, 0}}, {})
      .propertyCount(1)
      .propertyHead("weight", 1, TYPE_INTEGER)
      .intValue(0)
      .intValue(0)
      .valueCount(1);
  const std::size_t recordAt = file.size();
  file.nodeRecord(1).intValue(7).valueCount(0).attributes(0, "").attributes(1, "");
  ASSERT_TRUE(file.writeTo(noted.path()));

  std::vector<std::string> command = {"check"};
  std::string verdicts;
  for (const auto &c : trailingCases) {
    command.push_back(c.file.path());
    verdicts += c.file.path() + ": byte " + std::to_string(smallGraph().size()) +
                ": trailing bytes: " + c.said + " after the last attribute record\n";
  }
  command.push_back(noted.path());
  const ToolRun run = vmrb(command);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, verdicts + noted.path() + ": OK: 2 nodes, 0 edges, 1 subgraph, 1 property\n" +
                         noted.path() + ": note: byte " + std::to_string(recordAt) +
                         ": node 1 has a value of property \"weight\" of subgraph 1, which does "
                         "not hold it\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(vmrb({"check", oneTrailing.path()}).status, 1);
  EXPECT_EQ(vmrb({"check", noted.path()}).status, 0);

  for (std::vector<std::string> command :
       std::vector<std::vector<std::string>>{{"info"}, {"dump", "--json"}}) {
    command.push_back(trailing.path());
    const ToolRun read = vmrb(command);
    EXPECT_EQ(read.status, 0) << command[0] << ": " << read.err;
    EXPECT_EQ(read.err, "") << command[0];
  }
  const ToolRun info = vmrb({"info", noted.path()});
  EXPECT_NE(info.out.find("\nnote: byte " + std::to_string(recordAt) + ": node 1 has a value"),
            std::string::npos)
      << info.out;
}

// "-" is standard input, whether it is a pipe or a redirected file; a name
// without an extension, or "-", is read as --from says, by default as VMRB.
// Messages name the input as the user knows it.
TEST_F(VmrbTool, StandardInputAndStreamsAreRead) {
  TempFolder folder;
  const std::string noExtension = folder.file("graph");
  ASSERT_TRUE(writeFile(noExtension, smallGraph()));
  const std::string counts = ": OK: 4 nodes, 3 edges, 2 subgraphs, 3 properties\n";
  const std::string truncated = VmrbBuilder().header(2, 2).edges({{0, 1}}).data();

  ToolSetup piped;
  piped.stdinPiped = true;
  piped.stdinBytes = smallGraph();
  ToolSetup redirected;
  redirected.stdinFile = small.path();
  ToolSetup pipedTruncated;
  pipedTruncated.stdinPiped = true;
  pipedTruncated.stdinBytes = truncated;

  struct Case {
    const char *what;
    std::vector<std::string> args;
    ToolSetup setup;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"a pipe", {"check", "-"}, piped, 0, "standard input" + counts},
      {"a pipe read as vmrb", {"check", "--from", "vmrb", "-"}, piped, 0, "standard input" + counts},
      {"a redirected file", {"check", "-"}, redirected, 0, "standard input" + counts},
      {"nothing", {"check", "-"}, {}, 1,
       "standard input: byte 0: truncated: file ends inside the header\n"},
      {"a truncated pipe", {"check", "-"}, pipedTruncated, 1,
       "standard input: byte 24: truncated: file ends inside edge 1 of 2\n"},
      {"a pipe as an unknown format", {"check", "--from", "txt", "-"}, piped, 1,
       "standard input: no import plug-in reads '.txt' files\n"},
      {"a name without an extension", {"check", noExtension}, {}, 0, noExtension + counts},
      {"--from overrides the extension", {"check", "--from", "txt", small.path()}, {}, 1,
       small.path() + ": no import plug-in reads '.txt' files\n"},
      {"a character device", {"check", "/dev/null"}, {}, 1,
       "/dev/null: byte 0: truncated: file ends inside the header\n"},
  };
  for (const Case &c : cases) {
    const ToolRun run = vmrb(c.args, c.setup);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
  }

  const ToolRun dump = vmrb({"dump", "--json", "-"}, piped);
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out, vmrb({"dump", "--json", small.path()}).out);
  const ToolRun info = vmrb({"info", "-"}, piped);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out.rfind("standard input: 4 nodes, 3 edges", 0), 0u) << info.out;
}

// A FIFO is read as a stream; opening one nobody writes to does not hang:
// it reads as an empty file.
TEST_F(VmrbTool, AFifoIsReadAsAStreamAndNeverHangs) {
  TempFolder folder;
  const std::string fifo = folder.file("graph.vmrb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ToolRun unwritten = vmrb({"check", fifo});
  EXPECT_EQ(unwritten.status, 1);
  EXPECT_EQ(unwritten.out, fifo + ": byte 0: truncated: file ends inside the header\n");

  // A writer that is there when the tool opens the FIFO and sends the file
  // in pieces afterwards: the tool waits for each until the writer is done.
  const int fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that needs no reader yet
  ASSERT_GE(fd, 0);
  ToolProcess tool(withPlugins({"check", fifo}));
  EXPECT_TRUE(waitUntilOpen(tool.pid(), fifo));
  std::thread writer([fd] {
    const std::string bytes = smallGraph();
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
      usleep(1000);
      if (write(fd, bytes.data() + at, std::min<std::size_t>(7, bytes.size() - at)) < 0)
        break;
    }
    close(fd);
  });
  const ToolRun written = tool.wait();
  writer.join();
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, fifo + ": OK: 4 nodes, 3 edges, 2 subgraphs, 3 properties\n");
}

// Output goes out as it is made; when it cannot be written the tool says so
// once and fails, and a reader that went away ends it quietly.
TEST_F(VmrbTool, WriteFailuresAreSaidOnceAndFail) {
  const std::vector<std::vector<std::string>> commands = {
      {"info", small.path()}, {"dump", "--json", small.path()}, {"check", small.path()}, {"plugins"}};
  for (const std::vector<std::string> &command : commands) {
    ToolSetup full;
    full.stdoutFile = "/dev/full";
    const ToolRun run = vmrb(command, full);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_EQ(run.err, "standard output: cannot write: No space left on device\n") << command[0];

    ToolSetup closed;
    closed.stdoutClosed = true;
    const ToolRun gone = vmrb(command, closed);
    EXPECT_EQ(gone.status, 1) << command[0];
    EXPECT_EQ(gone.signal, 0) << command[0];
    EXPECT_EQ(gone.err, "") << command[0];
  }
}

// convert writes OUT with the exporter for its extension; a file read back
// from it is the graph that was read.
class VmrbToolConvert : public ::testing::Test {
protected:
  static std::string dumpOf(const std::string &path) { return vmrb({"dump", "--json", path}).out; }
  static mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
  }
  TempFolder folder;
};

TEST_F(VmrbToolConvert, EverySampleReadsBackAsItWasRead) {
  unsigned int samples = 0;
  for (const auto &entry : std::filesystem::directory_iterator(VMRB_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".vmrb")
      continue;
    ++samples;
    const std::string in = entry.path().string();
    const std::string out = folder.file(entry.path().filename().string());
    const ToolRun run = vmrb({"convert", in, out});
    ASSERT_EQ(run.status, 0) << in << ": " << run.err;
    EXPECT_EQ(run.out, "") << in;
    EXPECT_EQ(run.err, "") << in;
    const std::string original = dumpOf(in);
    ASSERT_FALSE(original.empty()) << in;
    EXPECT_EQ(dumpOf(out), original) << in;
    struct stat info;
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~currentUmask()) << in;
  }
  EXPECT_GT(samples, 0u);
  // Nothing but the outputs: no temporary file stayed behind.
  EXPECT_EQ(folder.names().size(), samples);
}

TEST_F(VmrbToolConvert, StandardInputAndOutputAreStreams) {
  TempFile small;
  ASSERT_TRUE(writeFile(small.path(), smallGraph()));
  const std::string file = folder.file("small.vmrb");
  ASSERT_EQ(vmrb({"convert", small.path(), file}).status, 0);
  const std::string written = readFile(file);
  ASSERT_FALSE(written.empty());

  ToolSetup piped;
  piped.stdinPiped = true;
  piped.stdinBytes = smallGraph();
  struct Case {
    const char *what;
    std::vector<std::string> args;
    ToolSetup setup;
  };
  const Case cases[] = {
      {"to standard output, as vmrb by default", {"convert", small.path(), "-"}, {}},
      {"to standard output, as asked", {"convert", "--to", "vmrb", small.path(), "-"}, {}},
      {"from standard input", {"convert", "-", "-"}, piped},
      {"from standard input, as asked", {"convert", "--from", "vmrb", "-", "-"}, piped},
  };
  for (const Case &c : cases) {
    const ToolRun run = vmrb(c.args, c.setup);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(run.out, written) << c.what;
  }

  const std::string noExtension = folder.file("copy");
  ASSERT_EQ(vmrb({"convert", small.path(), noExtension}).status, 0);
  EXPECT_EQ(readFile(noExtension), written);
}

// Whatever fails, an OUT that existed keeps its bytes and no temporary file
// is left beside it.
TEST_F(VmrbToolConvert, AFailureLeavesTheOutputAsItWas) {
  TempFile small, truncated;
  ASSERT_TRUE(writeFile(small.path(), smallGraph()));
  ASSERT_TRUE(writeFile(truncated.path(), VmrbBuilder().header(2, 2).edges({{0, 1}}).data()));
  const std::string out = folder.file("out.vmrb");
  const std::string text = folder.file("out.txt");
  const std::string missing = tempFilePath();
  const std::string before = "the bytes that were there";

  struct Case {
    const char *defect;
    std::vector<std::string> args;
    std::string shell;
    std::string line;
  };
  const Case cases[] = {
      {"an extension no plug-in writes", {"convert", small.path(), text}, "",
       text + ": no export plug-in writes '.txt' files\n"},
      {"a format no plug-in writes", {"convert", "--to", "txt", small.path(), out}, "",
       out + ": no export plug-in writes '.txt' files\n"},
      {"an input that is not there", {"convert", missing, out}, "",
       missing + ": No such file or directory\n"},
      {"an input that cannot be read", {"convert", truncated.path(), out}, "",
       truncated.path() + ": byte 24: truncated: file ends inside edge 1 of 2\n"},
      {"an input no plug-in reads", {"convert", "--from", "txt", small.path(), out}, "",
       small.path() + ": no import plug-in reads '.txt' files\n"},
      // Files may grow to 512 bytes: the temporary file cannot be written whole.
      {"a write that fails", {"convert", VMRB_EXAMPLES_DIR "/lesmis.vmrb", out},
       "ulimit -f 1 && trap '' XFSZ", out + ": cannot write: File too large\n"},
  };
  for (const Case &c : cases) {
    for (const std::string &target : {out, text})
      ASSERT_TRUE(writeFile(target, before));
    ToolSetup setup;
    setup.shell = c.shell;
    const ToolRun run = vmrb(c.args, setup);
    EXPECT_EQ(run.status, 1) << c.defect;
    EXPECT_EQ(run.out, "") << c.defect;
    EXPECT_EQ(run.err, c.line) << c.defect;
    EXPECT_EQ(readFile(out), before) << c.defect;
    EXPECT_EQ(readFile(text), before) << c.defect;
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"out.txt", "out.vmrb"})) << c.defect;
  }
}

/// The lines of text, without their ends.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The temporary file is on disk before it takes the output's name, so that a
// crash just after the rename cannot leave a file with holes under that
// name. A library preloaded into the tool notes its fsync, fdatasync and
// rename calls in the order they are made.
TEST_F(VmrbToolConvert, TheOutputIsOnDiskBeforeItTakesItsName) {
  TempFile small;
  ASSERT_TRUE(writeFile(small.path(), smallGraph()));
  const std::string out = folder.file("out.vmrb");
  TempFile log(".log");
  ToolSetup recorded;
  // The sanitizers' runtime wants to come first; the recorder needs none.
  recorded.shell = "export SYNC_ORDER_LOG='" + log.path() + "' LD_PRELOAD='" +
                   VMRB_SYNC_ORDER_LIBRARY +
                   "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
  const ToolRun run = vmrb({"convert", small.path(), out}, recorded);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(readFile(out).empty());
  const std::vector<std::string> calls = linesOf(readFile(log.path()));
  std::string shown;
  for (const std::string &call : calls)
    shown += "\n  " + call;
  const std::string renameEnd = " " + out;
  const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const std::string &call) {
    return call.rfind("rename ", 0) == 0 && call.size() > renameEnd.size() &&
           call.compare(call.size() - renameEnd.size(), renameEnd.size(), renameEnd) == 0;
  });
  ASSERT_NE(renamed, calls.end()) << "no rename onto " << out << " among the calls:" << shown;
  const std::string temporary = renamed->substr(7, renamed->size() - 7 - renameEnd.size());
  const std::string name = std::filesystem::path(temporary).filename().string();
  EXPECT_EQ(name.rfind(".out.vmrb.", 0), 0u) << temporary;
  // The recorder names a descriptor's file as the system does: its real path.
  const std::string onDisk = (std::filesystem::canonical(folder.path()) / name).string();
  EXPECT_TRUE(std::find(calls.begin(), renamed, "fsync " + onDisk) != renamed ||
              std::find(calls.begin(), renamed, "fdatasync " + onDisk) != renamed)
      << onDisk << " was not synced before it was renamed; the calls:" << shown;
}

// What can be known before the import is checked first: an output that
// cannot be made fails at once, naming the output.
TEST_F(VmrbToolConvert, AnOutputThatCannotBeMadeFailsBeforeTheImport) {
  const std::string plainFile = folder.file("plain");
  ASSERT_TRUE(writeFile(plainFile, "x"));
  const std::string gone = folder.file("gone");
  const std::string sub = folder.file("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  struct Case {
    const char *defect;
    std::string out;
    std::string line;
  };
  std::vector<Case> cases = {
      {"a folder that does not exist", gone + "/out.vmrb",
       gone + "/out.vmrb: cannot create a file in " + gone + ": No such file or directory\n"},
      {"a folder that is a file", plainFile + "/out.vmrb",
       plainFile + "/out.vmrb: Not a directory\n"},
      {"a folder as the output", sub, sub + ": Is a directory\n"},
  };
  // Permissions do not hold for the superuser.
  const std::string locked = folder.file("locked");
  if (geteuid() != 0 && mkdir(locked.c_str(), 0500) == 0)
    cases.push_back({"a folder that refuses new files", locked + "/out.vmrb",
                     locked + "/out.vmrb: cannot create a file in " + locked +
                         ": Permission denied\n"});
  // The input would be read from standard input, which never ends here.
  ToolSetup endless;
  endless.stdinFile = "/dev/zero";
  for (const Case &c : cases) {
    const ToolRun run = vmrb({"convert", "-", c.out}, endless);
    EXPECT_EQ(run.status, 1) << c.defect;
    EXPECT_EQ(run.err, c.line) << c.defect;
  }
}

// Ctrl-C makes the reporter's progress() answer false: the import stops
// where it is, the tool says where, and exits with 130.
class VmrbToolInterrupt : public ::testing::Test {
protected:
  // Many small subgraphs: an import that asks for progress after each one
  // and, read whole, takes half a second in a release build and more under
  // the sanitizers, from a file of a few megabytes.
  static void SetUpTestSuite() {
    const unsigned int count = 150000;
    VmrbBuilder file;
    file.header(10, 0).subGraphCount(count);
    for (unsigned int id = 1; id <= count; ++id)
      file.subgraph(id, 0, {{0, 9}}, {});
    file.propertyCount(0);
    for (unsigned int id = 0; id <= count; ++id)
      file.attributes(id, "");
    bytes = new std::string(file.data());
  }
  static void TearDownTestSuite() {
    delete bytes;
    bytes = nullptr;
  }

  /// Waits until the tool has the file open, which it does only once its
  /// Ctrl-C handling is in place, then presses Ctrl-C.
  static void interruptOnceOpen(const ToolProcess &tool, const std::string &path) {
    waitUntilOpen(tool.pid(), path);
    kill(tool.pid(), SIGINT);
  }

  /// The offset the stop line names, or -1 when the line is not one.
  static long long stoppedAt(const std::string &line, const std::string &path) {
    const std::string head = path + ": byte ";
    const std::string tail = ": interrupted\n";
    if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
      return -1;
    return std::stoll(line.substr(head.size(), line.size() - head.size() - tail.size()));
  }

  static std::string *bytes;
  TempFolder folder;
};

std::string *VmrbToolInterrupt::bytes = nullptr;

TEST_F(VmrbToolInterrupt, CtrlCStopsTheImportWhereItIs) {
  const std::string path = folder.file("many.vmrb");
  ASSERT_TRUE(writeFile(path, *bytes));
  ToolProcess tool(withPlugins({"check", path}));
  interruptOnceOpen(tool, path);
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.out, "");
  const long long offset = stoppedAt(run.err, path);
  EXPECT_GE(offset, 0) << run.err;
  EXPECT_LT(offset, static_cast<long long>(bytes->size())) << run.err;
}

TEST_F(VmrbToolInterrupt, CtrlCDuringAConversionLeavesNoFile) {
  const std::string path = folder.file("many.vmrb");
  ASSERT_TRUE(writeFile(path, *bytes));
  const std::string out = folder.file("out.vmrb");
  ToolProcess tool(withPlugins({"convert", path, out}));
  interruptOnceOpen(tool, path);
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_GE(stoppedAt(run.err, path), 0) << run.err;
  EXPECT_EQ(folder.names(), std::vector<std::string>{"many.vmrb"});
}

// An export that waits on a reader that stopped reading still ends on
// Ctrl-C: the waiting write gives up and the export fails as interrupted.
TEST_F(VmrbToolInterrupt, CtrlCStopsAnExportThatWaitsOnItsReader) {
  const std::string path = folder.file("many.vmrb");
  ASSERT_TRUE(writeFile(path, *bytes));
  const std::string fifo = folder.file("out.vmrb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ToolProcess tool(withPlugins({"convert", path, fifo}));
  // The FIFO holds what fits and the tool waits to write the rest.
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  int buffered = 0;
  const auto deadline = std::chrono::steady_clock::now() + TOOL_LIMIT;
  while (buffered < capacity && std::chrono::steady_clock::now() < deadline) {
    usleep(1000);
    if (ioctl(reader, FIONREAD, &buffered) != 0)
      break;
  }
  kill(tool.pid(), SIGINT);
  const ToolRun run = tool.wait();
  close(reader);
  EXPECT_EQ(buffered, capacity);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.err, fifo + ": interrupted\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define VMRB_TOOL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VMRB_TOOL_UNDER_ASAN 1
#endif
#endif

// A graph that does not fit (a thousand subgraphs, each with every one of a
// million nodes) fails like a bad file: one line, status 1, no abort. The
// sanitizers reserve far more address space than a limit leaves.
TEST(VmrbToolMemory, AGraphThatDoesNotFitFailsWithOneLine) {
#ifdef VMRB_TOOL_UNDER_ASAN
  GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
  const unsigned int nodes = 1000000, subgraphs = 1000;
  VmrbBuilder file;
  file.header(nodes, 0).subGraphCount(subgraphs);
  for (unsigned int id = 1; id <= subgraphs; ++id)
    file.subgraph(id, 0, {{0, nodes - 1}}, {});
  file.propertyCount(0);
  for (unsigned int id = 0; id <= subgraphs; ++id)
    file.attributes(id, "");
  TempFile path;
  ASSERT_TRUE(file.writeTo(path.path()));
  ToolSetup limited;
  limited.shell = "ulimit -v 400000";  // KiB
  for (const char *command : {"info", "check"}) {
    const ToolRun run = vmrb({command, path.path()}, limited);
    EXPECT_EQ(run.status, 1) << command << ": " << run.err;
    EXPECT_EQ(run.signal, 0) << command;
    const std::string &line = std::string(command) == "check" ? run.out : run.err;
    EXPECT_EQ(line.rfind(path.path() + ": byte ", 0), 0u) << command << ": " << line;
    EXPECT_NE(line.find(": out of memory"), std::string::npos) << command << ": " << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << command << ": " << line;
    EXPECT_EQ((std::string(command) == "check" ? run.err : run.out), "") << command;
  }
}

// The root holds a header's node count without storage, and the dump writes
// the ids as it walks them: the 2,533,359,622 nodes of a 29-byte file start
// coming out at once, in no more memory than the graph's, and a reader that
// has seen enough ends the dump quietly.
TEST(VmrbToolMemory, ADumpWritesNodeIdsAsItWalksThem) {
#ifdef VMRB_TOOL_UNDER_ASAN
  GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
  TempFile path;
  ASSERT_TRUE(VmrbBuilder().header(2533359622u, 0).subGraphCount(0).propertyCount(0)
                  .attributes(0, "").writeTo(path.path()));
  ToolSetup limited;
  limited.shell = "ulimit -v 400000";  // KiB
  limited.stdoutRead = 1 << 20;
  const ToolRun run = vmrb({"dump", "--json", path.path()}, limited);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, "");
  const std::string head =
      "{\"nodes\":2533359622,\"edges\":[],\"graphs\":[{\"id\":0,\"parent\":null,\"nodes\":[0,1,2,";
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  EXPECT_GE(run.out.size(), std::size_t(1 << 20));
}

// A plug-in folder that is missing or holds no plug-in is what to fix, not
// the file: the run fails before any file is read, naming the folder.
TEST_F(VmrbTool, APluginFolderWithoutPluginsFailsTheRunNamingTheFolder) {
  TempFolder empty;
  struct Case {
    const char *defect;
    std::string folder;
    std::string message;
  };
  const Case cases[] = {
      {"missing folder", "/nonexistent-plugins",
       "vmrb: cannot read the plug-in folder /nonexistent-plugins: No such file or directory "
       "(the folder is set with --plugin-dir)\n"},
      {"empty folder", empty.path(),
       "vmrb: the plug-in folder " + empty.path() +
           " holds no plug-in (the folder is set with --plugin-dir)\n"},
  };
  for (const Case &c : cases)
    for (const std::vector<std::string> &command :
         std::vector<std::vector<std::string>>{{"check", small.path()}, {"info", small.path()},
                                               {"plugins"}}) {
      std::vector<std::string> args = {"--plugin-dir", c.folder};
      args.insert(args.end(), command.begin(), command.end());
      const ToolRun run = runTool(args);
      EXPECT_EQ(run.status, 1) << c.defect << ", " << command[0];
      EXPECT_EQ(run.err, c.message) << c.defect << ", " << command[0];
      EXPECT_EQ(run.out, "") << c.defect << ", " << command[0];
    }
}

// The host's own warnings come out in the tool's style; a second copy of the
// plug-in library registers nothing, and the first still works.
TEST_F(VmrbTool, HostWarningsAreShownInTheToolsStyle) {
  TempFolder plugins;
  std::filesystem::copy_file(VMRB_PLUGIN_FILE, plugins.file("libA.so"));
  std::filesystem::copy_file(VMRB_PLUGIN_FILE, plugins.file("libB.so"));
  const ToolRun run = runTool({"--plugin-dir", plugins.path(), "check", small.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, small.path() + ": OK: 4 nodes, 3 edges, 2 subgraphs, 3 properties\n");
  EXPECT_NE(run.err.find("vmrb: warning: a plug-in named \"VMRB Import\" is already registered; "
                         "the new one is ignored\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Warning :"), std::string::npos) << run.err;
}

// A file the system refuses to open is named with the system's reason.
TEST_F(VmrbTool, AnInputThatCannotBeOpenedGivesTheSystemsReason) {
  const ToolRun folder = vmrb({"check", VMRB_PLUGIN_DIR});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out, std::string(VMRB_PLUGIN_DIR) + ": Is a directory\n");
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads files without read permission";
  TempFile unreadable;
  ASSERT_TRUE(writeFile(unreadable.path(), smallGraph()));
  ASSERT_EQ(chmod(unreadable.path().c_str(), 0), 0);
  const ToolRun run = vmrb({"info", unreadable.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, unreadable.path() + ": Permission denied\n");
  EXPECT_EQ(run.out, "");
}

// Without --bitmap-dir, the tool of a build tree uses the source tree's
// bitmap folder (installed: <prefix>/share/vemra/bitmaps/).
TEST_F(VmrbTool, TheDefaultBitmapFolderIsTheToolsOwn) {
  const ToolRun run = vmrb({"dump", "--json", small.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string texture =
      nlohmann::json::parse(run.out)["graphs"][0]["properties"][1]["nodeDefault"];
  const std::string folder = texture.substr(0, texture.size() - std::string("a.png").size());
  EXPECT_EQ(texture.substr(folder.size()), "a.png");
  EXPECT_EQ(std::filesystem::canonical(folder),
            std::filesystem::canonical(std::string(VMRB_EXAMPLES_DIR) + "/../tools/vmrb/bitmaps"));
  EXPECT_TRUE(std::filesystem::exists(folder + "README")) << folder;
}

TEST(VmrbToolPlugins, ListsTheImporterAndTheExporterWithTheirMetadata) {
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
      "VMRB Export (libVMRBExportImport.so)\n"
      "  category:   Export\n",
      "  info:       Writes a graph in Vemra binary format\n"
      "  extensions: vmrb\n",
  };
  for (const std::string &line : expectedLines)
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
}

// --- Typed values in the JSON document ---------------------------------------

// Every property class, each with both defaults and one node and one edge
// value that differ from them, written in the binary form of its class; what
// dump gives for them typed and as text.
//   nodes 0..2, edges 0 = (0,1), 1 = (1,2); subgraph 1 holds nodes 0, 1 and edge 0
struct ClassValues {
  const char *type;
  std::string nodeDefault, edgeDefault, nodeValue, edgeValue;
  const char *typed;                 // [nodeDefault, edgeDefault, node 1, edge 1]
  std::vector<std::string> text;     // the same four in the type's text form
};

const float INF = std::numeric_limits<float>::infinity();
const double NAN_DOUBLE = std::numeric_limits<double>::quiet_NaN();

std::vector<ClassValues> everyClassValues() {
  auto v = [] { return VmrbBuilder(); };
  return {
      {TYPE_GRAPH, v().graphIdValue(0).data(), v().edgeSetValue({}).data(),
       v().graphIdValue(1).data(), v().edgeSetValue({0, 1}).data(), R"j([0, [], 1, [0, 1]])j",
       {"0", "()", "1", "(0, 1)"}},
      {TYPE_DOUBLE, v().doubleValue(0).data(), v().doubleValue(-INF).data(),
       v().doubleValue(NAN_DOUBLE).data(), v().doubleValue(0.1).data(),
       R"j([0, "-inf", "nan", 0.1])j", {"0", "-inf", "nan", "0.1"}},
      {TYPE_LAYOUT, v().coordValue(0, 0, 0).data(), v().coordList({}).data(),
       v().coordValue(0.1f, -2.5f, 16777218.0f).data(),
       v().coordList({{1, 2, 3}, {0.1f, INF, -1}}).data(),
       R"j([[0, 0, 0], [], [0.1, -2.5, 16777218], [[1, 2, 3], [0.1, "inf", -1]]])j",
       {"(0,0,0)", "()", "(0.1,-2.5,16777218)", "((1,2,3), (0.1,inf,-1))"}},
      {TYPE_SIZE, v().coordValue(1, 1, 0).data(), v().coordValue(1, 1, 0).data(),
       v().coordValue(2, 3, 4.5f).data(), v().coordValue(0.25f, 0.5f, 1e-40f).data(),
       R"j([[1, 1, 0], [1, 1, 0], [2, 3, 4.5], [0.25, 0.5, 1e-40]])j",
       {"(1,1,0)", "(1,1,0)", "(2,3,4.5)", "(0.25,0.5,1e-40)"}},
      {TYPE_COLOR, v().colorValue(0, 0, 0, 255).data(), v().colorValue(1, 2, 3, 4).data(),
       v().colorValue(255, 0, 128, 255).data(), v().colorValue(9, 9, 9, 9).data(),
       R"j([[0, 0, 0, 255], [1, 2, 3, 4], [255, 0, 128, 255], [9, 9, 9, 9]])j",
       {"(0,0,0,255)", "(1,2,3,4)", "(255,0,128,255)", "(9,9,9,9)"}},
      {TYPE_INTEGER, v().intValue(0).data(), v().intValue(-1).data(),
       v().intValue(-2147483647 - 1).data(), v().intValue(2147483647).data(),
       R"j([0, -1, -2147483648, 2147483647])j", {"0", "-1", "-2147483648", "2147483647"}},
      {TYPE_BOOLEAN, v().boolValue(false).data(), v().boolValue(true).data(),
       v().boolValue(true).data(), v().boolValue(false).data(), R"j([false, true, true, false])j",
       {"false", "true", "true", "false"}},
      {TYPE_STRING, v().stringValue("").data(), v().stringValue("e").data(),
       v().stringValue("tab\t\"q\" \\ caf\xC3\xA9 \xFF").data(), v().stringValue("\x01").data(),
       R"j(["", "e", "tab\t\"q\" \\ caf\u00e9 \ufffd", "\u0001"])j",
       {"", "e", "tab\t\"q\" \\ caf\xC3\xA9 \xEF\xBF\xBD", "\x01"}},
      {TYPE_SIZE_LIST, v().coordList({}).data(), v().coordList({{1, 1, 1}}).data(),
       v().coordList({{0.5f, 0.5f, 0}}).data(), v().coordList({}).data(),
       R"j([[], [[1, 1, 1]], [[0.5, 0.5, 0]], []])j", {"()", "((1,1,1))", "((0.5,0.5,0))", "()"}},
      {TYPE_COLOR_LIST, v().colorList({}).data(), v().colorList({{1, 2, 3, 4}}).data(),
       v().colorList({{5, 6, 7, 8}, {0, 0, 0, 0}}).data(), v().colorList({}).data(),
       R"j([[], [[1, 2, 3, 4]], [[5, 6, 7, 8], [0, 0, 0, 0]], []])j",
       {"()", "((1,2,3,4))", "((5,6,7,8), (0,0,0,0))", "()"}},
      {TYPE_COORD_LIST, v().coordList({}).data(), v().coordList({{0, 0, 1}}).data(),
       v().coordList({{0.3f, 0, 0}}).data(), v().coordList({}).data(),
       R"j([[], [[0, 0, 1]], [[0.3, 0, 0]], []])j", {"()", "((0,0,1))", "((0.3,0,0))", "()"}},
      {TYPE_DOUBLE_LIST, v().doubleList({}).data(), v().doubleList({1.5}).data(),
       v().doubleList({INF, -0.0, 1e-300}).data(), v().doubleList({NAN_DOUBLE}).data(),
       R"j([[], [1.5], ["inf", -0.0, 1e-300], ["nan"]])j", {"()", "(1.5)", "(inf, -0, 1e-300)", "(nan)"}},
      {TYPE_INTEGER_LIST, v().intList({}).data(), v().intList({7}).data(),
       v().intList({-1, 0, 1}).data(), v().intList({2147483647}).data(),
       R"j([[], [7], [-1, 0, 1], [2147483647]])j", {"()", "(7)", "(-1, 0, 1)", "(2147483647)"}},
      {TYPE_BOOLEAN_LIST, v().boolList({}).data(), v().boolList({true}).data(),
       v().boolList({true, false, true}).data(), v().boolList({false}).data(),
       R"j([[], [true], [true, false, true], [false]])j",
       {"()", "(true)", "(true, false, true)", "(false)"}},
      {TYPE_STRING_LIST, v().stringList({}).data(), v().stringList({"a"}).data(),
       v().stringList({"x\"y", "\\"}).data(), v().stringList({""}).data(),
       R"j([[], ["a"], ["x\"y", "\\"], [""]])j",
       {"()", "(\"a\")", "(\"x\\\"y\", \"\\\\\")", "(\"\")"}},
  };
}

// Attributes of every data-set type, a nested data set among them.
const char *const EVERY_KIND_ATTRIBUTES =
    "(string \"s\" \"caf\xC3\xA9\")(boolean \"b\" true)(integer \"i\" -3)"
    "(unsigned \"u\" 4000000000)(long \"l\" -9000000000)(double \"d\" nan)"
    "(double \"e\" 0.1)(float \"f\" 0.1)(color \"c\" (1,2,3,4))(coord \"p\" (1.5,-2,0.1))"
    "(size \"z\" (1,2,3))(string-list \"sl\" (\"a\", \"b\"))(integer-list \"il\" (1, -2))"
    "(double-list \"dl\" (0.5, -inf))(dataset \"n\" (integer \"deep\" 1)(dataset \"m\" ))";

std::string everyClassGraph() {
  const std::vector<ClassValues> classes = everyClassValues();
  VmrbBuilder file;
  file.header(3, 2)
      .edges({{0, 1}, {1, 2}})
      .subGraphCount(1)
      .subgraph(1, 0, {{0, 1}}, {{0, 0}})
      .propertyCount(static_cast<std::uint32_t>(classes.size()));
  for (const ClassValues &c : classes)
    file.propertyHead(std::string("p-") + c.type, 0, c.type)
        .bytes(c.nodeDefault)
        .bytes(c.edgeDefault)
        .valueCount(1)
        .nodeRecord(1)
        .bytes(c.nodeValue)
        .valueCount(1)
        .edgeRecord(1)
        .bytes(c.edgeValue);
  return file.attributes(0, EVERY_KIND_ATTRIBUTES).attributes(1, "").data();
}

class VmrbToolJson : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(writeFile(graph.path(), everyClassGraph())); }

  nlohmann::json dump(const std::vector<std::string> &options) {
    std::vector<std::string> args = {"dump", "--json", graph.path()};
    args.insert(args.end(), options.begin(), options.end());
    const ToolRun run = vmrb(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return nlohmann::json::parse(run.out, nullptr, false);
  }

  /// The four values of the root's property of this type, in the order of
  /// ClassValues.
  static nlohmann::json valuesOf(const nlohmann::json &document, const std::string &type) {
    for (const nlohmann::json &property : document["graphs"][0]["properties"])
      if (property["type"] == type)
        return {property["nodeDefault"], property["edgeDefault"], property["nodeValues"]["1"],
                property["edgeValues"]["1"]};
    return nullptr;
  }

  TempFile graph;
};

TEST_F(VmrbToolJson, EveryPropertyClassIsWrittenAsJsonValuesOfItsType) {
  const nlohmann::json document = dump({});
  ASSERT_FALSE(document.is_discarded());
  for (const ClassValues &c : everyClassValues()) {
    const nlohmann::json expected = nlohmann::json::parse(c.typed);
    const nlohmann::json got = valuesOf(document, c.type);
    // -0 and 0 compare equal as numbers; the sign is checked on the text.
    EXPECT_EQ(got, expected) << c.type << ": " << got.dump();
  }
}

TEST_F(VmrbToolJson, TextKeepsEveryValueInItsTypesTextForm) {
  const nlohmann::json document = dump({"--text"});
  ASSERT_FALSE(document.is_discarded());
  for (const ClassValues &c : everyClassValues())
    EXPECT_EQ(valuesOf(document, c.type), nlohmann::json(c.text)) << c.type;
}

TEST_F(VmrbToolJson, RealsAreTheShortestTextThatReadsBack) {
  const ToolRun run = vmrb({"dump", "--json", graph.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  // A float widened to a double would show 0.10000000149011612; a float
  // printed with six digits would lose 16777218.
  for (const char *exact : {"[0.1,-2.5,16777218]", "[0.25,0.5,1e-40]", "\"1\":0.1}",
                            "[\"inf\",-0,1e-300]", "\"value\":0.1}", "[1.5,-2,0.1]"})
    EXPECT_NE(run.out.find(exact), std::string::npos) << exact << " in " << run.out;
  EXPECT_EQ(run.out.find("0.1000000"), std::string::npos) << run.out;
}

TEST_F(VmrbToolJson, AttributesOfEveryKindKeepTheirTypeAndATypedValue) {
  const nlohmann::json typed = dump({})["graphs"][0]["attributes"];
  const nlohmann::json expectedTyped = nlohmann::json::parse(R"j({
    "s": {"type": "string", "value": "caf\u00e9"},
    "b": {"type": "boolean", "value": true},
    "i": {"type": "integer", "value": -3},
    "u": {"type": "unsigned", "value": 4000000000},
    "l": {"type": "long", "value": -9000000000},
    "d": {"type": "double", "value": "nan"},
    "e": {"type": "double", "value": 0.1},
    "f": {"type": "float", "value": 0.1},
    "c": {"type": "color", "value": [1, 2, 3, 4]},
    "p": {"type": "coord", "value": [1.5, -2, 0.1]},
    "z": {"type": "size", "value": [1, 2, 3]},
    "sl": {"type": "string-list", "value": ["a", "b"]},
    "il": {"type": "integer-list", "value": [1, -2]},
    "dl": {"type": "double-list", "value": [0.5, "-inf"]},
    "n": {"type": "dataset", "value": {"deep": {"type": "integer", "value": 1},
                                        "m": {"type": "dataset", "value": {}}}}})j");
  EXPECT_EQ(typed, expectedTyped) << typed.dump(2);

  const nlohmann::json text = dump({"--text"})["graphs"][0]["attributes"];
  const nlohmann::json expectedText = nlohmann::json::parse(R"j({
    "s": {"type": "string", "value": "caf\u00e9"},
    "b": {"type": "boolean", "value": "true"},
    "i": {"type": "integer", "value": "-3"},
    "u": {"type": "unsigned", "value": "4000000000"},
    "l": {"type": "long", "value": "-9000000000"},
    "d": {"type": "double", "value": "nan"},
    "e": {"type": "double", "value": "0.1"},
    "f": {"type": "float", "value": "0.1"},
    "c": {"type": "color", "value": "(1,2,3,4)"},
    "p": {"type": "coord", "value": "(1.5,-2,0.1)"},
    "z": {"type": "size", "value": "(1,2,3)"},
    "sl": {"type": "string-list", "value": "(\"a\", \"b\")"},
    "il": {"type": "integer-list", "value": "(1, -2)"},
    "dl": {"type": "double-list", "value": "(0.5, -inf)"},
    "n": {"type": "dataset", "value": "(integer \"deep\" 1)(dataset \"m\" )"}})j");
  EXPECT_EQ(text, expectedText) << text.dump(2);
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
      {{"check", "--help"}, "Usage: vmrb check [OPTIONS] FILE..."},
      {{"convert", "--help"}, "Usage: vmrb convert [OPTIONS] IN OUT"},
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
      {"dump with an unknown format", {"dump", "--yaml", "x.vmrb"}, "vmrb: unknown option '--yaml'\n"},
      {"dump as text without a format", {"dump", "--text", "x.vmrb"}, "vmrb: --json is required\n"},
      {"check without a file", {"check"}, "vmrb: FILE is required\n"},
      {"two files", {"info", "a.vmrb", "b.vmrb"}, "vmrb: unexpected argument 'b.vmrb'\n"},
      {"unknown option", {"check", "--fast", "a.vmrb"}, "vmrb: unknown option '--fast'\n"},
      {"unknown option before the command", {"--fast", "check", "a.vmrb"},
       "vmrb: unknown option '--fast'\n"},
      {"option without its value", {"plugins", "--plugin-dir"}, "--plugin-dir"},
      {"convert without its output", {"convert", "a.vmrb"}, "vmrb: OUT is required\n"},
      {"three files to convert", {"convert", "a.vmrb", "b.vmrb", "c.vmrb"},
       "vmrb: unexpected argument 'c.vmrb'\n"},
      {"--to on another command", {"check", "--to", "vmrb", "a.vmrb"},
       "vmrb: unknown option '--to'\n"},
  };
  for (const Case &c : cases) {
    const ToolRun run = runTool(c.args);
    EXPECT_EQ(run.status, 2) << c.defect;
    EXPECT_EQ(run.out, "") << c.defect;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.defect << ": " << run.err;
  }
}

TEST(VmrbToolUsage, VersionNamesTheProjectRelease) {
  const ToolRun run = runTool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "vmrb 1.0\n");
  EXPECT_EQ(run.err, "");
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
    EXPECT_EQ(check.out.rfind(path + ": OK: ", 0), 0u) << path;
    const ToolRun dump = vmrb({"dump", "--json", path});
    EXPECT_EQ(dump.status, 0) << path;
    EXPECT_FALSE(nlohmann::json::parse(dump.out, nullptr, false).is_discarded()) << path;
  }
  EXPECT_GT(samples, 0u) << "no samples in " << VMRB_EXAMPLES_DIR;
}

} // namespace
