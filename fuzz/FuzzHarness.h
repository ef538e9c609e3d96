#ifndef VMRB_FUZZ_FUZZHARNESS_H
#define VMRB_FUZZ_FUZZHARNESS_H

// What the fuzz targets do with one input, shared with the tests that replay
// their findings, so that a regression test runs exactly the code that
// crashed. Every entry takes arbitrary bytes; a broken invariant answers
// false (the fuzz targets turn that into a crash), a memory fault is the
// sanitizers' to catch.
//
// The importer is reached as a host reaches it, through the plug-in runner
// and the registry, so the same code serves a fuzzer linked with the
// plug-in's objects and a test that has loaded the plug-in library.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ImportModule.h>
#include <vemra/Log.h>
#include <vemra/Plugin.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/PluginRunner.h>
#include <vemra/ProgressReporter.h>
#include <vemra/PropertyInterface.h>
#include <vemra/PropertyTypes.h>
#include "ValueChecks.h"

namespace vmrbfuzz {

/// The importer's registered name.
inline const char *importerName() { return "VMRB Import"; }

/// A run of the VMRB plug-ins, whatever a file is named.
inline vmr::RunOptions vmrbOptions() {
  vmr::RunOptions options;
  options.format = "vmrb";
  return options;
}

/// Imports the file at path into graph through the runner with the VMRB
/// plug-ins; true when the importer accepted it.
inline bool importInto(const std::string &path, vmr::Graph &graph) {
  vmr::RunOptions options = vmrbOptions();
  options.into = &graph;
  return vmr::importFile(path, options).succeeded;
}

/// The most nodes the harness lets a file announce. Nodes carry no data, so a
/// 16-byte header may ask for four billion of them; a host refuses a graph
/// larger than its memory before it imports, and so does the harness.
constexpr std::uint32_t MAX_NODE_COUNT = 1000000;

/// The cap of the import fuzz target. Adding a subgraph's range costs a step
/// per id it names, so a file of r ranges over n nodes takes r * n steps: with
/// a million nodes a few kilobytes of ranges keep one input busy for minutes,
/// which is the format's nature, not a fault, and would only slow the search.
constexpr std::uint32_t FUZZ_NODE_COUNT = 65536;

/// Whether a host would hand these bytes to the importer: true unless they
/// hold a whole header whose node count exceeds cap. A short or foreign
/// header is the importer's to refuse.
inline bool withinNodeCap(const std::uint8_t *data, std::size_t size,
                          std::uint32_t cap = MAX_NODE_COUNT) {
  if (size < 12)
    return true;
  const std::uint32_t nodeCount = std::uint32_t(data[8]) | std::uint32_t(data[9]) << 8 |
                                  std::uint32_t(data[10]) << 16 | std::uint32_t(data[11]) << 24;
  return nodeCount <= cap;
}

/// Swallows the error and warning lines of refused inputs, so a fuzz run's
/// log holds only what matters.
class NullBuffer : public std::streambuf {
protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

inline void silenceHostLogs() {
  static NullBuffer buffer;
  static std::ostream sink(&buffer);
  vmr::setErrorStream(&sink);
  vmr::setWarningStream(&sink);
}

/// A file whose bytes are replaced for every input: an anonymous memory file
/// named through /proc/self/fd, so nothing touches a disk and parallel fuzz
/// workers never share one, or (onDisk, or when there is no memory file) a
/// temporary file of this process.
class InputFile {
public:
  explicit InputFile(bool onDisk = false) {
    fd = onDisk ? -1 : memfd_create("vmrb-fuzz-input", 0);
    if (fd >= 0) {
      path = "/proc/self/fd/" + std::to_string(fd);
      return;
    }
    char pattern[] = "/tmp/vmrb-fuzz-XXXXXX";
    fd = mkstemp(pattern);
    if (fd >= 0) {
      path = pattern;
      unlinkAtExit = true;
    }
  }
  ~InputFile() {
    if (fd >= 0)
      close(fd);
    if (unlinkAtExit)
      unlink(path.c_str());
  }
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  /// The path of a file holding exactly these bytes; empty when that fails.
  const std::string &hold(const std::uint8_t *data, std::size_t size) {
    static const std::string none;
    if (fd < 0 || ftruncate(fd, 0) != 0)
      return none;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
      if (n <= 0)
        return none;
      done += std::size_t(n);
    }
    return path;
  }

  /// The same, with the bytes taken out of a pipe as they come, the way a
  /// host spools its standard input into a file before it imports that.
  const std::string &spool(const std::uint8_t *data, std::size_t size);

private:
  int fd = -1;
  std::string path;
  bool unlinkAtExit = false;
};

/// The read end of a pipe holding (the first 64 KiB of) some bytes, named
/// through /proc/self/fd. The write end stays open while the object lives:
/// opening a pipe whose writers are gone blocks, and the importer must be
/// free to open the path. A reader that waited for more than the pipe holds
/// would therefore hang, which the fuzzer reports as a timeout.
class InputPipe {
public:
  InputPipe(const std::uint8_t *data, std::size_t size) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
      return;
    readEnd = ends[0];
    writeEnd = ends[1];
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = write(writeEnd, data + done, size - done);
      if (n <= 0)
        break; // the pipe is full: what it holds will do
      done += std::size_t(n);
    }
    path = "/proc/self/fd/" + std::to_string(readEnd);
  }
  ~InputPipe() {
    if (readEnd >= 0)
      close(readEnd);
    if (writeEnd >= 0)
      close(writeEnd);
  }
  InputPipe(const InputPipe &) = delete;
  InputPipe &operator=(const InputPipe &) = delete;

  /// Empty when no pipe could be made.
  const std::string &name() const { return path; }

private:
  int readEnd = -1;
  int writeEnd = -1;
  std::string path;
};

inline const std::string &InputFile::spool(const std::uint8_t *data, std::size_t size) {
  static const std::string none;
  int ends[2];
  if (fd < 0 || ftruncate(fd, 0) != 0 || pipe2(ends, O_CLOEXEC) != 0)
    return none;
  // One piece at a time through the pipe, so that neither end waits.
  const std::size_t PIECE = 4096;
  char piece[PIECE];
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    const std::size_t n = std::min(PIECE, size - done);
    ok = write(ends[1], data + done, n) == ssize_t(n) && read(ends[0], piece, n) == ssize_t(n) &&
         pwrite(fd, piece, n, off_t(done)) == ssize_t(n);
    done += n;
  }
  close(ends[0]);
  close(ends[1]);
  return ok ? path : none;
}

/// Reads back what an import built, as a host showing the graph would: every
/// graph's attributes, and each local property's defaults and (a bounded
/// number of) non-default values in text form. Faults in the built structure
/// surface here under the sanitizers.
inline void readBack(vmr::Graph &root) {
  const unsigned int VALUES_PER_PROPERTY = 64;
  std::vector<vmr::Graph *> pending(1, &root);
  std::ostringstream sink;
  while (!pending.empty()) {
    vmr::Graph *g = pending.back();
    pending.pop_back();
    for (vmr::Graph *sub : g->subGraphs())
      pending.push_back(sub);
    vmr::DataSet::write(sink, g->getAttributes());
    for (const std::string &name : g->localPropertyNames()) {
      vmr::PropertyInterface *p = g->localProperty(name);
      if (p == nullptr)
        continue;
      sink << p->getNodeDefaultStringValue() << p->getEdgeDefaultStringValue();
      std::unique_ptr<vmr::Iterator<vmr::node>> nodes(p->getNonDefaultValuatedNodes(g));
      for (unsigned int i = 0; i < VALUES_PER_PROPERTY && nodes->hasNext(); ++i)
        sink << p->getNodeStringValue(nodes->next());
      std::unique_ptr<vmr::Iterator<vmr::edge>> edges(p->getNonDefaultValuatedEdges(g));
      for (unsigned int i = 0; i < VALUES_PER_PROPERTY && edges->hasNext(); ++i)
        sink << p->getEdgeStringValue(edges->next());
    }
  }
}

enum class ImportOutcome {
  /// The harness did not run the importer: too many nodes, or no file.
  Refused,
  /// importGraph answered false.
  Failed,
  /// importGraph answered true.
  Imported,
  /// importGraph answered true, but for a pipe, or (when checked) what it
  /// built disagrees with itself.
  Inconsistent,
};

/// How the bytes reach the importer.
enum class InputWay {
  /// An anonymous memory file, named through /proc/self/fd.
  MemoryFile,
  /// A temporary file on disk.
  RegularFile,
  /// The read end of a pipe: not a file, which the importer must refuse.
  Pipe,
  /// A pipe spooled into a temporary file, as a host reads standard input.
  SpooledPipe,
};

/// What a caller may ask of one import besides its outcome.
struct ImportRun {
  std::uint32_t nodeCap = MAX_NODE_COUNT;
  InputWay way = InputWay::MemoryFile;
  /// Whether every property of the imported graph must agree with itself
  /// (importedGraphAgrees).
  bool checkValues = false;
  /// Called with the root graph after the import, before it is destroyed.
  std::function<void(vmr::Graph &)> inspect;
  /// Set on failure: the importer's account of the first problem.
  std::string reason;
};

/// Imports the bytes into a fresh root graph through the registered
/// importer, then reads back what was built and destroys it all.
inline ImportOutcome importBytes(const std::uint8_t *data, std::size_t size,
                                 ImportRun *run = nullptr) {
  if (!withinNodeCap(data, size, run != nullptr ? run->nodeCap : MAX_NODE_COUNT))
    return ImportOutcome::Refused;
  const InputWay way = run != nullptr ? run->way : InputWay::MemoryFile;
  static InputFile memoryFile;
  static InputFile diskFile(true);
  std::unique_ptr<InputPipe> pipe;
  std::string path;
  if (way == InputWay::MemoryFile)
    path = memoryFile.hold(data, size);
  else if (way == InputWay::RegularFile)
    path = diskFile.hold(data, size);
  else if (way == InputWay::SpooledPipe)
    path = diskFile.spool(data, size);
  else {
    pipe.reset(new InputPipe(data, size));
    path = pipe->name();
  }
  if (path.empty())
    return ImportOutcome::Refused;
  // The harness keeps the graph a failed import built, to walk it too.
  std::unique_ptr<vmr::Graph> root(vmr::newGraph());
  vmr::RunOptions options = vmrbOptions();
  options.into = root.get();
  const vmr::RunResult result = vmr::importFile(path, options);
  if (result.plugin.empty())
    return ImportOutcome::Refused;
  const bool imported = result.succeeded;
  if (run != nullptr && !imported)
    run->reason = result.reason;
  readBack(*root);
  if (run != nullptr && run->inspect)
    run->inspect(*root);
  if (!imported)
    return ImportOutcome::Failed;
  if (way == InputWay::Pipe || (run != nullptr && run->checkValues && !importedGraphAgrees(*root)))
    return ImportOutcome::Inconsistent;
  return ImportOutcome::Imported;
}

inline ImportOutcome importBytes(const std::string &bytes, ImportRun *run = nullptr) {
  return importBytes(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(), run);
}

/// The way a fuzz input reaches the importer: picked by the header's
/// reserved field, which the importer does not read, so that each input
/// always takes the same way and a seed written with 0 there (as writers
/// do) goes through a memory file.
inline InputWay inputWayOf(const std::uint8_t *data, std::size_t size) {
  if (size < 8)
    return InputWay::MemoryFile;
  switch (data[6] & 3) {
  case 1:
    return InputWay::RegularFile;
  case 2:
    return InputWay::Pipe;
  case 3:
    return InputWay::SpooledPipe;
  default:
    return InputWay::MemoryFile;
  }
}

/// What the import fuzz target runs for one input; Inconsistent is a fault.
inline ImportOutcome fuzzImport(const std::uint8_t *data, std::size_t size) {
  ImportRun run;
  run.nodeCap = FUZZ_NODE_COUNT;
  run.way = inputWayOf(data, size);
  run.checkValues = true;
  return importBytes(data, size, &run);
}

/// DataSet::read over the bytes; when it succeeds, it must have stopped on
/// the ")" that closes the record, and the set written and read back (closed
/// by such a ")") must come back whole: the same entries with the very same
/// values (identical: a NaN is the same NaN), written again to the same
/// text.
inline bool dataSetRoundTrips(const std::uint8_t *data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
  vmr::DataSet first;
  if (!vmr::DataSet::read(in, first))
    return true;
  if (in.peek() != ')')
    return false;
  std::ostringstream written;
  vmr::DataSet::write(written, first);
  std::istringstream again(written.str() + ")");
  vmr::DataSet second;
  if (!vmr::DataSet::read(again, second))
    return false;
  std::ostringstream rewritten;
  vmr::DataSet::write(rewritten, second);
  return identical(first, second) && rewritten.str() == written.str();
}

/// One type class's text readers over a text: fromString over the whole of
/// it and read over a stream on it. Whatever either accepts must be written
/// as a text that reads again to the very same value (identical), which is
/// written again to the same text.
template <typename TypeClass>
bool textRoundTrips(const std::string &text) {
  typedef typename TypeClass::RealType Value;
  Value parsed = TypeClass::defaultValue();
  if (TypeClass::fromString(parsed, text)) {
    const std::string written = TypeClass::toString(parsed);
    Value again = TypeClass::defaultValue();
    if (!TypeClass::fromString(again, written) || !identical(again, parsed) ||
        TypeClass::toString(again) != written)
      return false;
  }
  std::istringstream in(text);
  Value read = TypeClass::defaultValue();
  if (TypeClass::read(in, read)) {
    std::ostringstream out;
    TypeClass::write(out, read);
    std::istringstream back(out.str());
    Value again = TypeClass::defaultValue();
    if (!TypeClass::read(back, again) || !identical(again, read))
      return false;
    std::ostringstream rewritten;
    TypeClass::write(rewritten, again);
    if (rewritten.str() != out.str())
      return false;
  }
  return true;
}

/// The value type chosen by the first byte, over the text of the rest.
inline bool valueTextRoundTrips(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return true;
  const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  switch (data[0] % 13) {
  case 0:
    return textRoundTrips<vmr::BooleanType>(text);
  case 1:
    return textRoundTrips<vmr::ColorType>(text);
  case 2:
    return textRoundTrips<vmr::StringType>(text);
  case 3:
    return textRoundTrips<vmr::StringVectorType>(text);
  case 4:
    return textRoundTrips<vmr::BooleanVectorType>(text);
  case 5:
    return textRoundTrips<vmr::IntegerVectorType>(text);
  case 6:
    return textRoundTrips<vmr::DoubleVectorType>(text);
  case 7:
    return textRoundTrips<vmr::CoordVectorType>(text);
  case 8:
    return textRoundTrips<vmr::ColorVectorType>(text);
  case 9:
    return textRoundTrips<vmr::DoubleType>(text);
  case 10:
    return textRoundTrips<vmr::IntegerType>(text);
  case 11:
    return textRoundTrips<vmr::PointType>(text);
  default:
    return textRoundTrips<vmr::EdgeSetType>(text);
  }
}

} // namespace vmrbfuzz

// --- the round trip through the exporter ---

#include <vemra/ExportModule.h>
#include "GraphEquality.h"


namespace vmrbfuzz {

/// The bitmap directory of a round trip: one that the marker's bytes can
/// run into, so that paths where the two meet are tried too.
inline const char *roundTripBitmapDir() { return "/bitmaps/VemraBitmapDir"; }

/// A round trip's runs: the VMRB plug-ins with the round trip's bitmap folder.
inline vmr::RunOptions roundTripOptions() {
  vmr::RunOptions options = vmrbOptions();
  options.bitmapDirGiven = true;
  options.bitmapDir = roundTripBitmapDir();
  return options;
}

/// Imports the file at path into graph through the runner, as a round trip does.
inline bool roundTripImport(const std::string &path, vmr::Graph &graph) {
  vmr::RunOptions options = roundTripOptions();
  options.into = &graph;
  return vmr::importFile(path, options).succeeded;
}

/// Writes graph through the runner, as a round trip does; false with the
/// exporter's reason when it fails.
inline bool roundTripExport(vmr::Graph &graph, std::string &bytes, std::string &reason) {
  std::ostringstream out;
  const vmr::RunResult result = vmr::exportGraph(graph, out, roundTripOptions());
  if (!result.succeeded)
    reason = result.reason;
  bytes = out.str();
  return result.succeeded;
}

/// What the round-trip fuzz target runs for one input: bytes the importer
/// accepts are exported, the export imported again and exported again. The
/// second graph must hold the first one, value by value, and the second
/// export must be the first one byte for byte. false, with what went wrong
/// in problem, when either fails.
inline bool roundTrips(const std::uint8_t *data, std::size_t size, std::string *problem = nullptr) {
  std::string local;
  std::string &why = problem != nullptr ? *problem : local;
  if (!withinNodeCap(data, size, FUZZ_NODE_COUNT))
    return true;
  static InputFile input;
  const std::string &path = input.hold(data, size);
  std::unique_ptr<vmr::Graph> first(vmr::newGraph());
  if (path.empty() || !roundTripImport(path, *first))
    return true;
  std::string written, reason;
  if (!roundTripExport(*first, written, reason)) {
    why = "the export failed: " + reason;
    return false;
  }
  const std::string &again = input.hold(reinterpret_cast<const std::uint8_t *>(written.data()),
                                        written.size());
  std::unique_ptr<vmr::Graph> second(vmr::newGraph());
  if (again.empty() || !roundTripImport(again, *second)) {
    why = "the export does not import";
    return false;
  }
  why = vmrbcompare::graphDifference(*first, *second);
  if (!why.empty())
    return false;
  std::string rewritten;
  if (!roundTripExport(*second, rewritten, reason)) {
    why = "the second export failed: " + reason;
    return false;
  }
  if (rewritten != written) {
    why = "the second export differs from the first";
    return false;
  }
  return true;
}

} // namespace vmrbfuzz

#endif
