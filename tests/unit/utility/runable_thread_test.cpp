// The worker slot's hold on its job, and how a stop request reaches a job blocked in a transfer.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>

#include "tests/support/log_capture.h"
#include "utility/runable_thread.h"
#include "utility/stop_token.h"

namespace {

// Records the thread that destroyed it.
struct Capture {
  explicit Capture(std::atomic<DWORD>* freedOn) : freedOn(freedOn) {}
  ~Capture() { *freedOn = GetCurrentThreadId(); }
  std::atomic<DWORD>* freedOn;
};

// What the job and its failure hook captured stays alive after the work returned, until stop() has
// joined the thread, and is freed there, on the owner's thread.
TEST(RunableThread, OwnsItsJobUntilJoinedAndFreesItOnTheOwnersThread) {
  std::atomic<DWORD> jobFreedOn{0}, hookFreedOn{0};
  auto job = std::make_shared<Capture>(&jobFreedOn);
  auto hook = std::make_shared<Capture>(&hookFreedOn);
  const std::weak_ptr<Capture> jobWatch = job, hookWatch = hook;
  std::atomic<bool> ran{false};
  RunableThread slot("owning");
  ASSERT_TRUE(slot.start([job, &ran](const utility::StopToken&) { ran = true; }, [hook] {}));
  job.reset();
  hook.reset();
  while (slot.isRunning()) Sleep(5);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(jobWatch.expired());
  EXPECT_FALSE(hookWatch.expired());
  slot.stop(1000);
  EXPECT_TRUE(jobWatch.expired());
  EXPECT_TRUE(hookWatch.expired());
  EXPECT_EQ(GetCurrentThreadId(), jobFreedOn.load());
  EXPECT_EQ(GetCurrentThreadId(), hookFreedOn.load());
}

// A job blocked in a transfer (here a wait that only its stop callback ends, as closing a connection's
// handles ends a read) returns when the owner asks for a stop: the callback runs on the asking thread,
// the job sees the request, and the thread is joined, never terminated.
TEST(RunableThread, AStopRequestEndsABlockedTransferAndTheThreadIsJoined) {
  testing_support::LogCapture log;
  HANDLE connection = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, connection);
  std::atomic<bool> blocked{false}, returned{false}, sawStop{false};
  std::atomic<DWORD> closedOn{0};
  RunableThread slot("transfer");
  ASSERT_TRUE(slot.start([&](const utility::StopToken& stop) {
    utility::StopCallbackScope onStop([&] {
      closedOn = GetCurrentThreadId();
      SetEvent(connection);
    });
    blocked = true;
    WaitForSingleObject(connection, 60000);
    sawStop = stop.stopRequested();
    returned = true;
  }));
  while (!blocked) Sleep(5);
  slot.requestStop();
  slot.stop(30000);  // far above what the stop takes: a thread still running then is a fault
  EXPECT_TRUE(returned) << "the thread had to be terminated";
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(GetCurrentThreadId(), closedOn.load());
  EXPECT_FALSE(slot.isRunning());
  EXPECT_FALSE(log.contains(L"terminated"));
  CloseHandle(connection);
}

}  // namespace
