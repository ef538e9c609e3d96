// The VMRB reader: one pass over the file, front to back, straight into the
// host graph. The file is read through one cursor that knows the file's size
// and its own offset at every byte, so that each read is checked against what
// the file still holds before anything is allocated for it, and so that the
// first problem can be told with its offset.

#include "VMRBExportImport.h"
#include "ReadAheadFileBuffer.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DataSet.h"
#include "Graph.h"
#include "GraphAbstract.h"
#include "Log.h"
#include "ProgressReporter.h"
#include "PropertyTypes.h"
#include "Vemra.h"

#include "BooleanProperty.h"
#include "BooleanVectorProperty.h"
#include "ColorProperty.h"
#include "ColorVectorProperty.h"
#include "CoordVectorProperty.h"
#include "DoubleProperty.h"
#include "DoubleVectorProperty.h"
#include "GraphProperty.h"
#include "IntegerProperty.h"
#include "IntegerVectorProperty.h"
#include "LayoutProperty.h"
#include "SizeProperty.h"
#include "SizeVectorProperty.h"
#include "StringProperty.h"
#include "StringVectorProperty.h"

using vmr::edge;
using vmr::Graph;
using vmr::node;
using vmr::PropertyInterface;
using vmr::StringProperty;

namespace {

const char *const FILENAME_PARAMETER = "file::filename";

const char *const FILENAME_HELP =
    R"html(<!DOCTYPE html><html><head><style type="text/css">.body { font-family: "Segoe UI", Candara, "Bitstream Vera Sans", "DejaVu Sans", "Bitstream Vera Sans", "Trebuchet MS", Verdana, "Verdana Ref", sans-serif; }    .paramtable { width: 100%; border: 0px; border-bottom: 1px solid #C9C9C9; padding: 5px; }    .help { font-style: italic; font-size: 90%; }</style></head><body><table border="0" class="paramtable"><tr><td><b>type</b><td>pathname</td></tr></table><p class="help">The file to import.</p></body></html>)html";

// importGraph() clears both keys at the start and sets them only when the import fails, so their
// presence after a call means that this call failed.
const char *const ERROR_OFFSET_KEY = "import::error::offset";
const char *const ERROR_REASON_KEY = "import::error::reason";

const std::uint32_t VMRB_MAGIC = 0x22794C1B;
// Both numbers must match exactly: readHeader() turns away a lower or higher minor version too.
// Its message spells out "not 1.0" as plain text, so it has to change together with these
// constants.
const std::uint8_t VMRB_MAJOR = 1;
const std::uint8_t VMRB_MINOR = 0;

/// Records per read: edges, ranges and fixed-size values alike.
const unsigned int BLOCK = 1000;

/// Stands for the host's bitmap directory in the paths of path properties.
const std::string BITMAP_DIR_MARKER = "VemraBitmapDir/";

const unsigned int NO_ID = 0xFFFFFFFFu;

/// The 16 bytes that open a file, as they lie in it.
struct Header {
  std::uint32_t magicNumber;
  std::uint8_t majorVersion;
  std::uint8_t minorVersion;
  std::uint16_t reserved;
  std::uint32_t nodeCount;
  std::uint32_t edgeCount;
};
// The fields add up to 4 + 1 + 1 + 2 + 4 + 4 = 16 bytes with no padding between them. Adding or
// reordering a field would move the later ones away from their bytes in the file.
static_assert(sizeof(Header) == 16, "the header is read as one 16-byte image");

/// An edge's ends or a range's first and last id: 8 bytes in the file, read
/// as they lie into the vectors that the graph is handed.
typedef std::pair<node, node> EdgeEnds;
typedef std::pair<std::uint32_t, std::uint32_t> IdRange;
static_assert(sizeof(EdgeEnds) == 8 && std::is_standard_layout<EdgeEnds>::value,
              "edge records are read straight into the pair vector");
static_assert(sizeof(IdRange) == 8, "range records are read straight into the range vector");

// Builds the value with the lowest byte first on a host of either byte order: the bytes 01 02 00
// 00 give 1 + 2 * 256 = 513. Each byte is widened before its shift, since shifting a plain int by
// 24 could run into the sign bit.
std::uint32_t decodeU32(const unsigned char *bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// The high four bits pick the first digit and the low four the second, so the byte 41 becomes
// 0x29. The unsigned parameter keeps both indexes within 0 to 15.
std::string hexByte(unsigned char byte) {
  const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

/// The file as the reader sees it: one input stream, the file's size, the
/// offset reached, and reads that check what remains before they start.
class FileCursor {
public:
  // The stream is built on the address of buffer, so buffer has to stay declared before in. The
  // same size limits how much buffer reads from the file and what remaining() counts down from.
  FileCursor(std::streambuf *file, unsigned long long size)
      : buffer(file, size), in(&buffer), size(size) {}
  FileCursor(const FileCursor &) = delete;
  FileCursor &operator=(const FileCursor &) = delete;

  /// The stream the properties and the data sets read from.
  std::istream &stream() { return in; }
  unsigned long long offset() const { return buffer.offset(); }
  unsigned long long fileSize() const { return size; }
  unsigned long long remaining() const {
    // An offset at or past the size gives 0; the unsigned subtraction would otherwise wrap to a
    // huge number and holds() would accept requests the file cannot meet.
    const unsigned long long at = offset();
    return at < size ? size - at : 0;
  }
  bool holds(unsigned long long bytes) const { return bytes <= remaining(); }

  /// Exactly count bytes, or false; nothing is read when fewer remain.
  bool read(void *destination, unsigned long long count) {
    // A read refused here leaves the offset where it was, so callers can use offset() and
    // remaining() afterwards to say where the missing record starts.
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
    // Works on the get area directly, so taking an id moves the same position that a stream over
    // this view reads values from. That is what lets ids and values alternate in
    // readValuesInBlocks().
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

// What the reader does differently for the two kinds of elements.

struct NodeKind {
  // NodeKind and EdgeKind offer the same static members, so one template can serve both kinds and
  // picks the node or edge calls at compile time. A member that a shared template calls is needed
  // in both.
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
};

/// One property class a file may name: its type name, and how a graph's
/// local property of that class is found or made.
struct PropertyClass {
  const std::string *typeName;
  // Gives null when the name is already taken by a local property of another type; readProperty()
  // turns that into an error.
  PropertyInterface *(*localProperty)(Graph &graph, const std::string &name);
  bool holdsStrings;
};

template <typename P>
PropertyInterface *localPropertyOf(Graph &graph, const std::string &name) {
  return graph.getLocalProperty<P>(name);
}

// Expands to one entry for each listed class, in list order. The array's length follows from the
// list, so the 15 written in propertyClasses() must match it or the code does not compile.
template <typename... P>
std::array<PropertyClass, sizeof...(P)> propertyClassTable() {
  return {{{&P::propertyTypename, &localPropertyOf<P>,
            std::is_same<P, StringProperty>::value}...}};
}

/// The classes in the order in which a type name is compared with theirs.
const std::array<PropertyClass, 15> &propertyClasses() {
  static const std::array<PropertyClass, 15> table =
      propertyClassTable<vmr::GraphProperty, vmr::DoubleProperty, vmr::LayoutProperty,
                         vmr::SizeProperty, vmr::ColorProperty, vmr::IntegerProperty,
                         vmr::BooleanProperty, vmr::StringProperty, vmr::SizeVectorProperty,
                         vmr::ColorVectorProperty, vmr::CoordVectorProperty,
                         vmr::DoubleVectorProperty, vmr::IntegerVectorProperty,
                         vmr::BooleanVectorProperty, vmr::StringVectorProperty>();
  return table;
}

/// The first class whose type name is typeName, or null.
const PropertyClass *propertyClassNamed(const std::string &typeName) {
  for (const PropertyClass &c : propertyClasses())
    if (*c.typeName == typeName)
      return &c;
  return nullptr;
}

// A property with one of these names must hold strings, and its defaults and values pass through
// fixUpPath() before they are stored.
bool isPathProperty(const std::string &name) {
  return name == "viewFont" || name == "viewTexture";
}

/// The first marker, if any, becomes the host's bitmap directory.
void fixUpPath(std::string &path) {
  // The slash belongs to the marker, so "VemraBitmapDir/a.png" becomes the host's directory string
  // followed directly by "a.png". The marker is found at any position, not just the start, and a
  // path without it stays as it is.
  const std::string::size_type at = path.find(BITMAP_DIR_MARKER);
  if (at != std::string::npos)
    path.replace(at, BITMAP_DIR_MARKER.size(), vmr::VemraBitmapDir);
}

/// One import: the sections of the file in file order, each by the function
/// named for it. Every function answers whether the import goes on; the
/// first failure is kept.
class VmrbReader {
public:
  // Either pointer may be null: without a graph createNodes() fails the import, and without a
  // reporter goOn() lets the import run on and errors go to the log alone.
  VmrbReader(Graph *graph, vmr::ProgressReporter *progress) : graph(graph), progress(progress) {}

  // An object serves one import, because the recorded failure is never cleared.
  bool read(const vmr::DataSet *parameters);
  const Failure &failure() const { return firstFailure; }

private:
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
  // In these templates path is null for an ordinary property; otherwise it is the same property
  // seen as a string property whose texts are paths.
  template <typename Kind>
  bool readDefault(PropertyInterface &property, StringProperty *path);
  template <typename Kind>
  bool readValues(PropertyInterface &property, StringProperty *path);
  template <typename Kind>
  bool readValuesOneByOne(PropertyInterface &property, StringProperty *path, std::uint32_t count);
  template <typename Kind>
  bool readValuesInBlocks(PropertyInterface &property, unsigned int valueSize,
                          std::uint32_t count);
  bool readAttributes();

  bool readString(std::string &text, const std::string &what);
  /// The graph of a file's graph id: the root for 0, else a subgraph or null.
  Graph *graphOf(std::uint32_t id) const;
  /// Asks the reporter whether to go on, telling it the bytes read so far.
  bool goOn();
  void report(const std::string &message);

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
    // The stream's end flag separates the two cases: it is set when a read ran out of bytes, and
    // not when the bytes were there but made no valid value.
    return file->stream().eof() ? truncated(offset, what)
                                : malformed(offset, what + " cannot be read");
  }

  Graph *const graph;
  vmr::ProgressReporter *const progress;
  // Points at a local of read() and is set only while readSections() runs; the section functions
  // rely on that.
  FileCursor *file = nullptr;
  std::uint32_t nodeCount = 0;
  std::uint32_t edgeCount = 0;
  std::uint32_t subGraphCount = 0;
  std::string propertyName; // of the property record being read
  Failure firstFailure;
  bool failed = false;
};

// Answers false in every case so that callers can return it directly. Only the first call stores
// anything, which lets read() note a file that cannot be opened and carry on without the later
// header error replacing it.
bool VmrbReader::fail(unsigned long long offset, const std::string &reason) {
  if (!failed) {
    failed = true;
    firstFailure.offset = offset;
    firstFailure.reason = reason;
  }
  return false;
}

// Tells the user at once, unlike fail(), which only stores the reason for importGraph() to pass
// on. With a reporter, the logged text is the one the reporter gives back.
void VmrbReader::report(const std::string &message) {
  if (progress == nullptr) {
    vmr::error() << message << std::endl;
    return;
  }
  progress->reportError(message);
  vmr::error() << progress->errorMessage() << std::endl;
}

// A refusal counts as a failure with the reason "cancelled", so it takes the same way out as a
// damaged file. Nothing here removes what was loaded up to then.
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
  // Tested before resize(), so a damaged length such as 4000000000 with 100 bytes left gives an
  // error and not a 4 GB allocation. The offset reported is that of the length field.
  if (!file->holds(length))
    return fail(at, "truncated: " + what + " is " + std::to_string(length) + " bytes, " +
                        std::to_string(file->remaining()) + " remain");
  text.resize(length);
  // A length of 0 gets here too: &text[0] is then the address of the terminator, and zero bytes
  // are asked for.
  if (!file->read(&text[0], length))
    return truncated(at + 4, what);
  return true;
}

bool VmrbReader::read(const vmr::DataSet *parameters) {
  std::string path;
  std::ifstream in;
  unsigned long long size = 0;
  if (parameters != nullptr && parameters->exist(FILENAME_PARAMETER)) {
    parameters->get(FILENAME_PARAMETER, path);
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
      const std::string message = path + ": " + std::strerror(errno);
      report(message);
      return fail(0, "unreadable: " + message);
    }
    size = static_cast<unsigned long long>(status.st_size);
    in.open(path, std::ios::in | std::ios::binary);
  }
  if (progress != nullptr) {
    progress->enablePreview(false);
    progress->setMessage("Loading " + path + "...");
  }
  if (parameters == nullptr || !parameters->exist(FILENAME_PARAMETER))
    fail(0, std::string("unreadable: no ") + FILENAME_PARAMETER + " parameter");
  else if (!in.is_open())
    fail(0, "unreadable: " + path + " cannot be opened");
  // Also reached after the two failures above. Without a parameter the size is 0, so the header is
  // refused at once, and fail() keeps the first reason. The cursor is declared after the file
  // stream and so is destroyed before it, which joins any read-ahead thread while the stream still
  // exists.
  FileCursor cursor(in.rdbuf(), size);
  file = &cursor;
  const bool done = readSections();
  file = nullptr;
  return done;
}

bool VmrbReader::readSections() {
  Header header;
  // The chain stops at the first section that fails. Its order matters beyond the file's layout:
  // edges need the nodes, ranges need both, and properties and attributes look up the subgraphs.
  return readHeader(header) && createNodes() && readEdges() && readSubGraphs() &&
         readProperties() && readAttributes();
}

bool VmrbReader::readHeader(Header &header) {
  if (!file->read(&header, sizeof header))
    return truncated(0, "the header");
  if (header.magicNumber != VMRB_MAGIC || header.majorVersion != VMRB_MAJOR ||
      header.minorVersion != VMRB_MINOR) {
    report("file is not compatible");
    if (header.magicNumber != VMRB_MAGIC)
      return fail(0, "incompatible: not a VMRB file (magic number)");
    // Offset 4 is where the version starts, right after the 4-byte magic number.
    return fail(4, "incompatible: version " + std::to_string(header.majorVersion) + "." +
                       std::to_string(header.minorVersion) + ", not 1.0");
  }
  nodeCount = header.nodeCount;
  edgeCount = header.edgeCount;
  return true;
}

// The reader numbers elements as the file does, which only an empty graph
// matches: a graph that holds elements is refused before anything changes.
bool VmrbReader::createNodes() {
  if (graph == nullptr)
    return fail(file->offset(), "rejected: no graph to fill");
  if (graph->numberOfNodes() != 0 || graph->numberOfEdges() != 0)
    return fail(file->offset(), "rejected: the graph to fill is not empty (" +
                                    std::to_string(graph->numberOfNodes()) + " nodes, " +
                                    std::to_string(graph->numberOfEdges()) + " edges)");
  // The nodes are made before any edge is read, so the ids 0 to nodeCount - 1 that the edge and
  // range checks accept name existing nodes.
  graph->reserveNodeCapacity(nodeCount);
  std::vector<node> added(nodeCount);
  graph->createNodes(nodeCount, added);
  return true;
}

bool VmrbReader::readEdges() {
  // One vector serves the whole list and is largest for the first block: 2500 edges come as 1000,
  // 1000 and 500. A large edge count in the header therefore costs no more than one block of
  // memory here.
  std::vector<EdgeEnds> ends(std::min(edgeCount, BLOCK));
  std::vector<edge> added;
  for (std::uint32_t first = 0; first < edgeCount;) {
    const std::uint32_t block = std::min(edgeCount - first, BLOCK);
    const unsigned long long at = file->offset();
    ends.resize(block);
    if (!file->read(ends.data(), block * 8ull)) {
      // A read refused for want of bytes takes nothing, so remaining() still counts from the
      // block's start. With 20 bytes left there are 20 / 8 = 2 whole records, and the error names
      // edge first + 2 at offset at + 16.
      const unsigned long long whole = file->remaining() / 8;
      return truncated(at + whole * 8, "edge " + std::to_string(first + whole) + " of " +
                                           std::to_string(edgeCount));
    }
    // A block with an end outside the graph is refused whole, before any of
    // its edges exists.
    for (std::uint32_t i = 0; i < block; ++i) {
      const unsigned int ids[2] = {ends[i].first.id, ends[i].second.id};
      // The loop index picks the half of the record: a bad target in record 3 of the block gives
      // the offset at + 3 * 8 + 1 * 4 = at + 28.
      for (int end = 0; end < 2; ++end)
        if (ids[end] >= nodeCount)
          return malformed(at + i * 8ull + end * 4,
                           "edge " + std::to_string(first + i) + (end == 0 ? " source " : " target ") +
                               std::to_string(ids[end]) + " >= node count " +
                               std::to_string(nodeCount));
    }
    added.assign(block, edge());
    graph->createEdges(ends, added);
    first += block;
    if (!goOn())
      return false;
  }
  return true;
}

bool VmrbReader::readSubGraphs() {
  if (!file->readU32(subGraphCount))
    return truncated(file->offset(), "the subgraph count");
  // Parents must come before their children, since readSubGraph() looks the parent up among the
  // graphs made so far.
  for (std::uint32_t i = 0; i < subGraphCount; ++i)
    if (!readSubGraph(i))
      return false;
  return true;
}

bool VmrbReader::readSubGraph(std::uint32_t index) {
  const unsigned long long at = file->offset();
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
  // The subgraph keeps the id given in the file, because later records refer to it by that id.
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
  // The limit test below would refuse this id as well, since a count is at most 4294967295;
  // testing it first gives it a message of its own.
  if (range.second == NO_ID)
    return malformed(at + 4, which() + " ends at 4294967295");
  const std::uint32_t limit = std::is_same<Kind, NodeKind>::value ? nodeCount : edgeCount;
  const std::uint32_t highest = std::max(range.first, range.second);
  // With 10 nodes, the range 3 to 12 has the highest id 12 and is refused; its first id fits, so
  // the offset is at + 4, the second half of the record. If the first id is out of bounds, the
  // offset is that of the record's start.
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
      // Ranges are checked and added one at a time, so those before a bad one are already in the
      // subgraph when the import fails. readEdges() differs: it checks the whole block first.
      if (!checkRange<Kind>(ranges[i], first + i, subGraphId, at + i * 8ull))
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
  std::uint32_t count;
  if (!file->readU32(count))
    return truncated(file->offset(), "the property count");
  for (std::uint32_t i = 0; i < count; ++i)
    if (!readProperty(i, count))
      return false;
  return true;
}

bool VmrbReader::readProperty(std::uint32_t index, std::uint32_t count) {
  // Stored in the member because the default and value readers name the property in their errors.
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
  const unsigned long long typeAt = file->offset();
  std::string typeName;
  if (!readString(typeName, "the type name of property " + name))
    return false;
  const PropertyClass *propertyClass = propertyClassNamed(typeName);
  if (propertyClass == nullptr)
    return malformed(typeAt, "property " + name + " type " + quoted(typeName) + " is unknown");
  // Path properties hold strings: the path rules have no meaning for another type.
  const bool isPath = isPathProperty(propertyName);
  // Comes before the property is looked up or made, so a wrong type leaves no new property in the
  // graph.
  if (isPath && !propertyClass->holdsStrings)
    return malformed(typeAt, "path property " + name + " has type " + quoted(typeName) +
                                 ", not " + quoted(StringProperty::propertyTypename));
  PropertyInterface *property = propertyClass->localProperty(*target, propertyName);
  if (property == nullptr) {
    // The property that holds the name is fetched again by name alone, just to tell its type in
    // the message.
    const PropertyInterface *existing = target->localProperty(propertyName);
    return malformed(typeAt, "property " + name + " of graph " + std::to_string(graphId) +
                                 " exists with type " +
                                 quoted(existing ? existing->getTypename() : std::string()) +
                                 ", not " + quoted(typeName));
  }
  StringProperty *path = isPath ? dynamic_cast<StringProperty *>(property) : nullptr;
  if (isPath && path == nullptr)
    return malformed(typeAt, "path property " + name + " is not a string property");
  return readDefault<NodeKind>(*property, path) && readDefault<EdgeKind>(*property, path) &&
         readValues<NodeKind>(*property, path) && readValues<EdgeKind>(*property, path);
}

template <typename Kind>
bool VmrbReader::readDefault(PropertyInterface &property, StringProperty *path) {
  const unsigned long long at = file->offset();
  const std::string what =
      std::string("the ") + Kind::name() + " default of property " + quoted(propertyName);
  // An ordinary property reads its default itself; a path is read into a string here, since it has
  // to be fixed up before it is stored.
  if (path == nullptr)
    return Kind::readDefault(property, file->stream()) || badValue(at, what);
  std::string value;
  if (!vmr::StringType::readb(file->stream(), value))
    return badValue(at, what);
  fixUpPath(value);
  Kind::setAllPath(*path, value);
  return true;
}

template <typename Kind>
bool VmrbReader::readValues(PropertyInterface &property, StringProperty *path) {
  std::uint32_t count;
  if (!file->readU32(count))
    return truncated(file->offset(), std::string("the ") + Kind::name() +
                                         " value count of property " + quoted(propertyName));
  // A size of 0 stands for values without a fixed length and leads to the route that reads them
  // one at a time. Only that route takes path and calls fixUpPath(), so the path rules depend on a
  // string property reporting 0 here.
  const unsigned int valueSize = Kind::valueSize(property);
  if (valueSize == 0)
    return readValuesOneByOne<Kind>(property, path, count);
  return readValuesInBlocks<Kind>(property, valueSize, count);
}

template <typename Kind>
bool VmrbReader::readValuesOneByOne(PropertyInterface &property, StringProperty *path,
                                    std::uint32_t count) {
  typedef typename Kind::Element Element;
  std::string value;
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned long long at = file->offset();
    const auto what = [&] {
      return std::string(Kind::name()) + " value " + std::to_string(i) + " of " +
             std::to_string(count) + " of property " + quoted(propertyName);
    };
    std::uint32_t id;
    if (!file->readU32(id))
      return truncated(at, what());
    if (path == nullptr) {
      if (!Kind::readValue(property, file->stream(), Element(id)))
        return badValue(at + 4, what());
    } else {
      if (!vmr::StringType::readb(file->stream(), value))
        return badValue(at + 4, what());
      fixUpPath(value);
      Kind::setPath(*path, Element(id), value);
    }
    // The reporter is asked after records 1000, 2000 and so on; a list of 999 values does not ask
    // at all.
    if ((i + 1) % BLOCK == 0 && !goOn())
      return false;
  }
  return true;
}

// One read per block of records into one buffer, sized for the largest
// block and reused; each block is decoded through a stream laid over it.
template <typename Kind>
bool VmrbReader::readValuesInBlocks(PropertyInterface &property, unsigned int valueSize,
                                    std::uint32_t count) {
  typedef typename Kind::Element Element;
  // A record is the 4-byte id plus the value, so values of 8 bytes give records of 12 and a full
  // block of 12000 bytes. The ull suffix makes this sum and the products below 64 bits wide.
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
    if (!file->holds(bytes)) {
      // With 12-byte records and 30 bytes left, 30 / 12 = 2 records are whole, so the error names
      // record first + 2 at offset at + 24.
      const unsigned long long whole = file->remaining() / recordSize;
      return truncated(at + whole * recordSize, what(first + whole));
    }
    // Reached only once the block is known to fit in the file, so a false count cannot cause a
    // large allocation. No later block is larger than the first, so the buffer is sized once.
    if (buffer.empty())
      buffer.resize(std::min(count, BLOCK) * recordSize);
    if (!file->read(buffer.data(), bytes))
      return truncated(at, what(first));
    MemoryView view(buffer.data(), bytes);
    std::istream records(&view);
    for (std::uint32_t i = 0; i < block; ++i) {
      const unsigned long long recordAt = at + i * recordSize;
      std::uint32_t id;
      // Runs short only if the values before it took more bytes than valueSize announced, which
      // also means that this id is not where it should be.
      if (!view.takeU32(id))
        return malformed(recordAt, what(first + i) + " is out of place");
      // The block's bytes are already in memory, so a failure here is not the file's end; hence
      // malformed() and not badValue().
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
  // One record for each subgraph and one for the root: 3 subgraphs give 4 records. 1ull makes the
  // sum 64 bits wide, as a count of 4294967295 would otherwise wrap to 0.
  const unsigned long long records = subGraphCount + 1ull;
  for (unsigned long long i = 0; i < records; ++i) {
    const std::string which =
        "attribute record " + std::to_string(i) + " of " + std::to_string(records);
    const unsigned long long at = file->offset();
    std::uint32_t graphId;
    if (!file->readU32(graphId))
      return truncated(at, which);
    // The record's own id picks the graph, so the records need not follow the order of the
    // subgraphs.
    Graph *owner = graphOf(graphId);
    if (owner == nullptr)
      return malformed(at, which + " graph " + std::to_string(graphId) + " names no graph");
    // Fills the graph's attributes in place. It has to stop before the closing ")", which is read
    // and checked separately below.
    if (!vmr::DataSet::read(file->stream(), owner->mutableAttributes()))
      return badValue(at + 4, "the attributes of " + which);
    const unsigned long long closeAt = file->offset();
    unsigned char close;
    if (!file->read(&close, 1))
      return truncated(closeAt, "the \")\" of " + which);
    // Checked for each record, so that a set of attributes read too short or too far is noticed
    // before the next graph id is taken from the wrong bytes.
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
std::string VMRBImport::name() const { return "VMRB Import"; }
std::string VMRBImport::group() const { return "File"; }
std::string VMRBImport::author() const { return "The VMRB Import developers"; }
std::string VMRBImport::date() const { return "13/07/2012"; }
std::string VMRBImport::info() const { return "Reads a graph in Vemra binary format"; }
std::string VMRBImport::release() const { return "1.0"; }
std::string VMRBImport::vemraRelease() const { return "4.5"; }
std::list<std::string> VMRBImport::fileExtensions() const { return {"vmrb"}; }

bool VMRBImport::importGraph() {
  if (dataSet != nullptr) {
    dataSet->remove(ERROR_OFFSET_KEY);
    dataSet->remove(ERROR_REASON_KEY);
  }
  VmrbReader reader(graph, progress);
  if (reader.read(dataSet))
    return true;
  // The caller learns the offset and reason from the data set; without one, the false answer and
  // whatever report() logged are all there is.
  if (dataSet != nullptr) {
    dataSet->set<std::int64_t>(ERROR_OFFSET_KEY, std::int64_t(reader.failure().offset));
    dataSet->set<std::string>(ERROR_REASON_KEY, reader.failure().reason);
  }
  return false;
}
