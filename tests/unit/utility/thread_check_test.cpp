// The UI-thread-only calls (active in test builds): made from another thread they end the process with
// a line that names the call, so a threading fault cannot go unseen. GoogleTest runs each statement in
// a child process (a new start of this executable) and matches the child's error output.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "common/log.h"
#include "tests/support/test_support.h"
#include "utility/ui_dispatcher.h"

namespace {

// Runs `call` on a thread of its own and waits for it.
void onAnotherThread(const std::function<void()>& call) { std::thread(call).join(); }

TEST(ThreadCheckDeathTest, AUiThreadOnlyCallFromAnotherThreadAbortsNamingTheCall) {
  UiDispatcher::instance();  // this thread becomes the UI thread
  struct Case {
    const char* call;
    std::function<void()> make;
  } cases[] = {
      {"UiDispatcher::setTimer", [] { UiDispatcher::instance().setTimer(10, [] {}); }},
      {"UiDispatcher::killTimer", [] { UiDispatcher::instance().killTimer(1); }},
      {"UiTimer::start",
       [] {
         UiTimer timer;
         timer.start(10, [] {});
       }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(onAnotherThread(c.make), std::string(c.call) + " called on thread \\d+, not on the UI thread \\d+")
        << c.call;
  }
}

// The line reaches the log file too: the writer is joined before the abort, so a process that ends
// this way has the reason as its last line rather than losing it with the pending ones.
TEST(ThreadCheckDeathTest, TheLogFileKeepsTheLine) {
  UiDispatcher::instance();
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
  // A fixed name: the child process runs this body from its start and must find the same file.
  const std::wstring path = std::wstring(temp) + L"veltro-thread-check-death.log";
  DeleteFileW(path.c_str());
  EXPECT_DEATH(
      {
        common::initLogFile(path);
        common::installLogCallback();
        onAnotherThread([] { UiDispatcher::instance().killTimer(1); });
      },
      "UiDispatcher::killTimer called on thread");
  const std::string log = testing_support::readFileBytes(path);
  EXPECT_NE(std::string::npos, log.find("UiDispatcher::killTimer called on thread")) << log;
  DeleteFileW(path.c_str());
}

}  // namespace
