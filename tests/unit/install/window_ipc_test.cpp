// The window-message channel: a receiver window forwards messages above WM_USER and WM_COPYDATA to
// its handler; a sender finds it by class name.
#include "utility/window_ipc.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"

namespace {

// A class name of its own, so windows made here are found only by these tests.
const wchar_t kTestClass[] = L"{veltro-ipc-test-7F1A}";

// Records every forwarded message in the order it arrives and answers 0 to each.
struct Recorder : utility::IWindowIPCHandle {
  struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  LRESULT onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) override {
    messages.push_back({msg, wParam, lParam});
    return 0;
  }
  std::vector<Message> messages;
};

}  // namespace

// WM_USER itself is not forwarded, while WM_USER + 1 and everything above it are. WM_COPYDATA lies
// below WM_USER but is forwarded anyway. WM_TIMER, also below WM_USER, is not.
TEST(WindowIpc, ForwardsOnlyMessagesAboveWmUserAndCopyData) {
  struct Case {
    UINT msg;
    bool forwarded;
  } cases[] = {{WM_USER, false}, {WM_USER + 1, true}, {11123, true}, {11124, true},
               {11125, true},    {WM_COPYDATA, true}, {WM_TIMER, false}};
  for (const auto& c : cases) EXPECT_EQ(c.forwarded, utility::isForwardedIpcMessage(c.msg)) << c.msg;
}

TEST(WindowIpc, SenderReachesReceiverByClassName) {
  Recorder recorder;
  utility::WindowIPC receiver;
  ASSERT_TRUE(receiver.create(kTestClass, &recorder));
  ASSERT_NE(nullptr, receiver.hwnd());

  utility::WindowIPC sender;
  ASSERT_TRUE(sender.open(kTestClass, L""));
  EXPECT_EQ(receiver.hwnd(), sender.hwnd());
  EXPECT_TRUE(sender.postMessage(WM_USER, 1, 1));  // delivered but not forwarded
  EXPECT_TRUE(sender.postMessage(11124, static_cast<WPARAM>(-1), 9));
  EXPECT_TRUE(sender.postMessage(11125, 0, 0));
  // After two messages have arrived, 50 ms more of pumping lets any further forwarded message show
  // up before the count is checked.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return recorder.messages.size() >= 2; }, 20000));
  testing_support::pumpFor(50);
  ASSERT_EQ(2u, recorder.messages.size());
  EXPECT_EQ(11124u, recorder.messages[0].msg);
  // A wParam of -1 arrives as the all-bits-set value, so cast back to int it reads -1 again.
  EXPECT_EQ(-1, static_cast<int>(recorder.messages[0].wParam));
  EXPECT_EQ(11125u, recorder.messages[1].msg);
}

TEST(WindowIpc, SecondReceiverOfTheSameClassWorksAfterTheFirstIsGone) {
  Recorder recorder;
  {
    utility::WindowIPC first;
    ASSERT_TRUE(first.create(kTestClass, &recorder));
  }
  utility::WindowIPC second;
  ASSERT_TRUE(second.create(kTestClass, &recorder));
  utility::WindowIPC sender;
  ASSERT_TRUE(sender.open(kTestClass, L""));
  EXPECT_EQ(second.hwnd(), sender.hwnd());
}

TEST(WindowIpc, OpenOfAnUnknownClassFailsQuietly) {
  install_test::LogCapture log;
  utility::WindowIPC sender;
  EXPECT_FALSE(sender.open(L"{no-such-veltro-class}", L""));
  // After a failed open there is no window, so postMessage returns false. Neither call writes a
  // log line.
  EXPECT_FALSE(sender.postMessage(11123, 0, 0));
  EXPECT_TRUE(log.lines().empty());
}
