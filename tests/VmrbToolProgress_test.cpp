// The command line's progress reporter and its Ctrl-C: a press turns into
// progress() answering false, which is what makes an importer stop.

#include "CtrlC.h"
#include "ProgressLine.h"

#include "VmrbBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

using vmr::CtrlC;
using vmr::ProgressLine;

namespace {

volatile std::sig_atomic_t ownHandlerCalls = 0;
extern "C" void countCall(int) { ++ownHandlerCalls; }

/// Sets SIGINT's action for the test and puts the one before back after.
class SigintAction {
public:
  explicit SigintAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
  }
  ~SigintAction() { sigaction(SIGINT, &previous, nullptr); }
  SigintAction(const SigintAction &) = delete;
  SigintAction &operator=(const SigintAction &) = delete;

  static void (*current())(int) {
    struct sigaction now;
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
  }

private:
  struct sigaction previous;
};

TEST(VmrbToolProgress, GoesOnUntilCtrlC) {
  SigintAction own(countCall);
  ProgressLine progress;
  progress.start(nullptr);
  EXPECT_TRUE(progress.progress(1, 10));
  EXPECT_FALSE(progress.interrupted());
  std::raise(SIGINT);
  EXPECT_FALSE(progress.progress(2, 10));
  EXPECT_TRUE(progress.interrupted());
  progress.finish();
  EXPECT_EQ(ownHandlerCalls, 0) << "the reporter's handler took the signal";
}

TEST(VmrbToolProgress, EachRunStartsAfresh) {
  SigintAction own(countCall);
  ProgressLine progress;
  progress.start(nullptr);
  std::raise(SIGINT);
  progress.finish();
  progress.start(nullptr);
  EXPECT_TRUE(progress.progress(0, 0));
  EXPECT_FALSE(progress.interrupted());
  progress.finish();
}

TEST(VmrbToolProgress, FinishGivesCtrlCBackItsHandler) {
  SigintAction own(countCall);
  {
    ProgressLine progress;
    progress.start(nullptr);
    EXPECT_NE(SigintAction::current(), &countCall);
    progress.finish();
    EXPECT_EQ(SigintAction::current(), &countCall);
    progress.start(nullptr);
  }
  // The destructor finishes a run left open.
  EXPECT_EQ(SigintAction::current(), &countCall);
  ownHandlerCalls = 0;
  std::raise(SIGINT);
  EXPECT_EQ(ownHandlerCalls, 1);
}

// In the background or under nohup Ctrl-C is ignored, and stays so.
TEST(VmrbToolProgress, AnIgnoredCtrlCStaysIgnored) {
  SigintAction ignored(SIG_IGN);
  ProgressLine progress;
  progress.start(nullptr);
  EXPECT_EQ(SigintAction::current(), SIG_IGN);
  std::raise(SIGINT);
  EXPECT_TRUE(progress.progress(1, 2));
  progress.finish();
  EXPECT_EQ(SigintAction::current(), SIG_IGN);
}

// While held, a Ctrl-C between two runs is not lost: the next run stops at
// once. Without the hold each run starts afresh.
TEST(VmrbToolProgress, AHeldCtrlCBetweenRunsStopsTheNextOne) {
  SigintAction own(countCall);
  ownHandlerCalls = 0;
  ProgressLine progress;
  {
    CtrlC::Scope held;
    progress.start(nullptr);
    EXPECT_TRUE(progress.progress(1, 2));
    progress.finish();
    std::raise(SIGINT);
    EXPECT_TRUE(CtrlC::pressed());
    progress.start(nullptr);
    EXPECT_FALSE(progress.progress(2, 2));
    progress.finish();
  }
  EXPECT_EQ(SigintAction::current(), &countCall);
  EXPECT_EQ(ownHandlerCalls, 0);
}

// A run that never asks for progress again can still be ended: the second
// Ctrl-C ends the program, removing the half-written file first.
TEST(VmrbToolProgressDeathTest, ASecondCtrlCEndsTheProgramAndRemovesTheFile) {
  vmrbtest::TempFile partial;
  ASSERT_TRUE(vmrbtest::writeFile(partial.path(), "half"));
  EXPECT_EXIT(
      {
        ProgressLine progress;
        progress.start(nullptr);
        CtrlC::removeOnSecondPress(partial.path().c_str());
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
  struct stat info;
  EXPECT_NE(stat(partial.path().c_str(), &info), 0) << "the file is still there";

  vmrbtest::TempFile kept;
  ASSERT_TRUE(vmrbtest::writeFile(kept.path(), "whole"));
  EXPECT_EXIT(
      {
        ProgressLine progress;
        progress.start(nullptr);
        CtrlC::removeOnSecondPress(kept.path().c_str());
        CtrlC::removeOnSecondPress(nullptr);
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(stat(kept.path().c_str(), &info), 0) << "a file no longer named was removed";
}

} // namespace
