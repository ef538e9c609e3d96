// Arbitrary bytes as a pair of CSV tables. Any refusal is fine; a crash, a
// leak, an overflow or a hang is not. The tables are read twice, from
// memory and from a file in pieces of a few bytes, which must agree; a pair
// that is read must write back, the writing must read back as the same
// graph value by value, and writing that again must give the very same
// bytes.
//
// The input: byte 0 holds the options (bits 0-1 the delimiter: ",", ";",
// tab, ","; bit 2 no header row; bit 3 a node table; bits 4-7 the size of
// the pieces of the file read); with a node table, bytes 1-2 its length
// (little-endian), then its bytes; the rest is the edge table.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <vemra/Graph.h>

#include "CsvRecords.h"
#include "FuzzHarness.h"
#include "GraphEquality.h"
#include "TableReader.h"
#include "TableWriter.h"

namespace {

[[noreturn]] void broken(const char *what, const std::string &detail) {
  std::fprintf(stderr, "tables_fuzz: %s: %s\n", what, detail.c_str());
  __builtin_trap();
}

struct Input {
  tables::ReadOptions options;
  bool hasNodes = false;
  std::size_t chunk = 0;
  std::string_view nodes, edges;
};

bool split(const std::uint8_t *data, std::size_t size, Input &input) {
  if (size == 0)
    return false;
  const char delimiters[] = {',', ';', '\t', ','};
  input.options.delimiter = delimiters[data[0] & 3];
  input.options.header = (data[0] & 4) == 0;
  input.hasNodes = (data[0] & 8) != 0;
  input.chunk = 16 + (data[0] >> 4) * 7;
  const char *bytes = reinterpret_cast<const char *>(data) + 1;
  std::size_t rest = size - 1;
  if (input.hasNodes) {
    if (rest < 2)
      return false;
    const std::size_t length = std::size_t(data[1]) | std::size_t(data[2]) << 8;
    bytes += 2;
    rest -= 2;
    if (length > rest)
      return false;
    input.nodes = std::string_view(bytes, length);
    bytes += length;
    rest -= length;
  }
  input.edges = std::string_view(bytes, rest);
  return true;
}

/// A memory file holding the bytes, read from the start.
int memoryFile(std::string_view bytes) {
  const int fd = memfd_create("tables_fuzz", MFD_CLOEXEC);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      lseek(fd, 0, SEEK_SET) != 0)
    broken("no memory file", "");
  return fd;
}

bool readInPieces(const Input &input, vmr::Graph *graph, tables::ReadFailure &failure) {
  const int edgeFd = memoryFile(input.edges);
  const int nodeFd = input.hasNodes ? memoryFile(input.nodes) : -1;
  bool read;
  {
    tables::RecordReader edges(edgeFd, input.options.delimiter, input.chunk);
    std::unique_ptr<tables::RecordReader> nodes;
    if (input.hasNodes)
      nodes = std::make_unique<tables::RecordReader>(nodeFd, input.options.delimiter, input.chunk);
    read = tables::readTables(graph, nodes.get(), "", edges, input.options, nullptr, 0, failure);
  }
  close(edgeFd);
  if (nodeFd >= 0)
    close(nodeFd);
  return read;
}

struct Written {
  std::string nodes, edges;
};

Written written(vmr::Graph &graph, char delimiter, const char *what) {
  std::ostringstream nodes, edges;
  tables::WriteOptions options;
  options.delimiter = delimiter;
  std::string reason;
  if (!tables::writeTables(&nodes, edges, graph, options, nullptr, reason))
    broken(what, reason);
  return {nodes.str(), edges.str()};
}

std::string failureText(bool read, const tables::ReadFailure &failure) {
  return read ? "read" : failure.text() + " at byte " + std::to_string(failure.at.offset);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  vmrbfuzz::silenceHostLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Input input;
  if (!split(data, size, input))
    return 0;
  std::unique_ptr<vmr::Graph> first(vmr::newGraph());
  tables::ReadFailure failure;
  const bool read = tables::readTableBytes(input.edges, input.hasNodes ? &input.nodes : nullptr,
                                           input.options, first.get(), failure);

  std::unique_ptr<vmr::Graph> pieces(vmr::newGraph());
  tables::ReadFailure piecesFailure;
  const bool readPieces = readInPieces(input, pieces.get(), piecesFailure);
  if (failureText(read, failure) != failureText(readPieces, piecesFailure))
    broken("a file read in pieces differs from the bytes read at once",
           failureText(read, failure) + " / " + failureText(readPieces, piecesFailure));
  if (!read)
    return 0;
  const std::string piecesDifference = vmrbcompare::graphDifference(*first, *pieces);
  if (!piecesDifference.empty())
    broken("a file read in pieces gives another graph", piecesDifference);

  const Written once = written(*first, input.options.delimiter, "a graph read does not write");
  std::unique_ptr<vmr::Graph> second(vmr::newGraph());
  tables::ReadOptions ours;
  ours.delimiter = input.options.delimiter;
  const std::string_view onceNodes = once.nodes;
  if (!tables::readTableBytes(once.edges, &onceNodes, ours, second.get(), failure))
    broken("our own tables do not read back", failure.text() + "\n" + once.nodes + "\n----\n" + once.edges);
  const std::string difference = vmrbcompare::graphDifference(*first, *second);
  if (!difference.empty())
    broken("the tables read back hold another graph", difference + "\n" + once.nodes + "\n----\n" + once.edges);
  const Written twice = written(*second, input.options.delimiter, "a graph read back does not write");
  if (twice.nodes != once.nodes || twice.edges != once.edges)
    broken("writing what was read back changes the tables", once.edges + "\n----\n" + twice.edges);
  return 0;
}
