// What the application does with each IPC message.
#include <gtest/gtest.h>

#include "model/downloader_model.h"
#include "model/install_player_ipc.h"
#include "tests/unit/install/install_test_util.h"
#include "tests/unit/install/recording_event_sink.h"

// Messages 11123 to 11125 map to an action and events, and any other message maps to
// IpcAction::None with no events. Every message is logged with its number.
TEST(IpcHandling, ActionsAndEventsPerMessage) {
  // Each track event carries this id, which is why the expected strings end in (555).
  DownloaderModel::instance()->openId = L"555";
  struct Case {
    UINT msg;
    WPARAM wParam;
    IpcAction action;
    std::vector<std::wstring> events;
  } cases[] = {
      {11123, 0, IpcAction::ShowMainFrame, {}},
      {11124, 0xFFFFFFFF, IpcAction::ShowInstallErrorBox,
       {L"add:install_fail{failure_reason=errorcode_-1}", L"track:install_fail(555)"}},
      {11124, 1603, IpcAction::ShowInstallErrorBox,
       {L"add:install_fail{failure_reason=errorcode_1603}", L"track:install_fail(555)"}},
      {11125, 0, IpcAction::None,
       {L"add:install_success", L"track:install_Sucess(555)", L"add:downloader_full_duration{duration=#}", L"wake"}},
      {WM_USER + 7, 0, IpcAction::None, {}},
      {WM_COPYDATA, 0, IpcAction::None, {}},
  };
  for (const auto& c : cases) {
    // A fresh sink and log capture for each case, so each case sees only its own events and log
    // lines.
    install_test::RecordingEventSink sink;
    install_test::LogCapture log;
    EXPECT_EQ(c.action, handleWindowIpcMessage(c.msg, c.wParam, 0)) << c.msg;
    EXPECT_EQ(c.events, sink.summary()) << c.msg;
    EXPECT_TRUE(log.contains(L"DownloadImpl::onHandleWindowIPC|onHandleWindowIPC, msg = " + std::to_wstring(c.msg)));
  }
}

TEST(IpcHandling, InstallErrorIsLoggedWithItsCode) {
  install_test::RecordingEventSink sink;
  install_test::LogCapture log;
  // -5 passes through WPARAM and is logged as -5, so the code is read as signed, just as
  // 0xFFFFFFFF becomes errorcode_-1 above.
  handleWindowIpcMessage(11124, static_cast<WPARAM>(-5), 0);
  EXPECT_TRUE(log.contains(L"DownloadImpl::onHandleWindowIPC|player install error! -5"));
}

TEST(IpcHandling, SuccessTwiceReportsTwiceWithAGrowingDuration) {
  // Setting the start 1000 ms back makes the first reported duration at least 1000.
  DownloaderModel::instance()->installStartTick = GetTickCount() - 1000;
  install_test::RecordingEventSink sink;
  install_test::LogCapture log;
  handleWindowIpcMessage(11125, 0, 0);
  // The pause makes the second success measure a longer span than the first.
  Sleep(50);
  handleWindowIpcMessage(11125, 0, 0);
  std::vector<int64_t> durations;
  for (const auto& e : sink.events())
    if (e.name == L"downloader_full_duration") durations.push_back(e.fields.at(0).number);
  ASSERT_EQ(2u, durations.size());
  EXPECT_GE(durations[0], 1000);
  EXPECT_GT(durations[1], durations[0]);
  EXPECT_TRUE(log.contains(L"player install sucess"));
}
