#include "EncodeAheadBuffer.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

EncodeAheadBuffer::EncodeAheadBuffer(std::ostream &target, Report report)
    : target(target), report(std::move(report)) {}

EncodeAheadBuffer::~EncodeAheadBuffer() {}

EncodeAheadBuffer::Outcome EncodeAheadBuffer::run(const std::function<bool()> &produce,
                                                  bool wantAhead) {
  blocks.resize(wantAhead ? BLOCKS : 1);
  for (Block &block : blocks)
    block.bytes.resize(wantAhead ? AHEAD_BLOCK_BYTES : BLOCK_BYTES);
  bool produced = false;
  if (wantAhead) {
    for (std::size_t i = 1; i < blocks.size(); ++i)
      spare.push_back(&blocks[i]);
    startFilling(&blocks[0]);
    ahead = true;
    std::thread producer;
    // The producer starts with every signal blocked, so that a signal meant
    // to break off a write of the calling thread (Ctrl-C at a stalled pipe)
    // reaches that thread.
    sigset_t all, before;
    sigfillset(&all);
    const bool masked = pthread_sigmask(SIG_BLOCK, &all, &before) == 0;
    try {
      producer = std::thread([&] {
        // Nothing may leave the thread; a last block that cannot be queued
        // fails the run.
        try {
          produced = produce();
          handOnLast();
        } catch (...) {
          produced = false;
        }
        close();
      });
    } catch (const std::system_error &) {
      ahead = false; // no thread: the blocks are written as they fill
      spare.clear();
      blocks.resize(1);
    }
    if (masked)
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (ahead) {
      drain();
      producer.join();
    }
  }
  if (!ahead) {
    startFilling(&blocks[0]);
    produced = produce();
    handOnLast();
  }
  if (reporterFailure)
    std::rethrow_exception(reporterFailure);
  if (cancelled())
    return Outcome::Cancelled;
  if (!produced)
    return Outcome::ProducerFailed;
  if (!streamFailed) {
    try {
      streamFailed = !target.flush();
    } catch (...) {
      streamFailed = true;
    }
  }
  return streamFailed ? Outcome::StreamFailed : Outcome::Written;
}

unsigned long long EncodeAheadBuffer::taken() const {
  if (!ahead)
    return written;
  const std::lock_guard<std::mutex> held(lock);
  return writtenShared;
}

// --- the producer's side ---

void EncodeAheadBuffer::startFilling(Block *block) {
  filling = block;
  setp(block->bytes.data(), block->bytes.data() + block->bytes.size());
}

EncodeAheadBuffer::Block *EncodeAheadBuffer::seal() {
  Block *block = filling;
  block->used = std::size_t(pptr() - pbase());
  block->records = recordsSoFar;
  filling = nullptr;
  setp(nullptr, nullptr);
  return block;
}

bool EncodeAheadBuffer::nextBlock() {
  if (refused || filling == nullptr)
    return false;
  Block *full = seal();
  // With a second thread the block is queued; without, written here.
  Block *next = nullptr;
  if (ahead) {
    queue(full);
    next = spareBlock();
  } else if (deliver(*full)) {
    next = full;
  }
  if (next == nullptr) {
    refused = true;
    return false;
  }
  startFilling(next);
  return true;
}

void EncodeAheadBuffer::handOnLast() {
  if (refused || filling == nullptr)
    return;
  // Handed on even when empty, so that the reporter hears the last count.
  Block *last = seal();
  if (ahead)
    queue(last);
  else
    deliver(*last);
}

EncodeAheadBuffer::int_type EncodeAheadBuffer::overflow(int_type c) {
  if (!nextBlock())
    return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize EncodeAheadBuffer::xsputn(const char *s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && !nextBlock())
      break;
    const std::size_t piece =
        std::min(std::size_t(epptr() - pptr()), std::size_t(n - done));
    std::memcpy(pptr(), s + done, piece);
    pbump(int(piece));
    done += std::streamsize(piece);
  }
  return done;
}

void EncodeAheadBuffer::queue(Block *block) {
  const std::lock_guard<std::mutex> held(lock);
  ready.push_back(block);
  if (drainWaits)
    changed.notify_all();
}

// A spare block is taken even after the writing side stopped: which blocks
// are spare then depends only on where the target failed, not on timing.
EncodeAheadBuffer::Block *EncodeAheadBuffer::spareBlock() {
  std::unique_lock<std::mutex> held(lock);
  changed.wait(held, [this] { return !spare.empty() || stopped; });
  if (spare.empty())
    return nullptr;
  Block *block = spare.back();
  spare.pop_back();
  return block;
}

void EncodeAheadBuffer::close() {
  const std::lock_guard<std::mutex> held(lock);
  closed = true;
  changed.notify_all();
}

// --- the writing side ---

bool EncodeAheadBuffer::deliver(const Block &block) {
  if (streamFailed || cancelled())
    return false;
  bool took;
  try {
    took = bool(target.write(block.bytes.data(), std::streamsize(block.used)));
  } catch (...) {
    took = false;
  }
  if (!took) {
    streamFailed = true;
    return false;
  }
  written += block.used;
  lastReported = block.records;
  return reportGoesOn(block.records);
}

// What the reporter throws is kept for run() to throw again once the
// producer has stopped, and stops the run as a no would.
bool EncodeAheadBuffer::reportGoesOn(unsigned long long records) {
  bool goOn = true;
  if (report) {
    try {
      goOn = report(records);
    } catch (...) {
      reporterFailure = std::current_exception();
      goOn = false;
    }
  }
  if (!goOn)
    cancel.store(true, std::memory_order_release);
  return goOn;
}

// Blocks are written in the order they were handed on. Once one fails, or
// the reporter cancels, the rest are dropped and no block comes back spare.
void EncodeAheadBuffer::drain() {
  const auto interval = std::chrono::milliseconds(REPORT_INTERVAL_MS);
  std::unique_lock<std::mutex> held(lock);
  for (;;) {
    drainWaits = true;
    changed.wait_for(held, interval, [this] { return !ready.empty() || closed; });
    drainWaits = false;
    if (!ready.empty()) {
      Block *block = ready.front();
      ready.pop_front();
      if (stopped)
        continue;
      held.unlock();
      const bool delivered = deliver(*block);
      held.lock();
      writtenShared = written;
      if (delivered)
        spare.push_back(block);
      else
        stopped = true;
      changed.notify_all();
      continue;
    }
    if (closed)
      return;
    if (stopped || !report)
      continue;
    // A slow stretch of encoding: the reporter still hears, and may cancel.
    held.unlock();
    const bool goOn = reportGoesOn(lastReported);
    held.lock();
    if (!goOn) {
      stopped = true;
      changed.notify_all();
    }
  }
}
