// The two plug-ins' metadata and runs, the node table's file, and the
// factories that register them when the library is loaded.

#include "TablesExportImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <streambuf>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>
#include <vemra/RunRecord.h>

#include "ImportRun.h"
#include "TableReader.h"
#include "TableWriter.h"

namespace tables {

// Works on the text of the path alone. "/data/a.CSV" has 11 characters, its name starts at 6 and
// its dot is at 7, so the 4 characters from the dot on are tested and the result is
// "/data/a.nodes.CSV".
std::string nodeTablePath(const std::string &edgeTablePath) {
  const std::size_t slash = edgeTablePath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = edgeTablePath.rfind('.');
  // The dot must come after the name's first character: a dot in a folder's name does not count,
  // and a file called just ".csv" gets ".csv.nodes.csv".
  if (dot != std::string::npos && dot > nameStart && edgeTablePath.size() - dot == 4) {
    std::string extension = edgeTablePath.substr(dot + 1);
    for (char &c : extension)
      c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "csv")
      return edgeTablePath.substr(0, dot) + ".nodes" + edgeTablePath.substr(dot);
  }
  return edgeTablePath + ".nodes.csv";
}

} // namespace tables

namespace {

const textformats::About IMPORT_ABOUT{"CSV Import", "25/12/2026", {"csv"},
    "Reads a graph from an edge table and its node table in CSV, as a stream"};
const textformats::About EXPORT_ABOUT{"CSV Export", "25/12/2026", {"csv"},
    "Writes a graph as an edge table and a node table in CSV, as a stream"};

const char *const FILENAME_HELP = "<p class=\"help\">The edge table (CSV) to import.</p>";

/// The options of a run, from its data set; false with the reason for one
/// that is no option.
struct RunOptions {
  char delimiter = ',';
  bool header = true;
  std::string nodes;
};

// A null data set or an absent parameter leaves the defaults. The first bad value ends the check,
// when options may already hold earlier ones, so callers use it only on true.
bool readOptions(const vmr::DataSet *run, RunOptions &options, std::string &reason) {
  if (run == nullptr)
    return true;
  if (run->exist(tables::DELIMITER_PARAMETER)) {
    std::string delimiter;
    if (!run->get(tables::DELIMITER_PARAMETER, delimiter) || delimiter.size() != 1 ||
        (delimiter[0] != ',' && delimiter[0] != ';' && delimiter[0] != '\t')) {
      reason = std::string("rejected: ") + tables::DELIMITER_PARAMETER +
               " must be one of \",\", \";\" and a tab, not " + run->valueText(tables::DELIMITER_PARAMETER);
      return false;
    }
    options.delimiter = delimiter[0];
  }
  if (run->exist(tables::HEADER_PARAMETER) && !run->get(tables::HEADER_PARAMETER, options.header)) {
    reason = std::string("rejected: ") + tables::HEADER_PARAMETER + " must be a boolean, not a " +
             run->typeName(tables::HEADER_PARAMETER);
    return false;
  }
  // An empty name is refused because callers take an empty options.nodes to mean that none was
  // given.
  if (run->exist(tables::NODES_PARAMETER) &&
      (!run->get(tables::NODES_PARAMETER, options.nodes) || options.nodes.empty())) {
    reason = std::string("rejected: ") + tables::NODES_PARAMETER + " must name a file";
    return false;
  }
  return true;
}

/// The node table beside the edge table is read when it is there.
bool nodeTableBeside(const std::string &path) {
  struct stat info;
  // Only ENOENT counts as no table. After another error, such as a folder that may not be
  // searched, the name still goes to the reader, instead of the edges being read alone without a
  // word.
  return stat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// --- the node table's file on export --------------------------------------------------

/// Writes straight to a descriptor: the writer hands over a megabyte at a
/// time, so a buffer here would only copy it.
class DescriptorBuffer : public std::streambuf {
public:
  // The descriptor is borrowed: NodeTableFile closes it. No put area is set, so single characters
  // arrive at overflow() and blocks at xsputn().
  explicit DescriptorBuffer(int fd) : fd(fd) {}
  int error = 0;

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char *text, std::streamsize count) override {
    std::streamsize done = 0;
    // write() may take less than it is given: if it takes 600 of 1000 bytes, the next round sends
    // the 400 from text + 600. Once error is set, later calls write nothing and return 0, which
    // the stream sees as a failure.
    while (done < count && error == 0) {
      const ssize_t wrote = ::write(fd, text + done, std::size_t(count - done));
      if (wrote < 0 && errno == EINTR)
        continue;
      // A write of 0 bytes sets no errno, so EIO is recorded, which also ends the loop.
      if (wrote <= 0)
        error = wrote < 0 ? errno : EIO;
      else
        done += wrote;
    }
    return done;
  }

private:
  int fd;
};

/// The node table's file: written as a temporary file beside its place and
/// renamed there only by commit(); removed otherwise.
class NodeTableFile {
public:
  // Runs after success too: commit() sets fd to -1 and clears temporary as it gives each up, so
  // only what is still held is closed and removed.
  ~NodeTableFile() {
    if (fd >= 0)
      ::close(fd);
    if (!temporary.empty())
      ::unlink(temporary.c_str());
  }

  bool open(const std::string &path, std::string &reason) {
    target = path;
    struct stat info;
    // commit() renames over the target, which would replace a device or a pipe by a plain file, so
    // these are refused. A path that does not exist yet passes.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      reason = "the node table " + path + " is no regular file";
      return false;
    }
    const std::size_t slash = path.rfind('/');
    // The temporary file goes in the target's own folder because rename() cannot cross file
    // systems. "n.csv" gives ".", "/n.csv" gives "/" and "out/n.csv" gives "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The short second prefix serves when the first makes too long a name: where the limit is 255
    // bytes, a name of 250 becomes 1 + 250 + 7 = 258. Other errors end the loop at once.
    for (const std::string &prefix : {"." + name, std::string(".csv-nodes")}) {
      std::string pattern = (folder == "/" ? "/" : folder + "/") + prefix + ".XXXXXX";
      fd = mkostemp(&pattern[0], O_CLOEXEC);
      if (fd >= 0) {
        temporary = pattern;
        buffer = std::make_unique<DescriptorBuffer>(fd);
        stream = std::make_unique<std::ostream>(buffer.get());
        return true;
      }
      if (errno != ENAMETOOLONG)
        break;
    }
    reason = "cannot create the node table in " + folder + ": " + std::strerror(errno);
    return false;
  }
  std::ostream &out() { return *stream; }

  /// Puts the table in its place, on disk, with the mode a new file gets.
  bool commit(std::string &reason) {
    stream->flush();
    if (buffer->error != 0 || !*stream) {
      reason = "cannot write the node table " + target + ": " +
               std::strerror(buffer->error != 0 ? buffer->error : EIO);
      return false;
    }
    // The umask can be read only by setting it, so it is set to 0 and put straight back.
    // mkostemp() made the file 0600; with a mask of 022 it becomes 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    // fsync() comes before the rename, so that after a crash the target's name does not stand for
    // a table whose bytes never reached the disk.
    if (fchmod(fd, 0666 & ~mask) != 0 || fsync(fd) != 0) {
      reason = "cannot write the node table " + target + ": " + std::strerror(errno);
      return false;
    }
    const int closed = ::close(fd);
    // Set even when close() fails, so that the destructor does not close the number again.
    fd = -1;
    if (closed != 0 || std::rename(temporary.c_str(), target.c_str()) != 0) {
      reason = "cannot put the node table in place as " + target + ": " + std::strerror(errno);
      return false;
    }
    temporary.clear();
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      // Syncing the folder makes the rename itself last through a crash. The result is not asked,
      // as the table is already in place.
      fsync(dir);
      ::close(dir);
    }
    return true;
  }

private:
  std::string target;
  std::string temporary;
  int fd = -1;
  std::unique_ptr<DescriptorBuffer> buffer;
  std::unique_ptr<std::ostream> stream;
};

} // namespace

// --- the importer -------------------------------------------------------------------

CSVImport::CSVImport(vmr::PluginContext *context) : textformats::TextImport(context, IMPORT_ABOUT) {
  parameters.add<std::string>(vmr::run::FILE_NAME, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

bool CSVImport::recognizes(const std::string &) const { return false; }

bool CSVImport::importGraph() {
  vmr::clearImportRecord(dataSet);
  std::string path;
  RunOptions options;
  tables::ReadFailure failure;
  bool read = false;
  if (textformats::fileToRead(dataSet, path, failure.reason) && readOptions(dataSet, options, failure.reason)) {
    std::string nodes = options.nodes;
    // A table named by the parameter wins and is not looked for here; one beside the edge table is
    // used only if found. An empty name then means the edge table alone.
    if (nodes.empty() && nodeTableBeside(tables::nodeTablePath(path)))
      nodes = tables::nodeTablePath(path);
    textformats::announceLoading(progress, path);
    tables::ReadOptions readOptions;
    readOptions.delimiter = options.delimiter;
    readOptions.header = options.header;
    std::vector<std::string> notes;
    read = tables::readTableFiles(path, nodes, readOptions, graph, progress, failure, &notes);
    vmr::recordImportNotes(*dataSet, notes);
    if (!read)
      textformats::tellIfUnreadable(progress, failure.at.line, failure.reason);
  }
  if (read || dataSet == nullptr)
    return read;
  // A failure in the table of nodes is placed in that table's text.
  if (failure.at.line != 0)
    vmr::recordImportFailure(*dataSet, failure.text(), failure.at.offset, failure.at.line, failure.at.column);
  else
    vmr::recordImportFailure(*dataSet, failure.text());
  return false;
}

// --- the exporter ------------------------------------------------------------------

CSVExport::CSVExport(vmr::PluginContext *context) : textformats::TextExport(context, EXPORT_ABOUT) {}

bool CSVExport::exportGraph(std::ostream &os) {
  namespace run = vmr::run;
  vmr::clearExportRecord(dataSet);
  std::string reason;
  RunOptions options;
  bool written = false;
  if (graph == nullptr) {
    reason = "no graph to write";
  } else if (readOptions(dataSet, options, reason)) {
    std::string nodes = options.nodes;
    std::string output;
    if (nodes.empty() && dataSet != nullptr && dataSet->get(run::FILE_NAME, output) && !output.empty())
      nodes = tables::nodeTablePath(output);
    // Lives until both tables are done, so a failure in a later step has its destructor remove the
    // temporary file.
    NodeTableFile nodeFile;
    tables::WriteOptions writeOptions;
    writeOptions.delimiter = options.delimiter;
    writeOptions.header = options.header;
    // Both tables are written before the node table takes its place, so
    // that a failure leaves the old pair as it was.
    written = (nodes.empty() || nodeFile.open(nodes, reason)) &&
              tables::writeTables(nodes.empty() ? nullptr : &nodeFile.out(), os, *graph, writeOptions,
                                  progress, reason);
    if (written) {
      // Buffered output may fail only when flushed. Asking before commit() keeps a new node table
      // from being put beside an edge table that was not written.
      os.flush();
      if (!os) {
        reason = "the output cannot be written";
        written = false;
      }
    }
    written = written && (nodes.empty() || nodeFile.commit(reason));
  }
  if (!written && dataSet != nullptr)
    vmr::recordExportFailure(*dataSet, reason);
  return written;
}

// The library's factories; their base destructors unregister them at unload.
TEXTFORMATS_LIBRARY_PRIVATE CSVImportFactory CSVImportFactoryInitializer;
TEXTFORMATS_LIBRARY_PRIVATE CSVExportFactory CSVExportFactoryInitializer;
