// The game-package worker against the vendor simulator and the stand-in console tool and emulator:
// downloads into the install folder, the console command lines in order, the resolution, shortcuts,
// the libcurl fall-back and what a torn-down owner still receives.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "net/http_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "ui/game_packages.h"
#include "utility/ufile.h"
#include "utility/ui_dispatcher.h"

using testing_support::pumpUntil;
using testing_support::readFileBytes;
using testing_support::TempDir;

namespace {

// Every test compares downloaded files against simclient::content(kGameSize, 0), so any /games
// path left unconfigured must serve exactly this many bytes.
const size_t kGameSize = 256 * 1024;  // the simulator's default for /games/<f>

// Only name, package and apk address are set; obb, icon, resolution and the xapk flag keep their
// defaults, so each test adds just the fields it exercises.
GameEntry game(const wchar_t* name, const wchar_t* package, const std::string& apkPath) {
  GameEntry e;
  e.name = name;
  e.packageName = package;
  e.apkUrl = simclient::url(apkPath);
  return e;
}

// Splits on '\n' only, so a '\r' would stay in a line; a trailing newline adds no empty element,
// so "a\nb\n" gives {"a","b"} while "a\n\nb" gives {"a","","b"}, and an empty file gives no lines.
std::vector<std::string> recordLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::string all = readFileBytes(path);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Returns an empty path when the desktop folder cannot be resolved, and then the existence checks
// on it simply see no file.
std::wstring desktopLink(const std::wstring& name) {
  wchar_t desktop[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop))) return std::wstring();
  return std::wstring(desktop) + L"\\" + name + L".lnk";
}

// A name no earlier run left on the desktop.
std::wstring uniqueName(const wchar_t* stem) {
  // Process id plus tick count keeps shortcut names apart from earlier runs; within one test the
  // stems differ, so entries stay distinct even when created in the same tick.
  return std::wstring(stem) + L" " + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
}

// The worker thread calls this while the test thread reads it, hence the atomics; it returns true
// on every call, so the sink itself never asks the download to stop.
struct CountingSink : utility::CHttpDownloader::IHttpDownloadSink {
  std::atomic<int> calls{0};
  std::atomic<int64_t> lastReceived{0};
  bool onHttpDownloadProgress(const char*, unsigned, int64_t received, int64_t) override {
    ++calls;
    lastReceived = received;
    return true;
  }
};

class GamePackagesTest : public ::testing::Test {
 protected:
  // The reset clears path configurations and request logs left by an earlier test. The dispatcher
  // is created here, on the thread that later pumps the posts. Both programs are copied into the
  // folder because they write their command-line records next to themselves.
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
    UiDispatcher::instance();
    folder = dir.path();  // ends with "\", as the install path does
    console = install_test::copyFixture(L"vedovured.exe", folder, L"vedovured.exe");
    emulatorExe = install_test::copyFixture(L"zozorede.exe", folder, L"zozorede.exe");
    ASSERT_TRUE(utility::ufile::fileExists(console)) << "stand-in programs not built";
    ASSERT_TRUE(utility::ufile::fileExists(emulatorExe));
  }

  // Cancelling the key first keeps queued posts from reaching handlers that capture this fixture;
  // the links were recorded before the run, so shortcuts are deleted even when an assertion failed
  // midway.
  void TearDown() override {
    UiDispatcher::instance().cancel(owner());
    for (const auto& link : links) DeleteFileW(link.c_str());
  }

  // A cancelled key stays cancelled, so every test takes an address no other test can have had (the
  // byte behind it is never freed).
  UiDispatcher::OwnerKey owner() const { return reinterpret_cast<UiDispatcher::OwnerKey>(ownerTag); }

  // The UI-thread record of the posts, in arrival order.
  ui::games::GamePageHandlers recordingHandlers(bool launch) {
    // The handlers run on the pumping thread, so the posts vector needs no lock. Progress posts
    // are only counted, never recorded, so the expected order does not depend on how many progress
    // updates arrive.
    ui::games::GamePageHandlers h;
    h.started = [this](int count) {
      posts.push_back(L"started");
      startedCount = count;
    };
    h.nextGame = [this](const std::wstring& name) { posts.push_back(L"next:" + name); };
    h.curlPercent = [this](int) { ++curlPosts; };
    h.installationStart = [this] { posts.push_back(L"install"); };
    // With launch set, the emulator is started from the install folder, which is what makes its
    // record file appear for waitForEmulator.
    h.launch = [this, launch](const std::wstring& package) {
      posts.push_back(L"launch:" + package);
      if (launch) ui::games::launchGameEmulator(folder, package);
    };
    return h;
  }

  // Runs the worker on its own thread while this (UI) thread pumps the posts.
  bool run(const GameList& games, bool launch = true) {
    // settleMs is zero so the tests do not wait between steps. The worker writes result and done;
    // result is read only after join, so no race exists on it.
    ui::games::DispatcherGamePagePosts out(owner(), recordingHandlers(launch));
    ui::games::GamePackageJob job;
    job.games = games;
    job.folder = folder;
    job.downloader = &downloader;
    job.progress = &sink;
    job.posts = &out;
    job.settleMs = 0;
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
      result = ui::games::runGamePackages(job);
      done = true;
    });
    // Even after a timeout the join still blocks until the worker returns; finished only turns the
    // timeout into a test failure.
    bool finished = pumpUntil([&] { return done.load(); }, 120000);
    worker.join();
    EXPECT_TRUE(finished);
    // Posts queued just before done became true are delivered only by this extra pumping.
    testing_support::pumpFor(100);  // the last posts
    return result;
  }

  // The console program appends one line per invocation, so the line count equals the number of
  // times the worker ran it.
  std::vector<std::string> consoleLines() { return recordLines(folder + L"vedovured_cmdline.txt"); }
  // folder already ends in "\", so the prefix holds a doubled separator, e.g. "C:\T\" gives
  // "\"C:\T\\vedovured.exe\" ".
  std::string consolePrefix() { return "\"" + common::toUtf8(folder) + "\\vedovured.exe\" "; }

  // The emulator starts without being waited for, so this polls up to 15 s for a non-empty record
  // and then returns whatever lines exist, possibly none.
  std::vector<std::string> waitForEmulator() {
    const std::wstring record = folder + L"zozorede_cmdline.txt";
    pumpUntil([&] { return utility::ufile::fileExists(record) && !readFileBytes(record).empty(); }, 15000);
    return recordLines(record);
  }

  char* ownerTag = new char(0);
  TempDir dir;
  std::wstring folder, console, emulatorExe;
  utility::CHttpDownloader downloader;
  CountingSink sink;
  std::vector<std::wstring> posts;
  int curlPosts = 0;
  int startedCount = -1;
  std::vector<std::wstring> links;
};

// The apk is saved under the entry name and the obb under the package name, and both go into a
// single installapk call.
TEST_F(GamePackagesTest, ExampleCommandReachesTheConsoleToolVerbatim) {
  GameEntry e = game(L"Puzzle", L"pkg.puzzle", "/games/puzzle.apk");
  e.obbUrl = simclient::url("/games/puzzle.obb");
  ASSERT_TRUE(run({e}));

  // Both files are complete under their final names; no temporary file is left.
  const std::string expected = simclient::content(kGameSize, 0);
  EXPECT_TRUE(readFileBytes(folder + L"Puzzle.apk") == expected);
  EXPECT_TRUE(readFileBytes(folder + L"pkg.puzzle.obb") == expected);
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"Puzzle.apk.tmp"));
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"pkg.puzzle.obb.tmp"));
  EXPECT_GT(sink.calls.load(), 0);

  const std::string d = common::toUtf8(folder);  // "...\" : the names add a second separator
  auto lines = consoleLines();
  ASSERT_EQ(1u, lines.size());
  // The package name appears twice, once before --filename and once before --fileobb, and every
  // call targets index 0.
  EXPECT_EQ(consolePrefix() + "installapk --index 0 --packagename pkg.puzzle --filename \"" + d +
                "\\Puzzle.apk\" --packagename pkg.puzzle --fileobb \"" + d + "\\pkg.puzzle.obb\" --wait --hide",
            lines[0]);

  // One next post per entry, then a single install post and a launch of the last package.
  EXPECT_EQ((std::vector<std::wstring>{L"started", L"next:Puzzle", L"install", L"launch:pkg.puzzle"}), posts);
  auto emulator = waitForEmulator();
  ASSERT_EQ(1u, emulator.size());
  EXPECT_NE(std::string::npos, emulator[0].find("zozorede.exe\" package=pkg.puzzle"));
}

// Only the last entry's resolution is applied, in one modify call before any installation; the
// xapk flag only changes the saved extension.
TEST_F(GamePackagesTest, TwoEntriesInstallInOrderWithTheLaterResolutionAndLaunchTheSecond) {
  install_test::LogCapture log;
  GameEntry first = game(L"First", L"pkg.first", "/games/first.apk");
  first.resolution = L"1280x720";
  GameEntry second = game(L"Second", L"pkg.second", "/games/second.xapk");
  second.resolution = L"1920x1080";
  second.isXapk = true;
  ASSERT_TRUE(run({first, second}));

  const std::string d = common::toUtf8(folder);
  auto lines = consoleLines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(consolePrefix() + "modify --index 0 --resolution 1920x1080", lines[0]);
  EXPECT_EQ(consolePrefix() + "installapk --index 0 --packagename pkg.first --filename \"" + d +
                "\\First.apk\" --wait --hide",
            lines[1]);
  EXPECT_EQ(consolePrefix() + "installapk --index 0 --packagename pkg.second --filename \"" + d +
                "\\Second.xapk\" --wait --hide",
            lines[2]);
  for (const auto& line : lines) EXPECT_EQ(std::string::npos, line.find("--fileobb")) << line;
  EXPECT_TRUE(log.contains(L"CMainFrame::_threadDownloadApk|setup resolution 1920x1080"));
  EXPECT_FALSE(log.contains(L"setup resolution 1280x720"));

  EXPECT_TRUE(readFileBytes(folder + L"Second.xapk") == simclient::content(kGameSize, 0));
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"Second.apk"));
  // Both next posts come before the single install post, so downloading all entries precedes any
  // console call.
  EXPECT_EQ((std::vector<std::wstring>{L"started", L"next:First", L"next:Second", L"install",
                                       L"launch:pkg.second"}),
            posts);
  auto emulator = waitForEmulator();
  ASSERT_EQ(1u, emulator.size());
  EXPECT_NE(std::string::npos, emulator[0].find("package=pkg.second"));
}

TEST_F(GamePackagesTest, AnIconThatFailsGivesNoShortcutButThePackageIsInstalled) {
  // One icon path answers 404, the other drops the connection after 1000 bytes; the request counts
  // below show each failing icon is fetched three times.
  ASSERT_TRUE(simclient::configure(
      R"({"paths":{"/games/missing.ico":{"status":404},"/games/cut.ico":{"drop_after":1000}}})"));
  GameEntry good = game(uniqueName(L"Good").c_str(), L"pkg.good", "/games/good.apk");
  good.iconUrl = simclient::url("/games/good.ico");
  GameEntry missing = game(uniqueName(L"Missing").c_str(), L"pkg.missing", "/games/missing.apk");
  missing.iconUrl = simclient::url("/games/missing.ico");
  GameEntry cut = game(uniqueName(L"Cut").c_str(), L"pkg.cut", "/games/cut.apk");
  cut.iconUrl = simclient::url("/games/cut.ico");
  for (const GameEntry* e : {&good, &missing, &cut}) links.push_back(desktopLink(e->name));
  // Launch is off so no emulator record is needed; the test only looks at shortcuts and console
  // calls.
  ASSERT_TRUE(run({good, missing, cut}, false));

  EXPECT_TRUE(utility::ufile::fileExists(links[0])) << "the shortcut of an icon that arrived";
  EXPECT_FALSE(utility::ufile::fileExists(links[1]));
  EXPECT_FALSE(utility::ufile::fileExists(links[2]));
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"pkg.cut.ico")) << "a cut-off icon is not kept";
  EXPECT_EQ(3u, simclient::requests("/games/missing.ico").size());
  EXPECT_EQ(3u, simclient::requests("/games/cut.ico").size());

  auto lines = consoleLines();
  // An icon failure does not remove the entry: each of the three packages still gets its own
  // console call.
  ASSERT_EQ(3u, lines.size());
  EXPECT_NE(std::string::npos, lines[1].find("--packagename pkg.missing"));
  EXPECT_NE(std::string::npos, lines[2].find("--packagename pkg.cut"));
}

TEST_F(GamePackagesTest, AWinInetFailureOfThePackageFallsBackToLibcurl) {
  // Only the first request fails; it is the WinINet one (it carries the browser user agent).
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/games/fallback.apk":{"status":500,"times":1}}})"));
  ASSERT_TRUE(run({game(L"Fallback", L"pkg.fallback", "/games/fallback.apk")}, false));

  auto requests = simclient::requests("/games/fallback.apk");
  ASSERT_EQ(2u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].userAgent.find("Windows NT")) << "WinINet first";
  EXPECT_EQ(std::string::npos, requests[1].userAgent.find("Windows NT")) << "then libcurl";
  EXPECT_TRUE(readFileBytes(folder + L"Fallback.apk") == simclient::content(kGameSize, 0));
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"Fallback.apk.tmp"));
  ASSERT_EQ(1u, consoleLines().size());
}

TEST_F(GamePackagesTest, AFailedPackageIsStillHandedToTheConsoleTool) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/games/gone.apk":{"status":404}}})"));
  // The missing file is not created, yet the console call and the launch post still happen.
  ASSERT_TRUE(run({game(L"Gone", L"pkg.gone", "/games/gone.apk")}, false));
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"Gone.apk"));
  auto lines = consoleLines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("--packagename pkg.gone"));
  EXPECT_EQ((std::vector<std::wstring>{L"started", L"next:Gone", L"install", L"launch:pkg.gone"}), posts);
}

TEST_F(GamePackagesTest, UnsafeServerTextNeverLeavesTheFolderNorAddsArguments) {
  // A name that would climb out of the folder and a package name that would add arguments: both
  // entries are skipped with a log line, the next game is installed as usual.
  GameEntry traversal = game(L"..\\..\\evil", L"pkg.safe", "/games/safe.apk");
  GameEntry injected = game(L"Injected", L"pkg\" --index 1 \"x", "/games/injected.apk");
  // The resolution carries arguments too; since the whole entry is skipped it must not appear as a
  // modify call either.
  injected.resolution = L"1 --index 2";
  GameEntry fine = game(L"Puzzle", L"pkg.puzzle", "/games/puzzle.apk");
  testing_support::LogCapture log;
  ASSERT_TRUE(run({traversal, injected, fine}, false));

  // The name is flattened to ".._.._evil" and that result is still rejected, so neither form is
  // written.
  EXPECT_FALSE(utility::ufile::fileExists(folder + L".._.._evil.apk"));
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"..\\..\\evil.apk"));
  // Skipped entries are rejected before any request is made.
  EXPECT_TRUE(simclient::requests("/games/safe.apk").empty());
  EXPECT_TRUE(simclient::requests("/games/injected.apk").empty());
  EXPECT_TRUE(log.contains(L"skip game [..\\..\\evil]: unusable file name [.._.._evil]: \"..\""));
  EXPECT_TRUE(log.contains(L"skip game [Injected]: unusable package name"));
  auto lines = consoleLines();
  ASSERT_EQ(1u, lines.size()) << "no resolution change, one installation";
  EXPECT_NE(std::string::npos, lines[0].find("--packagename pkg.puzzle"));
  EXPECT_EQ((std::vector<std::wstring>{L"started", L"next:Puzzle", L"install", L"launch:pkg.puzzle"}), posts);
}

// The main window hands a command-line game on as an entry with an apk address and no package name:
// that game is installed. The count shown as "(i/N)" is that of the entries that are processed.
TEST_F(GamePackagesTest, AnEntryWithoutPackageNameIsInstalledAndOnlyProcessedEntriesCount) {
  // An empty package name is accepted, while the unsafe one is skipped; started then reports 1,
  // not 2, and the launch post carries the empty package.
  GameEntry unnamed = game(L"Unnamed", L"", "/games/unnamed.apk");
  GameEntry unsafe = game(L"Unsafe", L"pkg\" --index 1 \"x", "/games/unsafe.apk");
  ASSERT_TRUE(run({unnamed, unsafe}, false));
  EXPECT_EQ(1u, simclient::requests("/games/unnamed.apk").size());
  // The doubled separator still resolves to the same file on Windows.
  EXPECT_EQ(kGameSize, readFileBytes(folder + L"\\Unnamed.apk").size());
  auto lines = consoleLines();
  ASSERT_EQ(1u, lines.size());
  // No --fileobb part follows, since the entry has no obb address.
  EXPECT_NE(std::string::npos, lines[0].find("\\Unnamed.apk\" --wait --hide")) << lines[0];
  EXPECT_EQ(1, startedCount);
  EXPECT_EQ((std::vector<std::wstring>{L"started", L"next:Unnamed", L"install", L"launch:"}), posts);
}

// The window's teardown: it asks the worker to stop, cancels its key and resets the downloader. The
// worker ends without further posts, and nothing queued before reaches the handlers.
TEST_F(GamePackagesTest, ATornDownOwnerGetsNothingMore) {
  // 4194304 bytes at 262144 bytes per second take about 16 s, so the teardown below lands in the
  // middle of the first download.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/games/slow.apk":{"size":4194304,"rate":262144}}})"));
  std::atomic<bool> stop{false};
  ui::games::DispatcherGamePagePosts out(owner(), recordingHandlers(false));
  ui::games::GamePackageJob job;
  job.games = {game(L"Slow", L"pkg.slow", "/games/slow.apk"), game(L"Other", L"pkg.other", "/games/other.apk")};
  job.folder = folder;
  job.downloader = &downloader;
  job.progress = &sink;
  job.posts = &out;
  job.stopRequested = [&stop] { return stop.load(); };
  std::atomic<bool> done{false};
  // Starting at true makes the later EXPECT_FALSE prove the worker itself returned false.
  bool result = true;
  std::thread worker([&] {
    result = ui::games::runGamePackages(job);
    done = true;
  });
  // Waiting for the first received bytes ensures the download is really running; seen fixes how
  // many posts had arrived before the teardown.
  ASSERT_TRUE(pumpUntil([&] { return sink.lastReceived.load() > 0; }, 20000));
  const size_t seen = posts.size();
  // The teardown order of the window: stop request, cancel of the key, reset of the downloader.
  stop = true;
  UiDispatcher::instance().cancel(owner());
  const DWORD start = GetTickCount();
  downloader.reset();
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 10000));
  worker.join();
  // The printed delay shows how quickly the reset ends the running download.
  printf("worker ended %u ms after the reset\n", static_cast<unsigned>(GetTickCount() - start));
  testing_support::pumpFor(200);

  EXPECT_FALSE(result);
  EXPECT_EQ(seen, posts.size()) << "no post ran after the cancel";
  // No record file means the console program was never started, and no request for the second
  // entry means the loop stopped after the first.
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"vedovured_cmdline.txt"));
  EXPECT_TRUE(simclient::requests("/games/other.apk").empty());
  EXPECT_FALSE(utility::ufile::fileExists(folder + L"Slow.apk"));
}

}  // namespace
