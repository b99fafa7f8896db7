// The game page of the real main window (skin from the build tree) against the vendor simulator and
// the stand-in console tool and emulator: onInstallFinished with a downloadable game runs the worker
// to the emulator start, and a window destroyed during a game download gets no further updates.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "resources/archive_extract.h"
#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/main_frame.h"
#include "ui/run_actions.h"
#include "utility/ufile.h"
#include "utility/ui_dispatcher.h"

using testing_support::pumpFor;
using testing_support::pumpUntil;
using testing_support::readFileBytes;
using testing_support::TempDir;

namespace {

// Every call to any of the three event methods raises count, so a test can assert that no events
// were raised at all; wake is not counted.
struct NoEvents : EventSink {
  int count = 0;
  void addEvent(const std::wstring&, const std::vector<EventField>&) override { ++count; }
  void trackEvent(const std::wstring&, const std::wstring&) override { ++count; }
  void trackEventNow(const std::wstring&, const std::wstring&) override { ++count; }
  void wake() override {}
};

// Builds a game whose package URL points at the simulator; obbUrl is left empty, and a test that
// needs one sets it itself.
GameEntry game(const wchar_t* name, const wchar_t* package, const std::string& apkPath) {
  GameEntry e;
  e.name = name;
  e.packageName = package;
  e.apkUrl = simclient::url(apkPath);
  return e;
}

class GamesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails when no simulator is running, so the suite still passes on machines
    // without it.
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    testing_support::preferUnmanagedWineWindows();
    UiDispatcher::instance();
    if (!testing_support::loadBuiltSkin()) GTEST_SKIP() << "skin archive missing: build the veltro_skin_archive target";
    ASSERT_TRUE(simclient::reset());
    folder = dir.path();
    // Both programs are copied into the install folder, and record() later reads the
    // "<name>_cmdline.txt" file found there; only the second copy is checked before going on.
    install_test::copyFixture(L"vedovured.exe", folder, L"vedovured.exe");
    install_test::copyFixture(L"zozorede.exe", folder, L"zozorede.exe");
    ASSERT_TRUE(utility::ufile::fileExists(folder + L"zozorede.exe")) << "stand-in programs not built";
    setEventSink(&events);
    ui::RunActions actions;
    // quit only counts, so the window stays alive for the assertions; launchPlayer and runPlayer
    // count otherLaunches, so a test can prove that the game flow never starts the player itself.
    actions.quit = [this] { ++quits; };
    actions.startInstall = [] {};
    actions.launchPlayer = [this] {
      ++otherLaunches;
      return true;
    };
    actions.runPlayer = [this](const std::wstring&) {
      ++otherLaunches;
      return true;
    };
    actions.openUrl = [](const std::wstring&) {};
    ui::setRunActions(actions);

    model = DownloaderModel::instance();
    // The window reads the install folder and the player flag from the model singleton, so both
    // are set before the frame is created.
    model->installPath = folder;
    model->playerExists = true;
    frame = new CMainFrame;
    hwnd = frame->createWindow(nullptr, CMainFrame::mainWindowStyle(true));
    ASSERT_TRUE(hwnd != nullptr);
    ShowWindow(hwnd, SW_SHOW);
    // Gives the new window 30 ms of message pumping so that its first layout and paint messages
    // are handled before a test drives it.
    pumpFor(30);
  }

  void TearDown() override {
    // Goes through CMainFrame::current() rather than hwnd, because the download test destroys the
    // window itself; current() is then null and nothing is destroyed twice.
    if (CMainFrame::current()) DestroyWindow(CMainFrame::current()->hwnd());
    pumpFor(20);
    DownloaderModel::destroyInstance();
    ui::resetRunActions();
    // The sink is cleared after the model is gone, so nothing keeps a pointer to the events member
    // once the fixture ends.
    setEventSink(nullptr);
  }

  std::wstring text(const wchar_t* name) {
    fw::Control* c = frame->findControl(name);
    // An unknown control name gives "<missing>", so a wrong name shows up in the failure message
    // instead of crashing the test.
    return c ? c->text() : L"<missing>";
  }
  int page() { return frame->find<fw::TabLayout>(L"maintab")->currentSelection(); }
  // The tests treat an empty result as "that program never ran".
  std::string record(const wchar_t* program) { return readFileBytes(folder + program + L"_cmdline.txt"); }

  TempDir dir;
  std::wstring folder;
  NoEvents events;
  int quits = 0;
  int otherLaunches = 0;
  DownloaderModel* model = nullptr;
  CMainFrame* frame = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(GamesWindowTest, AGameAfterTheInstallationRunsToTheEmulatorStart) {
  GameEntry first = game(L"Puzzle", L"pkg.puzzle", "/games/puzzle.apk");
  first.obbUrl = simclient::url("/games/puzzle.obb");
  GameEntry second = game(L"Racer", L"pkg.racer", "/games/racer.apk");
  model->gameList = {first, second};

  // With a successful install and a non-empty game list, the frame switches to tab 3 and starts
  // with the first game.
  frame->onInstallFinished(true);
  EXPECT_EQ(3, page());
  EXPECT_EQ(resources::textOrId(L"progress_downloading_label") + L" Puzzle", text(L"apkinstallprogresslabel"));

  ASSERT_TRUE(pumpUntil([this] { return quits > 0; }, 60000)) << "the run did not end";
  EXPECT_EQ(1, quits);
  EXPECT_EQ(0, otherLaunches);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // After both games the index is 2, one past the last game in the list.
  EXPECT_EQ(2, frame->currentGameIndex);
  EXPECT_EQ(resources::textOrId(L"Label_installingapp_waiting") + L" Racer", text(L"apkinstallprogresslabel"));
  EXPECT_NE(0u, frame->apkTimerId) << "the simulated installation runs";

  const std::string console = record(L"vedovured");
  const std::string d = common::toUtf8(folder);
  // The APK is saved under the game's name and the OBB under the package name, both inside the
  // install folder, for game index 0.
  EXPECT_NE(std::string::npos, console.find("installapk --index 0 --packagename pkg.puzzle --filename \"" + d +
                                            "\\Puzzle.apk\" --packagename pkg.puzzle --fileobb \"" + d +
                                            "\\pkg.puzzle.obb\" --wait --hide"));
  // Puzzle's command comes before Racer's, so the games are installed in list order.
  EXPECT_LT(console.find("pkg.puzzle"), console.find("pkg.racer"));
  ASSERT_TRUE(pumpUntil([this] { return !record(L"zozorede").empty(); }, 15000));
  EXPECT_NE(std::string::npos, record(L"zozorede").find("zozorede.exe\" package=pkg.racer"));
  EXPECT_EQ(0, events.count) << "the game page sends no events";
}

TEST_F(GamesWindowTest, DestroyingTheWindowDuringAGameDownloadStopsEverything) {
  // 4194304 bytes at 262144 bytes/s take about 16 s, so the download is still running when the
  // window is destroyed.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/games/slow.apk":{"size":4194304,"rate":262144}}})"));
  model->gameList = {game(L"Slow", L"pkg.slow", "/games/slow.apk"), game(L"Next", L"pkg.next", "/games/next.apk")};
  frame->onInstallFinished(true);
  // The first progress report of the window's own download sink reaches the label.
  const std::wstring downloading = resources::textOrId(L"progress_downloading_label2") + L" Slow";
  ASSERT_TRUE(pumpUntil([this, &downloading] { return text(L"apkinstallprogresslabel").find(downloading) == 0; },
                        20000));

  // The time is only printed, not asserted; it shows whether DestroyWindow waits on the download.
  const DWORD start = GetTickCount();
  DestroyWindow(hwnd);
  const DWORD took = GetTickCount() - start;
  printf("window gone %u ms after DestroyWindow during a game download\n", static_cast<unsigned>(took));
  EXPECT_EQ(nullptr, CMainFrame::current());
  // frame is cleared so that no later line of this test uses the object of the destroyed window.
  frame = nullptr;
  // Waits 1.5 s so that any update a worker posted late would have time to show up in the checks
  // below.
  pumpFor(1500);

  EXPECT_EQ(1, quits) << "only the window's own final quit";
  EXPECT_TRUE(record(L"vedovured").empty()) << "no console installation after the teardown";
  EXPECT_TRUE(record(L"zozorede").empty());
  EXPECT_TRUE(simclient::requests("/games/next.apk").empty());
  // The half-finished Slow.apk is not left in the install folder.
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"Slow.apk"));
}

}  // namespace
