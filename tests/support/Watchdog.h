#ifndef VMRB_TESTS_WATCHDOG_H
#define VMRB_TESTS_WATCHDOG_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vmrbtest {

/// Bounds a wait on another thread that a test cannot break off itself: when
/// the scope it guards has not ended within the limit, the test program
/// stops at once with one line naming the test and what it waited for.
/// Stopping is all that is left, since the thread that hangs holds the
/// test's objects; a hang so fails in seconds, and says where, rather than
/// when the test runner's timeout strikes.
///
/// The limit is many times what the guarded work takes under the sanitizers
/// on two cores; it is no measure of speed.
class Watchdog {
public:
  static constexpr std::chrono::seconds LIMIT{30};

  explicit Watchdog(std::string what, std::chrono::seconds limit = LIMIT);
  ~Watchdog();
  Watchdog(const Watchdog &) = delete;
  Watchdog &operator=(const Watchdog &) = delete;

private:
  void watch(std::chrono::seconds limit);

  const std::string what;
  const std::string test;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  std::thread watcher;
};

} // namespace vmrbtest

#endif
