// The DOT writer. A plan first puts the subgraphs and edges in an order
// cgraph rebuilds them in (DOT says membership by where a statement stands,
// and an anonymous subgraph cannot be reopened), then one pass writes it,
// formatting into a buffer that goes to the stream a megabyte at a time.

#include "DotWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <vemra/DataSet.h>
#include <vemra/Graph.h>
#include <vemra/ProgressReporter.h>

#include <vemra/PropertyClasses.h>

#include "DotNames.h"
#include "DotValues.h"
#include "OutputBuffer.h"

using vmr::Graph;
using vmr::PropertyInterface;

namespace dot {

namespace {

// How many nodes or events pass between two looks at the stream and the progress reporter.
const unsigned int PROGRESS_STEP = 1u << 16;
const std::size_t BUFFER_BYTES = 1u << 20;
// Stands for "no graph": the parent of the root, a node without a mark, and boundBody's answer
// when nothing binds.
const unsigned int NONE = 0xFFFFFFFFu;

// --- the subgraph tree ---------------------------------------------------------------

/// The subgraphs by index 1..G (0 is the root), with their parents and the
/// intervals of a walk of the tree that answer "is a below b" at once.
struct Tree {
  // The vectors are parallel, indexed by subgraph. A parent has a smaller index than its
  // subgraphs, which lets the depth loops in the planner run once in index order. The graphs are
  // not owned and must not change while the tree is in use.
  std::vector<const Graph *> graphs;
  std::vector<unsigned int> parent;
  std::vector<unsigned int> enter, leave;
  std::unordered_map<const Graph *, unsigned int> indexOf;

  // Appends to the lists, so it is meant to run once on an empty tree.
  void build(const Graph &root) {
    graphs.push_back(&root);
    parent.push_back(NONE);
    indexOf.emplace(&root, 0);
    // The list is also the queue of a breadth-first walk: it grows inside the loop, so its size is
    // read again each round and its elements are reached by index.
    for (std::size_t i = 0; i < graphs.size(); ++i)
      for (const Graph *child : graphs[i]->subGraphs()) {
        indexOf.emplace(child, static_cast<unsigned int>(graphs.size()));
        graphs.push_back(child);
        parent.push_back(static_cast<unsigned int>(i));
      }
    // Children of each graph, then an iterative walk.
    std::vector<std::vector<unsigned int>> children(graphs.size());
    for (std::size_t i = 1; i < graphs.size(); ++i)
      children[parent[i]].push_back(static_cast<unsigned int>(i));
    enter.assign(graphs.size(), 0);
    leave.assign(graphs.size(), 0);
    // One clock numbers entries and exits. For root 0, child 1 and grandchild 2, enter is 0, 1, 2
    // and leave is 5, 4, 3, so within(2, 1) holds because 1 <= 2 and 3 <= 4, while within(1, 2)
    // fails.
    unsigned int clock = 0;
    std::vector<std::pair<unsigned int, std::size_t>> stack{{0, 0}};
    enter[0] = clock++;
    while (!stack.empty()) {
      // A reference into the stack, which emplace_back below may move; the child counter is
      // therefore advanced before the push, and top is not used after it.
      auto &top = stack.back();
      if (top.second < children[top.first].size()) {
        const unsigned int child = children[top.first][top.second++];
        enter[child] = clock++;
        stack.emplace_back(child, 0);
      } else {
        leave[top.first] = clock++;
        stack.pop_back();
      }
    }
  }
  /// Whether a is b or below it.
  bool within(unsigned int a, unsigned int b) const {
    return enter[b] <= enter[a] && leave[a] <= leave[b];
  }
  // The path to g from just below the root, g included. For the root it is empty, which is how
  // openChain(0) closes all bodies.
  std::vector<unsigned int> chainOf(unsigned int g) const {
    std::vector<unsigned int> chain;
    for (; g != 0 && g != NONE; g = parent[g])
      chain.push_back(g);
    std::reverse(chain.begin(), chain.end());
    return chain;
  }
};

// --- the plan ------------------------------------------------------------------------------

struct Event {
  // Create opens a new body and Edge writes an edge with its attributes. Reference repeats the
  // edge's ends and key in a further subgraph, so that cgraph adds the existing edge there.
  enum Kind { Create, Edge, Reference } kind;
  /// The subgraph created, or the one an edge is written or named in (0: the root).
  unsigned int graph;
  unsigned int edge;
};

/// The order of creations and edges, and which anonymous subgraphs must get
/// an ID after all because the order needs them reopened.
class Planner {
public:
  // anonymous and keyed belong to the caller and are changed by plan(): a subgraph that must be
  // reopened loses its anonymous flag, and an edge that is named more than once in a graph that is
  // not strict gets its keyed flag. All references must outlive the planner.
  Planner(const Tree &tree, const Graph &root, bool strict, std::vector<bool> &anonymous,
          std::vector<bool> &keyed)
      : tree(tree), root(root), strict(strict), anonymous(anonymous), keyed(keyed) {}

  std::vector<Event> plan();

private:
  void findMembers();
  void countWork();
  void takeWork(unsigned int g, bool self);
  /// The deepest subgraph of the open chain that is anonymous and still has
  /// work to do, or NONE.
  unsigned int boundBody() const;
  void moveTo(unsigned int g);
  void emit(Event event);

  const Tree &tree;
  const Graph &root;
  bool strict;
  std::vector<bool> &anonymous;
  std::vector<bool> &keyed;
  /// Per edge: the subgraphs holding it that no other one holding it is below.
  std::vector<std::vector<unsigned int>> leaves;
  // Subgraph indices in the order their bodies are first written, each after its parent.
  std::vector<unsigned int> creationOrder;
  std::vector<bool> created;
  // For an anonymous subgraph, the creations below it and the edge entries in or below it that are
  // still to come. At 0 its body can be left without giving it an ID on that account.
  std::vector<unsigned long long> work;
  // For a subgraph not yet made, the edges already written elsewhere that it also holds;
  // createNext names them as soon as its body is open.
  std::vector<std::vector<unsigned int>> waitingReferences;
  // Pairs of subgraph and edge where the subgraph was already made when the edge was written in
  // another one. They are emitted after everything else.
  std::vector<std::pair<unsigned int, unsigned int>> lateReferences;
  // The bodies open at this point of the plan, outermost first. Writer::openNow goes through the
  // same states when the events are written, so a change to how one moves has to be made to the
  // other.
  std::vector<unsigned int> open;
  std::vector<Event> events;
};

void Planner::findMembers() {
  const unsigned int edgeCount = root.numberOfEdges();
  leaves.assign(edgeCount, {});
  // Deepest subgraphs first: a subgraph holding an edge that one below it
  // already holds adds nothing.
  std::vector<unsigned int> byDepth;
  for (unsigned int g = 1; g < tree.graphs.size(); ++g)
    byDepth.push_back(g);
  std::vector<unsigned int> depth(tree.graphs.size(), 0);
  for (unsigned int g = 1; g < tree.graphs.size(); ++g)
    depth[g] = depth[tree.parent[g]] + 1;
  std::stable_sort(byDepth.begin(), byDepth.end(),
                   [&](unsigned int a, unsigned int b) { return depth[a] > depth[b]; });
  for (unsigned int g : byDepth) {
    std::unique_ptr<vmr::Iterator<vmr::edge>> edges(tree.graphs[g]->edgeIterator());
    while (edges->hasNext()) {
      const vmr::edge e = edges->next();
      // leaves is indexed by edge id, so an id past its end is passed over.
      if (e.id >= edgeCount)
        continue;
      std::vector<unsigned int> &held = leaves[e.id];
      bool covered = false;
      // held contains graphs at least as deep as g, so it is enough to ask whether one of them
      // lies within g. For an edge in subgraph 1 and in its child 2, the child is met first and 1
      // is then covered.
      for (unsigned int h : held)
        covered = covered || tree.within(h, g);
      if (!covered)
        held.push_back(g);
    }
  }
  // Ordered by graph id, so that ties in deepestMade and the order of references do not depend on
  // the walk above.
  for (std::vector<unsigned int> &held : leaves)
    std::sort(held.begin(), held.end(), [&](unsigned int a, unsigned int b) {
      return tree.graphs[a]->getId() < tree.graphs[b]->getId();
    });
}

// The counterpart of add in countWork and must climb the same ancestors. With self, g counts too,
// as for an edge named in g; without it only those above g do, as for the creation of g. The test
// for more than 0 keeps the unsigned count from wrapping.
void Planner::takeWork(unsigned int g, bool self) {
  for (unsigned int a = self ? g : tree.parent[g]; a != 0 && a != NONE; a = tree.parent[a])
    if (anonymous[a] && work[a] > 0)
      --work[a];
}

void Planner::countWork() {
  work.assign(tree.graphs.size(), 0);
  const auto add = [&](unsigned int g, bool self) {
    for (unsigned int a = self ? g : tree.parent[g]; a != 0 && a != NONE; a = tree.parent[a])
      if (anonymous[a])
        ++work[a];
  };
  // If anonymous subgraph 1 has a child 2 that holds one edge, work[1] becomes 1 for creating the
  // child and 2 with the edge; if the child is anonymous as well, work[2] is 1.
  for (unsigned int g = 1; g < tree.graphs.size(); ++g)
    add(g, false);
  for (const std::vector<unsigned int> &held : leaves)
    for (unsigned int g : held)
      add(g, true);
}

unsigned int Planner::boundBody() const {
  // Searched from the innermost body outwards, so a nested anonymous body is finished before the
  // one around it.
  for (std::size_t i = open.size(); i-- > 0;)
    if (anonymous[open[i]] && work[open[i]] > 0)
      return open[i];
  return NONE;
}

void Planner::moveTo(unsigned int g) {
  const std::vector<unsigned int> target = tree.chainOf(g);
  std::size_t common = 0;
  // With 1, 4, 6 open and 1, 5 as target, common is 1: 4 and 6 are left and 5 is entered.
  while (common < open.size() && common < target.size() && open[common] == target[common])
    ++common;
  // Leaving an anonymous body that still has work means coming back to it,
  // which only an ID allows.
  for (std::size_t i = common; i < open.size(); ++i)
    if (anonymous[open[i]] && work[open[i]] > 0)
      anonymous[open[i]] = false;
  // Entering a body that was made before means reopening it. The loop above does not catch all of
  // these: the work of a late reference is taken off when its edge is written, so the body may be
  // left at 0 and still be entered again at the end.
  for (std::size_t i = common; i < target.size(); ++i)
    if (anonymous[target[i]] && created[target[i]])
      anonymous[target[i]] = false;
  open = target;
}

void Planner::emit(Event event) {
  events.push_back(event);
}

std::vector<Event> Planner::plan() {
  // countWork counts the entries of leaves, so findMembers has to come first.
  findMembers();
  countWork();
  const unsigned int graphCount = static_cast<unsigned int>(tree.graphs.size());
  created.assign(graphCount, false);
  created[0] = true;
  waitingReferences.assign(graphCount, {});
  // Subgraphs are made by id, a parent always before its subgraphs.
  std::vector<unsigned int> byId;
  for (unsigned int g = 1; g < graphCount; ++g)
    byId.push_back(g);
  std::sort(byId.begin(), byId.end(), [&](unsigned int a, unsigned int b) {
    return tree.graphs[a]->getId() < tree.graphs[b]->getId();
  });
  std::vector<bool> queued(graphCount, false);
  // Order by id alone could put a subgraph before its parent, so each one brings its whole chain,
  // and queued drops repeats. If the graph with id 7 is the parent of the one with id 3, the order
  // is 7, 3.
  for (unsigned int g : byId) {
    std::vector<unsigned int> chain = tree.chainOf(g);
    for (unsigned int c : chain)
      if (!queued[c]) {
        queued[c] = true;
        creationOrder.push_back(c);
      }
  }

  const unsigned int edgeCount = root.numberOfEdges();
  std::vector<unsigned int> depth(graphCount, 0);
  for (unsigned int g = 1; g < graphCount; ++g)
    depth[g] = depth[tree.parent[g]] + 1;
  // An edge that can be named again goes in the deepest made subgraph that
  // holds it, and is named in the others once they are made.
  const auto deepestMade = [&](const std::vector<unsigned int> &held) {
    unsigned int best = 0;
    // Each holder is replaced by its nearest ancestor already made, and the deepest of these wins;
    // on equal depth the first stays, as the comparison is strict. When none is made the result is
    // 0, the root.
    for (unsigned int g : held) {
      unsigned int a = g;
      while (a != 0 && !created[a])
        a = tree.parent[a];
      if (depth[a] > depth[best])
        best = a;
    }
    return best;
  };
  std::size_t nextGraph = 0;
  unsigned int nextEdge = 0;
  const auto createNext = [&] {
    const unsigned int g = creationOrder[nextGraph++];
    moveTo(tree.parent[g]);
    emit({Event::Create, g, 0});
    created[g] = true;
    takeWork(g, false);
    // createBody leaves the new body open in the same way, so what follows can go straight into
    // it.
    open.push_back(g);
    for (unsigned int e : waitingReferences[g]) {
      emit({Event::Reference, g, e});
      takeWork(g, true);
    }
    waitingReferences[g].clear();
  };
  const auto writeNext = [&](unsigned int home) {
    // Edges are taken strictly by index, so cgraph meets their first statements in that order.
    const unsigned int e = nextEdge++;
    moveTo(home);
    emit({Event::Edge, home, e});
    // The home is served by the statement itself. A holder not yet made gets the edge on its
    // waiting list, and its work stays counted until createNext names the edge there. One already
    // made would have to be reopened at once, so it is put off to the end.
    for (unsigned int g : leaves[e]) {
      if (g == home)
        takeWork(g, true);
      else if (!created[g])
        waitingReferences[g].push_back(e);
      else {
        lateReferences.emplace_back(g, e);
        takeWork(g, true);
      }
    }
  };

  // Each round writes one edge or creates one subgraph, whichever branch is taken, so the loop
  // ends after as many rounds as there are edges and subgraphs.
  while (nextGraph < creationOrder.size() || nextEdge < edgeCount) {
    // While an anonymous body still has work, steps inside it go first, so that it can be finished
    // in one piece.
    const unsigned int bound = boundBody();
    const auto allowed = [&](unsigned int g) { return bound == NONE || tree.within(g, bound); };
    std::optional<unsigned int> home;
    if (nextEdge < edgeCount) {
      const std::vector<unsigned int> &held = leaves[nextEdge];
      // In a graph that is not strict a second statement with the same ends would make a second
      // edge; a key makes it the same one. In a strict graph the ends are enough.
      if (held.size() > 1 && !strict)
        keyed[nextEdge] = true;
      if (held.empty()) {
        home = 0u;
      } else if (!strict && !keyed[nextEdge]) {
        // Just one subgraph holds the edge here, as more would have set its key above. Without a
        // key it can be stated once only, so it waits until that subgraph is made.
        if (created[held[0]])
          home = held[0];
      } else {
        // A strict or keyed edge can be named again later and does not wait: it has a home at
        // once, if only the root.
        home = deepestMade(held);
      }
    }
    // The choice below goes in four steps: the next edge if its home lies in the bound body, then
    // the next subgraph if it does, then the edge and then the subgraph regardless of the bound.
    // The last two leave the bound body early, and moveTo then takes its anonymity away.
    const bool graphLeft = nextGraph < creationOrder.size();
    const unsigned int nextG = graphLeft ? creationOrder[nextGraph] : NONE;
    // An edge without a home waits for a subgraph that is still to be
    // made; once all are made, every edge has one.
    if (home && allowed(*home))
      writeNext(*home);
    else if (graphLeft && allowed(nextG))
      createNext();
    else if (home)
      writeNext(*home);
    else if (graphLeft)
      createNext();
    else
      writeNext(0);
  }
  // All subgraphs exist by now. moveTo can still clear anonymous flags here, so the caller must
  // not read them before plan() has returned.
  for (const auto &late : lateReferences) {
    moveTo(late.first);
    emit({Event::Reference, late.first, late.second});
  }
  return events;
}

// --- the output -------------------------------------------------------------------------

/// The text formats' buffer, silent while a dry pass runs.
class Output : public textformats::OutputBuffer {
public:
  using OutputBuffer::OutputBuffer;
  // Dropping the text here lets the dry passes run the writing code unchanged.
  void put(std::string_view text) {
    if (!silent)
      OutputBuffer::put(text);
  }
  void put(char c) {
    if (!silent)
      OutputBuffer::put(c);
  }
  bool silent = false;
};

// --- values of elements ------------------------------------------------------------------

/// One property written as an attribute.
struct Column {
  std::string name;
  const PropertyInterface *property = nullptr;
  // Set when the property holds strings; its values are then compared with the default directly,
  // without the detour through DataMem.
  const vmr::StringProperty *strings = nullptr;
  bool nodes = false, edges = false;
  std::string nodeDefault, edgeDefault;

  // False means that the node has the default, and text is left as it was; valueOrDefault then
  // supplies the default.
  bool nodeValue(unsigned int n, std::string &text) const {
    if (strings != nullptr) {
      const std::string &v = strings->getNodeValue(vmr::node(n));
      if (v == nodeDefault)
        return false;
      text = v;
      return true;
    }
    // Serves as a test only: null means the default. The unique_ptr frees the object, and the text
    // is asked for separately.
    std::unique_ptr<vmr::DataMem> own(property->getNonDefaultDataMemValue(vmr::node(n)));
    if (own == nullptr)
      return false;
    text = property->getNodeStringValue(vmr::node(n));
    return true;
  }
  bool edgeValue(unsigned int e, std::string &text) const {
    if (strings != nullptr) {
      const std::string &v = strings->getEdgeValue(vmr::edge(e));
      if (v == edgeDefault)
        return false;
      text = v;
      return true;
    }
    std::unique_ptr<vmr::DataMem> own(property->getNonDefaultDataMemValue(vmr::edge(e)));
    if (own == nullptr)
      return false;
    text = property->getEdgeStringValue(vmr::edge(e));
    return true;
  }
};

/// A graph attribute's text: a colour as Graphviz writes one, anything else
/// in its data-set text form.
std::string attributeText(const vmr::DataSet &attributes, const std::string &key) {
  vmr::Color c;
  // The type is asked for first, so that a value of another type under this key keeps its general
  // text form.
  if (attributes.typeName(key) == "color" && attributes.get(key, c))
    return colorText(c);
  return attributes.valueText(key);
}

/// Whether a property holds anything for one kind of element: values, or a
/// default that is not its class's own.
template <typename Side>
bool holdsAnything(const PropertyInterface &p) {
  // An empty property of the same class shows the class's own defaults. If none can be made, the
  // property counts as holding something and its column is kept.
  std::unique_ptr<PropertyInterface> blank(p.clonePrototype(nullptr, ""));
  if (std::is_same<Side, vmr::node>::value) {
    if (p.numberOfNonDefaultValuatedNodes() > 0)
      return true;
    return blank == nullptr || p.getNodeDefaultStringValue() != blank->getNodeDefaultStringValue();
  }
  if (p.numberOfNonDefaultValuatedEdges() > 0)
    return true;
  return blank == nullptr || p.getEdgeDefaultStringValue() != blank->getEdgeDefaultStringValue();
}

typedef std::vector<std::pair<std::string, std::string>> Attributes;

/// Exact comparisons: the host compares coordinates within a tolerance, but
/// what is written must be what is held.
bool exactlySame(const vmr::Coord &a, const vmr::Coord &b) {
  // Comparing bytes also tells -0 from 0 and lets a NaN equal itself, neither of which == would
  // do.
  return std::memcmp(&a[0], &b[0], sizeof(float)) == 0 && std::memcmp(&a[1], &b[1], sizeof(float)) == 0 &&
         std::memcmp(&a[2], &b[2], sizeof(float)) == 0;
}

// Replaces an entry of the same name in its place instead of adding a second. View values are set
// after the columns and so override a column's text.
void setAttribute(Attributes &attributes, const std::string &name, std::string value) {
  for (auto &entry : attributes)
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  attributes.emplace_back(name, std::move(value));
}

// --- the writer --------------------------------------------------------------------------

class Writer {
public:
  // Whichever graph of the hierarchy is passed in, the writer starts from its root.
  Writer(std::ostream &os, Graph &graph, vmr::ProgressReporter *progress)
      : out(os), root(*graph.getRoot()), progress(progress) {}
  bool write(std::string &reason);

private:
  // All passes go through the same statements; text() and goOn() are where they differ.
  enum class Pass { CollectHtml, FindClashes, Write };

  bool fail(std::string why) {
    // The first failure is the one reported. The result is false so that a caller can return
    // fail(...) directly.
    if (failure.empty())
      failure = std::move(why);
    return false;
  }
  bool goOn();
  void readGraphClass();
  void chooseNodeNames();
  void collectColumns();
  void findViews();
  void chooseSubgraphIds();
  bool run(Pass pass);
  bool text(std::string_view value, const char *what);
  bool attributeList(const Attributes &attributes, const char *what);
  bool writeHeader();
  bool writeDefaults();
  bool writeNodes();
  bool writeEvents();
  void nodeAttributes(unsigned int n, Attributes &attributes);
  void edgeAttributes(unsigned int e, Attributes &attributes);
  bool openChain(unsigned int g);
  bool createBody(unsigned int g);
  bool writeEdge(unsigned int e, bool reference);
  std::string nodeName(unsigned int n) const;
  /// The name cgraph gives the node once written, which \\N stands for.
  std::string shownName(unsigned int n) const;
  std::string shownGraphName() const;

  Output out;
  Graph &root;
  vmr::ProgressReporter *progress;
  std::string failure;
  Pass pass = Pass::Write;
  unsigned long long sinceProgress = 0, done = 0, total = 0;

  bool directed = true, strict = false;
  Tree tree;
  std::vector<bool> anonymous;
  std::vector<bool> keyed;
  std::vector<std::string> subgraphIds;
  std::vector<Event> events;
  std::vector<unsigned int> openNow;

  const vmr::StringProperty *ids = nullptr;
  bool useIds = false;
  std::vector<Column> columns;
  const vmr::LayoutProperty *layout = nullptr;
  const vmr::ColorProperty *color = nullptr;
  const vmr::StringProperty *label = nullptr;
  const vmr::SizeProperty *size = nullptr;
  /// The columns of the DOT attributes the view properties map onto.
  const Column *posColumn = nullptr, *colorColumn = nullptr, *fillColumn = nullptr,
               *schemeColumn = nullptr, *labelColumn = nullptr, *widthColumn = nullptr,
               *heightColumn = nullptr, *styleColumn = nullptr, *fixedColumn = nullptr;

  /// The contents of the HTML strings written, and those of them that plain
  /// text written elsewhere equals: cgraph gives one text one kind, so
  /// those are written as quoted strings in their brackets.
  std::unordered_set<std::string> html;
  std::unordered_set<std::string> demoted;
  std::vector<unsigned int> ownNodes;
  // Scratch for createBody, by node: the subgraph that is to name it, or NONE. It needs no
  // clearing between bodies, because each one compares with its own index.
  std::vector<unsigned int> mark;
};

// Counts one node or event. Most calls return after the counter, and a look at the stream stops a
// long write soon after the output has failed. A reporter that returns false ends the write as
// cancelled.
bool Writer::goOn() {
  ++done;
  if (++sinceProgress < PROGRESS_STEP)
    return true;
  sinceProgress = 0;
  if (pass == Pass::Write && !out.good())
    return fail("the output cannot be written");
  if (progress == nullptr || pass != Pass::Write || progress->progress(done, total))
    return true;
  return fail("cancelled");
}

void Writer::readGraphClass() {
  std::string edgeDefault;
  root.getAttributes().get(EDGEDEFAULT_ATTRIBUTE, edgeDefault);
  // A missing attribute leaves the string empty, so a graph that says nothing is directed.
  directed = edgeDefault != UNDIRECTED;
  bool strictness = false;
  strict = root.getAttributes().get(STRICT_ATTRIBUTE, strictness) && strictness;
}

// The kept ids name the nodes when those that have one are all different.
// A node without one, or with one that starts with '%' (which cgraph keeps
// for no object), is written as "%<index>": cgraph reads that as the same
// node wherever it stands, and gives it no name, as it had none.
void Writer::chooseNodeNames() {
  ids = dynamic_cast<const vmr::StringProperty *>(root.localProperty(ID_PROPERTY));
  if (ids == nullptr)
    return;
  const unsigned int count = root.numberOfNodes();
  std::unordered_set<std::string_view> seen;
  seen.reserve(count);
  for (unsigned int n = 0; n < count; ++n) {
    const std::string &id = ids->getNodeValue(vmr::node(n));
    // One repeated id makes all nodes fall back to n0, n1 and so on. Empty ids and those with '%'
    // may repeat, since nodeName replaces them by the index. ids stays set in either case, because
    // edge keys are read from it too.
    if (!id.empty() && id[0] != '%' && !seen.insert(id).second)
      return;
  }
  useIds = true;
}

std::string Writer::nodeName(unsigned int n) const {
  if (!useIds)
    return "n" + std::to_string(n);
  const std::string &id = ids->getNodeValue(vmr::node(n));
  return id.empty() || id[0] == '%' ? "%" + std::to_string(n) : id;
}

std::string Writer::shownGraphName() const {
  std::string name;
  root.getAttributes().get(NAME_ATTRIBUTE, name);
  return !name.empty() && name[0] == '%' ? std::string() : name;
}

std::string Writer::shownName(unsigned int n) const {
  const std::string name = nodeName(n);
  return name[0] == '%' ? std::string() : name;
}

void Writer::findViews() {
  // The cast gives null for a missing property and for one of another class. The latter is then an
  // ordinary column, as collectColumns leaves out only what was found here; this must therefore
  // run first.
  layout = dynamic_cast<const vmr::LayoutProperty *>(root.localProperty(VIEW_LAYOUT));
  color = dynamic_cast<const vmr::ColorProperty *>(root.localProperty(VIEW_COLOR));
  label = dynamic_cast<const vmr::StringProperty *>(root.localProperty(VIEW_LABEL));
  size = dynamic_cast<const vmr::SizeProperty *>(root.localProperty(VIEW_SIZE));
}

void Writer::collectColumns() {
  for (unsigned int g = 0; g < tree.graphs.size(); ++g) {
    const Graph &owner = *tree.graphs[g];
    for (const std::string &name : owner.localPropertyNames()) {
      const PropertyInterface *p = owner.localProperty(name);
      if (p == nullptr)
        continue;
      if (g == 0 && ((p == ids && name == ID_PROPERTY) || (p == layout && layout != nullptr) ||
                     (p == color && color != nullptr) || (p == label && label != nullptr) ||
                     (p == size && size != nullptr)))
        continue;
      Column c;
      // A subgraph's own property would collide with the root's of the same name, so "weight" in
      // graph 4 becomes "weight (subgraph 4)".
      c.name = g == 0 ? name : name + " (subgraph " + std::to_string(owner.getId()) + ")";
      c.property = p;
      c.strings = dynamic_cast<const vmr::StringProperty *>(p);
      c.nodes = holdsAnything<vmr::node>(*p);
      c.edges = holdsAnything<vmr::edge>(*p);
      if (!c.nodes && !c.edges)
        continue;
      c.nodeDefault = p->getNodeDefaultStringValue();
      c.edgeDefault = p->getEdgeDefaultStringValue();
      columns.push_back(std::move(c));
    }
  }
  // Taken after the last push_back, since the pointers go into columns, which must not grow from
  // here on. Names of subgraph columns end in ")" and so match none of these.
  for (const Column &c : columns) {
    const std::pair<const char *, const Column **> mapped[] = {
        {"pos", &posColumn},     {"color", &colorColumn}, {"fillcolor", &fillColumn},
        {"colorscheme", &schemeColumn}, {"label", &labelColumn}, {"width", &widthColumn},
        {"height", &heightColumn}, {"style", &styleColumn}, {"fixedsize", &fixedColumn}};
    for (const auto &m : mapped)
      if (c.name == m.first)
        *m.second = &c;
  }
}

void Writer::chooseSubgraphIds() {
  const std::size_t count = tree.graphs.size();
  anonymous.assign(count, false);
  subgraphIds.assign(count, "");
  std::vector<std::unordered_set<std::string>> taken(count);
  for (unsigned int g = 1; g < count; ++g) {
    const Graph &sub = *tree.graphs[g];
    std::string kept;
    const bool fromDot = sub.getAttributes().get(SUBGRAPH_ID_ATTRIBUTE, kept);
    std::string id = fromDot ? kept : "cluster_" + std::to_string(sub.getId());
    // An ID that is kept but empty marks a subgraph that was anonymous in DOT. The planner may
    // still withdraw the flag, and write() then fills in an ID.
    if (fromDot && kept.empty()) {
      anonymous[g] = true;
      continue;
    }
    // Two siblings of one ID would be one subgraph.
    if (!taken[tree.parent[g]].insert(id).second) {
      id = "cluster_" + std::to_string(sub.getId());
      taken[tree.parent[g]].insert(id);
    }
    subgraphIds[g] = id;
  }
}

bool Writer::text(std::string_view value, const char *what) {
  // "<>" is written quoted: an empty HTML string reads back as no text.
  const bool htmlShaped = value.size() > 2 && isHtmlText(value);
  if (pass == Pass::CollectHtml) {
    if (htmlShaped)
      html.emplace(value.substr(1, value.size() - 2));
    return true;
  }
  // Take the values <b> and b. The first pass puts b into html, the second finds the plain b there
  // and demotes it, and when writing, the first value goes out as a quoted string that includes
  // its brackets.
  const bool asHtml = htmlShaped && demoted.count(std::string(value.substr(1, value.size() - 2))) == 0;
  if (pass == Pass::FindClashes) {
    if (!asHtml && html.count(std::string(value)) != 0)
      demoted.emplace(value);
    return true;
  }
  if (asHtml || isBareText(value)) {
    out.put(value);
    return true;
  }
  // Asked only in the writing pass; the dry ones have returned above, so text() cannot fail in
  // them.
  const std::string why = unquotableBecause(value);
  if (!why.empty())
    return fail(std::string("the ") + what + " " + shownValue(value) +
                " cannot be written in DOT so that cgraph reads it back: " + why);
  std::string quoted;
  appendQuoted(quoted, value);
  out.put(quoted);
  return true;
}

bool Writer::attributeList(const Attributes &attributes, const char *what) {
  if (attributes.empty())
    return true;
  out.put(" [");
  bool first = true;
  for (const auto &entry : attributes) {
    if (!first)
      out.put(", ");
    first = false;
    if (!text(entry.first, "attribute name"))
      return false;
    out.put('=');
    if (!text(entry.second, what))
      return false;
  }
  out.put(']');
  return true;
}

bool Writer::writeHeader() {
  if (strict)
    out.put("strict ");
  out.put(directed ? "digraph" : "graph");
  std::string name;
  if (root.getAttributes().get(NAME_ATTRIBUTE, name) && !name.empty()) {
    out.put(' ');
    if (!text(name, "graph name"))
      return false;
  }
  out.put(" {\n");
  const vmr::DataSet &attributes = root.getAttributes();
  Attributes written;
  for (const std::string &key : attributes.keys()) {
    const std::string kind = attributes.typeName(key);
    const std::string value = attributeText(attributes, key);
    // What the header line has already said is left out, provided it has the expected type;
    // another type under the same name is written like any attribute. An edge default other than
    // UNDIRECTED stays, since "digraph" alone does not show that one was given.
    if (key == NAME_ATTRIBUTE && kind == "string")
      continue;
    if (key == EDGEDEFAULT_ATTRIBUTE && kind == "string" && value == UNDIRECTED)
      continue;
    if (key == STRICT_ATTRIBUTE && kind == "boolean")
      continue;
    written.emplace_back(key, value);
  }
  if (!written.empty()) {
    out.put("graph");
    if (!attributeList(written, "graph attribute"))
      return false;
    out.put(";\n");
  }
  return true;
}

bool Writer::writeDefaults() {
  Attributes nodes, edges;
  for (const Column &c : columns) {
    if (c.nodes && !c.nodeDefault.empty())
      nodes.emplace_back(c.name, c.nodeDefault);
    if (c.edges && !c.edgeDefault.empty())
      edges.emplace_back(c.name, c.edgeDefault);
  }
  // A view default is declared where the graph has no DOT attribute of its
  // own saying it.
  if (layout != nullptr && posColumn == nullptr)
    setAttribute(nodes, "pos", positionText(layout->getNodeDefaultValue()));
  if (color != nullptr && colorColumn == nullptr && fillColumn == nullptr) {
    const std::string hex = colorText(color->getNodeDefaultValue());
    setAttribute(nodes, "color", hex);
    setAttribute(nodes, "fillcolor", hex);
    // Graphviz uses fillcolor on a node only when its style is filled.
    if (styleColumn == nullptr)
      setAttribute(nodes, "style", "filled");
    setAttribute(edges, "color", colorText(color->getEdgeDefaultValue()));
  }
  if (label != nullptr && labelColumn == nullptr) {
    // Graphviz labels a node with its name when no label is given. So if some nodes have a label,
    // the empty default is declared too, which keeps the others blank. Edges show nothing by
    // default and need no such line.
    if (!label->getNodeDefaultValue().empty() || label->numberOfNonDefaultValuatedNodes() > 0)
      setAttribute(nodes, "label", labelText(label->getNodeDefaultValue()));
    if (!label->getEdgeDefaultValue().empty())
      setAttribute(edges, "label", labelText(label->getEdgeDefaultValue()));
  }
  if (size != nullptr && widthColumn == nullptr && heightColumn == nullptr) {
    const vmr::Coord extent = size->getNodeDefaultValue();
    setAttribute(nodes, "width", inchesText(extent[0]));
    setAttribute(nodes, "height", inchesText(extent[1]));
    // Without it Graphviz treats width and height as minimums and enlarges a node to fit its
    // label.
    if (fixedColumn == nullptr)
      setAttribute(nodes, "fixedsize", "true");
  }
  if (!nodes.empty()) {
    out.put("node");
    if (!attributeList(nodes, "node attribute"))
      return false;
    out.put(";\n");
  }
  if (!edges.empty()) {
    out.put("edge");
    if (!attributeList(edges, "edge attribute"))
      return false;
    out.put(";\n");
  }
  return true;
}

/// A column's text for an element, "" when it has none.
std::string valueOrDefault(const Column *c, unsigned int id, bool node) {
  if (c == nullptr)
    return "";
  std::string text;
  if (node ? c->nodeValue(id, text) : c->edgeValue(id, text))
    return text;
  return node ? c->nodeDefault : c->edgeDefault;
}

// Every element carries its values, defaults included (readers that apply
// no `node [...]` exist), but for empty ones where the default is empty
// too, which DOT does not tell from none.
void Writer::nodeAttributes(unsigned int n, Attributes &attributes) {
  attributes.clear();
  // Columns go in first, so that setAttribute below can replace their text where the view holds
  // something else.
  for (const Column &c : columns)
    if (c.nodes) {
      std::string text = valueOrDefault(&c, n, true);
      if (!text.empty() || !c.nodeDefault.empty())
        attributes.emplace_back(c.name, std::move(text));
    }
  const vmr::node id(n);
  // Each view value stands unless the graph's own DOT attributes say the
  // same; without them it is always written.
  if (layout != nullptr) {
    const vmr::Coord at = layout->getNodeValue(id);
    const auto said = positionOf(valueOrDefault(posColumn, n, true));
    // If the column's text cannot be read as a position, the view value counts as said when it is
    // the default. Colour, label and size follow the same pattern.
    const bool same = posColumn != nullptr && (said ? exactlySame(*said, at)
                                                    : exactlySame(at, layout->getNodeDefaultValue()));
    if (!same)
      setAttribute(attributes, "pos", positionText(at));
  }
  if (color != nullptr) {
    const vmr::Color c = color->getNodeValue(id);
    // A fillcolor that is not empty decides the node's colour; color is the fallback.
    const std::string filled = valueOrDefault(fillColumn, n, true);
    const auto said = colorOf(filled.empty() ? valueOrDefault(colorColumn, n, true) : filled,
                              valueOrDefault(schemeColumn, n, true));
    const bool same = (colorColumn != nullptr || fillColumn != nullptr) &&
                      (said ? *said == c : c == color->getNodeDefaultValue());
    if (!same) {
      setAttribute(attributes, "color", colorText(c));
      setAttribute(attributes, "fillcolor", colorText(c));
    }
  }
  if (label != nullptr) {
    const std::string &shown = label->getNodeValue(id);
    const std::string name = shownName(n);
    const std::string graphName = shownGraphName();
    const auto said = labelOf(valueOrDefault(labelColumn, n, true),
                              LabelNames{name, graphName, "", "", directed});
    const bool same = labelColumn != nullptr ? (said ? *said == shown : shown == label->getNodeDefaultValue())
                                             : shown.empty();
    if (!same)
      setAttribute(attributes, "label", labelText(shown));
  }
  if (size != nullptr) {
    const vmr::Coord extent = size->getNodeValue(id);
    const auto said = sizeOf(valueOrDefault(widthColumn, n, true), valueOrDefault(heightColumn, n, true));
    // sizeOf gives a depth of 0, so a size with another depth does not match the text, and width
    // and height are set again.
    const bool same = (widthColumn != nullptr || heightColumn != nullptr) &&
                      (said ? exactlySame(*said, extent) : exactlySame(extent, size->getNodeDefaultValue()));
    if (!same) {
      setAttribute(attributes, "width", inchesText(extent[0]));
      setAttribute(attributes, "height", inchesText(extent[1]));
    }
  }
}

/// Exact comparison of bend lists: what is written must be what is held.
bool sameBends(const std::vector<vmr::Coord> &a, const std::vector<vmr::Coord> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (unsigned int k = 0; k < 3; ++k)
      if (std::memcmp(&a[i][k], &b[i][k], sizeof(float)) != 0)
        return false;
  return true;
}

void Writer::edgeAttributes(unsigned int e, Attributes &attributes) {
  attributes.clear();
  const vmr::edge id(e);
  // The kept id is the key; a keyed edge without one gets its index, so edge 12 has "e12". The
  // first statement and its references come through here alike and must get the same key, or
  // cgraph would make a new edge.
  if (ids != nullptr) {
    const std::string &key = ids->getEdgeValue(id);
    if (!key.empty())
      attributes.emplace_back("key", key);
    else if (keyed[e])
      attributes.emplace_back("key", "e" + std::to_string(e));
  } else if (keyed[e]) {
    attributes.emplace_back("key", "e" + std::to_string(e));
  }
  for (const Column &c : columns)
    if (c.edges) {
      std::string text = valueOrDefault(&c, e, false);
      if (!text.empty() || !c.edgeDefault.empty())
        attributes.emplace_back(c.name, std::move(text));
    }
  if (layout != nullptr) {
    const std::vector<vmr::Coord> &bends = layout->getEdgeValue(id);
    const std::string route = valueOrDefault(posColumn, e, false);
    const auto said = bendsOf(route);
    const bool same = posColumn != nullptr ? (said ? sameBends(*said, bends)
                                                   : sameBends(bends, layout->getEdgeDefaultValue()))
                                           : bends.empty();
    // Bends that are gone while the column still describes a curve are written as an empty pos,
    // which replaces the column's text. Otherwise the spline runs from the source's position to
    // the target's.
    if (!same)
      setAttribute(attributes, "pos",
                   bends.empty() ? std::string()
                                 : splineText(layout->getNodeValue(root.source(id)), bends,
                                              layout->getNodeValue(root.target(id))));
  }
  if (color != nullptr) {
    const vmr::Color c = color->getEdgeValue(id);
    const auto said = colorOf(valueOrDefault(colorColumn, e, false), valueOrDefault(schemeColumn, e, false));
    const bool same = (colorColumn != nullptr || fillColumn != nullptr) &&
                      (said ? *said == c : c == color->getEdgeDefaultValue());
    if (!same)
      setAttribute(attributes, "color", colorText(c));
  }
  if (label != nullptr) {
    const std::string &shown = label->getEdgeValue(id);
    const std::string graphName = shownGraphName();
    std::string key = ids != nullptr ? ids->getEdgeValue(id) : std::string();
    if (!key.empty() && key[0] == '%')
      key.clear();
    // LabelNames holds views. The strings shownName returns live until the end of this statement,
    // and labelOf returns a copy of what it needs, so none of them dangles.
    const auto said = labelOf(valueOrDefault(labelColumn, e, false),
                              LabelNames{key, graphName, shownName(root.source(id).id),
                                         shownName(root.target(id).id), directed});
    const bool same = labelColumn != nullptr ? (said ? *said == shown : shown == label->getEdgeDefaultValue())
                                             : shown.empty();
    if (!same)
      setAttribute(attributes, "label", labelText(shown));
  }
}

// All nodes are stated at the top level in index order before any subgraph, so cgraph creates them
// in that order and the bodies merely name them.
bool Writer::writeNodes() {
  const unsigned int count = root.numberOfNodes();
  Attributes attributes;
  for (unsigned int n = 0; n < count; ++n) {
    if (!text(nodeName(n), "node name"))
      return false;
    nodeAttributes(n, attributes);
    if (!attributeList(attributes, "node attribute"))
      return false;
    out.put(";\n");
    if (!goOn())
      return false;
  }
  return true;
}

// The printing twin of Planner::moveTo. Bodies not on the way to g are closed, innermost first,
// and the missing ones are reopened by ID. A body reopened here must have one, which the planner
// ensures by clearing its anonymous flag.
bool Writer::openChain(unsigned int g) {
  const std::vector<unsigned int> target = tree.chainOf(g);
  std::size_t common = 0;
  while (common < openNow.size() && common < target.size() && openNow[common] == target[common])
    ++common;
  while (openNow.size() > common) {
    openNow.pop_back();
    out.put("}\n");
  }
  for (std::size_t i = common; i < target.size(); ++i) {
    out.put("subgraph ");
    if (!text(subgraphIds[target[i]], "subgraph ID"))
      return false;
    out.put(" {\n");
    openNow.push_back(target[i]);
  }
  return true;
}

bool Writer::createBody(unsigned int g) {
  if (!openChain(tree.parent[g]))
    return false;
  const Graph &sub = *tree.graphs[g];
  if (anonymous[g]) {
    out.put("subgraph {\n");
  } else {
    out.put("subgraph ");
    if (!text(subgraphIds[g], "subgraph ID"))
      return false;
    out.put(" {\n");
  }
  openNow.push_back(g);
  const vmr::DataSet &attributes = sub.getAttributes();
  std::string kept;
  const bool fromDot = attributes.get(SUBGRAPH_ID_ATTRIBUTE, kept);
  Attributes written;
  for (const std::string &key : attributes.keys()) {
    const std::string kind = attributes.typeName(key);
    const std::string value = attributeText(attributes, key);
    if (key == SUBGRAPH_ID_ATTRIBUTE && kind == "string")
      continue;
    // For a subgraph read from DOT a name equal to its ID says nothing more and is left out.
    if (key == NAME_ATTRIBUTE && kind == "string" && value == subgraphIds[g] && fromDot)
      continue;
    written.emplace_back(key, value);
  }
  // A subgraph that did not come from DOT has a generated ID, so its name is written as the label,
  // unless it has a label attribute already.
  if (!fromDot && !attributes.exist("label")) {
    std::string name;
    if (!attributes.get(NAME_ATTRIBUTE, name))
      name = sub.getName();
    if (!name.empty())
      written.emplace_back("label", name);
  }
  for (const auto &entry : written) {
    if (!text(entry.first, "subgraph attribute name"))
      return false;
    out.put('=');
    if (!text(entry.second, "subgraph attribute"))
      return false;
    out.put(";\n");
  }
  // The nodes no subgraph of it holds: those bring their own.
  std::unique_ptr<vmr::Iterator<vmr::node>> nodes(sub.nodeIterator());
  std::vector<unsigned int> members;
  while (nodes->hasNext())
    members.push_back(nodes->next().id);
  // Members are marked with g, and those that a child holds are unmarked again. With members 1, 2,
  // 3 and a child holding 2, this body names 1 and 3; node 2 enters with the child's body, since
  // cgraph adds a node to the graphs around it as well.
  for (unsigned int n : members)
    mark[n] = g;
  for (const Graph *child : sub.subGraphs()) {
    std::unique_ptr<vmr::Iterator<vmr::node>> held(child->nodeIterator());
    while (held->hasNext()) {
      const unsigned int n = held->next().id;
      if (n < mark.size() && mark[n] == g)
        mark[n] = NONE;
    }
  }
  // Gives index order whatever order the iterator had.
  std::sort(members.begin(), members.end());
  for (unsigned int n : members) {
    if (mark[n] != g)
      continue;
    if (!text(nodeName(n), "node name"))
      return false;
    out.put(";\n");
  }
  return true;
}

bool Writer::writeEdge(unsigned int e, bool reference) {
  const vmr::edge id(e);
  if (!text(nodeName(root.source(id).id), "node name"))
    return false;
  out.put(directed ? " -> " : " -- ");
  if (!text(nodeName(root.target(id).id), "node name"))
    return false;
  Attributes attributes;
  edgeAttributes(e, attributes);
  // The first statement has set the other attributes, so the key alone is repeated. In a strict
  // graph an edge without a key has an empty list here, and its ends identify it.
  if (reference) {
    Attributes keyOnly;
    for (const auto &entry : attributes)
      if (entry.first == "key")
        keyOnly.push_back(entry);
    attributes.swap(keyOnly);
  }
  if (!attributeList(attributes, "edge attribute"))
    return false;
  out.put(";\n");
  return true;
}

bool Writer::writeEvents() {
  mark.assign(root.numberOfNodes(), NONE);
  openNow.clear();
  for (const Event &event : events) {
    bool written = true;
    if (event.kind == Event::Create)
      written = createBody(event.graph);
    else
      written = openChain(event.graph) && writeEdge(event.edge, event.kind == Event::Reference);
    if (!written || !goOn())
      return false;
  }
  // Closes the bodies still open; the brace of the graph itself is left to run().
  return openChain(0);
}

bool Writer::run(Pass which) {
  pass = which;
  done = 0;
  sinceProgress = 0;
  // The defaults stand before the nodes and edges because DOT applies them to what follows.
  if (!writeHeader() || !writeDefaults() || !writeNodes() || !writeEvents())
    return false;
  out.put("}\n");
  return true;
}

bool Writer::write(std::string &reason) {
  // The order of these steps matters. The tree gives the indices the others use, the node names
  // and views must be known before the columns are collected, and anonymous and keyed must be
  // filled before the planner, which changes both.
  readGraphClass();
  tree.build(root);
  chooseNodeNames();
  findViews();
  collectColumns();
  chooseSubgraphIds();
  keyed.assign(root.numberOfEdges(), false);
  if (ids != nullptr)
    for (unsigned int e = 0; e < root.numberOfEdges(); ++e)
      keyed[e] = !ids->getEdgeValue(vmr::edge(e)).empty();
  // The planner clears flags in anonymous itself; this copy shows afterwards which ones it
  // cleared.
  const std::vector<bool> wasAnonymous = anonymous;
  Planner planner(tree, root, strict, anonymous, keyed);
  events = planner.plan();
  // An anonymous subgraph the order must come back to gets an ID after all.
  for (unsigned int g = 1; g < tree.graphs.size(); ++g)
    if (wasAnonymous[g] && !anonymous[g])
      subgraphIds[g] = "_anonymous_" + std::to_string(tree.graphs[g]->getId());
  total = 2ull * (root.numberOfNodes() + 0ull + events.size());

  // A dry pass finds the HTML strings; when there are any, more find the
  // plain texts that equal one's content, and what demoting those brings.
  out.silent = true;
  bool ok = run(Pass::CollectHtml);
  // One round may not be enough, because a demoted value is itself plain text from then on. With
  // b, <b> and <<b>>, the plain b demotes the content of <b>, and the now quoted <b> in turn
  // equals the content of <<b>>. The loop ends with the first round that demotes nothing new.
  while (ok && !html.empty()) {
    const std::size_t before = demoted.size();
    ok = run(Pass::FindClashes);
    for (const std::string &d : demoted)
      html.erase(d);
    if (demoted.size() == before)
      break;
  }
  out.silent = false;
  if (ok)
    ok = run(Pass::Write);
  if (!ok) {
    reason = failure;
    return false;
  }
  // The last text may still be in the buffer, so success is known only from the result of finish.
  return out.finish(reason);
}

} // namespace

bool writeDot(std::ostream &os, vmr::Graph &graph, vmr::ProgressReporter *progress,
              std::string &reason) {
  // A Writer is good for one write, since its tables are filled from empty.
  Writer writer(os, graph, progress);
  return writer.write(reason);
}

} // namespace dot
