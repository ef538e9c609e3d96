/*
 * Runs producers through an EncodeAheadBuffer, a stream buffer that hands what is written to it on
 * to a target stream in blocks and asks a reporter callback whether to go on. A producer writes to
 * an ostream set over the buffer, counts its records as it goes, and learns of a failure or a
 * cancellation through that stream or through cancelled(). The run then ends as written, failed or
 * cancelled, or with the reporter's exception. Most cases run both ways, with blocks handed on as
 * they fill and with the producer working ahead, since both must give the same result.
 */
#include "EncodeAheadBuffer.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef EncodeAheadBuffer::Outcome Outcome;

/// buffer.run(produce, ahead), which waits on the producer's thread, bounded:
/// a wait that never wakes stops the program naming the run.
Outcome runBounded(EncodeAheadBuffer &buffer, const std::function<bool()> &produce, bool ahead) {
  // The watchdog must be a named object: it then lives until the run has returned, where a
  // temporary would be gone before the run began.
  const vmrbtest::Watchdog watchdog(std::string("a run of the buffer ") +
                                    (ahead ? "ahead" : "as the blocks fill"));
  return buffer.run(produce, ahead);
}

/// Pieces of every size from 1 byte to beyond the largest block, with a
/// record counted after each, and the bytes they make together.
struct Pieces {
  std::vector<std::string> pieces;
  std::string whole;

  Pieces() {
    // A fixed seed gives the same sizes in every run, so a failure can be repeated.
    unsigned int seed = 7;
    for (int i = 0; i < 400; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Pieces 0, 50, 100 and so on up to 350 have 300000 bytes, eight in all; the others have 1
      // to 9000.
      const std::size_t size = i % 50 == 0 ? 300000 : seed % 9000 + 1;
      std::string piece(size, char('a' + i % 26));
      // The fill letter repeats every 26 pieces and this byte every 256, so no two of the 400
      // pieces longer than one byte start alike, and swapped pieces show up in the comparison.
      piece[0] = char(i);
      pieces.push_back(piece);
      whole += piece;
    }
  }

  bool writeTo(std::ostream &out, EncodeAheadBuffer &buffer) const {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      out.write(pieces[i].data(), std::streamsize(pieces[i].size()));
      if (!out)
        return false;
      // A record counts only once its whole piece was accepted, so the count never runs ahead of
      // the bytes given to the buffer.
      buffer.countRecords(i + 1);
    }
    return true;
  }
};

TEST(EncodeAheadBuffer, EveryByteArrivesInOrderAndTheReporterHearsEachBlock) {
  const Pieces pieces;
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "as they fill");
    std::ostringstream target;
    std::vector<unsigned long long> heard;
    EncodeAheadBuffer buffer(target, [&](unsigned long long records) {
      heard.push_back(records);
      return true;
    });
    std::ostream out(&buffer);
    EXPECT_EQ(runBounded(buffer, [&] { return pieces.writeTo(out, buffer); }, ahead),
              Outcome::Written);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(target.str() == pieces.whole);
    const std::size_t block = ahead ? EncodeAheadBuffer::AHEAD_BLOCK_BYTES
                                    : EncodeAheadBuffer::BLOCK_BYTES;
    ASSERT_GE(heard.size(), pieces.whole.size() / block);
    // Equal neighbours are allowed: while one large piece fills several blocks, the count stays
    // where it was.
    for (std::size_t i = 1; i < heard.size(); ++i)
      EXPECT_LE(heard[i - 1], heard[i]);
    EXPECT_EQ(heard.back(), pieces.pieces.size());
  }
}

/// Takes no byte.
class Refusing : public std::streambuf {
protected:
  std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(EncodeAheadBuffer, ATargetThatThrowsFailsTheRunAndNothingEscapes) {
  const Pieces pieces;
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "as they fill");
    Refusing refusing;
    std::ostream target(&refusing);
    // With this mask the target throws from the write that the refusing buffer turns down, instead
    // of only setting its state.
    target.exceptions(std::ios::badbit);
    EncodeAheadBuffer buffer(target, nullptr);
    std::ostream out(&buffer);
    bool sawFailure = false;
    EXPECT_EQ(runBounded(
                  buffer,
                  [&] {
                    sawFailure = !pieces.writeTo(out, buffer);
                    return !sawFailure;
                  },
                  ahead),
              Outcome::ProducerFailed);
    EXPECT_TRUE(sawFailure);
    EXPECT_EQ(buffer.taken(), 0u);
  }
}

// With nothing written for a while, the reporter is still asked, and its no
// reaches the producer.
TEST(EncodeAheadBuffer, ASlowProducerIsStillReportedAndCanBeCancelled) {
  std::ostringstream target;
  unsigned int asked = 0;
  // The first question is answered yes (1 < 2) and the second no (2 < 2), so the run must be
  // cancelled at exactly the second.
  EncodeAheadBuffer buffer(target, [&](unsigned long long) { return ++asked < 2; });
  std::ostream out(&buffer);
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = runBounded(
      buffer,
      [&] {
        // No block ever fills here, so the loop ends only if the reporter is asked without one.
        while (!buffer.cancelled())
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Written after the cancellation, these bytes must not reach the target, and the
        // producer's true must not turn the outcome into Written.
        out << "late";
        return true;
      },
      true);
  EXPECT_EQ(outcome, Outcome::Cancelled);
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(target.str(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(EncodeAheadBuffer, AReporterThatThrowsReachesTheCallerAfterTheProducerStopped) {
  const Pieces pieces;
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "as they fill");
    std::ostringstream target;
    EncodeAheadBuffer buffer(target, [](unsigned long long) -> bool {
      throw std::runtime_error("reporter");
    });
    std::ostream out(&buffer);
    bool producerStopped = false;
    EXPECT_THROW(runBounded(
                     buffer,
                     [&] {
                       // The producer claims success even when its writes fail, so the exception
                       // is all that can tell the caller. It uses locals of this test by
                       // reference, so it must have finished before run lets the exception out.
                       producerStopped = !pieces.writeTo(out, buffer);
                       return true;
                     },
                     ahead),
                 std::runtime_error);
    EXPECT_TRUE(producerStopped);
    EXPECT_TRUE(buffer.cancelled());
  }
}

} // namespace
