// Closing at any moment while the real install task runs the stand-in package: WM_CLOSE (Alt+F4), a
// slow-download box answered after the download ended behind it, the install-error box closed while
// the installer goes on, the close button after a failed install, and the model torn down under a
// running install. Each run ends cleanly with the installer's outcome handled (or, when the model
// goes, not waited for), and nothing touches a freed model. The main window is built from the real
// skin; the browser, the emulator start and the end of the run are recorded.
#include <gtest/gtest.h>

#include "common/text.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "model/install_player.h"
#include "model/install_player_ipc.h"
#include "tests/support/skinned_windows.h"
#include "tests/unit/install/install_test_util.h"
#include "tests/unit/install/recording_event_sink.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/container.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/run_actions.h"
#include "utility/ufile.h"
#include "utility/ui_dispatcher.h"
#include "utility/window_ipc.h"

using install_test::ScopedEnv;
using testing_support::pumpFor;
using testing_support::pumpUntil;

namespace {

const wchar_t kWaitText[] = L"Please wait for the installation to end.";

// The application's side of the IPC window: what DownloadImpl does with the installer's messages.
struct AppReceiver : utility::IWindowIPCHandle {
  LRESULT onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(msg);
    if (handleWindowIpcMessage(msg, wParam, lParam) == IpcAction::ShowInstallErrorBox && CMainFrame::current())
      CMainFrame::current()->showInstallErrorBox();
    return 0;
  }
  std::vector<UINT> messages;
};

class ClosingDuringInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::preferUnmanagedWineWindows();
    UiDispatcher::instance();
    ASSERT_TRUE(testing_support::loadBuiltSkin()) << "skin archive missing: build the veltro_skin_archive target";
    ASSERT_TRUE(ipc.create(utility::kWindowIpcClassName, &app));
    ConfigImp::instance()->isPlayer9 = true;
    folder = dir.path() + L"Emu Folder";
    utility::ufile::makeDir(folder);
    // The stand-in records its command line in the folder it installs into, as if it lay there.
    package = folder + L"\\Veltro.exe";
    model = DownloaderModel::instance();
    // The package the download checked and handed over.
    model->packageToRun = install_test::checkedPackage(testing_support::fixtureDir() + L"fake_installer.exe");
    ASSERT_TRUE(model->packageToRun != nullptr);
    model->installPath = folder;
    model->recommendedPath = folder;
    model->openId = L"1234";
    model->languageCode = L"en";
    model->machineChannel = L"777";
    model->playerExists = true;
    model->playerUrl = L"http://127.0.0.1:1/Veltro.exe";
    ui::RunActions a;  // the real install task; everything else recorded
    a.startDownloadPlayer = [this](bool) { ++downloads; };
    a.launchPlayer = [this] {
      ++launches;
      return true;
    };
    a.openUrl = [this](const std::wstring&) { ++browsers; };
    a.quit = [this] { ++quits; };
    a.isValidInstallPath = [](const std::wstring&) { return true; };
    a.freeSpaceMb = [](const std::wstring&) { return 100000.0; };
    a.usableFreeSpaceMb = [](const std::wstring&) { return 100000.0; };
    a.isSsdDrive = [](const std::wstring&) { return false; };
    a.fileExists = [](const std::wstring&) { return false; };
    ui::setRunActions(a);
    setInstallerWaitMs(20000);
    frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    ASSERT_TRUE(frame != nullptr);
    hwnd = frame->hwnd();
    ShowWindow(hwnd, SW_SHOW);
    pumpFor(30);
  }
  void TearDown() override {
    // Whatever a test left running ends before the next one.
    pumpUntil([this] { return !model || !model->installThread.isRunning(); }, 20000);
    if (CMainFrame::current()) DestroyWindow(CMainFrame::current()->hwnd());
    for (auto* box : msg::openMessageBoxes()) DestroyWindow(box->hwnd());
    pumpFor(20);
    DownloaderModel::destroyInstance();
    ui::resetRunActions();
    setInstallerWaitMs(kInstallerWaitMs);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeltroTest");
  }

  // The download has finished: the window starts the install task, which runs the stand-in.
  void downloadSucceeded() {
    model->onDownloadSucceeded();
    ASSERT_TRUE(model->installThread.isRunning());
    ASSERT_TRUE(pumpUntil([this] { return !install_test::recordedCommandLines(package).empty(); }, 10000))
        << "the package did not start";
  }
  bool onlyBoxSays(const wchar_t* text) {
    pumpUntil([] { return !msg::openMessageBoxes().empty(); }, 1000);
    auto boxes = msg::openMessageBoxes();
    return boxes.size() == 1 && boxes[0]->text() == text;
  }
  void closeBoxes() {
    for (auto* box : msg::openMessageBoxes()) box->pressPrimary();
    pumpUntil([] { return msg::openMessageBoxes().empty(); }, 1000);
  }
  // The install's result has arrived and the run ended with the emulator started.
  bool endedWithTheEmulator() {
    return pumpUntil([this] { return launches == 1 && quits == 1 && !model->installThread.isRunning(); }, 20000);
  }
  // The run did not end: the notice says to wait, and once it is closed the install's result arrives
  // and is handled (the channel settings written, the emulator started, the run ended).
  void expectTheRunToGoOnToTheResult() {
    EXPECT_EQ(0, quits);
    EXPECT_TRUE(onlyBoxSays(kWaitText));
    closeBoxes();
    ASSERT_TRUE(endedWithTheEmulator());
    EXPECT_TRUE(channelWritten());
  }
  bool channelWritten() {
    const std::string config = testing_support::readFileBytes(folder + L"\\vms\\config\\corvanes.config");
    return config.find("\"channelOpenId\": \"777\"") != std::string::npos;
  }

  testing_support::PrivatePackageParent packages;
  testing_support::TempDir dir;
  ScopedEnv regKey{L"VELTRO_FAKE_REGKEY", L"Software\\VeltroTest\\Veltro9"};
  install_test::RecordingEventSink events;
  AppReceiver app;
  utility::WindowIPC ipc;
  std::wstring folder, package;
  DownloaderModel* model = nullptr;
  CMainFrame* frame = nullptr;
  HWND hwnd = nullptr;
  int downloads = 0, launches = 0, browsers = 0, quits = 0;
};

}  // namespace

// Alt+F4 while the installer runs: the close rules hold (the notice), the window and the model stay,
// and the install's result is handled when it arrives.
TEST_F(ClosingDuringInstall, WmCloseKeepsTheWindowAndTheOutcomeIsHandled) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"sleep=2500");
  downloadSucceeded();
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  pumpFor(100);
  ASSERT_TRUE(IsWindow(hwnd)) << "WM_CLOSE destroyed the window (and the model) under the install";
  EXPECT_EQ(model, DownloaderModel::existing());
  expectTheRunToGoOnToTheResult();
  EXPECT_EQ(std::vector<UINT>{11125}, app.messages);
}

// The slow-download box stays open while the download finishes behind it and the installer starts:
// its "Close" then ends nothing and reports no cancelled download; the notice says to wait.
TEST_F(ClosingDuringInstall, SlowDownloadBoxAnsweredAfterTheDownloadEndedDoesNotEndTheRun) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"sleep=2500");
  frame->onInstallNow();
  ASSERT_EQ(1, downloads);
  frame->onCloseClicked();
  ASSERT_TRUE(onlyBoxSays(L"Slow download? Download faster with browser"));
  msg::MessageBoxWindow* slow = msg::openMessageBoxes()[0];
  downloadSucceeded();
  auto* buttons = slow->find<fw::Container>(L"bottombar");
  ASSERT_EQ(L"Close", buttons->childAt(1)->text());
  slow->paintManager().sendNotify(buttons->childAt(1), L"click");
  pumpFor(100);
  EXPECT_EQ(0, browsers);
  for (const auto& e : events.summary()) EXPECT_EQ(std::wstring::npos, e.find(L"cancel_download")) << e;
  EXPECT_TRUE(IsWindowVisible(hwnd));
  expectTheRunToGoOnToTheResult();
}

// The download's last report said 100 % (on either transport) and the package's signature is being
// checked: nothing installs yet, so closing (twice) opens one slow-download box, whose "Close" ends
// the run.
TEST_F(ClosingDuringInstall, ClosingWhileThePackageIsCheckedEndsTheRun) {
  const std::function<void()> lastReports[] = {
      [this] { model->onProgressDetail(100, 4096000, 4096000); },  // WinINet
      [this] { model->onProgressPercent(100); },                   // libcurl
  };
  for (const auto& lastReport : lastReports) {
    frame->onInstallNow();
    lastReport();
    model->onCheckingPackage();
    EXPECT_EQ(ui::CloseCase::kDownloading, frame->closeCase());
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);  // twice: still one box
    pumpFor(100);
    ASSERT_TRUE(onlyBoxSays(L"Slow download? Download faster with browser")) << "the wait notice, with nothing installing";
    msg::MessageBoxWindow* slow = msg::openMessageBoxes()[0];
    auto* buttons = slow->find<fw::Container>(L"bottombar");
    const int before = quits;
    slow->paintManager().sendNotify(buttons->childAt(1), L"click");  // "Close"
    pumpFor(100);
    EXPECT_EQ(before + 1, quits);
    EXPECT_FALSE(model->installThread.isRunning());
    ShowWindow(hwnd, SW_SHOW);
  }
}

// The installer reports an error (11124) and goes on: the install-error box opens, and its buttons do
// not end the run while the installer still runs; its result, when it comes, is handled.
TEST_F(ClosingDuringInstall, InstallErrorBoxClosedWhileTheInstallerRunsWaitsForTheResult) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"error=-3;linger=2500");
  downloadSucceeded();
  ASSERT_TRUE(pumpUntil([this] { return frame->installErrorBox != nullptr; }, 10000));
  fw::WindowBase* box = frame->installErrorBox;
  box->paintManager().sendNotify(box->findControl(L"btnRight"), L"click");  // "cancel"
  EXPECT_TRUE(pumpUntil([this] { return frame->installErrorBox == nullptr; }, 1000));
  // The package ended within its wait: the run goes on as after any ended install.
  expectTheRunToGoOnToTheResult();
}

// An install that failed (here: still running when its wait was over) leaves the "installer runs"
// close case: the close button (and with it Esc and WM_CLOSE) ends the run.
TEST_F(ClosingDuringInstall, AfterAFailedInstallClosingEndsTheRun) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"sleep=3000;nopost");
  setInstallerWaitMs(300);
  downloadSucceeded();
  ASSERT_TRUE(pumpUntil([this] { return frame->installErrorBox != nullptr; }, 10000));
  EXPECT_EQ(ui::CloseCase::kRunOver, frame->closeCase());
  frame->onCloseClicked();
  pumpFor(50);
  EXPECT_TRUE(msg::openMessageBoxes().empty());
  EXPECT_EQ(1, quits);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(0, launches);
  // The stand-in was left running, so its package folder stays (until the next restart, or the next
  // download). Once it has ended, the test removes it.
  const std::wstring copy = install_test::programOf(install_test::recordedCommandLines(package)[0]);
  Sleep(3000);
  testing_support::removeTree(utility::ufile::parentDirOf(copy));
}

// The model goes (the run ends) while the package runs: the install task stops waiting at once, is
// joined, and posts nothing; the package is not ours to end and finishes by itself, and the channel
// settings are not written under it.
TEST_F(ClosingDuringInstall, TheModelClosedUnderARunningInstallStopsWaitingForIt) {
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", L"sleep=2500");
  install_test::LogCapture log;
  bool reported = false;
  model->onInstallFinished = [&reported](bool) { reported = true; };
  model->startInstallTask();
  ASSERT_TRUE(pumpUntil([this] { return !install_test::recordedCommandLines(package).empty(); }, 10000));
  const DWORD t0 = GetTickCount();
  DestroyWindow(hwnd);  // the window's teardown closes and deletes the model, as the end of a run does
  EXPECT_LT(GetTickCount() - t0, 2000u);
  EXPECT_EQ(nullptr, DownloaderModel::existing());
  model = nullptr;
  EXPECT_TRUE(log.contains(L"install task stopped: the installer's outcome is not waited for"));
  EXPECT_TRUE(log.contains(L"worker installThread joined"));
  EXPECT_FALSE(log.contains(L"left to end by itself"));
  EXPECT_FALSE(log.contains(L"terminated"));
  ASSERT_TRUE(pumpUntil([&] { return !app.messages.empty(); }, 10000)) << "the package did not run on";
  pumpFor(500);
  EXPECT_FALSE(reported);
  EXPECT_EQ(std::vector<UINT>{11125}, app.messages);
  EXPECT_FALSE(channelWritten());
}

namespace {

// One moment of the install phase at which the user closes the window twice (Alt+F4, then again
// before anything answered), and what must follow.
struct CloseMoment {
  const char* name;
  const wchar_t* knobs;         // the stand-in installer's behaviour
  DWORD waitMs;                 // how long the install task waits for it
  bool atInstallErrorBox;       // the close comes once the install-error box is open, else once it runs
  bool runEnds;                 // the close ends the run; otherwise the notice says to wait
  bool channelWritten;          // the channel settings end up written
  bool emulatorStarted;
};

const CloseMoment kCloseMoments[] = {
    {"InstallerRunning", L"sleep=2500", 20000, false, false, true, true},
    {"InstallerReportedAnErrorAndGoesOn", L"error=-3;linger=2500", 20000, true, false, true, true},
    // Still running when its wait was over: the install failed, and the run may end; the installer is
    // not ours to end, and nothing is written under it.
    {"InstallerOutlivedItsWait", L"sleep=3000;nopost", 300, true, true, false, false},
};

void PrintTo(const CloseMoment& m, std::ostream* os) { *os << m.name; }

class ClosingAtEachMoment : public ClosingDuringInstall, public ::testing::WithParamInterface<CloseMoment> {};

}  // namespace

TEST_P(ClosingAtEachMoment, TwoClosesFollowThePhaseAndNothingIsWrittenUnderARunningInstaller) {
  const CloseMoment& m = GetParam();
  ScopedEnv knobs(L"VELTRO_FAKE_INSTALL", m.knobs);
  setInstallerWaitMs(m.waitMs);
  downloadSucceeded();
  if (m.atInstallErrorBox) ASSERT_TRUE(pumpUntil([this] { return frame->installErrorBox != nullptr; }, 10000));
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  pumpFor(200);
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(model, DownloaderModel::existing());
  if (m.runEnds) {
    EXPECT_GE(quits, 1);
    EXPECT_TRUE(msg::openMessageBoxes().empty());
    EXPECT_FALSE(IsWindowVisible(hwnd));
  } else {
    EXPECT_EQ(0, quits);
    EXPECT_TRUE(onlyBoxSays(kWaitText)) << "one notice for two closes";
    closeBoxes();
  }
  // The install task has ended either way: its outcome (or the wait's end) is handled.
  ASSERT_TRUE(pumpUntil([this] { return !model->installThread.isRunning(); }, 20000));
  pumpFor(100);
  EXPECT_EQ(m.emulatorStarted ? 1 : 0, launches);
  const std::vector<std::string> lines = install_test::recordedCommandLines(package);
  ASSERT_FALSE(lines.empty());
  const std::wstring copy = install_test::programOf(lines[0]);
  if (!m.emulatorStarted) {
    // The stand-in goes on after the wait: what it may find written is checked once it has ended.
    Sleep(3000);
    testing_support::removeTree(utility::ufile::parentDirOf(copy));
  }
  EXPECT_EQ(m.channelWritten, channelWritten());
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingAtEachMoment, ::testing::ValuesIn(kCloseMoments),
                         [](const ::testing::TestParamInfo<CloseMoment>& info) { return std::string(info.param.name); });
