// The VMRB writer: one pass over the graph, front to back in file order,
// into blocks of a small buffer that the caller's thread writes to the
// caller's stream, so that the file never exists in memory as a whole. Every
// count is known before the records it announces, so nothing is ever written
// twice or patched afterwards, and a stream that cannot seek serves as well
// as a file.

#include "VMRBExportImport.h"
#include "VMRBFormat.h"

#include "EncodeAheadBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/detail/IdRuns.h>
#include <vemra/ProgressReporter.h>
#include <vemra/PropertyTypes.h>
#include <vemra/RootGraph.h>
#include <vemra/SubGraph.h>
#include <vemra/RunRecord.h>

#include <vemra/PropertyClasses.h>

using vmr::edge;
using vmr::Graph;
using vmr::node;
using vmr::PropertyInterface;
using vmr::StringProperty;

namespace {

using vmrbformat::BLOCK;

/// A graph of at least this many records is encoded on a thread of its own
/// while the caller's thread writes; below, starting one costs more than
/// the overlap saves.
const unsigned long long ENCODE_AHEAD_RECORDS = 64 * 1024;

/// The most ids held at once while ordering the ids of a container that does
/// not give them ascending (twice this many, 4 bytes each, at the peak).
const std::size_t SORT_WINDOW = 512 * 1024;

void encodeU32(char *at, std::uint32_t value) {
  at[0] = char(value & 0xFF);
  at[1] = char(value >> 8 & 0xFF);
  at[2] = char(value >> 16 & 0xFF);
  at[3] = char(value >> 24 & 0xFF);
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

/// An output stream buffer over one block of fixed-size records: the values
/// are encoded where they will be written from, and a value longer than its
/// size overflows the block, which fails the stream laid over it.
class BlockBuffer : public std::streambuf {
public:
  explicit BlockBuffer(std::size_t capacity) : bytes(capacity) { restart(); }

  void restart() { setp(bytes.data(), bytes.data() + bytes.size()); }
  const char *data() const { return pbase(); }
  std::size_t used() const { return std::size_t(pptr() - pbase()); }
  /// Four bytes of an id put straight in; false when the block is full.
  bool putU32(std::uint32_t value) {
    if (epptr() - pptr() < 4)
      return false;
    encodeU32(pptr(), value);
    pbump(4);
    return true;
  }

protected:
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    const std::streamsize room = epptr() - pptr();
    const std::streamsize taken = n < room ? n : room;
    std::memcpy(pptr(), s, std::size_t(taken));
    pbump(int(taken));
    return taken;
  }

private:
  std::vector<char> bytes;
};

/// The ids of a container of ids, ascending and each once, whatever order the
/// container gives them in. Ids at or above the limit are left out. A
/// container that gives them ascending (the common case) is read as it goes.
/// Otherwise, when the container can answer whether it holds an id and holds
/// enough of the ids below the limit, every id below the limit is asked;
/// else each walk reads the container several times, taking the next
/// SORT_WINDOW ids each time, so that ordering never costs more than a few
/// megabytes however many ids there are.
template <typename E>
class AscendingIds {
public:
  typedef std::function<vmr::Iterator<E> *()> Source;
  typedef std::function<bool(unsigned int)> Holds;

  /// holds may be empty; size is how many ids the container holds.
  AscendingIds(Source source, unsigned int limit, Holds holds = Holds(),
               unsigned long long size = 0)
      : source(std::move(source)), holds(std::move(holds)), limit(limit) {
    survey(size);
  }

  /// The number of ids, and of maximal runs of consecutive ids.
  unsigned long long count() const { return idCount; }
  unsigned long long runCount() const { return runs; }

  /// Calls visit(id) for each id, ascending, while it answers true; false
  /// when it did not.
  /// Calls visit(first, last) for each maximal run of consecutive ids,
  /// ascending, while it answers true; false when it did not.
  template <typename Visit>
  bool forEachRun(Visit visit) const {
    return vmr::forEachIdRun([this](const auto &take) { return forEach(take); }, visit);
  }

  template <typename Visit>
  bool forEach(Visit visit) const {
    switch (order) {
    case Order::Given:
      return forEachGiven(visit);
    case Order::Asked:
      return forEachAsked(visit);
    case Order::Sorted:
      break;
    }
    return forEachSorted(visit);
  }

private:
  enum class Order { Given, Asked, Sorted };

  /// Asking every id pays when the container holds at least one id in this
  /// many below the limit; below that, sorting what it gives costs less.
  static const unsigned int ASK_EVERY_ID = 16;

  void survey(unsigned long long size) {
    bool any = false;
    unsigned int last = 0;
    const auto counted = [&](unsigned int id) {
      ++idCount;
      if (!any || id != last + 1)
        ++runs;
      any = true;
      last = id;
      return true;
    };
    const bool ascending = forEachGiven([&](unsigned int id) {
      return (any && id <= last) ? false : counted(id);
    });
    if (ascending)
      return;
    order = holds && size * ASK_EVERY_ID >= limit ? Order::Asked : Order::Sorted;
    idCount = 0;
    runs = 0;
    any = false;
    forEach(counted);
  }

  template <typename Visit>
  bool forEachGiven(Visit visit) const {
    std::unique_ptr<vmr::Iterator<E>> ids(source());
    while (ids->hasNext()) {
      const unsigned int id = ids->next().id;
      if (id < limit && !visit(id))
        return false;
    }
    return true;
  }

  template <typename Visit>
  bool forEachAsked(Visit visit) const {
    for (unsigned int id = 0; id < limit; ++id)
      if (holds(id) && !visit(id))
        return false;
    return true;
  }

  template <typename Visit>
  bool forEachSorted(Visit visit) const {
    std::vector<unsigned int> window;
    bool started = false;
    unsigned int last = 0;
    for (;;) {
      window.clear();
      bool cut = false;
      std::unique_ptr<vmr::Iterator<E>> ids(source());
      while (ids->hasNext()) {
        const unsigned int id = ids->next().id;
        if (id >= limit || (started && id <= last))
          continue;
        window.push_back(id);
        if (window.size() == 2 * SORT_WINDOW) {
          std::nth_element(window.begin(), window.begin() + SORT_WINDOW, window.end());
          window.resize(SORT_WINDOW);
          cut = true;
        }
      }
      std::sort(window.begin(), window.end());
      window.erase(std::unique(window.begin(), window.end()), window.end());
      if (cut && window.size() > SORT_WINDOW)
        window.resize(SORT_WINDOW);
      for (unsigned int id : window)
        if (!visit(id))
          return false;
      if (!cut || window.empty())
        return true;
      last = window.back();
      started = true;
    }
  }

  Source source;
  Holds holds;
  unsigned int limit;
  Order order = Order::Given;
  unsigned long long idCount = 0;
  unsigned long long runs = 0;
};

// What the writer does differently for the two kinds of elements.

typedef std::function<bool(unsigned int, unsigned int)> RunVisit;

struct NodeKind {
  typedef node Element;
  static const char *name() { return "node"; }
  static unsigned int count(const Graph &g) { return g.numberOfNodes(); }
  static vmr::Iterator<node> *members(const Graph &g) { return g.nodeIterator(); }
  static bool holds(const Graph &g, unsigned int id) { return g.containsNode(node(id)); }
  static bool runs(const vmr::SubGraph &g, const RunVisit &visit) { return g.forEachNodeRun(visit); }
  static vmr::Iterator<node> *valued(const PropertyInterface &p, const Graph &root) {
    return p.getNonDefaultValuatedNodes(&root);
  }
  static unsigned int valuedCount(const PropertyInterface &p) {
    return p.numberOfNonDefaultValuatedNodes();
  }
  static unsigned int valueSize(const PropertyInterface &p) { return p.nodeValueSize(); }
  static PropertyInterface::RecordWalk records(const PropertyInterface &p,
                                               vmr::ValueRecordSink &sink, unsigned int limit) {
    return p.writeNodeValueRecords(sink, limit);
  }
  static void writeDefault(const PropertyInterface &p, std::ostream &os) {
    p.writeNodeDefaultValue(os);
  }
  static void writeValue(const PropertyInterface &p, std::ostream &os, node n) {
    p.writeNodeValue(os, n);
  }
  static std::string pathDefault(const StringProperty &p) { return p.getNodeDefaultValue(); }
  static const std::string &path(const StringProperty &p, node n) { return p.getNodeValue(n); }
};

struct EdgeKind {
  typedef edge Element;
  static const char *name() { return "edge"; }
  static unsigned int count(const Graph &g) { return g.numberOfEdges(); }
  static vmr::Iterator<edge> *members(const Graph &g) { return g.edgeIterator(); }
  static bool holds(const Graph &g, unsigned int id) { return g.containsEdge(edge(id)); }
  static bool runs(const vmr::SubGraph &g, const RunVisit &visit) { return g.forEachEdgeRun(visit); }
  static vmr::Iterator<edge> *valued(const PropertyInterface &p, const Graph &root) {
    return p.getNonDefaultValuatedEdges(&root);
  }
  static unsigned int valuedCount(const PropertyInterface &p) {
    return p.numberOfNonDefaultValuatedEdges();
  }
  static unsigned int valueSize(const PropertyInterface &p) { return p.edgeValueSize(); }
  static PropertyInterface::RecordWalk records(const PropertyInterface &p,
                                               vmr::ValueRecordSink &sink, unsigned int limit) {
    return p.writeEdgeValueRecords(sink, limit);
  }
  static void writeDefault(const PropertyInterface &p, std::ostream &os) {
    p.writeEdgeDefaultValue(os);
  }
  static void writeValue(const PropertyInterface &p, std::ostream &os, edge e) {
    p.writeEdgeValue(os, e);
  }
  static std::string pathDefault(const StringProperty &p) { return p.getEdgeDefaultValue(); }
  static const std::string &path(const StringProperty &p, edge e) { return p.getEdgeValue(e); }
};

template <typename... P>
bool namesOneOf(const std::string &typeName, vmr::PropertyClassList<P...>) {
  return ((typeName == P::propertyTypename) || ...);
}

/// Whether a file may name this type: the reader knows only the host's
/// property classes.
bool isFileTypeName(const std::string &typeName) {
  return namesOneOf(typeName, vmr::PropertyClasses());
}

/// One export: the sections of the file in file order, each by the function
/// named for it. Every function answers whether the export goes on; the
/// first failure is kept. The sections are encoded into an EncodeAheadBuffer,
/// on a thread of their own for a large graph; the caller's stream and the
/// reporter are used by the caller's thread alone.
class VmrbWriter {
public:
  VmrbWriter(Graph *graph, vmr::ProgressReporter *progress, std::ostream &target,
             std::string bitmapDir)
      : graph(graph), progress(progress), bitmapDir(std::move(bitmapDir)), target(target),
        buffer(target,
               [this](unsigned long long done) {
                 return this->progress == nullptr || this->progress->progress(done, recordsTotal);
               }),
        out(&buffer) {}

  bool write();
  const std::string &failure() const { return reason; }

private:
  bool writeSections();
  bool writeSectionsGuarded();
  bool checkGraph();
  void orderGraphs();
  void countWork();
  bool writeHeader();
  bool writeEdges();
  bool writeEdgeRuns(const vmr::RootGraph &root);
  bool writeSubGraphs();
  bool writeSubGraph(const Graph &subGraph);
  template <typename Kind>
  bool writeMembers(const Graph &subGraph);
  class RangeWriter;
  bool writeProperties();
  bool writeProperty(const Graph &owner, const PropertyInterface &property);
  template <typename Kind>
  bool writeDefault(const PropertyInterface &property, const StringProperty *path);
  template <typename Kind>
  bool writeValues(const PropertyInterface &property, const StringProperty *path);
  template <typename Kind>
  bool writeValueRecords(const PropertyInterface &property, PropertyInterface::RecordWalk &walk);
  template <typename Kind>
  bool writeValuesOneByOne(const PropertyInterface &property, const StringProperty *path,
                           const AscendingIds<typename Kind::Element> &ids);
  template <typename Kind>
  bool writeValuesInBlocks(const PropertyInterface &property, unsigned int valueSize,
                           const AscendingIds<typename Kind::Element> &ids);
  bool writeAttributes();
  bool finish();

  bool writeBytes(const char *bytes, std::size_t count, const std::string &what);
  bool writeU32(std::uint32_t value, const std::string &what);
  bool writeString(const std::string &text, const std::string &what);
  bool writePath(const std::string &path, const std::string &what);
  /// Whether the stream took everything so far; names what was being written.
  bool stillWriting(const std::string &what);
  /// The same without a name, for loops that name what failed only then.
  bool writing() const { return out && buffer.healthy(); }
  /// Counts records done and asks the reporter whether to go on.
  bool goOn(unsigned long long records);

  bool fail(const std::string &why);
  bool rejected(const std::string &why) { return fail("rejected: " + why); }
  /// The stream stopped taking bytes while what was being written.
  bool unwritable(const std::string &what) {
    return fail("unwritable: the stream failed at byte " + std::to_string(buffer.taken()) +
                " or later, while writing " + what);
  }

  Graph *const graph;
  vmr::ProgressReporter *const progress;
  /// What the marker of path values stands for in this run.
  const std::string bitmapDir;
  std::ostream &target;
  EncodeAheadBuffer buffer;
  std::ostream out;
  /// The root, then every subgraph, parents before their children.
  std::vector<const Graph *> graphs;
  std::string propertyName; // of the property record being written
  unsigned long long recordsDone = 0;
  unsigned long long recordsTotal = 0;
  std::string reason;
  bool failed = false;
};

bool VmrbWriter::fail(const std::string &why) {
  if (!failed) {
    failed = true;
    reason = why;
  }
  return false;
}

bool VmrbWriter::stillWriting(const std::string &what) {
  if (writing())
    return true;
  if (buffer.cancelled())
    return fail("cancelled");
  return unwritable(what);
}

bool VmrbWriter::writeBytes(const char *bytes, std::size_t count, const std::string &what) {
  out.write(bytes, std::streamsize(count));
  return stillWriting(what);
}

bool VmrbWriter::writeU32(std::uint32_t value, const std::string &what) {
  char bytes[4];
  encodeU32(bytes, value);
  return writeBytes(bytes, 4, what);
}

bool VmrbWriter::writeString(const std::string &text, const std::string &what) {
  if (text.size() > 0xFFFFFFFFull)
    return rejected(what + " is " + std::to_string(text.size()) + " bytes, over 4294967295");
  return writeU32(std::uint32_t(text.size()), what) && writeBytes(text.data(), text.size(), what);
}

bool VmrbWriter::writePath(const std::string &path, const std::string &what) {
  std::string written;
  if (!vmrbformat::pathInFile(path, bitmapDir, written))
    return rejected(what + " " + quoted(path) + " holds " + quoted(vmrbformat::BITMAP_DIR_MARKER) +
                    " where no form of it reads back the same");
  return writeString(written, what);
}

// The reporter hears the count from the buffer, block by block as they are
// written; a cancel it answered is seen here.
bool VmrbWriter::goOn(unsigned long long records) {
  recordsDone += records;
  buffer.countRecords(recordsDone);
  return !buffer.cancelled() || fail("cancelled");
}

bool VmrbWriter::write() {
  if (progress != nullptr)
    progress->setMessage("Writing VMRB...");
  if (!checkGraph())
    return false;
  orderGraphs();
  countWork();
  const EncodeAheadBuffer::Outcome outcome = buffer.run(
      [this] { return writeSectionsGuarded(); }, recordsTotal >= ENCODE_AHEAD_RECORDS);
  switch (outcome) {
  case EncodeAheadBuffer::Outcome::Written:
    return true;
  case EncodeAheadBuffer::Outcome::Cancelled:
    // Whatever the encoding met after the cancel came from it.
    failed = true;
    reason = "cancelled";
    return false;
  case EncodeAheadBuffer::Outcome::ProducerFailed:
    // Its reason is kept, unless the encoding thread failed outside it.
    return failed ? false : fail("out of memory: writing the file");
  case EncodeAheadBuffer::Outcome::StreamFailed:
    break;
  }
  return unwritable("the last bytes");
}

bool VmrbWriter::writeSections() {
  return writeHeader() && writeEdges() && writeSubGraphs() && writeProperties() &&
         writeAttributes() && finish();
}

// The encoding may run on a thread of its own, where nothing may escape.
bool VmrbWriter::writeSectionsGuarded() {
  try {
    return writeSections();
  } catch (const std::bad_alloc &) {
    return fail("out of memory: writing the file");
  } catch (const std::exception &e) {
    return fail(std::string("failed: ") + e.what());
  } catch (...) {
    return fail("failed: an unknown error");
  }
}

// The file names elements by ids 0 .. count - 1, which are the root's own ids
// only when no element is missing between them. The host's root never has
// gaps (it cannot delete elements); a graph that has some is refused rather
// than renumbered, since the values of edge sets and the like hold ids too.
// For the same reason a subgraph is not written on its own.
bool VmrbWriter::checkGraph() {
  if (graph == nullptr)
    return rejected("no graph to write");
  if (!target)
    return fail("unwritable: the stream has failed before anything was written");
  if (graph->getRoot() != graph)
    return rejected("graph " + std::to_string(graph->getId()) +
                    " is a subgraph; only a root graph is written");
  return true;
}

// Breadth first: each graph's subgraphs in creation order, which is the
// order the reader creates them in again.
void VmrbWriter::orderGraphs() {
  graphs.assign(1, graph);
  for (std::size_t i = 0; i < graphs.size(); ++i)
    for (const Graph *child : graphs[i]->subGraphs())
      graphs.push_back(child);
}

void VmrbWriter::countWork() {
  recordsTotal = graph->numberOfEdges();
  for (const Graph *g : graphs) {
    if (g != graph)
      recordsTotal += g->numberOfNodes() + 0ull + g->numberOfEdges();
    for (const std::string &name : g->localPropertyNames())
      if (const PropertyInterface *p = g->localProperty(name))
        recordsTotal += p->numberOfNonDefaultValuatedNodes() + 0ull +
                        p->numberOfNonDefaultValuatedEdges();
    ++recordsTotal;
  }
}

bool VmrbWriter::writeHeader() {
  char header[16];
  encodeU32(header, vmrbformat::MAGIC);
  header[4] = char(vmrbformat::MAJOR_VERSION);
  header[5] = char(vmrbformat::MINOR_VERSION);
  header[6] = 0; // reserved
  header[7] = 0;
  encodeU32(header + 8, graph->numberOfNodes());
  encodeU32(header + 12, graph->numberOfEdges());
  return writeBytes(header, sizeof header, "the header");
}

bool VmrbWriter::writeEdges() {
  if (const vmr::RootGraph *root = dynamic_cast<const vmr::RootGraph *>(graph))
    return writeEdgeRuns(*root);
  const unsigned int count = graph->numberOfEdges();
  char block[BLOCK * 8];
  for (unsigned int first = 0; first < count;) {
    const unsigned int size = std::min(count - first, BLOCK);
    for (unsigned int i = 0; i < size; ++i) {
      const edge e(first + i);
      const node source = graph->source(e);
      const node target = graph->target(e);
      if (!source.isValid() || !target.isValid())
        return rejected("edge " + std::to_string(e.id) + " of " + std::to_string(count) +
                        " does not exist: the edge ids have gaps");
      encodeU32(block + i * 8, source.id);
      encodeU32(block + i * 8 + 4, target.id);
    }
    if (!writeBytes(block, size * 8u, "edge block " + std::to_string(first / BLOCK)))
      return false;
    first += size;
    if (!goOn(size))
      return false;
  }
  return true;
}

// The host's own root hands its edge ends over in runs of its storage. The
// memory image of a run is its records in the file (two little-endian ids an
// edge), so once its ids are known to be valid a run goes out as it is, cut
// at the same blocks as through source() and target().
bool VmrbWriter::writeEdgeRuns(const vmr::RootGraph &root) {
  typedef vmr::RootGraph::EdgeEnds EdgeEnds;
  static_assert(sizeof(EdgeEnds) == 8 && std::is_trivially_copyable<EdgeEnds>::value,
                "an edge's ends are two ids, as in the file");
  const unsigned int count = root.numberOfEdges();
  unsigned int inBlock = 0;
  unsigned int blockFirst = 0;
  const auto endBlock = [&] {
    if (!writing() && !stillWriting("edge block " + std::to_string(blockFirst / BLOCK)))
      return false;
    blockFirst += inBlock;
    const unsigned int done = inBlock;
    inBlock = 0;
    return goOn(done);
  };
  const auto firstGap = [](const EdgeEnds *ends, unsigned int size) {
    bool gap = false;
    for (unsigned int i = 0; i < size; ++i)
      gap |= !ends[i].source.isValid() | !ends[i].target.isValid();
    if (!gap)
      return size;
    unsigned int i = 0;
    while (ends[i].source.isValid() && ends[i].target.isValid())
      ++i;
    return i;
  };
  const bool written = root.forEachEdgeEndsRun(
      [&](unsigned int first, const EdgeEnds *ends, unsigned int size) {
        for (unsigned int done = 0; done < size;) {
          const unsigned int piece = std::min(size - done, BLOCK - inBlock);
          const unsigned int valid = firstGap(ends + done, piece);
          if (valid < piece)
            return rejected("edge " + std::to_string(first + done + valid) + " of " +
                            std::to_string(count) + " does not exist: the edge ids have gaps");
          out.write(reinterpret_cast<const char *>(ends + done), std::streamsize(piece) * 8);
          done += piece;
          inBlock += piece;
          if (inBlock == BLOCK && !endBlock())
            return false;
        }
        return true;
      });
  return written && (inBlock == 0 || endBlock());
}

bool VmrbWriter::writeSubGraphs() {
  if (!writeU32(std::uint32_t(graphs.size() - 1), "the subgraph count"))
    return false;
  for (std::size_t i = 1; i < graphs.size(); ++i)
    if (!writeSubGraph(*graphs[i]))
      return false;
  return true;
}

bool VmrbWriter::writeSubGraph(const Graph &subGraph) {
  const std::string what = "the record of subgraph " + std::to_string(subGraph.getId());
  return writeU32(subGraph.getId(), what) && writeU32(subGraph.getSuperGraph()->getId(), what) &&
         writeMembers<NodeKind>(subGraph) && writeMembers<EdgeKind>(subGraph);
}

/// The range records of one subgraph: their count, then the ranges in
/// blocks, with progress per block and the elements counted at the end.
class VmrbWriter::RangeWriter {
public:
  RangeWriter(VmrbWriter &writer, const std::string &what) : writer(writer), what(what) {}

  bool begin(unsigned long long runs) {
    if (runs > 0xFFFFFFFFull)
      return writer.rejected(what + ": " + std::to_string(runs) + " ranges, over 4294967295");
    return writer.writeU32(std::uint32_t(runs), what);
  }
  bool add(unsigned int first, unsigned int last) {
    encodeU32(block + inBlock * 8, first);
    encodeU32(block + inBlock * 8 + 4, last);
    if (++inBlock < BLOCK)
      return true;
    inBlock = 0;
    return writer.writeBytes(block, BLOCK * 8, what) && writer.goOn(0);
  }
  bool end(unsigned long long ids) {
    return writer.writeBytes(block, inBlock * 8u, what) && writer.goOn(ids);
  }

private:
  VmrbWriter &writer;
  const std::string &what;
  char block[BLOCK * 8];
  unsigned int inBlock = 0;
};

// The subgraph's elements as maximal runs of consecutive ids; ids the root
// does not have would make the file unreadable and are left out. The host's
// own subgraphs hand out their runs; any other graph's elements are put in
// order here.
template <typename Kind>
bool VmrbWriter::writeMembers(const Graph &subGraph) {
  const std::string what = std::string("the ") + Kind::name() + " ranges of subgraph " +
                           std::to_string(subGraph.getId());
  RangeWriter ranges(*this, what);
  if (const vmr::SubGraph *own = dynamic_cast<const vmr::SubGraph *>(&subGraph)) {
    const unsigned int limit = Kind::count(*graph);
    const auto clipped = [limit](const RunVisit &visit) {
      return [limit, &visit](unsigned int first, unsigned int last) {
        return first >= limit || visit(first, std::min(last, limit - 1));
      };
    };
    unsigned long long runs = 0, ids = 0;
    Kind::runs(*own, clipped([&](unsigned int first, unsigned int last) {
      ++runs;
      ids += last - first + 1ull;
      return true;
    }));
    return ranges.begin(runs) &&
           Kind::runs(*own, clipped([&](unsigned int first, unsigned int last) {
             return ranges.add(first, last);
           })) &&
           ranges.end(ids);
  }
  typedef typename Kind::Element Element;
  const AscendingIds<Element> ids([&] { return Kind::members(subGraph); }, Kind::count(*graph),
                                  [&](unsigned int id) { return Kind::holds(subGraph, id); },
                                  Kind::count(subGraph));
  return ranges.begin(ids.runCount()) &&
         ids.forEachRun([&](unsigned int first, unsigned int last) {
           return ranges.add(first, last);
         }) &&
         ranges.end(ids.count());
}

bool VmrbWriter::writeProperties() {
  unsigned long long count = 0;
  for (const Graph *g : graphs)
    count += g->localPropertyNames().size();
  if (count > 0xFFFFFFFFull)
    return rejected(std::to_string(count) + " properties, over 4294967295");
  if (!writeU32(std::uint32_t(count), "the property count"))
    return false;
  for (const Graph *g : graphs)
    for (const std::string &name : g->localPropertyNames()) {
      const PropertyInterface *property = g->localProperty(name);
      if (property == nullptr)
        return rejected("graph " + std::to_string(g->getId()) + " lists property " +
                        quoted(name) + " but does not have it");
      if (!writeProperty(*g, *property))
        return false;
    }
  return true;
}

bool VmrbWriter::writeProperty(const Graph &owner, const PropertyInterface &property) {
  propertyName = property.getName();
  const std::string name = quoted(propertyName);
  const std::string typeName = property.getTypename();
  if (!isFileTypeName(typeName))
    return rejected("property " + name + " has type " + quoted(typeName) +
                    ", which the file format does not know");
  const StringProperty *path = nullptr;
  if (vmrbformat::isPathProperty(propertyName)) {
    path = dynamic_cast<const StringProperty *>(&property);
    if (path == nullptr)
      return rejected("path property " + name + " has type " + quoted(typeName) + ", not " +
                      quoted(StringProperty::propertyTypename));
  }
  const std::string what = "the head of property " + name;
  return writeString(propertyName, what) && writeU32(owner.getId(), what) &&
         writeString(typeName, what) && writeDefault<NodeKind>(property, path) &&
         writeDefault<EdgeKind>(property, path) && writeValues<NodeKind>(property, path) &&
         writeValues<EdgeKind>(property, path);
}

template <typename Kind>
bool VmrbWriter::writeDefault(const PropertyInterface &property, const StringProperty *path) {
  const std::string what =
      std::string("the ") + Kind::name() + " default of property " + quoted(propertyName);
  if (path != nullptr)
    return writePath(Kind::pathDefault(*path), what);
  Kind::writeDefault(property, out);
  return stillWriting(what);
}

// Only the values that differ from the default, by ascending id; values of
// elements the root does not have would make the file unreadable and are
// left out.
template <typename Kind>
bool VmrbWriter::writeValues(const PropertyInterface &property, const StringProperty *path) {
  typedef typename Kind::Element Element;
  if (path == nullptr) {
    PropertyInterface::RecordWalk walk;
    const bool written = writeValueRecords<Kind>(property, walk);
    if (walk != PropertyInterface::RecordWalk::NotOffered)
      return written;
  }
  const AscendingIds<Element> ids([&] { return Kind::valued(property, *graph); },
                                  Kind::count(*graph));
  if (!writeU32(std::uint32_t(ids.count()), std::string("the ") + Kind::name() +
                                                 " value count of property " +
                                                 quoted(propertyName)))
    return false;
  const unsigned int valueSize = Kind::valueSize(property);
  if (valueSize == 0 || path != nullptr)
    return writeValuesOneByOne<Kind>(property, path, ids);
  return writeValuesInBlocks<Kind>(property, valueSize, ids);
}

template <typename Kind>
bool VmrbWriter::writeValuesOneByOne(const PropertyInterface &property, const StringProperty *path,
                                     const AscendingIds<typename Kind::Element> &ids) {
  typedef typename Kind::Element Element;
  unsigned long long index = 0;
  return ids.forEach([&](unsigned int id) {
    const auto what = [&] {
      return std::string(Kind::name()) + " value " + std::to_string(index) + " of " +
             std::to_string(ids.count()) + " of property " + quoted(propertyName);
    };
    char bytes[4];
    encodeU32(bytes, id);
    out.write(bytes, 4);
    if (path != nullptr) {
      if (!writePath(Kind::path(*path, Element(id)), what()))
        return false;
    } else {
      Kind::writeValue(property, out, Element(id));
      if (!writing() && !stillWriting(what()))
        return false;
    }
    ++index;
    return index % BLOCK != 0 || goOn(BLOCK);
  }) && goOn(index % BLOCK);
}

/// Takes the records a property hands out and writes them as they come,
/// with the same checks and progress as the writer's own blocks.
template <typename Kind>
class RecordWriter : public vmr::ValueRecordSink {
public:
  typedef std::function<bool(std::uint32_t)> WriteCount;
  typedef std::function<bool(const char *, std::size_t, unsigned int, const std::string &)>
      WriteBlock;
  typedef std::function<bool(const std::string &)> Reject;

  RecordWriter(const std::string &propertyName, unsigned int valueSize, WriteCount writeCount,
               WriteBlock writeBlock, Reject reject)
      : propertyName(propertyName), valueSize(valueSize), writeCount(std::move(writeCount)),
        writeBlock(std::move(writeBlock)), reject(std::move(reject)) {}

  bool begin(unsigned int records) override {
    total = records;
    return writeCount(records);
  }

  bool take(const char *bytes, std::size_t size, unsigned int count) override {
    const std::string what = blockName(count);
    done += count;
    if (valueSize != 0 && size != count * (valueSize + 4ull))
      return reject(what + ": a value is not " + std::to_string(valueSize) + " bytes");
    return writeBlock(bytes, size, count, what);
  }

private:
  std::string blockName(unsigned int count) const {
    return std::string(Kind::name()) + " values " + std::to_string(done) + " to " +
           std::to_string(done + count) + " of " + std::to_string(total) + " of property " +
           quoted(propertyName);
  }

  const std::string &propertyName;
  const unsigned int valueSize;
  WriteCount writeCount;
  WriteBlock writeBlock;
  Reject reject;
  unsigned long long total = 0;
  unsigned long long done = 0;
};

// The property's own ascending walk, one call a block; walk tells whether the
// property offers one at all.
template <typename Kind>
bool VmrbWriter::writeValueRecords(const PropertyInterface &property,
                                   PropertyInterface::RecordWalk &walk) {
  RecordWriter<Kind> records(
      propertyName, Kind::valueSize(property),
      [&](std::uint32_t count) {
        return writeU32(count, std::string("the ") + Kind::name() + " value count of property " +
                                   quoted(propertyName));
      },
      [&](const char *bytes, std::size_t size, unsigned int count, const std::string &what) {
        return writeBytes(bytes, size, what) && goOn(count);
      },
      [&](const std::string &why) { return rejected(why); });
  walk = Kind::records(property, records, Kind::count(*graph));
  return walk == PropertyInterface::RecordWalk::Done;
}

// One block of records is encoded into one buffer, sized for the largest
// block and reused, then written with one call; a value whose encoding is
// not exactly its announced size would shift every record after it, so the
// block's length is checked before it goes out.
template <typename Kind>
bool VmrbWriter::writeValuesInBlocks(const PropertyInterface &property, unsigned int valueSize,
                                     const AscendingIds<typename Kind::Element> &ids) {
  typedef typename Kind::Element Element;
  const std::size_t recordSize = valueSize + 4u;
  BlockBuffer block(std::size_t(std::min<unsigned long long>(ids.count(), BLOCK)) * recordSize);
  std::ostream records(&block);
  unsigned long long index = 0;
  unsigned int inBlock = 0;
  const auto what = [&] {
    return std::string(Kind::name()) + " values " + std::to_string(index - inBlock) + " to " +
           std::to_string(index) + " of " + std::to_string(ids.count()) + " of property " +
           quoted(propertyName);
  };
  const auto flush = [&] {
    if (!records || block.used() != inBlock * recordSize)
      return rejected(what() + ": a value is not " + std::to_string(valueSize) + " bytes");
    if (!writeBytes(block.data(), block.used(), what()) || !goOn(inBlock))
      return false;
    block.restart();
    inBlock = 0;
    return true;
  };
  return ids.forEach([&](unsigned int id) {
    if (!block.putU32(id))
      return rejected(what() + ": a value is not " + std::to_string(valueSize) + " bytes");
    Kind::writeValue(property, records, Element(id));
    ++index;
    return ++inBlock < BLOCK || flush();
  }) && (inBlock == 0 || flush());
}

bool VmrbWriter::writeAttributes() {
  for (const Graph *g : graphs) {
    const std::string what = "the attributes of graph " + std::to_string(g->getId());
    if (!writeU32(g->getId(), what))
      return false;
    vmr::DataSet::write(out, g->getAttributes());
    if (!stillWriting(what) || !writeBytes(")", 1, what) || !goOn(1))
      return false;
  }
  return true;
}

// The buffer hands its last block on after this, and flushes the caller's
// stream; what failed there is told by write().
bool VmrbWriter::finish() {
  out.flush();
  return stillWriting("the last bytes");
}

} // namespace

VMRBExport::VMRBExport(vmr::PluginContext *context) : vmr::ExportModule(context) {}

VMRBExport::~VMRBExport() {}

std::string VMRBExport::icon() const { return ":/vmrb/vmrb_icon.png"; }
std::string VMRBExport::category() const { return vmr::EXPORT_CATEGORY; }
std::string VMRBExport::name() const { return "VMRB Export"; }
std::string VMRBExport::group() const { return "File"; }
std::string VMRBExport::author() const { return "The VMRB Export developers"; }
std::string VMRBExport::date() const { return "13/07/2012"; }
std::string VMRBExport::info() const { return "Writes a graph in Vemra binary format"; }
std::string VMRBExport::release() const { return "1.0"; }
std::string VMRBExport::vemraRelease() const { return "4.5"; }
std::list<std::string> VMRBExport::fileExtensions() const { return {"vmrb"}; }

bool VMRBExport::exportGraph(std::ostream &os) {
  vmr::clearExportRecord(dataSet);
  VmrbWriter writer(graph, progress, os, vmr::bitmapDirOf(dataSet));
  if (writer.write())
    return true;
  if (dataSet != nullptr)
    vmr::recordExportFailure(*dataSet, writer.failure());
  return false;
}
