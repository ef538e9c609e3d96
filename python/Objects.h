#ifndef VEMRA_PYTHON_OBJECTS_H
#define VEMRA_PYTHON_OBJECTS_H

// The Python objects of the module. Graphs and properties are handles into
// one hierarchy, which lives as long as any handle to it does: a subgraph or
// a property kept by Python keeps the whole hierarchy.

#include <pybind11/pybind11.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vemra/Graph.h>

namespace vemrapy {

namespace py = pybind11;

/// Keeps a hierarchy from changing while it is read without the interpreter
/// lock (an export, a picture) or by a conversion that gives up the lock
/// between its steps. Everything else the module does runs under the
/// interpreter lock, which keeps its steps apart.
///
/// Readers never wait: they count themselves in and out under the
/// interpreter lock. A change waits, without the interpreter lock, until no
/// reader is left, and then runs to its end under the lock without calling
/// any Python code, so no reader can begin in the middle of it. A change
/// asked for by a thread that is itself reading (a progress callback of a
/// write, say) would wait for itself: it is refused with RuntimeError, as is
/// one that would wait while its thread reads another hierarchy, so that no
/// two threads can wait for each other.
class ReadLock {
public:
  /// Counts a reader in; under the interpreter lock.
  void beginRead();
  /// Counts it out; with or without the interpreter lock.
  void endRead();
  /// Returns, under the interpreter lock, once no reader is left; raises
  /// RuntimeError when waiting could never end (see above).
  void waitForNoReader();

private:
  std::mutex guard;
  std::condition_variable idle;
  unsigned int readers = 0;
};

struct Hierarchy {
  explicit Hierarchy(vmr::Graph *root) : root(root) {}
  std::unique_ptr<vmr::Graph> root;
  ReadLock lock;
};

struct GraphHandle {
  std::shared_ptr<Hierarchy> owner;
  vmr::Graph *graph;
};

struct PropertyHandle {
  std::shared_ptr<Hierarchy> owner;
  vmr::PropertyInterface *property;
};

/// Holds a hierarchy against changes for as long as it lives.
class ReadHold {
public:
  explicit ReadHold(Hierarchy &hierarchy);
  ~ReadHold();
  ReadHold(const ReadHold &) = delete;
  ReadHold &operator=(const ReadHold &) = delete;

private:
  Hierarchy &hierarchy;
};

/// Counts the calling thread as a reader while it lives, for code that runs
/// on behalf of a read on another thread than the one holding it (a progress
/// callback a plug-in might call from a thread of its own): a change it asks
/// for is refused rather than waiting for the read it belongs to.
class ReaderThreadMark {
public:
  explicit ReaderThreadMark(bool marked);
  ~ReaderThreadMark();
  ReaderThreadMark(const ReaderThreadMark &) = delete;
  ReaderThreadMark &operator=(const ReaderThreadMark &) = delete;

private:
  bool marked;
};

/// To be called by every change of a hierarchy once everything it needs from
/// Python is converted, right before the change: no Python code may run
/// between this call and the end of the change.
inline void beforeChange(Hierarchy &hierarchy) { hierarchy.lock.waitForNoReader(); }

/// A handle on a new, empty hierarchy.
GraphHandle newHierarchy();
/// A handle on the hierarchy of root, which it takes over.
GraphHandle adoptHierarchy(std::unique_ptr<vmr::Graph> root);

/// Says each line as a warning of the category vemra.PluginWarning; the
/// host's lines are never written to standard error.
void warnAll(const std::vector<std::string> &lines);

void bindProperty(py::module_ &m);
void bindGraph(py::module_ &m);
/// The module's functions drawing pictures.
void bindRender(py::module_ &m);

/// A new property of the class of the type name in graph (of hierarchy),
/// registered under name once its defaults (unless None) are set; null, with
/// the reason, for an unknown type name or a taken name. A default that does
/// not fit raises, and then nothing changed.
vmr::PropertyInterface *addProperty(Hierarchy &hierarchy, vmr::Graph *graph, const std::string &name,
                                    const std::string &type, py::handle nodeDefault,
                                    py::handle edgeDefault, std::string &reason);

} // namespace vemrapy

#endif
