// The main window and its boxes built from the real skin under Wine, driven by hand: model callbacks
// called directly, keys posted as WM_KEYDOWN, no network, installer or browser.
#include <gtest/gtest.h>

#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/run_actions.h"
#include "utility/ui_dispatcher.h"

namespace {

using testing_support::pumpUntil;

class MainFrameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_test::setUp(rec)) << "skin archive missing: build the veltro_skin_archive target";
    ConfigImp::instance()->isPlayer9 = true;
    model = DownloaderModel::instance();
    model->installPath = L"C:\\Veltro\\Veltro9\\";
    model->recommendedPath = L"C:\\Veltro\\Veltro9\\";
    model->openId = L"1234";
    model->playerUrl = L"http://127.0.0.1:1/Veltro.exe";
    model->playerExists = true;
    frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    ASSERT_TRUE(frame != nullptr);
    hwnd = frame->hwnd();
    ShowWindow(hwnd, SW_SHOW);
    testing_support::pumpFor(30);
  }
  void TearDown() override {
    if (CMainFrame::current()) DestroyWindow(CMainFrame::current()->hwnd());
    for (auto* box : msg::openMessageBoxes()) DestroyWindow(box->hwnd());
    testing_support::pumpFor(20);
    DownloaderModel::destroyInstance();
    ui_test::tearDown();
  }

  void key(HWND target, WPARAM vk) {
    PostMessageW(target, WM_KEYDOWN, vk, 0);
    testing_support::pumpFor(20);
  }
  std::wstring text(const wchar_t* name) {
    fw::Control* c = frame->findControl(name);
    return c ? c->text() : L"<missing>";
  }
  bool visible(const wchar_t* name) {
    fw::Control* c = frame->findControl(name);
    return c && c->isVisible();
  }
  int bar(const wchar_t* name) { return frame->find<fw::Progress>(name)->value(); }
  int page() { return frame->find<fw::TabLayout>(L"maintab")->currentSelection(); }
  msg::MessageBoxWindow* onlyBox() {
    pumpUntil([] { return !msg::openMessageBoxes().empty(); }, 1000);
    auto boxes = msg::openMessageBoxes();
    return boxes.size() == 1 ? boxes[0] : nullptr;
  }
  bool noBoxes() {
    return pumpUntil([] { return msg::openMessageBoxes().empty(); }, 1000);
  }

  ui_test::Recorder rec;
  DownloaderModel* model = nullptr;
  CMainFrame* frame = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(MainFrameWindow, InstallPageToProgressPageWithKeyboardAndEveryBox) {
  // Found by its caption, as tests and the demo do.
  EXPECT_EQ(hwnd, FindWindowW(L"cmainframe", L"Veltro Installer"));
  EXPECT_EQ(0, page());
  EXPECT_EQ(L"C:\\Veltro\\Veltro9\\", text(L"pathedit"));
  EXPECT_TRUE(visible(L"logoControl9"));
  EXPECT_FALSE(visible(L"logoControl"));
  EXPECT_EQ(L"<u>Licensing Protocol</u>", text(L"protocollinkbtn"));

  // Clearing the licence option disables the install button; Enter then does nothing.
  auto* accept = frame->find<fw::Option>(L"acceptprotocolopt");
  accept->setSelected(false);
  EXPECT_FALSE(frame->findControl(L"installnowbtn")->isEnabled());
  key(hwnd, VK_RETURN);
  EXPECT_EQ(0, page());
  EXPECT_TRUE(rec.downloads.empty());
  accept->setSelected(true);
  EXPECT_TRUE(frame->findControl(L"installnowbtn")->isEnabled());

  // Tab moves a visible focus mark over the controls; Shift+Tab goes back.
  key(hwnd, VK_TAB);
  fw::Control* first = frame->paintManager().focused();
  ASSERT_TRUE(first != nullptr);
  EXPECT_TRUE(frame->paintManager().showFocusMark());
  key(hwnd, VK_TAB);
  EXPECT_NE(first, frame->paintManager().focused());
  frame->paintManager().setFocus(nullptr);

  // Enter on page 0 presses the install button.
  key(hwnd, VK_RETURN);
  EXPECT_EQ(2, page());
  ASSERT_EQ(1u, rec.downloads.size());
  EXPECT_EQ(L"start", rec.downloads[0]);
  EXPECT_TRUE(rec.hasEvent(L"start_downloader"));
  EXPECT_TRUE(rec.hasGa4(L"start_downloader:1234"));
  EXPECT_NE(0u, frame->installClickTick);
  EXPECT_TRUE(frame->isTipTimerRunning());
  EXPECT_FALSE(text(L"tipInstallLabel").empty());

  // WinINet and libcurl progress.
  model->onProgressDetail(0, 500, 1000000);
  EXPECT_EQ(L"B/0.95M", text(L"downloadProgressLabel"));
  EXPECT_EQ(L"Downloading...(0%)", text(L"loadingprogresslabel"));
  EXPECT_EQ(3, bar(L"installprogressbar"));
  EXPECT_EQ(1, frame->progressPercent);
  model->onProgressDetail(-1, 0, 0);
  EXPECT_EQ(L"Get version info", text(L"loadingprogresslabel"));
  model->onProgressPercent(50);
  EXPECT_FALSE(visible(L"downloadProgressLabel"));
  EXPECT_EQ(L"Downloading...(50%)", text(L"loadingprogresslabel"));
  EXPECT_EQ(31, bar(L"installprogressbar"));
  EXPECT_EQ(50, frame->progressPercent);

  // Esc = close button while downloading: the slow-download box, primary button right of "Close".
  key(hwnd, VK_ESCAPE);
  msg::MessageBoxWindow* slow = onlyBox();
  ASSERT_TRUE(slow != nullptr);
  EXPECT_EQ(L"Slow download? Download faster with browser", slow->text());
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  auto* buttons = slow->find<fw::Container>(L"bottombar");
  ASSERT_EQ(4, buttons->count());
  EXPECT_EQ(L"Close", buttons->childAt(1)->text());
  EXPECT_EQ(L"Download by browser", buttons->childAt(2)->text());
  key(slow->hwnd(), VK_ESCAPE);  // the box's close button: nothing more
  EXPECT_TRUE(noBoxes());
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_EQ(0, rec.quits);

  // Enter in the box presses "Download by browser": browser, events, hidden window, quit.
  key(hwnd, VK_ESCAPE);
  slow = onlyBox();
  ASSERT_TRUE(slow != nullptr);
  key(slow->hwnd(), VK_RETURN);
  EXPECT_TRUE(noBoxes());
  ASSERT_EQ(1u, rec.urls.size());
  EXPECT_EQ(model->playerUrl, rec.urls[0]);
  EXPECT_EQ(1, rec.quits);
  EXPECT_TRUE(rec.hasGa4(L"cancel_download_downloading:1234"));
  ASSERT_FALSE(rec.events.empty());
  EXPECT_EQ(0u, rec.events.back().find(L"cancel_download:50_")) << rec.events.back();
  EXPECT_NE(std::wstring::npos, rec.events.back().find(L"_aws_IE"));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  ShowWindow(hwnd, SW_SHOW);

  // A failed download with a partial file: the download-error box; Esc closes it, Enter retries.
  model->onDownloadFailed(20971520);
  ASSERT_TRUE(frame->downloadErrorBox != nullptr);
  HWND errorBox = frame->downloadErrorBox->hwnd();
  EXPECT_TRUE(IsWindowVisible(errorBox));
  key(errorBox, VK_ESCAPE);
  EXPECT_TRUE(pumpUntil([&] { return frame->downloadErrorBox == nullptr; }, 1000));
  model->onDownloadFailed(20971520);
  ASSERT_TRUE(frame->downloadErrorBox != nullptr);
  fw::WindowBase* retryBox = frame->downloadErrorBox;
  retryBox->paintManager().sendNotify(retryBox->findControl(L"btnLeft"), L"click");  // "Retry"
  EXPECT_TRUE(pumpUntil([&] { return frame->downloadErrorBox == nullptr; }, 1000));
  ASSERT_EQ(2u, rec.downloads.size());
  EXPECT_EQ(L"resume", rec.downloads[1]);
  EXPECT_EQ(2, page());
  // Enter presses the highlighted "Download by browser": the package address, then the run ends.
  model->onDownloadFailed(20971520);
  ASSERT_TRUE(frame->downloadErrorBox != nullptr);
  key(frame->downloadErrorBox->hwnd(), VK_RETURN);
  EXPECT_TRUE(pumpUntil([&] { return frame->downloadErrorBox == nullptr; }, 1000));
  ASSERT_EQ(2u, rec.urls.size());
  EXPECT_EQ(model->playerUrl, rec.urls[1]);
  EXPECT_EQ(2, rec.quits);

  // Without a partial file: the Yes/No box.
  model->onDownloadFailed(0);
  msg::MessageBoxWindow* failed = onlyBox();
  ASSERT_TRUE(failed != nullptr);
  EXPECT_EQ(L"Failed to download simulator kernel, please use browser to try", failed->text());
  key(failed->hwnd(), VK_ESCAPE);
  EXPECT_TRUE(noBoxes());
  EXPECT_EQ(2, rec.quits);

  // The installation starts.
  model->onDownloadSucceeded();
  EXPECT_EQ(100, frame->progressPercent);
  EXPECT_EQ(1, rec.installs);
  EXPECT_TRUE(frame->isInstallTimerRunning());
  EXPECT_EQ(L"Installing, please wait", text(L"loadingprogresslabel"));
  EXPECT_FALSE(visible(L"downloadProgressLabel"));

  // Closing while the installer runs: a notice, the window stays.
  key(hwnd, VK_ESCAPE);
  msg::MessageBoxWindow* wait = onlyBox();
  ASSERT_TRUE(wait != nullptr);
  EXPECT_EQ(L"Please wait for the installation to end.", wait->text());
  key(wait->hwnd(), VK_RETURN);
  EXPECT_TRUE(noBoxes());
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_EQ(2, rec.quits);

  // A failed installation: the install-error box, closed with Esc.
  model->onInstallFinished(false);
  ASSERT_TRUE(frame->installErrorBox != nullptr);
  key(frame->installErrorBox->hwnd(), VK_ESCAPE);
  EXPECT_TRUE(pumpUntil([&] { return frame->installErrorBox == nullptr; }, 1000));

  // Success without games: the emulator starts and the run ends.
  model->onInstallFinished(true);
  EXPECT_EQ(100, bar(L"installprogressbar"));
  EXPECT_FALSE(frame->isInstallTimerRunning());
  ASSERT_EQ(1u, rec.runs.size());
  EXPECT_EQ(L"launch", rec.runs[0]);
  EXPECT_EQ(3, rec.quits);

  // Teardown: the window destroys the model and ends the run once more when it is gone.
  DestroyWindow(hwnd);
  EXPECT_TRUE(CMainFrame::current() == nullptr);
  EXPECT_EQ(4, rec.quits);
  EXPECT_EQ(L"100", DownloaderModel::instance()->openId);  // a fresh model
}

// The emulator cannot be started as the desktop user: it is not started elevated instead, the finish
// page says how to start it, and the window stays until the user closes it.
TEST_F(MainFrameWindow, AnEmulatorThatCannotStartLeavesTheShortcutAdvice) {
  rec.emulatorStarts = false;
  model->onDownloadSucceeded();
  model->onInstallFinished(true);
  ASSERT_EQ(1u, rec.runs.size());
  EXPECT_EQ(L"launch", rec.runs[0]);
  EXPECT_EQ(0, rec.quits);
  EXPECT_EQ(4, page());
  EXPECT_TRUE(visible(L"startFromShortcutLabel"));
  EXPECT_EQ(L"Veltro is installed. Start it with the Veltro shortcut on your desktop.", text(L"startFromShortcutLabel"));
  EXPECT_FALSE(visible(L"tastenowbtn"));
  EXPECT_TRUE(visible(L"finishclosebtn"));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  key(hwnd, VK_ESCAPE);  // the close: no "installation running" notice any more
  EXPECT_TRUE(noBoxes());
  EXPECT_EQ(1, rec.quits);
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

// Game entries are checked once, before the plan: an entry whose fields would reach the emulator's
// command line unchecked is dropped, and the next one is used.
TEST_F(MainFrameWindow, HostileGameEntriesAreDroppedBeforeTheEmulatorStarts) {
  GameEntry hostile, store;
  hostile.packageName = L"pkg.a";
  hostile.gameId = L"1|downloadapkurl=http://x/evil.apk";
  store.packageName = L"pkg.b";
  store.gameId = L"42";
  model->gameList = {hostile, store};
  rec.emulatorStarts = false;
  model->onDownloadSucceeded();
  model->onInstallFinished(true);
  ASSERT_EQ(1u, rec.runs.size());
  EXPECT_EQ(L"apk=|show=true|package=pkg.b|downloadgameid=42", rec.runs[0]);
  EXPECT_EQ(4, page());
  EXPECT_EQ(0, rec.quits);
}

TEST_F(MainFrameWindow, ExitConfirmationBeforeTheInstallStarts) {
  key(hwnd, VK_ESCAPE);
  DownloaderBox* box = currentExitBox();
  ASSERT_TRUE(box != nullptr);
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_EQ(L"Do you want to stop the installation?", box->findControl(L"descriptlabel")->text());
  key(box->hwnd(), VK_RETURN);  // Enter = "No"
  EXPECT_TRUE(pumpUntil([] { return currentExitBox() == nullptr; }, 1000));
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(0, rec.quits);

  key(hwnd, VK_ESCAPE);
  box = currentExitBox();
  ASSERT_TRUE(box != nullptr);
  box->paintManager().sendNotify(box->findControl(L"btnLeft"), L"click");  // "Yes": stop
  EXPECT_TRUE(pumpUntil([] { return currentExitBox() == nullptr; }, 1000));
  EXPECT_EQ(1, rec.quits);
  // "userCancel" goes out before the run goes on (sent on the spot); "cancel_download" is queued.
  EXPECT_EQ(std::vector<std::wstring>{L"userCancel:1234"}, rec.ga4Now);
  EXPECT_FALSE(rec.hasGa4(L"userCancel:1234"));
  EXPECT_TRUE(rec.hasGa4(L"cancel_download:1234"));
  EXPECT_TRUE(rec.hasEvent(L"cancel_download:notDownload"));
  EXPECT_EQ(1, rec.wakes);
  EXPECT_TRUE(!IsWindowVisible(hwnd) || IsIconic(hwnd));  // hidden and minimised, not shown again
}

TEST_F(MainFrameWindow, InstallPathPageAdviceAndChecks) {
  frame->paintManager().sendNotify(frame->findControl(L"userdefinitionBtn"), L"click");
  EXPECT_TRUE(visible(L"userdefinitionsui"));
  EXPECT_TRUE(visible(L"backLayout"));
  EXPECT_FALSE(visible(L"userdefinitionLayout"));

  // Another drive than the recommended SSD: the SSD advice; its close button then runs the space check.
  model->recommendedPathOnSsd = true;
  frame->changePathClac(L"D:\\", true);
  EXPECT_EQ(L"D:\\Veltro\\Veltro9\\", model->installPath);
  EXPECT_EQ(L"D:\\Veltro\\Veltro9\\", text(L"pathedit"));
  msg::MessageBoxWindow* ssd = onlyBox();
  ASSERT_TRUE(ssd != nullptr);
  EXPECT_NE(std::wstring::npos, ssd->text().find(L"(Disk D)")) << ssd->text();
  EXPECT_NE(std::wstring::npos, ssd->text().find(L"SSD (Disk C)")) << ssd->text();
  rec.freeMb = 100;
  key(ssd->hwnd(), VK_ESCAPE);
  msg::MessageBoxWindow* space = nullptr;
  pumpUntil([&] {
    auto boxes = msg::openMessageBoxes();
    if (boxes.size() == 1 && boxes[0] != ssd) space = boxes[0];
    return space != nullptr;
  }, 1000);
  ASSERT_TRUE(space != nullptr);
  EXPECT_NE(std::wstring::npos, space->text().find(L"use Disk C")) << space->text();
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  key(space->hwnd(), VK_RETURN);  // "Yes": the suggested folder
  EXPECT_TRUE(noBoxes());
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_EQ(L"C:\\Veltro\\Veltro9\\", model->installPath);

  // The free-space rule of the install check.
  rec.freeMb = 4095;
  EXPECT_FALSE(frame->checkBeforeInstall());
  msg::MessageBoxWindow* notice = onlyBox();
  ASSERT_TRUE(notice != nullptr);
  EXPECT_EQ(L"Disk space not enough", notice->text());
  key(notice->hwnd(), VK_ESCAPE);
  EXPECT_TRUE(noBoxes());
  rec.freeMb = 4096;
  EXPECT_TRUE(frame->checkBeforeInstall());

  // Enter in the path edit applies the typed folder and presses the install button.
  auto* edit = frame->find<fw::Edit>(L"pathedit");
  ASSERT_TRUE(edit != nullptr && edit->editWindow() != nullptr);
  rec.freeMb = 100000;
  SetWindowTextW(edit->editWindow(), L"C:\\Games");
  SetFocus(edit->editWindow());
  key(edit->editWindow(), VK_RETURN);
  EXPECT_EQ(L"C:\\Games\\Veltro\\Veltro9\\", model->installPath);
  EXPECT_EQ(2, page());
  ASSERT_EQ(1u, rec.downloads.size());
  frame->selectPage(0);

  // An invalid folder: error line, error image, install button disabled.
  model->installPath = L"D:\\Em?u\\";
  frame->refreshInstallPage();
  EXPECT_TRUE(visible(L"errorpathnoticeui"));
  EXPECT_FALSE(frame->findControl(L"installnowbtn")->isEnabled());
  EXPECT_EQ(L"D:\\Em?u\\", text(L"pathedit"));
}

TEST_F(MainFrameWindow, MessageBoxTextsAreShownOnce) {
  msg::MessageButton ok{L"OK", nullptr, true};
  msg::MessageBoxWindow* first = msg::showMessageBox(hwnd, L"", L"Title", L"Same text", {ok});
  ASSERT_TRUE(first != nullptr);
  EXPECT_TRUE(msg::showMessageBox(hwnd, msg::iconForKind(0), L"Title", L"Same text", {ok}) == nullptr);
  EXPECT_FALSE(first->findControl(L"msgiconimage")->isVisible());
  EXPECT_EQ(340, first->findControl(L"descriptlabel")->fixedWidth());
  key(first->hwnd(), VK_RETURN);
  EXPECT_TRUE(noBoxes());
  msg::MessageBoxWindow* again = msg::showMessageBox(hwnd, msg::iconForKind(2), L"Title", L"Same text", {ok});
  ASSERT_TRUE(again != nullptr);
  EXPECT_TRUE(again->findControl(L"msgiconimage")->isVisible());
  key(again->hwnd(), VK_ESCAPE);
  EXPECT_TRUE(noBoxes());
  EXPECT_EQ(L"common/msg_ok48.png", msg::iconForKind(3));
  EXPECT_EQ(L"", msg::iconForKind(4));
}

TEST_F(MainFrameWindow, GamePageProgressAndTeardownDropsQueuedUpdates) {
  frame->selectPage(3);
  EXPECT_EQ(3, page());
  frame->currentGameName = L"Puzzle";
  frame->currentGameIndex = 1;
  frame->onHttpDownloadProgress(nullptr, 0, 921600, 2097152);
  EXPECT_TRUE(pumpUntil([&] { return !text(L"apkinstallprogresslabel").empty(); }, 1000));
  EXPECT_EQ(L"Downloading Puzzle\xFF1A" L"900KB / 2M (<c #268fd6>43%</c>)", text(L"apkinstallprogresslabel"));
  EXPECT_EQ(43, bar(L"apkinstallprogressbar"));
  // The last block always passes the throttle; the window goes away before the post runs.
  frame->onHttpDownloadProgress(nullptr, 0, 2097152, 2097152);
  DestroyWindow(hwnd);
  testing_support::pumpFor(50);
  EXPECT_TRUE(CMainFrame::current() == nullptr);
}

TEST_F(MainFrameWindow, EditionSwitchRefreshesPathAndLogo) {
  ConfigImp::instance()->isPlayer9 = false;
  model->installPath = L"C:\\Veltro\\Veltro4\\";
  frame->refreshPathAndLogo();
  EXPECT_EQ(L"C:\\Veltro\\Veltro4\\", text(L"pathedit"));
  EXPECT_FALSE(visible(L"logoControl9"));
  EXPECT_TRUE(visible(L"logoControl"));
  // Without edition 9 the install starts no rotating tips.
  key(hwnd, VK_RETURN);
  EXPECT_EQ(2, page());
  EXPECT_FALSE(frame->isTipTimerRunning());
  ConfigImp::instance()->isPlayer9 = true;
}

TEST_F(MainFrameWindow, GameInstallTimerStepsTheGameBar) {
  frame->selectPage(3);
  SendMessageW(hwnd, WM_TIMER, CMainFrame::kApkTimerId, 0);
  int first = bar(L"apkinstallprogressbar");
  EXPECT_GE(first, 3);
  EXPECT_LE(first, 98);
  SendMessageW(hwnd, WM_TIMER, CMainFrame::kApkTimerId, 0);
  EXPECT_TRUE(bar(L"apkinstallprogressbar") == first + 1 || first == 98);
}

TEST_F(MainFrameWindow, LanguageSelectionLoadsTheBundleAndRefreshesTexts) {
  auto* combo = frame->find<fw::Combo>(L"languageCombo");
  ASSERT_TRUE(combo != nullptr);
  combo->addItem(L"English", L"en_US");
  combo->selectItem(0);  // "itemselect"
  EXPECT_EQ(L"en_US", frame->selectedLanguage);
  EXPECT_EQ(L"en", ConfigImp::instance()->getLanguage());
  EXPECT_FALSE(model->strings.empty());
  EXPECT_EQ(L"Licensing Protocol", text(L"protocollinkbtn"));  // plain again, without the underline
  EXPECT_EQ(L"Sure", text(L"confirmprotocolbtn"));
  wchar_t caption[64] = {};
  GetWindowTextW(hwnd, caption, 64);
  EXPECT_STREQ(L"Veltro Installer", caption);
}

// The run's end is decided on the UI thread (a box's "Close", "Yes" of the exit box) while the
// model's workers go on: an outcome they posted just before (the download has succeeded) is still in
// the queue, ahead of the quit. The end drops it: the package is never started after the user's Close.
TEST(RunEnd, OutcomesQueuedBeforeTheQuitAreDropped) {
  ui::resetRunActions();  // the program's own quit
  DownloaderModel* model = DownloaderModel::instance();
  int succeeded = 0;
  model->onDownloadSucceeded = [&succeeded] { ++succeeded; };
  UiDispatcher::instance().post(model->ownerKey(), [model] { model->onDownloadSucceeded(); });
  ui::runActions().quit();
  testing_support::pumpFor(100);  // takes the quit message too
  EXPECT_EQ(0, succeeded) << "an outcome queued before the end of the run acted after it";
  DownloaderModel::destroyInstance();
}

TEST_F(MainFrameWindow, UnsupportedSystemNoticeClosesTheWindow) {
  postFunctionToUi([] {
    for (auto* box : msg::openMessageBoxes()) PostMessageW(box->hwnd(), WM_KEYDOWN, VK_RETURN, 0);
  });
  frame->showUnsupportedSystemNotice();
  EXPECT_TRUE(pumpUntil([] { return CMainFrame::current() == nullptr; }, 1000));
  EXPECT_EQ(1, rec.quits);
}

}  // namespace
