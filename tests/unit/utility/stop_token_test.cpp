// The stop source of a worker: callbacks reach a transfer registered now, a transfer that registers
// after the request, and never one that has ended; the worker thread sees its own source.
#include <gtest/gtest.h>

#include <atomic>

#include "utility/runable_thread.h"
#include "utility/stop_token.h"

using utility::StopCallbackScope;
using utility::StopSource;

TEST(StopSource, CallbacksRunForRegisteredAndLateTransfersButNotForRemovedOnes) {
  StopSource source;
  int registered = 0, removed = 0, late = 0;
  source.addCallback([&] { ++registered; });
  const int gone = source.addCallback([&] { ++removed; });
  source.removeCallback(gone);
  EXPECT_FALSE(source.stopRequested());
  source.requestStop();
  EXPECT_TRUE(source.stopRequested());
  EXPECT_EQ(1, registered);
  EXPECT_EQ(0, removed);
  // A transfer that begins after the request is stopped as it registers.
  source.addCallback([&] { ++late; });
  EXPECT_EQ(1, late);
  source.reset();
  EXPECT_FALSE(source.stopRequested());
}

TEST(StopSource, AWorkerSeesItsOwnStopAndOtherThreadsSeeNone) {
  EXPECT_FALSE(utility::currentThreadStopRequested());
  std::atomic<int> closed{0};
  std::atomic<bool> registered{false}, sawStop{false};
  RunableThread worker("test");
  ASSERT_TRUE(worker.start([&](const utility::StopToken&) {
    StopCallbackScope scope([&] { ++closed; });
    registered = true;
    while (!utility::currentThreadStopRequested()) Sleep(5);
    sawStop = true;
  }));
  while (!registered) Sleep(5);
  worker.requestStop();
  worker.stop(5000);
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(1, closed.load());
  // A stop of a thread that is not a worker reaches nothing on this thread.
  EXPECT_FALSE(utility::currentThreadStopRequested());
  StopCallbackScope none([&] { ++closed; });
  EXPECT_EQ(1, closed.load());
}
