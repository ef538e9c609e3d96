// The VMRB reader: one pass over the file, front to back, straight into the
// host graph. The file is read through one cursor that knows the file's size
// and its own offset at every byte, so that each read is checked against what
// the file still holds before anything is allocated for it, and so that the
// first problem can be told with its offset.

#include "VMRBExportImport.h"
#include "VMRBFormat.h"
#include "ReadAheadFileBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <new>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/Log.h>
#include <vemra/ProgressReporter.h>
#include <vemra/PropertyTypes.h>
#include <vemra/RunRecord.h>

#include <vemra/PropertyClasses.h>

using vmr::edge;
using vmr::Graph;
using vmr::node;
using vmr::PropertyInterface;
using vmr::StringProperty;

namespace {

const char *const FILENAME_PARAMETER = vmr::run::FILE_NAME;

const char *const FILENAME_HELP =
    R"html(<!DOCTYPE html><html><head><style type="text/css">.body { font-family: "Segoe UI", Candara, "Bitstream Vera Sans", "DejaVu Sans", "Bitstream Vera Sans", "Trebuchet MS", Verdana, "Verdana Ref", sans-serif; }    .paramtable { width: 100%; border: 0px; border-bottom: 1px solid #C9C9C9; padding: 5px; }    .help { font-style: italic; font-size: 90%; }</style></head><body><table border="0" class="paramtable"><tr><td><b>type</b><td>pathname</td></tr></table><p class="help">The file to import.</p></body></html>)html";

using vmrbformat::BLOCK;
using vmrbformat::Header;

/// Nodes per createNodes call: the node count comes from the header alone,
/// so the vector the graph fills is sized for a block, never for the count.
const std::uint32_t NODE_BLOCK = 65536;

/// The notes kept whole; the rest are only counted.
const std::size_t MAX_NOTES = 100;

/// Room kept in the failure's reason from the start, so that running out of
/// memory can still be told without asking for more.
const std::size_t REASON_RESERVE = 512;

const unsigned int NO_ID = 0xFFFFFFFFu;

/// An edge's ends or a range's first and last id: 8 bytes in the file, read
/// as they lie into the vectors that the graph is handed.
typedef std::pair<node, node> EdgeEnds;
typedef std::pair<std::uint32_t, std::uint32_t> IdRange;
static_assert(sizeof(EdgeEnds) == 8 && std::is_standard_layout<EdgeEnds>::value,
              "edge records are read straight into the pair vector");
static_assert(sizeof(IdRange) == 8, "range records are read straight into the range vector");

std::uint32_t decodeU32(const unsigned char *bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

std::string hexByte(unsigned char byte) {
  const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

/// The file as the reader sees it: one input stream, the file's size, the
/// offset reached, and reads that check what remains before they start.
class FileCursor {
public:
  FileCursor(std::streambuf *file, unsigned long long size)
      : buffer(file, size), in(&buffer), size(size) {}
  FileCursor(const FileCursor &) = delete;
  FileCursor &operator=(const FileCursor &) = delete;

  /// The stream the properties and the data sets read from.
  std::istream &stream() { return in; }
  unsigned long long offset() const { return buffer.offset(); }
  /// Whether the reader has met the end of the bytes the file gave.
  bool endHandedOut() const { return buffer.endHandedOut(); }
  /// What the file threw when it was read, if it did.
  std::exception_ptr failure() const { return buffer.failure(); }
  unsigned long long fileSize() const { return size; }
  unsigned long long remaining() const {
    const unsigned long long at = offset();
    return at < size ? size - at : 0;
  }
  bool holds(unsigned long long bytes) const { return bytes <= remaining(); }

  /// Exactly count bytes, or false; nothing is read when fewer remain.
  bool read(void *destination, unsigned long long count) {
    if (!holds(count))
      return false;
    return vmr::readBytes(in, static_cast<char *>(destination), std::streamsize(count));
  }

  bool readU32(std::uint32_t &value) {
    unsigned char bytes[4];
    if (!read(bytes, 4))
      return false;
    value = decodeU32(bytes);
    return true;
  }

private:
  ReadAheadFileBuffer buffer;
  std::istream in;
  unsigned long long size;
};

/// An input stream buffer over bytes that someone else owns: the block of
/// fixed-size value records is decoded where it was read, never copied.
class MemoryView : public std::streambuf {
public:
  MemoryView(char *begin, std::size_t size) { setg(begin, begin, begin + size); }

  /// The next four bytes as a u32, taken where they lie; false, with nothing
  /// taken, when fewer remain.
  bool takeU32(std::uint32_t &value) {
    if (egptr() - gptr() < 4)
      return false;
    value = decodeU32(reinterpret_cast<const unsigned char *>(gptr()));
    gbump(4);
    return true;
  }
};

/// The first thing that went wrong: where, and why.
struct Failure {
  unsigned long long offset = 0;
  std::string reason;
};

/// The record being read, kept up to date as cheaply as the loops allow, so
/// that a failure that arrives as an exception can still say where it was.
struct Place {
  enum Section { HEADER, NODES, EDGES, SUBGRAPHS, RANGES, PROPERTIES, VALUES, ATTRIBUTES };
  Section section = HEADER;
  /// "node" or "edge", for ranges and values.
  const char *kind = "";
  /// Where the record starts.
  unsigned long long at = 0;
  unsigned long long index = 0;
  unsigned long long count = 0;
  /// The subgraph whose ranges are read.
  std::uint32_t owner = 0;
};

// What the reader does differently for the two kinds of elements.

struct NodeKind {
  typedef node Element;
  static const char *name() { return "node"; }
  static unsigned int valueSize(const PropertyInterface &p) { return p.nodeValueSize(); }
  static bool readDefault(PropertyInterface &p, std::istream &is) {
    return p.readNodeDefaultValue(is);
  }
  static bool readValue(PropertyInterface &p, std::istream &is, node n) {
    return p.readNodeValue(is, n);
  }
  static void setAllPath(StringProperty &p, const std::string &path) { p.setAllNodeValue(path); }
  static void setPath(StringProperty &p, node n, const std::string &path) {
    p.setNodeValue(n, path);
  }
  static void addRange(Graph &g, vmr::Iterator<node> *range) { g.addNodesFrom(range); }
  static bool holds(const Graph &g, node n) { return g.containsNode(n); }
};

struct EdgeKind {
  typedef edge Element;
  static const char *name() { return "edge"; }
  static unsigned int valueSize(const PropertyInterface &p) { return p.edgeValueSize(); }
  static bool readDefault(PropertyInterface &p, std::istream &is) {
    return p.readEdgeDefaultValue(is);
  }
  static bool readValue(PropertyInterface &p, std::istream &is, edge e) {
    return p.readEdgeValue(is, e);
  }
  static void setAllPath(StringProperty &p, const std::string &path) { p.setAllEdgeValue(path); }
  static void setPath(StringProperty &p, edge e, const std::string &path) {
    p.setEdgeValue(e, path);
  }
  static void addRange(Graph &g, vmr::Iterator<edge> *range) { g.addEdgesFrom(range); }
  static bool holds(const Graph &g, edge e) { return g.containsEdge(e); }
};

/// One property class a file may name: its type name, and how a graph's
/// local property of that class is found or made.
struct PropertyClass {
  const std::string *typeName;
  PropertyInterface *(*localProperty)(Graph &graph, const std::string &name);
  bool holdsStrings;
};

template <typename P>
PropertyInterface *localPropertyOf(Graph &graph, const std::string &name) {
  return graph.getLocalProperty<P>(name);
}

template <typename... P>
std::array<PropertyClass, sizeof...(P)> propertyClassTable(vmr::PropertyClassList<P...>) {
  return {{{&P::propertyTypename, &localPropertyOf<P>,
            std::is_same<P, StringProperty>::value}...}};
}

/// The classes in the order in which a type name is compared with theirs.
const auto &propertyClasses() {
  static const auto table = propertyClassTable(vmr::PropertyClasses());
  return table;
}

/// The first class whose type name is typeName, or null.
const PropertyClass *propertyClassNamed(const std::string &typeName) {
  for (const PropertyClass &c : propertyClasses())
    if (*c.typeName == typeName)
      return &c;
  return nullptr;
}

/// One import: the sections of the file in file order, each by the function
/// named for it. Every function answers whether the import goes on; the
/// first failure is kept.
class VmrbReader {
public:
  VmrbReader(Graph *graph, vmr::ProgressReporter *progress, std::string bitmapDir)
      : graph(graph), progress(progress), bitmapDir(std::move(bitmapDir)) {}

  /// Reads the file the parameters name; false on the first failure, which
  /// failure() tells. Nothing is thrown: an exception from below, running
  /// out of memory among them, is a failure too.
  bool read(const vmr::DataSet *parameters);
  const Failure &failure() const { return firstFailure; }
  /// Where a successful read stopped: just after the last record's ")".
  unsigned long long endOffset() const { return end; }
  /// The notes on what the file holds that is legal but odd, with a last
  /// line counting those beyond MAX_NOTES.
  std::vector<std::string> notes() const;

private:
  /// read, less the exceptions, which the public read turns into the
  /// failure at the place reached.
  bool readNamedFile(const vmr::DataSet *parameters);
  bool readFile(const std::string &path);
  bool readSections();
  bool readHeader(Header &header);
  bool createNodes();
  bool readEdges();
  bool readSubGraphs();
  bool readSubGraph(std::uint32_t index);
  template <typename Kind>
  bool readRanges(Graph &subGraph, std::uint32_t subGraphId);
  template <typename Kind>
  bool checkRange(const IdRange &range, unsigned long long index, std::uint32_t subGraphId,
                  unsigned long long at);
  bool readProperties();
  bool readProperty(std::uint32_t index, std::uint32_t count);
  template <typename Kind>
  bool readDefault(PropertyInterface &property, StringProperty *path);
  template <typename Kind>
  bool readValues(PropertyInterface &property, StringProperty *path, const Graph *holder);
  template <typename Kind>
  bool readValuesOneByOne(PropertyInterface &property, StringProperty *path,
                          const Graph *holder, std::uint32_t count);
  template <typename Kind>
  bool readValuesInBlocks(PropertyInterface &property, unsigned int valueSize,
                          const Graph *holder, std::uint32_t count);
  /// The checks every value record's id passes: it names an element of the
  /// file, and it is noted when the property's subgraph does not hold it.
  /// Told inline for the common case, a root's value of an existing element.
  template <typename Kind>
  bool checkValueId(std::uint32_t id, const Graph *holder, unsigned long long at,
                    unsigned long long index, std::uint32_t count) {
    return (id < countOf<Kind>() && holder == nullptr) ||
           checkValueIdFully<Kind>(id, holder, at, index, count);
  }
  template <typename Kind>
  bool checkValueIdFully(std::uint32_t id, const Graph *holder, unsigned long long at,
                         unsigned long long index, std::uint32_t count);
  bool readAttributes();

  bool readString(std::string &text, const std::string &what);
  /// The graph of a file's graph id: the root for 0, else a subgraph or null.
  Graph *graphOf(std::uint32_t id) const;
  /// The number of elements of the kind the file has.
  template <typename Kind>
  std::uint32_t countOf() const {
    return std::is_same<Kind, NodeKind>::value ? nodeCount : edgeCount;
  }
  /// Asks the reporter whether to go on, telling it the bytes read so far.
  bool goOn();
  void report(const std::string &message);
  void note(unsigned long long at, const std::string &text);

  bool fail(unsigned long long offset, const std::string &reason);
  bool truncated(unsigned long long offset, const std::string &what) {
    return fail(offset, "truncated: file ends inside " + what);
  }
  bool malformed(unsigned long long offset, const std::string &what) {
    return fail(offset, "malformed: " + what);
  }
  /// A value the property (or the string type) could not read from the file:
  /// the file ended in it, or it is not a value of its type.
  bool badValue(unsigned long long offset, const std::string &what) {
    return file->stream().eof() ? truncated(offset, what)
                                : malformed(offset, what + " cannot be read");
  }
  /// The place reached, in words, without asking for memory.
  void describePlace(char *text, std::size_t size) const;
  /// Out of memory at the place reached; asks for no memory of its own.
  bool outOfMemory();
  /// Another exception at the place reached.
  bool failedWith(const char *what);
  /// When the file stopped giving bytes because a read failed, that is the
  /// failure, whatever the reader made of the missing bytes.
  void blameReadError(const FileDescriptorBuffer &source);

  Graph *const graph;
  vmr::ProgressReporter *const progress;
  /// What the marker of path values stands for in this run.
  const std::string bitmapDir;
  FileCursor *file = nullptr;
  std::uint32_t nodeCount = 0;
  std::uint32_t edgeCount = 0;
  std::uint32_t subGraphCount = 0;
  std::string propertyName; // of the property record being read
  std::uint32_t propertyGraphId = 0;
  Place place;
  Failure firstFailure;
  bool failed = false;
  unsigned long long end = 0;
  std::vector<std::string> keptNotes;
  unsigned long long droppedNotes = 0;
};

bool VmrbReader::fail(unsigned long long offset, const std::string &reason) {
  if (!failed) {
    // Assigned before it counts, so that a reason that cannot be stored
    // leaves the failure to be told by whoever catches that.
    firstFailure.reason = reason;
    firstFailure.offset = offset;
    failed = true;
  }
  return false;
}

void VmrbReader::report(const std::string &message) { vmr::reportToUser(progress, message); }

void VmrbReader::note(unsigned long long at, const std::string &text) {
  if (keptNotes.size() < MAX_NOTES)
    keptNotes.push_back("byte " + std::to_string(at) + ": " + text);
  else
    ++droppedNotes;
}

std::vector<std::string> VmrbReader::notes() const {
  std::vector<std::string> lines = keptNotes;
  if (droppedNotes != 0)
    lines.push_back("... and " + std::to_string(droppedNotes) + " more");
  return lines;
}

bool VmrbReader::goOn() {
  if (progress == nullptr || progress->progress(file->offset(), file->fileSize()))
    return true;
  return fail(file->offset(), "cancelled");
}

Graph *VmrbReader::graphOf(std::uint32_t id) const {
  return id == 0 ? graph : graph->descendantGraph(id);
}

bool VmrbReader::readString(std::string &text, const std::string &what) {
  const unsigned long long at = file->offset();
  std::uint32_t length;
  if (!file->readU32(length))
    return truncated(at, "the length of " + what);
  if (!file->holds(length))
    return fail(at, "truncated: " + what + " is " + std::to_string(length) + " bytes, " +
                        std::to_string(file->remaining()) + " remain");
  text.resize(length);
  if (!file->read(&text[0], length))
    return truncated(at + 4, what);
  return true;
}

void VmrbReader::describePlace(char *text, std::size_t size) const {
  const Place &p = place;
  switch (p.section) {
  case Place::HEADER:
    std::snprintf(text, size, "the header");
    break;
  case Place::NODES:
    std::snprintf(text, size, "node %llu of %llu", p.index, p.count);
    break;
  case Place::EDGES:
    std::snprintf(text, size, "edge %llu of %llu", p.index, p.count);
    break;
  case Place::SUBGRAPHS:
    std::snprintf(text, size, "subgraph record %llu of %llu", p.index, p.count);
    break;
  case Place::RANGES:
    std::snprintf(text, size, "%s range %llu of subgraph %lu", p.kind, p.index,
                  static_cast<unsigned long>(p.owner));
    break;
  case Place::PROPERTIES:
    std::snprintf(text, size, "property record %llu of %llu", p.index, p.count);
    break;
  case Place::VALUES:
    std::snprintf(text, size, "%s value %llu of %llu of property \"%.100s\"", p.kind, p.index,
                  p.count, propertyName.c_str());
    break;
  case Place::ATTRIBUTES:
    std::snprintf(text, size, "attribute record %llu of %llu", p.index, p.count);
    break;
  }
}

bool VmrbReader::outOfMemory() {
  if (failed)
    return false;
  char where[REASON_RESERVE / 2];
  describePlace(where, sizeof where);
  char reason[REASON_RESERVE - 1];
  std::snprintf(reason, sizeof reason, "out of memory: reading %s", where);
  // Fits the room reserved at the start: no allocation.
  firstFailure.reason.assign(reason);
  firstFailure.offset = place.at;
  failed = true;
  return false;
}

bool VmrbReader::failedWith(const char *what) {
  if (failed)
    return false;
  char where[REASON_RESERVE / 2];
  describePlace(where, sizeof where);
  try {
    return fail(place.at, std::string("failed: ") + what + " (reading " + where + ")");
  } catch (...) {
    return outOfMemory();
  }
}

bool VmrbReader::read(const vmr::DataSet *parameters) {
  try {
    firstFailure.reason.reserve(REASON_RESERVE);
    return readNamedFile(parameters);
  } catch (const std::bad_alloc &) {
    file = nullptr;
    return outOfMemory();
  } catch (const std::exception &e) {
    file = nullptr;
    return failedWith(e.what());
  } catch (...) {
    file = nullptr;
    return failedWith("an exception of unknown type");
  }
}

bool VmrbReader::readNamedFile(const vmr::DataSet *parameters) {
  std::string path;
  const bool named = parameters != nullptr && parameters->exist(FILENAME_PARAMETER);
  if (named) {
    parameters->get(FILENAME_PARAMETER, path);
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
      const std::string message = path + ": " + std::strerror(errno);
      report(message);
      return fail(0, "unreadable: " + message);
    }
  }
  if (progress != nullptr) {
    progress->enablePreview(false);
    progress->setMessage("Loading " + path + "...");
  }
  if (!named)
    return fail(0, std::string("unreadable: no ") + FILENAME_PARAMETER + " parameter");
  return readFile(path);
}

// Opened without waiting: a named pipe would otherwise block in open until a
// writer came. The descriptor itself is examined, so that what is read is
// what was judged; only a regular file has a size to believe.
bool VmrbReader::readFile(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return fail(0, "unreadable: " + path + ": " + std::strerror(errno));
  FileDescriptorBuffer source(fd);
  struct stat status;
  if (fstat(fd, &status) != 0)
    return fail(0, "unreadable: " + path + ": " + std::strerror(errno));
  if (!S_ISREG(status.st_mode))
    return fail(0, "unreadable: " + path + " is not a regular file");
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
    return fail(0, "unreadable: " + path + ": " + std::strerror(errno));
  FileCursor cursor(&source, static_cast<unsigned long long>(status.st_size));
  file = &cursor;
  const bool done = readSections();
  if (done)
    end = cursor.offset();
  else
    blameReadError(source);
  file = nullptr;
  return done;
}

void VmrbReader::blameReadError(const FileDescriptorBuffer &source) {
  if (!file->endHandedOut())
    return;
  std::string cause;
  if (source.error() != 0) {
    cause = std::strerror(source.error());
  } else if (file->failure()) {
    try {
      std::rethrow_exception(file->failure());
    } catch (const std::exception &e) {
      cause = e.what();
    } catch (...) {
      cause = "an exception of unknown type";
    }
  } else {
    return;
  }
  firstFailure.offset = file->offset();
  firstFailure.reason = "unreadable: the read failed: " + cause;
}

bool VmrbReader::readSections() {
  Header header;
  return readHeader(header) && createNodes() && readEdges() && readSubGraphs() &&
         readProperties() && readAttributes();
}

bool VmrbReader::readHeader(Header &header) {
  place.section = Place::HEADER;
  if (!file->read(&header, sizeof header))
    return truncated(0, "the header");
  if (header.magicNumber != vmrbformat::MAGIC || header.majorVersion != vmrbformat::MAJOR_VERSION ||
      header.minorVersion != vmrbformat::MINOR_VERSION) {
    report("file is not compatible");
    if (header.magicNumber != vmrbformat::MAGIC)
      return fail(0, "incompatible: not a VMRB file (magic number)");
    return fail(4, "incompatible: version " + std::to_string(header.majorVersion) + "." +
                       std::to_string(header.minorVersion) + ", not 1.0");
  }
  nodeCount = header.nodeCount;
  edgeCount = header.edgeCount;
  return true;
}

// The reader numbers elements as the file does, which only an empty graph
// matches: a graph that holds elements is refused before anything changes.
// Nodes carry no data, so the header alone says how many there are: they are
// made a block at a time, and the graph is the only thing that grows with
// their number. Node ids run to 4294967294, so even the largest count,
// 4294967295, names only valid ids.
bool VmrbReader::createNodes() {
  if (graph == nullptr)
    return fail(file->offset(), "rejected: no graph to fill");
  if (graph->numberOfNodes() != 0 || graph->numberOfEdges() != 0)
    return fail(file->offset(), "rejected: the graph to fill is not empty (" +
                                    std::to_string(graph->numberOfNodes()) + " nodes, " +
                                    std::to_string(graph->numberOfEdges()) + " edges)");
  place.section = Place::NODES;
  place.at = file->offset();
  place.count = nodeCount;
  // What a reservation costs is the graph's own affair: this host keeps nodes
  // as a count, and a host that stores nodes may size its storage once.
  graph->reserveNodeCapacity(nodeCount);
  std::vector<node> added;
  std::uint32_t created = 0;
  do {
    const std::uint32_t block = std::min(nodeCount - created, NODE_BLOCK);
    place.index = created;
    added.assign(block, node());
    graph->createNodes(block, added);
    if (block != 0 && (added.front().id != created || added.back().id != created + block - 1))
      return fail(file->offset(), "rejected: the graph gave the new nodes the ids " +
                                      std::to_string(added.front().id) + " to " +
                                      std::to_string(added.back().id) + ", not " +
                                      std::to_string(created) + " to " +
                                      std::to_string(created + block - 1));
    created += block;
    if (created < nodeCount && !goOn())
      return false;
  } while (created < nodeCount);
  return true;
}

bool VmrbReader::readEdges() {
  place.section = Place::EDGES;
  place.count = edgeCount;
  std::vector<EdgeEnds> ends(std::min(edgeCount, BLOCK));
  std::vector<edge> added;
  for (std::uint32_t first = 0; first < edgeCount;) {
    const std::uint32_t block = std::min(edgeCount - first, BLOCK);
    const unsigned long long at = file->offset();
    place.at = at;
    place.index = first;
    ends.resize(block);
    if (!file->read(ends.data(), block * 8ull)) {
      const unsigned long long whole = file->remaining() / 8;
      return truncated(at + whole * 8, "edge " + std::to_string(first + whole) + " of " +
                                           std::to_string(edgeCount));
    }
    // A block with an end outside the graph is refused whole, before any of
    // its edges exists.
    for (std::uint32_t i = 0; i < block; ++i) {
      const unsigned int ids[2] = {ends[i].first.id, ends[i].second.id};
      for (int end = 0; end < 2; ++end)
        if (ids[end] >= nodeCount)
          return malformed(at + i * 8ull + end * 4,
                           "edge " + std::to_string(first + i) + (end == 0 ? " source " : " target ") +
                               std::to_string(ids[end]) + " >= node count " +
                               std::to_string(nodeCount));
    }
    added.assign(block, edge());
    graph->createEdges(ends, added);
    if (added.front().id != first || added.back().id != first + block - 1)
      return fail(at, "rejected: the graph gave the new edges the ids " +
                          std::to_string(added.front().id) + " to " +
                          std::to_string(added.back().id) + ", not " + std::to_string(first) +
                          " to " + std::to_string(first + block - 1));
    first += block;
    if (!goOn())
      return false;
  }
  return true;
}

bool VmrbReader::readSubGraphs() {
  place.section = Place::SUBGRAPHS;
  place.at = file->offset();
  place.index = 0;
  place.count = 0;
  if (!file->readU32(subGraphCount))
    return truncated(file->offset(), "the subgraph count");
  for (std::uint32_t i = 0; i < subGraphCount; ++i)
    if (!readSubGraph(i))
      return false;
  return true;
}

bool VmrbReader::readSubGraph(std::uint32_t index) {
  const unsigned long long at = file->offset();
  place.section = Place::SUBGRAPHS;
  place.at = at;
  place.index = index;
  place.count = subGraphCount;
  unsigned char ids[8];
  if (!file->read(ids, 8))
    return truncated(at, "subgraph record " + std::to_string(index) + " of " +
                             std::to_string(subGraphCount));
  const std::uint32_t id = decodeU32(ids);
  const std::uint32_t parentId = decodeU32(ids + 4);
  Graph *parent = graphOf(parentId);
  if (parent == nullptr)
    return malformed(at + 4, "subgraph " + std::to_string(id) + " parent " +
                                 std::to_string(parentId) + " names no graph");
  vmr::GraphAbstract *hierarchy = dynamic_cast<vmr::GraphAbstract *>(parent);
  if (hierarchy == nullptr)
    return fail(at, "rejected: graph " + std::to_string(parentId) + " cannot hold subgraphs");
  Graph *subGraph = hierarchy->addSubGraph(id, nullptr, "");
  if (subGraph == nullptr)
    return malformed(at, "subgraph id " + std::to_string(id) + " is 0 or already used");
  return readRanges<NodeKind>(*subGraph, id) && readRanges<EdgeKind>(*subGraph, id);
}

// Range ids name existing elements; a range ending at the invalid id would
// never end.
template <typename Kind>
bool VmrbReader::checkRange(const IdRange &range, unsigned long long index,
                            std::uint32_t subGraphId, unsigned long long at) {
  const auto which = [&] {
    return std::string(Kind::name()) + " range " + std::to_string(index) + " of subgraph " +
           std::to_string(subGraphId);
  };
  if (range.second == NO_ID)
    return malformed(at + 4, which() + " ends at 4294967295");
  const std::uint32_t limit = countOf<Kind>();
  const std::uint32_t highest = std::max(range.first, range.second);
  if (highest >= limit)
    return malformed(at + (range.first >= limit ? 0 : 4),
                     which() + " id " + std::to_string(highest) + " >= " + Kind::name() +
                         " count " + std::to_string(limit));
  return true;
}

template <typename Kind>
bool VmrbReader::readRanges(Graph &subGraph, std::uint32_t subGraphId) {
  const std::string kind = Kind::name();
  std::uint32_t count;
  if (!file->readU32(count))
    return truncated(file->offset(),
                     "the " + kind + " range count of subgraph " + std::to_string(subGraphId));
  place.section = Place::RANGES;
  place.kind = Kind::name();
  place.owner = subGraphId;
  place.count = count;
  std::vector<IdRange> ranges(std::min(count, BLOCK));
  for (std::uint32_t first = 0; first < count;) {
    const std::uint32_t block = std::min(count - first, BLOCK);
    const unsigned long long at = file->offset();
    ranges.resize(block);
    if (!file->read(ranges.data(), block * 8ull)) {
      const unsigned long long whole = file->remaining() / 8;
      return truncated(at + whole * 8, kind + " range " + std::to_string(first + whole) + " of " +
                                           std::to_string(count) + " of subgraph " +
                                           std::to_string(subGraphId));
    }
    for (std::uint32_t i = 0; i < block; ++i) {
      place.at = at + i * 8ull;
      place.index = first + i;
      if (!checkRange<Kind>(ranges[i], first + i, subGraphId, place.at))
        return false;
      RangeIterator<typename Kind::Element> range(ranges[i].first, ranges[i].second);
      Kind::addRange(subGraph, &range);
    }
    first += block;
    if (!goOn())
      return false;
  }
  return true;
}

bool VmrbReader::readProperties() {
  place.section = Place::PROPERTIES;
  place.at = file->offset();
  place.index = 0;
  place.count = 0;
  std::uint32_t count;
  if (!file->readU32(count))
    return truncated(file->offset(), "the property count");
  for (std::uint32_t i = 0; i < count; ++i)
    if (!readProperty(i, count))
      return false;
  return true;
}

bool VmrbReader::readProperty(std::uint32_t index, std::uint32_t count) {
  place.section = Place::PROPERTIES;
  place.at = file->offset();
  place.index = index;
  place.count = count;
  if (!readString(propertyName, "the name of property " + std::to_string(index) + " of " +
                                    std::to_string(count)))
    return false;
  const std::string name = quoted(propertyName);
  const unsigned long long graphAt = file->offset();
  std::uint32_t graphId;
  if (!file->readU32(graphId))
    return truncated(graphAt, "the graph id of property " + name);
  Graph *target = graphOf(graphId);
  if (target == nullptr)
    return malformed(graphAt, "property " + name + " graph " + std::to_string(graphId) +
                                  " names no graph");
  propertyGraphId = graphId;
  const unsigned long long typeAt = file->offset();
  std::string typeName;
  if (!readString(typeName, "the type name of property " + name))
    return false;
  const PropertyClass *propertyClass = propertyClassNamed(typeName);
  if (propertyClass == nullptr)
    return malformed(typeAt, "property " + name + " type " + quoted(typeName) + " is unknown");
  // Path properties hold strings: the path rules have no meaning for another type.
  const bool isPath = vmrbformat::isPathProperty(propertyName);
  if (isPath && !propertyClass->holdsStrings)
    return malformed(typeAt, "path property " + name + " has type " + quoted(typeName) +
                                 ", not " + quoted(StringProperty::propertyTypename));
  PropertyInterface *property = propertyClass->localProperty(*target, propertyName);
  if (property == nullptr) {
    const PropertyInterface *existing = target->localProperty(propertyName);
    return malformed(typeAt, "property " + name + " of graph " + std::to_string(graphId) +
                                 " exists with type " +
                                 quoted(existing ? existing->getTypename() : std::string()) +
                                 ", not " + quoted(typeName));
  }
  StringProperty *path = isPath ? dynamic_cast<StringProperty *>(property) : nullptr;
  if (isPath && path == nullptr)
    return malformed(typeAt, "path property " + name + " is not a string property");
  // The root holds every element; only a subgraph's values are worth a look.
  const Graph *holder = graphId == 0 ? nullptr : target;
  return readDefault<NodeKind>(*property, path) && readDefault<EdgeKind>(*property, path) &&
         readValues<NodeKind>(*property, path, holder) &&
         readValues<EdgeKind>(*property, path, holder);
}

template <typename Kind>
bool VmrbReader::readDefault(PropertyInterface &property, StringProperty *path) {
  const unsigned long long at = file->offset();
  const std::string what =
      std::string("the ") + Kind::name() + " default of property " + quoted(propertyName);
  if (path == nullptr)
    return Kind::readDefault(property, file->stream()) || badValue(at, what);
  std::string value;
  if (!vmr::StringType::readb(file->stream(), value))
    return badValue(at, what);
  Kind::setAllPath(*path, vmrbformat::pathFromFile(value, bitmapDir));
  return true;
}

template <typename Kind>
bool VmrbReader::readValues(PropertyInterface &property, StringProperty *path,
                            const Graph *holder) {
  std::uint32_t count;
  if (!file->readU32(count))
    return truncated(file->offset(), std::string("the ") + Kind::name() +
                                         " value count of property " + quoted(propertyName));
  place.section = Place::VALUES;
  place.kind = Kind::name();
  place.count = count;
  const unsigned int valueSize = Kind::valueSize(property);
  if (valueSize == 0)
    return readValuesOneByOne<Kind>(property, path, holder, count);
  return readValuesInBlocks<Kind>(property, valueSize, holder, count);
}

template <typename Kind>
bool VmrbReader::checkValueIdFully(std::uint32_t id, const Graph *holder, unsigned long long at,
                                   unsigned long long index, std::uint32_t count) {
  const std::uint32_t limit = countOf<Kind>();
  if (id >= limit)
    return malformed(at, std::string(Kind::name()) + " value " + std::to_string(index) + " of " +
                             std::to_string(count) + " of property " + quoted(propertyName) +
                             " names " + Kind::name() + " " + std::to_string(id) + " >= " +
                             Kind::name() + " count " + std::to_string(limit));
  if (holder != nullptr && !Kind::holds(*holder, typename Kind::Element(id)))
    note(at, std::string(Kind::name()) + " " + std::to_string(id) + " has a value of property " +
                 quoted(propertyName) + " of subgraph " + std::to_string(propertyGraphId) +
                 ", which does not hold it");
  return true;
}

template <typename Kind>
bool VmrbReader::readValuesOneByOne(PropertyInterface &property, StringProperty *path,
                                    const Graph *holder, std::uint32_t count) {
  typedef typename Kind::Element Element;
  std::string value;
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned long long at = file->offset();
    place.at = at;
    place.index = i;
    const auto what = [&] {
      return std::string(Kind::name()) + " value " + std::to_string(i) + " of " +
             std::to_string(count) + " of property " + quoted(propertyName);
    };
    std::uint32_t id;
    if (!file->readU32(id))
      return truncated(at, what());
    if (!checkValueId<Kind>(id, holder, at, i, count))
      return false;
    if (path == nullptr) {
      if (!Kind::readValue(property, file->stream(), Element(id)))
        return badValue(at + 4, what());
    } else {
      if (!vmr::StringType::readb(file->stream(), value))
        return badValue(at + 4, what());
      Kind::setPath(*path, Element(id), vmrbformat::pathFromFile(value, bitmapDir));
    }
    if ((i + 1) % BLOCK == 0 && !goOn())
      return false;
  }
  return true;
}

// One read per block of records into one buffer, sized for the largest
// block and reused; each block is decoded through a stream laid over it.
template <typename Kind>
bool VmrbReader::readValuesInBlocks(PropertyInterface &property, unsigned int valueSize,
                                    const Graph *holder, std::uint32_t count) {
  typedef typename Kind::Element Element;
  const unsigned long long recordSize = valueSize + 4ull;
  const auto what = [&](unsigned long long i) {
    return std::string(Kind::name()) + " value " + std::to_string(i) + " of " +
           std::to_string(count) + " of property " + quoted(propertyName);
  };
  std::vector<char> buffer;
  for (std::uint32_t first = 0; first < count;) {
    const std::uint32_t block = std::min(count - first, BLOCK);
    const unsigned long long bytes = block * recordSize;
    const unsigned long long at = file->offset();
    place.at = at;
    place.index = first;
    if (!file->holds(bytes)) {
      const unsigned long long whole = file->remaining() / recordSize;
      return truncated(at + whole * recordSize, what(first + whole));
    }
    if (buffer.empty())
      buffer.resize(std::min(count, BLOCK) * recordSize);
    if (!file->read(buffer.data(), bytes))
      return truncated(at, what(first));
    MemoryView view(buffer.data(), bytes);
    std::istream records(&view);
    for (std::uint32_t i = 0; i < block; ++i) {
      const unsigned long long recordAt = at + i * recordSize;
      place.at = recordAt;
      place.index = first + i;
      std::uint32_t id;
      if (!view.takeU32(id))
        return malformed(recordAt, what(first + i) + " is out of place");
      if (!checkValueId<Kind>(id, holder, recordAt, first + i, count))
        return false;
      if (!Kind::readValue(property, records, Element(id)))
        return malformed(recordAt + 4, what(first + i) + " cannot be read");
    }
    first += block;
    if (!goOn())
      return false;
  }
  return true;
}

bool VmrbReader::readAttributes() {
  const unsigned long long records = subGraphCount + 1ull;
  place.section = Place::ATTRIBUTES;
  place.count = records;
  for (unsigned long long i = 0; i < records; ++i) {
    const std::string which =
        "attribute record " + std::to_string(i) + " of " + std::to_string(records);
    const unsigned long long at = file->offset();
    place.at = at;
    place.index = i;
    std::uint32_t graphId;
    if (!file->readU32(graphId))
      return truncated(at, which);
    Graph *owner = graphOf(graphId);
    if (owner == nullptr)
      return malformed(at, which + " graph " + std::to_string(graphId) + " names no graph");
    vmr::DataSet::ReadFailure why;
    if (!vmr::DataSet::read(file->stream(), owner->mutableAttributes(), &why)) {
      const unsigned long long problemAt = at + 4 + why.offset;
      if (file->stream().eof())
        return fail(problemAt, "truncated: " + which + ": " + why.reason);
      return malformed(problemAt, which + ": " + why.reason);
    }
    const unsigned long long closeAt = file->offset();
    unsigned char close;
    if (!file->read(&close, 1))
      return truncated(closeAt, "the \")\" of " + which);
    if (close != ')')
      return malformed(closeAt, which + " ends with byte " + hexByte(close) + ", not \")\"");
  }
  return true;
}

} // namespace

VMRBImport::VMRBImport(vmr::PluginContext *context) : vmr::ImportModule(context) {
  parameters.add<std::string>(FILENAME_PARAMETER, FILENAME_HELP, "", true, vmr::IN_PARAM);
}

VMRBImport::~VMRBImport() {}

std::string VMRBImport::icon() const { return ":/vmrb/vmrb_icon.png"; }
std::string VMRBImport::category() const { return vmr::IMPORT_CATEGORY; }
std::string VMRBImport::name() const { return "VMRB Import"; }
std::string VMRBImport::group() const { return "File"; }
std::string VMRBImport::author() const { return "The VMRB Import developers"; }
std::string VMRBImport::date() const { return "13/07/2012"; }
std::string VMRBImport::info() const { return "Reads a graph in Vemra binary format"; }
std::string VMRBImport::release() const { return "1.0"; }
std::string VMRBImport::vemraRelease() const { return "4.5"; }
std::list<std::string> VMRBImport::fileExtensions() const { return {"vmrb"}; }

bool VMRBImport::recognizes(const std::string &head) const {
  return head.size() >= 4 &&
         decodeU32(reinterpret_cast<const unsigned char *>(head.data())) == vmrbformat::MAGIC;
}

namespace {

void recordOutcome(vmr::DataSet &run, const VmrbReader &reader, bool done) {
  vmr::recordImportNotes(run, reader.notes());
  if (done)
    vmr::recordImportEnd(run, reader.endOffset());
  else
    vmr::recordImportFailure(run, reader.failure().reason, reader.failure().offset);
}

} // namespace

// Nothing leaves importGraph as an exception: the reader turns what is thrown
// while it reads into its failure, and what is thrown around it (building the
// reader, recording the outcome) only makes the result false.
bool VMRBImport::importGraph() {
  try {
    vmr::clearImportRecord(dataSet);
    VmrbReader reader(graph, progress, vmr::bitmapDirOf(dataSet));
    const bool done = reader.read(dataSet);
    if (dataSet != nullptr)
      recordOutcome(*dataSet, reader, done);
    return done;
  } catch (...) {
    return false;
  }
}
