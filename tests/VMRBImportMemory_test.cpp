// Running out of memory in the middle of an import: a legitimate file whose
// graph does not fit must end the import with a failure that says so, leave
// a graph its owner can release, and never abort the process.
//
// The import runs in a child process under an address-space limit, so that
// the allocations really fail; the child reports to the parent through a
// pipe. Sanitizer builds reserve terabytes of address space for their shadow
// memory and cannot run under such a limit, so they skip this.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/PluginContext.h>
#include "VMRBExportImport.h"
#include "VmrbBuilder.h"

#if defined(__SANITIZE_ADDRESS__)
#define VMRB_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VMRB_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

using namespace vmrbtest;

namespace {

// 1,000 subgraphs, each holding every one of 1,000,000 nodes through one
// range: a few kilobytes that ask for a thousand million memberships.
VmrbBuilder thousandFullSubgraphs() {
  const std::uint32_t nodes = 1000000, subgraphs = 1000;
  VmrbBuilder b;
  b.header(nodes, 0).subGraphCount(subgraphs);
  for (std::uint32_t id = 1; id <= subgraphs; ++id)
    b.subgraph(id, 0, {{0, nodes - 1}}, {});
  b.propertyCount(0);
  for (std::uint32_t id = 0; id <= subgraphs; ++id)
    b.attributes(id, "");
  return b;
}

/// What the child tells the parent: "1" or "0" for the result, the offset,
/// then the reason, separated by new lines.
std::string importInChild(const std::string &path, rlim_t addressSpace) {
  int ends[2];
  if (pipe(ends) != 0)
    return "pipe failed";
  const pid_t child = fork();
  if (child < 0)
    return "fork failed";
  if (child == 0) {
    close(ends[0]);
    const rlimit limit{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &limit);
    vmr::Graph *graph = vmr::newGraph();
    vmr::DataSet parameters;
    parameters.set("file::filename", path);
    bool ok;
    {
      vmr::AlgorithmContext context(graph, &parameters, nullptr);
      VMRBImport importer(&context);
      ok = importer.importGraph();
    }
    // The graph is the host's to release, whatever state the failure left.
    delete graph;
    std::int64_t offset = -1;
    std::string reason;
    parameters.get("import::error::offset", offset);
    parameters.get("import::error::reason", reason);
    const std::string told = std::string(ok ? "1" : "0") + "\n" + std::to_string(offset) + "\n" + reason;
    const ssize_t written = write(ends[1], told.data(), told.size());
    _exit(written == ssize_t(told.size()) ? 0 : 3);
  }
  close(ends[1]);
  std::string told;
  char piece[512];
  for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;)
    told.append(piece, std::size_t(got));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child ended with status " + std::to_string(status) + " after telling: " + told;
  return told;
}

TEST(VMRBImportMemory, AGraphThatDoesNotFitFailsAsOutOfMemory) {
#ifdef VMRB_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space limit";
#endif
  TempFile file;
  ASSERT_TRUE(thousandFullSubgraphs().writeTo(file.path()));
  const std::string told = importInChild(file.path(), rlim_t(3) << 29); // 1.5 GiB
  ASSERT_EQ(told.rfind("0\n", 0), 0u) << told;
  const std::string::size_type reasonAt = told.find('\n', 2);
  ASSERT_NE(reasonAt, std::string::npos) << told;
  const std::string reason = told.substr(reasonAt + 1);
  EXPECT_EQ(reason.rfind("out of memory: reading node range 0 of subgraph ", 0), 0u) << reason;
  // The failure is at the one range of a subgraph record: 16 header bytes,
  // the subgraph count, then records of 24 bytes whose range starts at 12.
  const long long offset = std::stoll(told.substr(2, reasonAt - 2));
  EXPECT_EQ((offset - 16 - 4) % 24, 12) << offset;
}

} // namespace
