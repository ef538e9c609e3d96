// The DOT reader: cgraph parses, this copies. cgraph keeps its scanner,
// parser and error state in globals, so one lock serialises every use of
// it, and each read starts by resetting what a previous read may have left:
// the scanner's buffer, its line number and file name, the error count.

#include "DotReader.h"

#include <graphviz/cgraph.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include <vemra/ColorProperty.h>
#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/GraphAbstract.h>
#include <vemra/LayoutProperty.h>
#include <vemra/ProgressReporter.h>
#include <vemra/SizeProperty.h>
#include <vemra/StringProperty.h>

#include "DotNames.h"
#include "DotValues.h"

// Exported by cgraph but declared only in its private headers: the reset
// of its scanner's buffer.
extern "C" {
void aglexbad(void);
}

namespace dot {

namespace {

/// Elements copied between two questions to the progress reporter.
const unsigned int PROGRESS_STEP = 1u << 14;
/// Bytes handed to cgraph's scanner at once.
const std::size_t FEED_BYTES = 1u << 16;
// Builder::note keeps at most this many lines and counts the rest. Messages::take lets its list
// grow one entry longer before it turns warnings away.
const std::size_t MAX_NOTES = 100;

// Held by parseWithCgraph from before its first cgraph call until its graphs are closed. It also
// guards messageSink and memoryCount below, which are plain globals.
std::mutex cgraphLock;

// --- what cgraph says -------------------------------------------------------------

/// cgraph's messages, gathered while a read runs. cgraph hands a message
/// over in pieces: "Error" or "Warning", ": ", then the text.
struct Messages {
  struct Message {
    bool error = false;
    std::string text;
  };
  std::vector<Message> list;
  // Warnings turned away because the list was full. Errors are kept whatever the length, so this
  // never hides one. A read that gets past cgraph turns the number into a closing note.
  unsigned long long dropped = 0;
  // True from a severity word until the next piece, so that just the ": " directly behind the word
  // is swallowed.
  bool awaitingSeparator = false;

  void take(const char *piece) {
    const std::size_t MAX_MESSAGES = MAX_NOTES + 1;
    const std::size_t MAX_MESSAGE = 2048;
    if (std::strcmp(piece, "Error") == 0 || std::strcmp(piece, "Warning") == 0) {
      awaitingSeparator = true;
      const bool error = piece[0] == 'E';
      // Only warnings are subject to the limit. An error must enter the list even when it is full,
      // since hasError and firstError decide from the list whether the read is refused.
      if (!error && list.size() >= MAX_MESSAGES) {
        ++dropped;
        // Without this the text of the dropped warning, which arrives in later pieces, would be
        // appended to the entry before it.
        current = NONE;
        return;
      }
      list.push_back(Message());
      list.back().error = error;
      current = list.size() - 1;
      return;
    }
    // A ": " that comes later, inside a message, is part of its text and must not be lost.
    if (awaitingSeparator && std::strcmp(piece, ": ") == 0) {
      awaitingSeparator = false;
      return;
    }
    awaitingSeparator = false;
    if (current == NONE)
      return;
    std::string &text = list[current].text;
    // The inner min keeps the subtraction from going below zero. With 2000 bytes held, a piece of
    // 100 bytes adds its first 48, and after that the room is 0.
    const std::size_t room = MAX_MESSAGE - std::min(MAX_MESSAGE, text.size());
    text.append(piece, std::min(room, std::strlen(piece)));
  }
  bool hasError() const {
    for (const Message &m : list)
      if (m.error)
        return true;
    return false;
  }
  // Points into list, so the result holds only until the next message is taken.
  const Message *firstError() const {
    for (const Message &m : list)
      if (m.error)
        return &m;
    return nullptr;
  }

  // Marks that there is no entry to append to: before the first severity word, and while a dropped
  // warning's text goes by.
  static constexpr std::size_t NONE = ~std::size_t(0);
  std::size_t current = NONE;
};

// The callback type has no argument for a state of its own, so the receiver has to be a global. It
// is null outside a read, and messages are then discarded.
Messages *messageSink = nullptr;

int takeMessage(char *piece) {
  if (messageSink != nullptr && piece != nullptr)
    messageSink->take(piece);
  return 0;
}

/// One line of cgraph's text: its line breaks as spaces, without the
/// "in line N" it says the line with (which the caller shows itself).
std::string messageLine(std::string text, unsigned long long &line) {
  for (char &c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  // 0 stands for a message that names no line, and callers test for it.
  line = 0;
  const std::size_t at = text.find(" in line ");
  if (at != std::string::npos) {
    std::size_t end = at + 9;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      line = line * 10 + unsigned(text[end] - '0');
      // The cap keeps the next multiplication by ten within 64 bits, however many digits follow.
      if (line > (1ull << 40))
        line = 1ull << 40;
      ++end;
    }
    text.erase(at, end - at);
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

/// The token a cgraph syntax error names ("near 'T'"), if any.
std::optional<std::string> nearToken(const std::string &text) {
  const std::size_t at = text.find("near '");
  if (at == std::string::npos)
    return std::nullopt;
  // The last quote is taken, so a token that itself holds a quote comes back whole. The opening
  // quote stands at at + 5; when the search ends there, the token was never closed and there is
  // none to give. "near ''" does give a token, the empty one, which refuseWithMessage reads as the
  // end of the text.
  const std::size_t end = text.rfind('\'');
  if (end <= at + 5)
    return std::nullopt;
  return text.substr(at + 6, end - at - 6);
}

// --- what cgraph reads and allocates ------------------------------------------

/// The text cgraph's scanner pulls, a piece at a time, asking the progress
/// reporter on the way; a cancel ends the text there.
struct Feed {
  const std::string *text = nullptr;
  // Offset of the next byte to hand over. After a cancel it is the place the refusal reports.
  std::size_t at = 0;
  vmr::ProgressReporter *progress = nullptr;
  bool cancelled = false;
  unsigned int pieces = 0;
};

// Returns the number of bytes put into buffer, where 0 tells the scanner that the input has ended.
// That happens at the real end of the text, when the min below comes to 0, and after a cancel.
int feedPiece(void *channel, char *buffer, int size) {
  Feed &feed = *static_cast<Feed *>(channel);
  // A cancel is lasting: the scanner may ask again after an end of input, and must not be given
  // the rest of the text then.
  if (feed.cancelled || size <= 0)
    return 0;
  // Asks on each 16th piece, so at most 16 times 64 KiB, or 1 MiB, goes by between two questions.
  if (feed.progress != nullptr && ++feed.pieces % 16 == 0 &&
      !feed.progress->progress(feed.at, feed.text->size())) {
    feed.cancelled = true;
    return 0;
  }
  const std::size_t n = std::min({std::size_t(size), FEED_BYTES, feed.text->size() - feed.at});
  std::memcpy(buffer, feed.text->data() + feed.at, n);
  feed.at += n;
  return int(n);
}

// This and flushNothing fill the output places of the input discipline, as nothing is written
// through it here.
int putNothing(void *, const char *) { return 0; }
int flushNothing(void *) { return 0; }

/// cgraph's memory, counted: the scan's estimate is checked against it.
/// Blocks are plain malloc blocks, as cgraph's own discipline makes them:
/// cgraph frees some blocks of cdt's through the discipline and some of
/// the discipline's through cdt, which only plain blocks survive. The
/// discipline has no close function: given one, agclose skips its
/// object-by-object teardown and expects the close to drop a whole heap.
struct MemoryCount {
  // Bytes as malloc_usable_size tells them, so the rounding up of each block is counted and not
  // just what cgraph asked for.
  unsigned long long live = 0, peak = 0;
  // before is the usable size of the block that p replaces, 0 for a new one. If a block of 24
  // grows to 40 while live is 100, live goes to 140 and then to 116, and the peak is taken from
  // the 116.
  void added(void *p, std::size_t before) {
    live += malloc_usable_size(p);
    live -= std::min<unsigned long long>(live, before);
    peak = std::max(peak, live);
  }
};
MemoryCount *memoryCount = nullptr;

// What this returns is handed back by cgraph as the state argument of the three functions below.
// It may be null, and they then allocate without counting.
void *openMemory(Agdisc_t *) { return memoryCount; }
void *allocate(void *state, std::size_t size) {
  // The memory has to come zeroed, and reallocate keeps to the same rule for the part it adds.
  void *p = std::calloc(1, size);
  if (p != nullptr && state != nullptr)
    static_cast<MemoryCount *>(state)->added(p, 0);
  return p;
}
void *reallocate(void *state, void *old, std::size_t oldSize, std::size_t size) {
  // The old size must be read before the call, since realloc may free the block.
  const std::size_t before = old != nullptr ? malloc_usable_size(old) : 0;
  void *p = std::realloc(old, size);
  // On failure the old block is still valid and still cgraph's, so the count stays as it was.
  if (p == nullptr)
    return nullptr;
  if (size > oldSize)
    std::memset(static_cast<char *>(p) + oldSize, 0, size - oldSize);
  if (state != nullptr)
    static_cast<MemoryCount *>(state)->added(p, before);
  return p;
}
void release(void *state, void *p) {
  if (p == nullptr)
    return;
  // The size is taken off before the free, as the block cannot be asked for it afterwards. The min
  // stops the count at 0.
  if (state != nullptr) {
    MemoryCount &count = *static_cast<MemoryCount *>(state);
    count.live -= std::min<unsigned long long>(count.live, malloc_usable_size(p));
  }
  std::free(p);
}

Agmemdisc_t countedMemory = {openMemory, allocate, reallocate, release, nullptr};
Agiodisc_t textInput = {feedPiece, putNothing, flushNothing};

/// Closes a cgraph graph when it goes.
struct CgraphGraph {
  Agraph_t *g = nullptr;
  ~CgraphGraph() {
    if (g != nullptr)
      agclose(g);
  }
};

// --- names ----------------------------------------------------------------------------

/// Whether obj has a name of its own, and so a string of cgraph's string
/// table (which knows whether it was an HTML string) rather than the
/// "%N" cgraph prints for anonymous objects. cgraph's ids of named objects
/// are their names' addresses, even; anonymous ones count odd. An ID that
/// starts with '%' names an anonymous object: cgraph finds it again by
/// that text, but keeps no name for it.
bool hasOwnName(void *obj) { return AGID(obj) % 2 == 0; }

/// A string of cgraph's table as our text: an HTML string in its brackets.
std::string textOf(const char *s) {
  if (s == nullptr)
    return "";
  // An HTML string and a plain one can have the same characters, and the brackets keep them apart
  // on our side: the HTML string b becomes "<b>", the plain one stays "b".
  if (*s != '\0' && aghtmlstr(const_cast<char *>(s)))
    return "<" + std::string(s) + ">";
  return s;
}

// Gives "" for an anonymous object, so that cgraph's made-up "%N" text never passes for a name.
std::string nameOf(void *obj) {
  if (!hasOwnName(obj))
    return "";
  return textOf(agnameof(obj));
}

/// Yields the ids of a vector once.
template <typename T>
class ListIterator : public vmr::Iterator<T> {
public:
  // Keeps a reference to the vector, which must outlive the iterator and stay unchanged while it
  // is read. copySubGraphs reuses one vector for nodes and edges and so finishes each pass before
  // it clears it.
  explicit ListIterator(const std::vector<unsigned int> &ids) : ids(ids) {}
  T next() override { return T(ids[at++]); }
  bool hasNext() override { return at < ids.size(); }

private:
  const std::vector<unsigned int> &ids;
  std::size_t at = 0;
};

// --- from cgraph's graph to ours --------------------------------------------------

class Builder {
public:
  Builder(Agraph_t *g, vmr::Graph *graph, vmr::ProgressReporter *progress,
          std::vector<std::string> &notes)
      : g(g), graph(graph), progress(progress), notes(notes) {}

  bool build(ReadFailure &failure, ReadStatistics *statistics);

private:
  bool goOn();
  void note(std::string line);
  bool copyNodes();
  bool copyEdges();
  void copyRootAttributes();
  bool copySubGraphs();
  bool copyProperties();
  void copyIds();
  bool copyViews();
  // cgraph numbers from 1 and our ids run from 0, so sequence 1 is node 0. This rests on the
  // target graph having been empty and on copyNodes having found the numbering without gaps;
  // edgeId rests on the same check in copyEdges.
  unsigned int nodeId(Agnode_t *n) const { return static_cast<unsigned int>(AGSEQ(n) - 1); }
  unsigned int edgeId(Agedge_t *e) const { return static_cast<unsigned int>(AGSEQ(e) - 1); }
  std::string elementName(unsigned int n) const { return nameOf(nodes[n]); }

  Agraph_t *g;
  vmr::Graph *graph;
  vmr::ProgressReporter *progress;
  std::vector<std::string> &notes;
  unsigned long long noted = 0;
  // Set by the step that returns false; build hands it out as the failure's reason.
  std::string failed;
  // Position i holds the cgraph node that became our node i, and edges does the same for edges.
  // The later steps use the index as the id.
  std::vector<Agnode_t *> nodes;
  std::vector<Agedge_t *> edges;
  unsigned long long done = 0, total = 0, sinceProgress = 0;
  unsigned long long memberships = 0;
  unsigned int subGraphCount = 0;
  /// The DOT attributes copied as properties, by name.
  std::unordered_map<std::string, bool> attributeProperties;
};

// Counts one unit of work and asks the reporter once in PROGRESS_STEP calls. False means a cancel,
// with failed already set, so a caller has only to return false.
bool Builder::goOn() {
  ++done;
  if (++sinceProgress < PROGRESS_STEP)
    return true;
  sinceProgress = 0;
  if (progress == nullptr || progress->progress(done, total))
    return true;
  failed = "interrupted";
  return false;
}

void Builder::note(std::string line) {
  // The count goes on after the list is full: with 105 notes, 100 are kept and build adds "and 5
  // more notes".
  if (noted++ < MAX_NOTES)
    notes.push_back(std::move(line));
}

bool Builder::copyNodes() {
  nodes.reserve(std::size_t(agnnodes(g)));
  for (Agnode_t *n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
    // Ids are derived from sequence numbers, so a gap or another order would tie edges and values
    // to the wrong nodes. The read stops instead.
    if (AGSEQ(n) != nodes.size() + 1) {
      failed = "internal: cgraph numbered its nodes out of order";
      return false;
    }
    nodes.push_back(n);
  }
  std::vector<vmr::node> added;
  graph->createNodes(static_cast<unsigned int>(nodes.size()), added);
  return true;
}

bool Builder::copyEdges() {
  for (Agnode_t *n : nodes) {
    // Each edge is an out-edge of exactly one node, its tail, so this walk meets it once. In an
    // undirected graph, too, cgraph keeps one end as the tail.
    for (Agedge_t *e = agfstout(g, n); e != nullptr; e = agnxtout(g, e))
      edges.push_back(e);
    if (!goOn())
      return false;
  }
  // The walk yields edges grouped by tail. For a->b, b->c, a->c it gives 1, 3, 2, and sorting
  // restores the order in which cgraph made them, which edgeId depends on.
  std::sort(edges.begin(), edges.end(),
            [](Agedge_t *a, Agedge_t *b) { return AGSEQ(a) < AGSEQ(b); });
  std::vector<std::pair<vmr::node, vmr::node>> ends;
  ends.reserve(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (AGSEQ(edges[i]) != i + 1) {
      failed = "internal: cgraph numbered its edges out of order";
      return false;
    }
    ends.emplace_back(vmr::node(nodeId(agtail(edges[i]))), vmr::node(nodeId(aghead(edges[i]))));
  }
  std::vector<vmr::edge> added;
  graph->createEdges(ends, added);
  return true;
}

void Builder::copyRootAttributes() {
  vmr::DataSet &attributes = graph->mutableAttributes();
  const std::string name = nameOf(g);
  if (!name.empty())
    attributes.set(NAME_ATTRIBUTE, name);
  for (Agsym_t *sym = agnxtattr(g, AGRAPH, nullptr); sym != nullptr; sym = agnxtattr(g, AGRAPH, sym)) {
    const std::string value = textOf(agxget(g, sym));
    // Attributes without a value at the root are left out. This loop runs after the name is set,
    // so a graph attribute called "name" with a value takes the place of the graph's ID.
    if (!value.empty())
      attributes.set(std::string(sym->name), value);
  }
  // Done after the loop, so that the real kind of the graph decides even if the document has a
  // graph attribute of the same name. The removals serve the same end, and so does the strict flag
  // below.
  if (agisundirected(g))
    attributes.set(EDGEDEFAULT_ATTRIBUTE, std::string(UNDIRECTED));
  else
    attributes.remove(EDGEDEFAULT_ATTRIBUTE);
  if (agisstrict(g))
    attributes.set(STRICT_ATTRIBUTE, true);
  else
    attributes.remove(STRICT_ATTRIBUTE);
}

bool Builder::copySubGraphs() {
  // Every subgraph, then in the order cgraph made them, which puts each
  // after its parent.
  std::vector<std::pair<Agraph_t *, Agraph_t *>> found;
  // A stack in place of recursion, so deep nesting costs heap and not call stack. The order in
  // which it finds subgraphs does not matter, because they are sorted afterwards.
  std::vector<Agraph_t *> pending(1, g);
  while (!pending.empty()) {
    Agraph_t *parent = pending.back();
    pending.pop_back();
    for (Agraph_t *sub = agfstsubg(parent); sub != nullptr; sub = agnxtsubg(sub)) {
      found.emplace_back(sub, parent);
      pending.push_back(sub);
    }
  }
  std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
    return AGSEQ(a.first) < AGSEQ(b.first);
  });
  // The ids given below are i + 1 in an unsigned int, so the number of subgraphs has to stay
  // within that range.
  if (found.size() > 0xFFFFFFF0u) {
    failed = "resources: more subgraphs than graph ids";
    return false;
  }
  // From each cgraph graph to the one made for it. It starts with the root and grows as subgraphs
  // are made, so a parent is found as long as it came earlier in the sorted list.
  std::unordered_map<Agraph_t *, vmr::Graph *> ours;
  ours.emplace(g, graph);
  std::vector<unsigned int> ids;
  for (std::size_t i = 0; i < found.size(); ++i) {
    Agraph_t *sub = found[i].first;
    const auto parent = ours.find(found[i].second);
    if (parent == ours.end()) {
      failed = "internal: a subgraph came before its parent";
      return false;
    }
    const std::string name = nameOf(sub);
    auto *parentGraph = static_cast<vmr::GraphAbstract *>(parent->second);
    // Ids are given explicitly, from 1 in creation order, so the same text leads to the same ids.
    vmr::Graph *made = parentGraph->addSubGraph(static_cast<unsigned int>(i + 1), nullptr, name);
    if (made == nullptr) {
      failed = "internal: subgraph " + std::to_string(i + 1) + " cannot be made";
      return false;
    }
    ours.emplace(sub, made);
    ++subGraphCount;

    ids.clear();
    for (Agnode_t *n = agfstnode(sub); n != nullptr; n = agnxtnode(sub, n))
      ids.push_back(nodeId(n));
    memberships += ids.size();
    ListIterator<vmr::node> members(ids);
    // Nodes go in before the edges, so that the ends of an edge are already members when it is
    // added.
    made->addNodesFrom(&members);
    ids.clear();
    for (Agnode_t *n = agfstnode(sub); n != nullptr; n = agnxtnode(sub, n))
      for (Agedge_t *e = agfstout(sub, n); e != nullptr; e = agnxtout(sub, e))
        ids.push_back(edgeId(e));
    // The walk by tail gives edges out of order here as well; sorting puts them by id.
    std::sort(ids.begin(), ids.end());
    memberships += ids.size();
    ListIterator<vmr::edge> edgeMembers(ids);
    made->addEdgesFrom(&edgeMembers);

    vmr::DataSet &attributes = made->mutableAttributes();
    // Set even when the name is empty, because a subgraph without this attribute is written back
    // as a cluster, while "" marks an anonymous one.
    attributes.set(SUBGRAPH_ID_ATTRIBUTE, name);
    if (!name.empty())
      attributes.set(NAME_ATTRIBUTE, name);
    // What the subgraph says differently from its parent; the rest it
    // inherits when it is made.
    Agraph_t *parentCgraph = found[i].second;
    // The symbols come from the root, and each is then looked up in the subgraph and in its
    // parent.
    for (Agsym_t *sym = agnxtattr(g, AGRAPH, nullptr); sym != nullptr;
         sym = agnxtattr(g, AGRAPH, sym)) {
      const char *own = agxget(sub, sym);
      const char *inherited = agxget(parentCgraph, sym);
      if (own == nullptr || inherited == nullptr)
        continue;
      // The second test catches values with the same characters where one is an HTML string and
      // the other is not. Unlike at the root, an empty value is kept when it differs, since it
      // records that the subgraph clears what its parent says.
      if (std::strcmp(own, inherited) != 0 || textOf(own) != textOf(inherited))
        attributes.set(std::string(sym->name), textOf(own));
    }
    if (!goOn())
      return false;
  }
  return true;
}

/// The DOT attributes of one kind, by name. A name is its text: cgraph
/// finds attributes by text, and whether the text once stood as an HTML
/// string is an accident of its string table.
std::unordered_map<std::string, Agsym_t *> symbolsOf(Agraph_t *g, int kind) {
  std::unordered_map<std::string, Agsym_t *> symbols;
  for (Agsym_t *sym = agnxtattr(g, kind, nullptr); sym != nullptr; sym = agnxtattr(g, kind, sym))
    symbols.emplace(std::string(sym->name), sym);
  return symbols;
}

/// Whether a kind's values of one attribute say anything: a default or a
/// value that is not empty.
template <typename Objects>
bool saysAnything(Agsym_t *sym, const Objects &objects) {
  if (sym == nullptr)
    return false;
  // A default that is not empty settles the question without going through the objects.
  if (sym->defval != nullptr && *sym->defval != '\0')
    return true;
  for (auto *object : objects) {
    const char *v = agxget(object, sym);
    if (v != nullptr && *v != '\0')
      return true;
  }
  return false;
}

bool Builder::copyProperties() {
  const auto nodeSymbols = symbolsOf(g, AGNODE);
  const auto edgeSymbols = symbolsOf(g, AGEDGE);
  std::vector<std::string> names;
  for (const auto &entry : nodeSymbols)
    names.push_back(entry.first);
  // A name used by both nodes and edges enters the list once, as one property holds the values of
  // both.
  for (const auto &entry : edgeSymbols)
    if (nodeSymbols.count(entry.first) == 0)
      names.push_back(entry.first);
  // The maps have no fixed order; sorting makes the properties come into being in the same order
  // on each read.
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    const auto nodeSym = nodeSymbols.find(name);
    const auto edgeSym = edgeSymbols.find(name);
    Agsym_t *forNodes = nodeSym != nodeSymbols.end() ? nodeSym->second : nullptr;
    Agsym_t *forEdges = edgeSym != edgeSymbols.end() ? edgeSym->second : nullptr;
    const bool nodesSay = saysAnything(forNodes, nodes);
    const bool edgesSay = saysAnything(forEdges, edges);
    // An attribute that is declared but empty everywhere makes no property. Its name also stays
    // free for copyIds and copyViews.
    if (!nodesSay && !edgesSay)
      continue;
    // Marks the name as taken by the document, which is why copyIds and copyViews have to run
    // after this step.
    attributeProperties[name] = true;
    auto *property = graph->getLocalProperty<vmr::StringProperty>(name);
    if (property == nullptr) {
      failed = "internal: no string property " + shownValue(name);
      return false;
    }
    if (nodesSay) {
      const std::string fallback = textOf(forNodes->defval);
      // The DOT default becomes the property's default, and below only values that differ from it
      // are set one by one.
      property->setAllNodeValue(fallback);
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        const char *v = agxget(nodes[i], forNodes);
        // cgraph shares equal strings, so an object that kept the default usually holds the very
        // same pointer and is passed over without building a string. Different pointers prove
        // nothing, which is why the texts are compared as well.
        if (v != forNodes->defval) {
          const std::string text = textOf(v);
          if (text != fallback)
            property->setNodeValue(vmr::node(static_cast<unsigned int>(i)), text);
        }
        if (!goOn())
          return false;
      }
    }
    if (edgesSay) {
      const std::string fallback = textOf(forEdges->defval);
      property->setAllEdgeValue(fallback);
      for (std::size_t i = 0; i < edges.size(); ++i) {
        const char *v = agxget(edges[i], forEdges);
        if (v != forEdges->defval) {
          const std::string text = textOf(v);
          if (text != fallback)
            property->setEdgeValue(vmr::edge(static_cast<unsigned int>(i)), text);
        }
        if (!goOn())
          return false;
      }
    }
  }
  return true;
}

void Builder::copyIds() {
  // The property already holds the document's own attribute of that name, and writing the node
  // names into it would destroy those values.
  if (attributeProperties.count(ID_PROPERTY) != 0) {
    note(std::string("the attribute ") + ID_PROPERTY + " holds what it says; the node names are not kept");
    return;
  }
  auto *ids = graph->getLocalProperty<vmr::StringProperty>(ID_PROPERTY);
  if (ids == nullptr)
    return;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    ids->setNodeValue(vmr::node(static_cast<unsigned int>(i)), nameOf(nodes[i]));
  // Edges without a key are passed over and read as the property's default, whereas nodes are all
  // set, anonymous ones to "".
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (hasOwnName(edges[i]))
      ids->setEdgeValue(vmr::edge(static_cast<unsigned int>(i)), textOf(agnameof(edges[i])));
}

/// A view property made on its first value, when the name is free.
template <typename P>
class ViewTarget {
public:
  ViewTarget(vmr::Graph *graph, const char *name, bool taken) : graph(graph), name(name), taken(taken) {}
  // Null when the document's own attribute has taken the name, so callers test the result. Because
  // the property is made on the first call, a graph with no usable positions, say, gets no layout
  // property.
  P *get() {
    if (property == nullptr && !taken)
      property = graph->getLocalProperty<P>(name);
    return property;
  }

private:
  vmr::Graph *graph;
  const char *name;
  bool taken;
  P *property = nullptr;
};

bool Builder::copyViews() {
  const auto taken = [&](const char *name) { return attributeProperties.count(name) != 0; };
  for (const char *name : {VIEW_LAYOUT, VIEW_COLOR, VIEW_LABEL, VIEW_SIZE})
    if (taken(name))
      note(std::string("the attribute ") + name + " holds what it says; DOT's drawing attributes are not mapped onto it");
  ViewTarget<vmr::LayoutProperty> layout(graph, VIEW_LAYOUT, taken(VIEW_LAYOUT));
  ViewTarget<vmr::ColorProperty> color(graph, VIEW_COLOR, taken(VIEW_COLOR));
  ViewTarget<vmr::StringProperty> label(graph, VIEW_LABEL, taken(VIEW_LABEL));
  ViewTarget<vmr::SizeProperty> size(graph, VIEW_SIZE, taken(VIEW_SIZE));

  // With a null value agattr only looks the attribute up and declares nothing. The result is null
  // for an attribute the document does not have, which the two lambdas below turn into an empty
  // value.
  const auto symbol = [&](int kind, const char *name) { return agattr(g, kind, const_cast<char *>(name), nullptr); };
  // The view borrows cgraph's string, so it is good only while the cgraph graph is open.
  const auto valueOf = [](void *object, Agsym_t *sym) -> std::string_view {
    if (sym == nullptr)
      return std::string_view();
    const char *v = agxget(object, sym);
    return v == nullptr ? std::string_view() : std::string_view(v);
  };
  // Unlike valueOf it goes through textOf, so an HTML label reaches labelOf in its brackets.
  const auto labelValue = [](void *object, Agsym_t *sym) -> std::string {
    return sym == nullptr ? std::string() : textOf(agxget(object, sym));
  };
  const std::string graphName = nameOf(g);
  const bool directed = agisdirected(g) != 0;

  Agsym_t *pos = symbol(AGNODE, "pos"), *fill = symbol(AGNODE, "fillcolor"),
          *outline = symbol(AGNODE, "color"), *scheme = symbol(AGNODE, "colorscheme"),
          *text = symbol(AGNODE, "label"), *width = symbol(AGNODE, "width"),
          *height = symbol(AGNODE, "height");
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    void *n = nodes[i];
    const vmr::node id(static_cast<unsigned int>(i));
    const std::string_view at = valueOf(n, pos);
    if (!at.empty()) {
      if (const auto point = positionOf(at)) {
        if (auto *p = layout.get())
          p->setNodeValue(id, *point);
      } else {
        // A value that cannot be read costs the node its position and adds a note, but does not
        // fail the import.
        note("node " + shownValue(nameOf(n)) + ": pos " + shownValue(at) + " is no position");
      }
    }
    const std::string_view filled = valueOf(n, fill);
    // The fill wins over the outline: fillcolor "red" with color "blue" gives red. Only an empty
    // fillcolor falls back to color, so one that colorOf cannot read leaves the node without a
    // colour.
    const std::string_view painted = filled.empty() ? valueOf(n, outline) : filled;
    if (const auto c = colorOf(painted, valueOf(n, scheme)))
      if (auto *p = color.get())
        p->setNodeValue(id, *c);
    const std::string name = nameOf(n);
    LabelNames names{name, graphName, "", "", directed};
    if (const auto shown = labelOf(labelValue(n, text), names))
      if (auto *p = label.get())
        p->setNodeValue(id, *shown);
    if (const auto extent = sizeOf(valueOf(n, width), valueOf(n, height)))
      if (auto *p = size.get())
        p->setNodeValue(id, *extent);
    if (!goOn())
      return false;
  }

  Agsym_t *route = symbol(AGEDGE, "pos"), *edgeColor = symbol(AGEDGE, "color"),
          *edgeScheme = symbol(AGEDGE, "colorscheme"), *edgeText = symbol(AGEDGE, "label");
  for (std::size_t i = 0; i < edges.size(); ++i) {
    void *e = edges[i];
    const vmr::edge id(static_cast<unsigned int>(i));
    const std::string_view spline = valueOf(e, route);
    if (!spline.empty()) {
      if (const auto bends = bendsOf(spline)) {
        if (auto *p = layout.get())
          p->setEdgeValue(id, *bends);
      } else {
        // The edge is named by its number, counted from 0 in the order cgraph made the edges, as
        // it need not have a key.
        note("edge " + std::to_string(i) + ": pos " + shownValue(spline) + " is no spline");
      }
    }
    if (const auto c = colorOf(valueOf(e, edgeColor), valueOf(e, edgeScheme)))
      if (auto *p = color.get())
        p->setEdgeValue(id, *c);
    const std::string key = hasOwnName(e) ? textOf(agnameof(e)) : "";
    const std::string tail = nameOf(agtail(edges[i])), head = nameOf(aghead(edges[i]));
    LabelNames names{key, graphName, tail, head, directed};
    if (const auto shown = labelOf(labelValue(e, edgeText), names))
      if (auto *p = label.get())
        p->setEdgeValue(id, *shown);
    if (!goOn())
      return false;
  }
  return true;
}

// Runs the steps in the order they depend on each other: nodes, edges between them, subgraphs of
// both, properties, and last the names and views that must know which property names are taken.
// The chain stops at the first step that fails; what earlier steps put into the graph is not taken
// back.
bool Builder::build(ReadFailure &failure, ReadStatistics *statistics) {
  // A rough scale for the reporter. The units that goOn counts also depend on the number of
  // attributes and subgraphs, which are not part of it.
  total = 3ull * (unsigned(agnnodes(g)) + unsigned(agnedges(g)));
  const bool built = copyNodes() && copyEdges() && (copyRootAttributes(), true) &&
                     copySubGraphs() && copyProperties() && (copyIds(), true) && copyViews();
  if (noted > MAX_NOTES)
    notes.push_back("and " + std::to_string(noted - MAX_NOTES) + " more notes");
  // Filled in on failure too, with what had been gathered by then.
  if (statistics != nullptr) {
    statistics->nodes = nodes.size();
    statistics->edges = edges.size();
    statistics->graphs = subGraphCount;
    statistics->memberships = memberships;
  }
  if (!built) {
    failure = ReadFailure();
    failure.reason = failed;
  }
  return built;
}

// --- one read ------------------------------------------------------------------------

/// A refusal at the place and with the words cgraph gave.
void refuseWithMessage(const std::string &text, const std::string &message, ReadFailure &failure) {
  unsigned long long line = 0;
  std::string reason = messageLine(message, line);
  // Messages about a string, comment or HTML string that never closes. They mean that the text
  // ended too early, so they are reported as truncated.
  const bool open = reason.find("missing endquote") != std::string::npos ||
                    reason.find("missing '*/") != std::string::npos ||
                    reason.find("missing '>'") != std::string::npos;
  const auto token = nearToken(reason);
  failure = ReadFailure();
  if (line > 0) {
    failure.line = line;
    failure.offset = lineStart(text, line);
    failure.column = 1;
    // On the last line find gives npos, and the min turns that into the end of the text.
    const std::size_t lineEnd = std::min(text.size(), text.find('\n', failure.offset));
    if (token && !token->empty()) {
      const std::size_t found = text.substr(failure.offset, lineEnd - failure.offset).find(*token);
      if (found != std::string::npos) {
        failure.offset += found;
        failure.column = found + 1;
      }
    }
  }
  const bool atEnd = (token && token->empty()) || (open && failure.offset <= text.size());
  failure.reason = (atEnd ? "truncated: " : "malformed: ") + reason;
}

bool parseWithCgraph(const std::string &text, const ScanReport &scan, vmr::Graph *graph,
                     vmr::ProgressReporter *progress, ReadFailure &failure,
                     std::vector<std::string> &notes, ReadStatistics *statistics) {
  std::lock_guard<std::mutex> lock(cgraphLock);
  Messages messages;
  // Declared before the graphs below and so destroyed after them: closing a graph still calls
  // release, which writes to this count.
  MemoryCount memory;
  messageSink = &messages;
  memoryCount = &memory;
  const agusererrf previousSink = agseterrf(&takeMessage);
  // Puts cgraph's globals back on each way out, an exception included. Being declared before the
  // graphs, it runs after they are closed and while the lock is still held.
  struct Restore {
    agusererrf sink;
    ~Restore() {
      aglexbad();
      agseterrf(sink);
      messageSink = nullptr;
      memoryCount = nullptr;
    }
  } restore{previousSink};
  agreseterrors();
  agsetfile(nullptr);
  aglexbad();

  Feed feed;
  feed.text = &text;
  feed.progress = progress;
  Agdisc_t discipline = {&countedMemory, &AgIdDisc, &textInput};
  CgraphGraph first;
  first.g = agread(&feed, &discipline);
  // Taken right after the first read, so the figure covers the one graph and not the second read
  // or the copying.
  if (statistics != nullptr)
    statistics->cgraphPeakBytes = memory.peak;
  // Either sign is enough: a message that was gathered, or cgraph's own error count.
  const bool cgraphFailed = messages.hasError() || agerrors() > 0;
  if (!cgraphFailed && first.g != nullptr && !feed.cancelled) {
    CgraphGraph second;
    // Goes on where the first read stopped. When only space and comments are left it yields no
    // graph. If it reports an error instead, the test below fails and the error branch further
    // down refuses the text with cgraph's words.
    second.g = agread(&feed, &discipline);
    if (second.g != nullptr && !messages.hasError()) {
      failure = ReadFailure();
      failure.reason = "malformed: a second graph follows the first; a DOT file here holds one";
      if (scan.textAfterGraph) {
        failure.line = scan.afterGraph.line;
        failure.column = scan.afterGraph.column;
        failure.offset = scan.afterGraph.offset;
      }
      return false;
    }
  }
  // Must come before the errors are looked at. A cancel cuts the text short, which can make cgraph
  // report a syntax error, and that would hide the real reason.
  if (feed.cancelled) {
    failure = ReadFailure();
    failure.offset = feed.at;
    failure.reason = "interrupted";
    return false;
  }
  if (const Messages::Message *error = messages.firstError()) {
    refuseWithMessage(text, error->text, failure);
    return false;
  }
  if (first.g == nullptr || agerrors() > 0) {
    failure = ReadFailure();
    failure.reason = first.g == nullptr ? "malformed: the text holds no graph"
                                        : "malformed: cgraph reported an error";
    return false;
  }
  // Each error has led to a return by now, so what is left in the list are warnings.
  for (const Messages::Message &warning : messages.list) {
    unsigned long long line = 0;
    std::string said = messageLine(warning.text, line);
    notes.push_back(line > 0 ? "line " + std::to_string(line) + ": " + said : said);
  }
  if (messages.dropped > 0)
    notes.push_back("and " + std::to_string(messages.dropped) + " more warnings of cgraph");
  // Still under the lock, as the builder reads names and attributes through cgraph and needs the
  // first graph open.
  Builder builder(first.g, graph, progress, notes);
  return builder.build(failure, statistics);
}

} // namespace

bool readDotText(std::string text, vmr::Graph *graph, vmr::ProgressReporter *progress,
                 ReadFailure &failure, std::vector<std::string> &notes, ReadStatistics *statistics) {
  ScanReport scan;
  // The scan runs before the lock is taken, so a text it refuses never reaches cgraph.
  const bool scanned = scanDot(text, scan);
  if (statistics != nullptr) {
    statistics->scan = scan;
    statistics->textBytes = text.size();
  }
  if (!scanned) {
    failure = ReadFailure();
    failure.line = scan.where.line;
    failure.column = scan.where.column;
    failure.offset = scan.where.offset;
    failure.reason = scan.reason;
    return false;
  }
  // By the time the handler runs, unwinding has closed the graphs, restored cgraph's globals and
  // released the lock, so the next read can start.
  try {
    return parseWithCgraph(text, scan, graph, progress, failure, notes, statistics);
  } catch (const std::bad_alloc &) {
    failure = ReadFailure();
    failure.reason = "out of memory: the graph does not fit";
    return false;
  }
}

bool readDotFile(const std::string &path, vmr::Graph *graph, vmr::ProgressReporter *progress,
                 ReadFailure &failure, std::vector<std::string> &notes,
                 ReadStatistics *statistics) {
  failure = ReadFailure();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failure.reason = "unreadable: " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status;
  // Asks the open descriptor and not the path, so the answer is about the file that will be read.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    failure.reason = "unreadable: " + path + ": " +
                     (S_ISDIR(status.st_mode) ? std::string("Is a directory") : "not a regular file");
    ::close(fd);
    return false;
  }
  // Checked before any memory is taken for the text.
  if (static_cast<unsigned long long>(status.st_size) > MAX_TEXT_BYTES) {
    failure.reason = "resources: " + std::to_string(status.st_size) +
                     " bytes of DOT, more than the " + std::to_string(MAX_TEXT_BYTES) +
                     " cgraph can read";
    ::close(fd);
    return false;
  }
  std::string text;
  try {
    text.resize(static_cast<std::size_t>(status.st_size));
  } catch (const std::bad_alloc &) {
    ::close(fd);
    failure.reason = "out of memory: the text does not fit";
    return false;
  }
  std::size_t got = 0;
  // read may give fewer bytes than asked for, so the loop goes on until the size fstat told is
  // reached. Bytes added to the file after that are not read.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      // The message is built before the close, which could change errno.
      failure.reason = "unreadable: " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    // The file has become shorter than fstat said. The resize below cuts off the part that was
    // never filled, which would otherwise reach the scan as zero bytes.
    if (n == 0)
      break;
    got += std::size_t(n);
  }
  ::close(fd);
  text.resize(got);
  return readDotText(std::move(text), graph, progress, failure, notes, statistics);
}

} // namespace dot
