#include "Objects.h"

namespace vemrapy {

namespace {

/// How many reads the calling thread holds, of any hierarchy.
thread_local unsigned int readsOfThisThread = 0;

} // namespace

void ReadLock::beginRead() {
  const std::lock_guard<std::mutex> held(guard);
  ++readers;
  ++readsOfThisThread;
}

void ReadLock::endRead() {
  {
    const std::lock_guard<std::mutex> held(guard);
    --readers;
    --readsOfThisThread;
  }
  idle.notify_all();
}

void ReadLock::waitForNoReader() {
  for (;;) {
    {
      const std::lock_guard<std::mutex> held(guard);
      if (readers == 0)
        return;
    }
    // The reader may be this very thread (a progress callback of its own
    // write), or one waiting for a change this thread's read holds back.
    if (readsOfThisThread > 0)
      throw std::runtime_error("the graph is being read (written, drawn or converted) by this "
                               "thread and cannot change until that ends");
    {
      py::gil_scoped_release released;
      std::unique_lock<std::mutex> held(guard);
      idle.wait(held, [this] { return readers == 0; });
    }
    // A reader may have begun between the wake-up and the interpreter lock
    // coming back: look again under it.
  }
}

ReaderThreadMark::ReaderThreadMark(bool marked) : marked(marked) {
  if (marked)
    ++readsOfThisThread;
}

ReaderThreadMark::~ReaderThreadMark() {
  if (marked)
    --readsOfThisThread;
}

ReadHold::ReadHold(Hierarchy &hierarchy) : hierarchy(hierarchy) { hierarchy.lock.beginRead(); }

ReadHold::~ReadHold() { hierarchy.lock.endRead(); }

} // namespace vemrapy
