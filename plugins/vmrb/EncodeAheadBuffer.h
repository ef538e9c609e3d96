#ifndef VMRBEXPORT_ENCODEAHEADBUFFER_H
#define VMRBEXPORT_ENCODEAHEADBUFFER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <utility>
#include <vector>

/// An output stream buffer that hands its bytes to a target stream in blocks,
/// so that encoding a file and writing it can overlap.
///
/// run(produce, ahead) calls produce, which writes through a stream over
/// this buffer. With ahead, produce runs on a second thread: it fills blocks
/// (at most BLOCKS of them at a time) while the calling thread writes the
/// full ones to the target. Without it, or when no thread can be started,
/// each block is written as it fills, on the calling thread. Either way the
/// target, and the reporter, are only ever used by the calling thread, as a
/// host expects of a plug-in it called.
///
/// After each block written, report(records) is asked whether to go on,
/// records being the count the producer gave countRecords() by the end of
/// that block; while waiting for the producer, it is asked again at least
/// every REPORT_INTERVAL_MS. A no cancels: cancelled() answers true from
/// then on and no further block is written.
///
/// A block the target does not take whole fails the buffer: nothing more is
/// written, and the producer's writes fail from its next block on. Ahead,
/// that is at the block BLOCKS after the one that failed, since the blocks
/// between were already free for it; the failure is seen at the same place
/// every time. taken() is then the offset of the block that failed.
class EncodeAheadBuffer : public std::streambuf {
public:
  /// Blocks written as they fill are small, for a reporter that hears
  /// often; blocks written ahead are larger, so that the two threads meet
  /// seldom.
  static constexpr std::size_t BLOCK_BYTES = 64 * 1024;
  static constexpr std::size_t AHEAD_BLOCK_BYTES = 256 * 1024;
  static constexpr unsigned int BLOCKS = 8;
  static constexpr unsigned int REPORT_INTERVAL_MS = 50;

  typedef std::function<bool(unsigned long long records)> Report;

  /// How a run ended, the first reason first: a cancel, the producer's own
  /// failure, a stream that stopped taking bytes.
  enum class Outcome { Written, Cancelled, ProducerFailed, StreamFailed };

  EncodeAheadBuffer(std::ostream &target, Report report);
  ~EncodeAheadBuffer() override;
  EncodeAheadBuffer(const EncodeAheadBuffer &) = delete;
  EncodeAheadBuffer &operator=(const EncodeAheadBuffer &) = delete;

  /// Runs produce as above, writes what it left in the last block and
  /// flushes the target. produce answers whether it succeeded; it must not
  /// throw. What the reporter throws is thrown again from here, once
  /// produce has returned; what the target throws is a failure of its own.
  Outcome run(const std::function<bool()> &produce, bool ahead);

  // For the producer, from inside produce:

  /// The records encoded so far; the block being filled carries the count
  /// to the reporter.
  void countRecords(unsigned long long records) { recordsSoFar = records; }
  /// Whether the reporter has cancelled the run.
  bool cancelled() const { return cancel.load(std::memory_order_acquire); }
  /// Whether every block handed on so far was taken, as far as the
  /// producer can tell yet.
  bool healthy() const { return !refused; }
  /// The bytes the target surely took: those before the block it refused,
  /// once the producer's writes have failed; before, a lower bound.
  unsigned long long taken() const;

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char *s, std::streamsize n) override;

private:
  struct Block {
    std::vector<char> bytes;
    std::size_t used = 0;
    unsigned long long records = 0;
  };

  /// Hands the block being filled on and gets the next one; false, with
  /// the put area empty, when no more blocks are taken.
  bool nextBlock();
  /// Hands the block being filled on, even when empty.
  void handOnLast();
  void startFilling(Block *block);
  /// Ends the block being filled, keeping its size and record count.
  Block *seal();

  // With a second thread: blocks queued by the producer, written by drain().
  void queue(Block *block);
  Block *spareBlock();
  void drain();
  void close();

  /// Writes one block to the target and reports; false when the target
  /// refused it or the reporter cancelled.
  bool deliver(const Block &block);
  bool reportGoesOn(unsigned long long records);

  std::ostream &target;
  Report report;
  std::vector<Block> blocks;
  Block *filling = nullptr;
  unsigned long long recordsSoFar = 0;
  bool refused = false;       // the producer's writes fail from here on
  bool ahead = false;

  // Kept by the writing side.
  unsigned long long written = 0;
  unsigned long long lastReported = 0;
  bool streamFailed = false;
  std::exception_ptr reporterFailure;
  std::atomic<bool> cancel{false};

  // Shared between the two threads, under lock.
  mutable std::mutex lock;
  std::condition_variable changed;
  std::deque<Block *> ready;
  std::vector<Block *> spare;
  bool stopped = false;       // the writing side takes no more blocks
  bool closed = false;        // the producer hands on no more blocks
  bool drainWaits = false;    // the writing side sleeps until a block comes
  unsigned long long writtenShared = 0;
};

#endif
