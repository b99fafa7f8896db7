// The worker slot's hold on its job, how a stop request reaches a job blocked in a transfer, and what
// becomes of a thread that does not end in time: it is left running with what it uses, never terminated.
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

// A worker asked to stop while it ran is logged as joined even when it ended before stop() came to it
// (its owner stopped other workers first, or the machine was busy); one that had ended by itself
// before anyone asked is not a join of a stop, and is not logged as one.
TEST(RunableThread, AStopRequestedWhileRunningIsLoggedAsAJoinHoweverSoonTheWorkerEnds) {
  testing_support::LogCapture log;
  RunableThread asked("askedWorker");
  std::atomic<bool> waiting{false};
  ASSERT_TRUE(asked.start([&waiting](const utility::StopToken& stop) {
    waiting = true;
    while (!stop.stopRequested()) Sleep(1);
  }));
  while (!waiting) Sleep(5);
  asked.requestStop();
  ASSERT_TRUE(asked.waitFor(10000));  // ended before its owner stops it
  EXPECT_TRUE(asked.stop(1000));
  EXPECT_TRUE(log.contains(L"worker askedWorker joined after")) << "the join of a stopped worker left no line";

  RunableThread done("doneWorker");
  ASSERT_TRUE(done.start([](const utility::StopToken&) {}));
  ASSERT_TRUE(done.waitFor(10000));
  done.requestStop();
  EXPECT_TRUE(done.stop(1000));
  EXPECT_FALSE(log.contains(L"worker doneWorker joined"));
}

// A job that ignores its stop (a system call that closing a handle does not wake) is left running
// when its wait is over: its captures stay alive and its stop flag set until it ends by itself, the
// slot takes no new job meanwhile, and nothing is terminated.
TEST(RunableThread, AThreadThatDoesNotEndInTimeIsLeftRunningWithWhatItUses) {
  testing_support::LogCapture log;
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, gate);
  auto captured = std::make_shared<int>(7);
  const std::weak_ptr<int> watch = captured;
  std::atomic<bool> started{false}, finished{false}, sawStop{false};
  const int before = RunableThread::leftRunning();
  RunableThread slot("stubborn");
  ASSERT_TRUE(slot.start([captured, gate, &started, &finished, &sawStop](const utility::StopToken& stop) {
    started = true;
    WaitForSingleObject(gate, 30000);
    sawStop = stop.stopRequested();
    finished = *captured == 7;
  }));
  captured.reset();
  while (!started) Sleep(5);
  slot.requestStop();
  const DWORD t0 = GetTickCount();
  EXPECT_FALSE(slot.stop(300));
  const DWORD elapsed = GetTickCount() - t0;
  EXPECT_GE(elapsed, 250u);
  EXPECT_LT(elapsed, 3000u);
  EXPECT_TRUE(slot.isRunning());
  EXPECT_EQ(before + 1, RunableThread::leftRunning());
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(slot.isStopRequested());
  EXPECT_FALSE(slot.start([](const utility::StopToken&) {}));  // the left job may still use what a new one would
  // A second stop waits for it again and says it still runs; the slot keeps it and its state.
  EXPECT_FALSE(slot.stop(100));
  EXPECT_TRUE(slot.isRunning());
  EXPECT_EQ(before + 1, RunableThread::leftRunning());
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(slot.isStopRequested());
  EXPECT_FALSE(slot.start([](const utility::StopToken&) {}));
  EXPECT_TRUE(log.contains(L"worker stubborn still runs from before: not started again"));

  SetEvent(gate);
  const DWORD t1 = GetTickCount();
  while (RunableThread::leftRunning() != before && GetTickCount() - t1 < 10000) Sleep(5);
  EXPECT_EQ(before, RunableThread::leftRunning());
  EXPECT_TRUE(finished);
  EXPECT_TRUE(sawStop);
  ASSERT_TRUE(slot.start([](const utility::StopToken&) {}));  // it has ended: the slot is free again
  EXPECT_TRUE(slot.stop(5000));
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(log.contains(L"worker stubborn did not stop within 300 ms: left to end by itself"));
  EXPECT_FALSE(log.contains(L"terminated"));
  CloseHandle(gate);
}

// A worker waiting for a helper (a send, a read, a signature check in a system call) returns as soon
// as it is asked to stop; the helper is left to end by itself. Without a stop the wait is a join.
TEST(RunableThread, AWorkerStopsWaitingForItsHelperWhenAskedToStop) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, gate);
  const int before = RunableThread::leftRunning();
  std::atomic<int> joined{-1};
  std::atomic<bool> waiting{false};
  RunableThread worker("worker");
  ASSERT_TRUE(worker.start([&](const utility::StopToken&) {
    RunableThread helper("helper", false);
    helper.start([gate](const utility::StopToken&) { WaitForSingleObject(gate, 30000); });
    waiting = true;
    joined = helper.joinUnlessStopped() ? 1 : 0;
  }));
  while (!waiting) Sleep(5);
  Sleep(100);
  EXPECT_EQ(-1, joined.load());  // still waiting for the helper
  const DWORD t0 = GetTickCount();
  worker.requestStop();
  EXPECT_TRUE(worker.stop(5000));
  EXPECT_LT(GetTickCount() - t0, 2000u);
  EXPECT_EQ(0, joined.load());
  EXPECT_EQ(before + 1, RunableThread::leftRunning());
  SetEvent(gate);
  const DWORD t1 = GetTickCount();
  while (RunableThread::leftRunning() != before && GetTickCount() - t1 < 10000) Sleep(5);
  EXPECT_EQ(before, RunableThread::leftRunning());

  // Not asked to stop: the worker waits for its helper to end.
  ResetEvent(gate);
  joined = -1;
  ASSERT_TRUE(worker.start([&](const utility::StopToken&) {
    RunableThread helper("helper", false);
    helper.start([gate](const utility::StopToken&) { WaitForSingleObject(gate, 30000); });
    joined = helper.joinUnlessStopped() ? 1 : 0;
  }));
  Sleep(300);
  EXPECT_EQ(-1, joined.load());
  SetEvent(gate);
  EXPECT_TRUE(worker.stop(5000));
  EXPECT_EQ(1, joined.load());
  CloseHandle(gate);
}

}  // namespace
