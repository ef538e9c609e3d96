#include <vemra/detail/SlabArena.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define VMR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VMR_ADDRESS_SANITIZER 1
#endif
#endif
#if VMR_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace vmr {

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Under AddressSanitizer the chunks not handed out are poisoned, so that a
// use after release is caught as it would be with operator delete; the link
// at the start of a free chunk stays readable.
#if VMR_ADDRESS_SANITIZER
void poison(void *begin, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(begin, bytes); }
void unpoison(void *begin, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(begin, bytes); }
#else
void poison(void *, std::size_t) {}
void unpoison(void *, std::size_t) {}
#endif

/// A slab starts with its link to the previous one, padded so that chunks
/// keep the strictest alignment.
const std::size_t SLAB_HEADER = alignof(std::max_align_t);

/// Makes the whole pages of [begin, begin + bytes) resident and writable in
/// one request, leaving their contents as they are: pages already written
/// are not touched, so it is safe while the owner writes to the range. A
/// kernel that does not know the request refuses it, and the pages then
/// fault in one by one as they are first written, as they would have anyway.
void makeResident(char *begin, std::size_t bytes) {
  static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (std::uintptr_t(begin) + page - 1) & ~(page - 1);
  const std::uintptr_t last = (std::uintptr_t(begin) + bytes) & ~(page - 1);
  if (first < last)
    madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
}

/// One background thread for the whole process that makes queued ranges
/// resident, so that the thread filling an array finds its next slab's
/// pages there. The thread starts with the first request and then waits for
/// work for the rest of the process's life; the object is never destroyed,
/// so that the thread never outlives it. A forked child gets an empty queue
/// and starts a thread of its own when it needs one.
class Prefaulter {
public:
  static Prefaulter &instance() {
    static Prefaulter *const theOne = create();
    return *theOne;
  }

  /// Queues the range; when no thread can be had, makes it resident now.
  void request(const SlabArena *owner, char *begin, std::size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (running()) {
        queue.push_back(Request{owner, begin, bytes});
        changed.notify_all();
        return;
      }
    }
    makeResident(begin, bytes);
  }

  /// Drops the owner's queued ranges and waits until the thread is done with
  /// the one of the owner it may be working on, so that the owner can free
  /// its memory.
  void forget(const SlabArena *owner) {
    std::unique_lock<std::mutex> lock(mutex);
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [owner](const Request &r) { return r.owner == owner; }),
                queue.end());
    changed.wait(lock, [this, owner] { return busyWith != owner; });
  }

private:
  struct Request {
    const SlabArena *owner;
    char *begin;
    std::size_t bytes;
  };

  Prefaulter() = default;

  static Prefaulter *create() {
    Prefaulter *const made = new Prefaulter();
    // The mutex is held across fork, so that the child's copy is in a known
    // state: unlocked, with nothing queued and no thread.
    pthread_atfork([] { instance().mutex.lock(); }, [] { instance().mutex.unlock(); },
                   [] {
                     Prefaulter &p = instance();
                     p.queue.clear();
                     p.busyWith = nullptr;
                     p.started = false;
                     // Waiters counted in the parent do not exist here.
                     new (&p.changed) std::condition_variable();
                     p.mutex.unlock();
                   });
    return made;
  }

  /// Whether the thread runs, starting it if not; under the mutex.
  bool running() {
    if (started)
      return true;
    try {
      std::thread(&Prefaulter::serve, this).detach();
    } catch (const std::system_error &) {
      return false;
    }
    started = true;
    return true;
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return !queue.empty(); });
      const Request next = queue.front();
      queue.pop_front();
      busyWith = next.owner;
      lock.unlock();
      makeResident(next.begin, next.bytes);
      lock.lock();
      busyWith = nullptr;
      changed.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Request> queue;
  const SlabArena *busyWith = nullptr;
  bool started = false;
};

} // namespace

SlabArena::~SlabArena() { release(); }

void SlabArena::release() {
  if (prefaulted)
    Prefaulter::instance().forget(this);
  prefaulted = false;
  ::operator delete(slabAhead);
  slabAhead = nullptr;
  while (lastSlab != nullptr) {
    Slab *const previous = lastSlab->previous;
    ::operator delete(lastSlab);
    lastSlab = previous;
  }
  // The chunk size stays: the owner asks in the same size as before.
  nextSlabChunks = 1;
  freeChunks = nullptr;
  cursor = end = nullptr;
}

void *SlabArena::allocate(std::size_t bytes) {
  if (chunkBytes == 0)
    chunkBytes = bytes;
  if (bytes != chunkBytes)
    return ::operator new(bytes);
  if (freeChunks != nullptr) {
    FreeChunk *const chunk = freeChunks;
    freeChunks = chunk->next;
    unpoison(chunk, chunkBytes);
    return chunk;
  }
  if (cursor == end)
    newSlab();
  void *const chunk = cursor;
  cursor += chunkBytes;
  unpoison(chunk, chunkBytes);
  return chunk;
}

void SlabArena::deallocate(void *block, std::size_t bytes) noexcept {
  if (bytes != chunkBytes) {
    ::operator delete(block);
    return;
  }
  FreeChunk *const chunk = static_cast<FreeChunk *>(block);
  chunk->next = freeChunks;
  freeChunks = chunk;
  poison(static_cast<char *>(block) + sizeof(FreeChunk), bytes - sizeof(FreeChunk));
}

char *SlabArena::allocateSlab(std::size_t bytes) {
  return static_cast<char *>(::operator new(SLAB_HEADER + bytes));
}

void SlabArena::newSlab() {
  const std::size_t chunks = nextSlabChunks;
  const std::size_t bytes = chunks * chunkBytes;
  char *memory = slabAhead;
  slabAhead = nullptr;
  if (memory == nullptr) {
    memory = allocateSlab(bytes);
    if (bytes >= RESIDENT_SLAB_BYTES)
      makeResident(memory + SLAB_HEADER, bytes);
  }
  Slab *const slab = reinterpret_cast<Slab *>(memory);
  slab->previous = lastSlab;
  lastSlab = slab;
  cursor = memory + SLAB_HEADER;
  end = cursor + bytes;
  poison(cursor, bytes);
  nextSlabChunks = std::max<std::size_t>(1, std::min(2 * chunks, SLAB_BYTES / chunkBytes));
  // At full size the array is large and growing: its next slab is made
  // resident while this one fills.
  if (nextSlabChunks == chunks && bytes * 2 > SLAB_BYTES) {
    slabAhead = allocateSlab(bytes);
    prefaulted = true;
    Prefaulter::instance().request(this, slabAhead + SLAB_HEADER, bytes);
  }
}

} // namespace vmr
