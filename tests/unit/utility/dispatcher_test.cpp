#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/runable_thread.h"
#include "utility/ui_dispatcher.h"

using testing_support::pumpFor;
using testing_support::pumpUntil;

namespace {

// Counts when the last copy of a job is destroyed.
struct Released {
  explicit Released(int* count) : count(count) {}
  ~Released() { ++*count; }
  int* count;
};

// A job that records its id in `order` when run and counts its destruction in `released`.
std::function<void()> probe(std::vector<int>* order, int id, int* released) {
  auto marker = std::make_shared<Released>(released);
  return [order, id, marker] { order->push_back(id); };
}

UiDispatcher::OwnerKey key(const void* p) { return reinterpret_cast<UiDispatcher::OwnerKey>(p); }

}  // namespace

TEST(UiDispatcher, RunsEachOwnersWorkInPostingOrderOnTheUiThread) {
  auto& d = UiDispatcher::instance();
  int ownerA = 0, ownerB = 0, released = 0;
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      d.post(key(&ownerA), probe(&order, i, &released));
      d.post(key(&ownerB), probe(&order, 100 + i, &released));
    }
  });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return released == 10; }, 2000));
  std::vector<int> a, b;
  for (int id : order) (id < 100 ? a : b).push_back(id);
  EXPECT_EQ(a, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(b, (std::vector<int>{100, 101, 102, 103, 104}));
}

TEST(UiDispatcher, CancelledOwnerHasItsQueuedWorkReleasedUnrun) {
  auto& d = UiDispatcher::instance();
  int owner = 0, released = 0;
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) d.post(key(&owner), probe(&order, i, &released));
  d.cancel(key(&owner));
  ASSERT_TRUE(pumpUntil([&] { return released == 3; }, 2000));
  EXPECT_TRUE(order.empty());
}

TEST(UiDispatcher, DefaultKeyWorkRunsOnceOnTheUiThread) {
  int runs = 0;
  DWORD ranOn = 0;
  std::thread worker([&] {
    postFunctionToUi([&] {
      ++runs;
      ranOn = GetCurrentThreadId();
    });
  });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return runs > 0; }, 2000));
  pumpFor(50);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST(UiDispatcher, TimerRunsEveryPeriodUntilKilledAndIsReleasedOnce) {
  auto& d = UiDispatcher::instance();
  int released = 0;
  std::vector<int> order;
  UINT_PTR id = d.setTimer(20, probe(&order, 7, &released));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(pumpUntil([&] { return order.size() >= 3; }, 3000));
  d.killTimer(id);
  EXPECT_EQ(released, 1);
  size_t runs = order.size();
  pumpFor(100);
  EXPECT_EQ(order.size(), runs);
  d.killTimer(id);      // already gone
  d.killTimer(999999);  // never existed
  EXPECT_EQ(released, 1);
}

TEST(UiDispatcher, TimerJobMayStopItsOwnTimer) {
  UiTimer timer;
  int runs = 0;
  ASSERT_TRUE(timer.start(10, [&] {
    ++runs;
    timer.stop();  // the job (and its captures) must stay alive until it returns
    runs += 0;
  }));
  ASSERT_TRUE(pumpUntil([&] { return runs > 0; }, 2000));
  pumpFor(60);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(timer.running());
  EXPECT_FALSE(timer.start(0, [] {}));  // a zero period is refused
  EXPECT_FALSE(timer.start(10, nullptr));
}

TEST(RunableThread, StartStopAndRefusalWhileHoldingAThread) {
  RunableThread slot;
  std::atomic<int> runs{0};
  ASSERT_TRUE(slot.start([&](const utility::StopToken&) { ++runs; }));
  Sleep(50);  // the job has finished, but the slot still holds its thread
  auto refusedCapture = std::make_shared<int>(0);
  std::weak_ptr<int> refusedWatch = refusedCapture;
  EXPECT_FALSE(slot.start([&runs, refusedCapture](const utility::StopToken&) { runs += 10; }));
  refusedCapture.reset();
  EXPECT_TRUE(refusedWatch.expired());  // a refused job is destroyed unrun, within start
  EXPECT_FALSE(slot.start(nullptr));
  slot.stop(1000);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(slot.start([&](const utility::StopToken&) { ++runs; }));
  slot.stop(1000);
  EXPECT_EQ(runs.load(), 2);
}

TEST(RunableThread, CooperativeJobEndsOnRequest) {
  RunableThread slot;
  ASSERT_TRUE(slot.start([](const utility::StopToken& stop) {
    while (!stop.stopRequested()) Sleep(5);
  }));
  slot.requestStop();
  DWORD t0 = GetTickCount();
  EXPECT_TRUE(slot.stop(5000));
  EXPECT_LT(GetTickCount() - t0, 2000u);
}

// Whatever a worker throws (bad server data running out of memory, a library error) stops at the
// thread's edge: logged, the owner told through its failure hook, the process goes on.
TEST(RunableThread, ExceptionsEndTheWorkNotTheProcess) {
  UiDispatcher::instance();  // on this (the UI) thread, before any worker posts
  testing_support::LogCapture log;
  struct Case {
    const char* what;
    std::function<void()> work;
  } cases[] = {
      {"std::bad_alloc", [] { throw std::bad_alloc(); }},
      {"runtime error", [] { throw std::runtime_error("runtime error"); }},
      {"unknown exception", [] { throw 42; }},
      // Thrown inside the standard library's own string code: unwound through its frames.
      {"basic_string::_M_create", [] {
         std::wstring text;
         text.reserve(text.max_size() + 1);
       }},
  };
  for (const auto& c : cases) {
    RunableThread worker;
    std::atomic<int> failures{0};
    ASSERT_TRUE(worker.start([&c](const utility::StopToken&) { c.work(); }, [&failures] { ++failures; }));
    ASSERT_TRUE(pumpUntil([&] { return !worker.isRunning(); }, 5000));
    worker.stop(1000);
    EXPECT_EQ(1, failures.load()) << c.what;
    EXPECT_TRUE(log.contains(L"work ended by an exception: " + std::wstring(c.what, c.what + strlen(c.what))))
        << c.what;
  }
  RunableThread quiet;  // no hook: logged all the same
  ASSERT_TRUE(quiet.start([](const utility::StopToken&) { throw std::logic_error("x"); }));
  ASSERT_TRUE(pumpUntil([&] { return !quiet.isRunning(); }, 5000));
  quiet.stop(1000);
  EXPECT_TRUE(log.contains(L"work ended by an exception: x"));
}

TEST(UiDispatcher, OwnerKeysAreNeverReusedSoACancelledOwnerNeverSilencesALaterOne) {
  auto& d = UiDispatcher::instance();
  const UiDispatcher::OwnerKey first = UiDispatcher::newOwnerKey();
  const UiDispatcher::OwnerKey second = UiDispatcher::newOwnerKey();
  EXPECT_NE(first, second);
  EXPECT_NE(defaultOwnerKey(), first);
  // A task of a cancelled owner is destroyed unrun (what it captured is freed); the next owner's runs.
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  int runs = 0;
  d.post(first, [captured, &runs] { ++runs; });
  captured.reset();
  d.cancel(first);
  d.post(second, [&runs] { runs += 10; });
  ASSERT_TRUE(pumpUntil([&] { return runs >= 10; }, 2000));
  pumpFor(50);
  EXPECT_EQ(10, runs);
  EXPECT_TRUE(watch.expired());
}
