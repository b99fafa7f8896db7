// The end-of-program wait of every test program: a thread still starting, or ending, when the program
// ends can crash Wine's process teardown (tests/support/settled_exit.h).
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/settled_exit.h"

namespace {
DWORD WINAPI endsAtOnce(LPVOID) { return 0; }
DWORD WINAPI waitsForItsEvent(LPVOID event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 0;
}
}  // namespace

TEST(SettledExit, WaitsForThreadsStillStartingOrEnding) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ending = CreateThread(nullptr, 0, endsAtOnce, nullptr, 0, nullptr);
  HANDLE waiting = CreateThread(nullptr, 0, waitsForItsEvent, release, 0, nullptr);
  ASSERT_NE(ending, nullptr);
  ASSERT_NE(waiting, nullptr);
  EXPECT_TRUE(testing_support::waitForThreadsToSettle(10000));
  EXPECT_EQ(WaitForSingleObject(ending, 0), WAIT_OBJECT_0) << "returned while a thread was ending";
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(waiting, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(testing_support::waitForThreadsToSettle(10000));
  CloseHandle(ending);
  CloseHandle(waiting);
  CloseHandle(release);
}
