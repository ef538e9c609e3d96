/*
 * Runs a second thread that waits on a condition variable until the destructor sets the flag under
 * the mutex, wakes it and joins it. If the limit passes first, that thread ends the process.
 */
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace vmrbtest {

namespace {

std::string currentTestName() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr)
    return "(no test)";
  return std::string(info->test_suite_name()) + "." + info->name();
}

} // namespace

// The thread is the last member, so the mutex, condition and flag exist before it starts.
Watchdog::Watchdog(std::string what, std::chrono::seconds limit)
    : what(std::move(what)), test(currentTestName()),
      watcher([this, limit] { watch(limit); }) {}

Watchdog::~Watchdog() {
  {
    const std::lock_guard<std::mutex> held(lock);
    done = true;
  }
  ended.notify_all();
  watcher.join();
}

void Watchdog::watch(std::chrono::seconds limit) {
  std::unique_lock<std::mutex> held(lock);
  if (ended.wait_for(held, limit, [this] { return done; }))
    return;
  std::fprintf(stderr, "%s: FAILED: %s did not end within %lld s; the test program stops here\n",
               test.c_str(), what.c_str(), static_cast<long long>(limit.count()));
  std::fflush(stderr);
  // _Exit runs no destructors or exit handlers, which might wait for the hung thread.
  std::_Exit(1);
}

} // namespace vmrbtest
