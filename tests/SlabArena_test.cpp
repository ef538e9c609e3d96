/*
 * Checks that the arena hands freed chunks out again, keeps live chunks apart and can be used
 * afresh after release, with deallocate given the size that was asked for.
 */
#include <vemra/detail/SlabArena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vmr;

namespace {

TEST(SlabArena, ReusesFreedChunksBeforeMakingSlabs) {
  SlabArena arena;
  std::vector<void *> chunks;
  for (int i = 0; i < 100; ++i)
    chunks.push_back(arena.allocate(512));
  for (void *chunk : chunks)
    arena.deallocate(chunk, 512);
  std::vector<void *> again;
  for (int i = 0; i < 100; ++i)
    again.push_back(arena.allocate(512));
  // The order in which freed chunks come back does not matter, so both lists are sorted before
  // they are compared.
  std::sort(chunks.begin(), chunks.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, chunks); // the same memory, none new
  for (void *chunk : again)
    arena.deallocate(chunk, 512);
}

TEST(SlabArena, ChunksDoNotOverlapAndOtherSizesPassThrough) {
  SlabArena arena;
  std::vector<char *> chunks;
  for (int i = 0; i < 5000; ++i) {
    char *chunk = static_cast<char *>(arena.allocate(504));
    // Neighbouring chunks get different fill bytes, so an overlap would overwrite part of an
    // earlier pattern and show in the samples below.
    std::memset(chunk, i & 0xFF, 504);
    chunks.push_back(chunk);
  }
  void *other = arena.allocate(24); // a deque's map, say
  std::memset(other, 0, 24);
  for (int i = 0; i < 5000; ++i)
    for (int b = 0; b < 504; b += 101)
      ASSERT_EQ(static_cast<unsigned char>(chunks[i][b]), i & 0xFF) << i;
  arena.deallocate(other, 24);
  for (char *chunk : chunks)
    arena.deallocate(chunk, 504);
}

TEST(SlabArena, ServesAgainAfterRelease) {
  SlabArena arena;
  for (int round = 0; round < 3; ++round) {
    std::vector<char *> chunks;
    for (int i = 0; i < 40000; ++i) { // past full-size slabs, so one is ahead
      chunks.push_back(static_cast<char *>(arena.allocate(32)));
      std::memset(chunks.back(), round, 32);
    }
    for (char *chunk : chunks)
      ASSERT_EQ(chunk[31], round);
    // Takes back the 40000 chunks without a deallocate for them; the pointers in the vector are
    // dead from here on.
    arena.release();
  }
}

} // namespace
