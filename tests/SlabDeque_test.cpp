/*
 * Tests SlabDeque against std::deque under a random mix of operations, then alone for alignment,
 * large sizes, use after a fork and the runs given by forEachRun. The comparison draws its random
 * numbers once per step and applies them to both containers, so that they stay in step. The large
 * arrays exist to bring in the background thread that prepares slabs, and the fork test fills such
 * arrays in a child process. The run tests rely on the visitor's return value, which decides
 * whether the walk goes on.
 */
#include <vemra/detail/SlabDeque.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <vemra/Vector.h>

using namespace vmr;

namespace {

/// The same random sequence of operations at both ends and in the middle on
/// a SlabDeque and a std::deque leaves them equal after every step.
template <typename T, typename Make>
void expectSameAsStdDeque(Make make) {
  SlabDeque<T> slabs;
  std::deque<T> plain;
  // The fixed seed repeats the same sequence in every run, so the step number in a failure message
  // can be reproduced.
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const T value = make(step);
    switch (random() % 8) {
    case 0:
    case 1:
    case 2:
      slabs.push_back(value);
      plain.push_back(value);
      break;
    case 3:
    case 4:
      slabs.push_front(value);
      plain.push_front(value);
      break;
    case 5: {
      // The position is always in front of an existing element, or 0 when there is none; the
      // remainder by a size of zero would be undefined. The count may be 0, which must change
      // nothing.
      const std::size_t at = plain.empty() ? 0 : random() % plain.size();
      const std::size_t count = random() % 300;
      slabs.insert(slabs.begin() + at, count, value);
      plain.insert(plain.begin() + at, count, value);
      break;
    }
    case 6:
      if (!plain.empty()) {
        slabs.pop_front();
        plain.pop_front();
      }
      break;
    case 7:
      // One step in eight gets here and one in 500 of those clears, so about five times in 20000
      // steps the deque starts again from empty.
      if (random() % 500 == 0) {
        slabs.clear();
        plain.clear();
      } else if (!plain.empty()) {
        slabs.pop_back();
        plain.pop_back();
      }
      break;
    }
    ASSERT_EQ(slabs.size(), plain.size()) << step;
  }
  // The loop compares sizes only; the elements are compared once, here at the end. Indexing is
  // checked separately below because it finds a slot in another way than an iterator walking
  // along.
  ASSERT_TRUE(std::equal(slabs.begin(), slabs.end(), plain.begin()));
  for (std::size_t i = 0; i < plain.size(); i += 97)
    EXPECT_EQ(slabs[i], plain[i]);
}

TEST(SlabDeque, BehavesAsStdDequeForEveryKindOfSlot) {
  expectSameAsStdDeque<bool>([](int step) { return step % 3 == 0; });
  expectSameAsStdDeque<double>([](int step) { return step * 0.5; });
  expectSameAsStdDeque<Coord>([](int step) { return Coord(float(step), 1.0f, -float(step)); });
  // These pointers are made from numbers and only stored and compared, never followed.
  expectSameAsStdDeque<std::string *>(
      [](int step) { return reinterpret_cast<std::string *>(std::uintptr_t(step) * 16); });
  expectSameAsStdDeque<std::pair<std::uint32_t, std::uint32_t>>(
      [](int step) { return std::make_pair(std::uint32_t(step), std::uint32_t(~step)); });
}

TEST(SlabDeque, SlotsKeepTheirAlignment) {
  SlabDeque<double> values;
  for (int i = 0; i < 100000; ++i)
    values.push_back(i);
  for (std::size_t i = 0; i < values.size(); i += 1000)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&values[i]) % alignof(double), 0u);
}

/// Arrays large enough to have slabs made resident ahead by the background
/// thread, some destroyed while their next slab may still be queued for it.
TEST(SlabDeque, LargeArraysHoldTheirValuesAndDieWithWorkPending) {
  for (int round = 0; round < 8; ++round) {
    SlabDeque<double> values;
    const std::size_t count = round % 2 == 0 ? 600000 : 3000000;
    for (std::size_t i = 0; i < count; ++i)
      values.push_back(double(i) * 0.25);
    // Multiples of 0.25 are exact in a double, so == is the right comparison. The array is
    // destroyed at the end of the round, right after it was filled and sampled.
    for (std::size_t i = 0; i < count; i += 4099)
      ASSERT_EQ(values[i], double(i) * 0.25) << round;
  }
}

TEST(SlabDeque, ForkedChildFillsLargeArraysOfItsOwn) {
  SlabDeque<double> parent;
  for (int i = 0; i < 1000000; ++i)
    parent.push_back(i);
  // A fork copies only the calling thread, so a background thread started while the parent array
  // grew does not exist in the child, which must still be able to fill its arrays.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    SlabDeque<double> own;
    for (int i = 0; i < 2000000; ++i)
      own.push_back(i);
    // Leaves without returning into the test runner, which would otherwise go on running in two
    // processes. The exit status carries the result, and parent[999999] shows that the inherited
    // array is still readable.
    _exit(own[1999999] == 1999999.0 && parent[999999] == 999999.0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False when a signal ended the child, in which case there is no exit status to look at.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

// Runs hand out every element once, front to back, each run a piece of
// memory that holds its elements side by side, however the deque grew.
TEST(SlabDeque, RunsCoverEveryElementInOrder) {
  SlabDeque<std::uint64_t> slabs;
  for (std::uint64_t i = 0; i < 5000; ++i)
    slabs.push_back(i + 1000);
  // Puts 999 down to 0 in front of 1000 to 5999, so the value at an index is the index itself.
  for (std::uint64_t i = 0; i < 1000; ++i)
    slabs.push_front(999 - i);
  std::size_t next = 0;
  std::size_t runs = 0;
  bool inOrder = true;
  EXPECT_TRUE(slabs.forEachRun([&](std::size_t first, const std::uint64_t *values, std::size_t count) {
    inOrder = inOrder && first == next && count > 0;
    // Comparing addresses as well as values shows that the run points into the deque's own memory
    // and not at a copy.
    for (std::size_t i = 0; i < count; ++i)
      inOrder = inOrder && values[i] == first + i && &values[i] == &slabs[first + i];
    next = first + count;
    ++runs;
    return true;
  }));
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(next, slabs.size());
}

TEST(SlabDeque, RunsStopWhenTheVisitorSaysSoAndAnEmptyDequeHasNone) {
  SlabDeque<int> slabs;
  bool called = false;
  // The assignment yields true, so the visitor never asks to stop; with no elements the result
  // must be true without a single call.
  EXPECT_TRUE(slabs.forEachRun([&](std::size_t, const int *, std::size_t) { return called = true; }));
  EXPECT_FALSE(called);
  for (int i = 0; i < 10000; ++i)
    slabs.push_back(i);
  std::size_t runs = 0;
  // The first call makes runs 1, and 1 < 1 is false, so the walk must end there and report false.
  EXPECT_FALSE(slabs.forEachRun([&](std::size_t, const int *, std::size_t) { return ++runs < 1; }));
  EXPECT_EQ(runs, 1u);
}
