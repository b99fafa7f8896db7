// Starting the installed emulator and stopping running emulator processes, with the stand-in emulator.
#include <gtest/gtest.h>

#include "common/text.h"
#include "model/downloader_model.h"
#include "model/run_player.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/launch.h"
#include "utility/process_tree.h"

using install_test::LogCapture;
using utility::processes::ProcessEntry;
using utility::processes::processTreeOf;

TEST(RunPlayerDecisions, ImagesToStopInOrderAndCaseSensitive) {
  std::map<std::wstring, DWORD> running = {{L"vxreport.exe", 4},     {L"Zozorede.exe", 5},
                                           {L"vxmultiplayer.exe", 6}, {L"explorer.exe", 7},
                                           {L"zozorede.exe", 8}};
  EXPECT_EQ((std::vector<std::wstring>{L"zozorede.exe", L"vxmultiplayer.exe", L"vxreport.exe"}),
            emulatorImagesToStop(running));
  EXPECT_TRUE(emulatorImagesToStop({{L"ZOZOREDE.EXE", 1}, {L"VxReport.exe", 2}}).empty());
  EXPECT_EQ(std::vector<std::wstring>{L"vxmultiplayerex.exe"}, emulatorImagesToStop({{L"vxmultiplayerex.exe", 3}}));
}

TEST(RunPlayerDecisions, LaunchArguments) {
  EXPECT_EQ(L"", launchArguments(L""));
  EXPECT_EQ(L"downloadpackage=com.a.b|package=com.a.b", launchArguments(L"com.a.b"));
}

// What "taskkill /F /IM name /T" would end: every process of the exact name and all below it, parents
// first; a younger process that inherited a dead parent's id is no child, and this process never goes.
TEST(RunPlayerDecisions, ProcessTreeOfAnImageName) {
  const std::vector<ProcessEntry> all = {
      {10, 1, L"zozorede.exe", 100},   {11, 10, L"vxreport.exe", 110},   {12, 11, L"crash.exe", 120},
      {13, 10, L"cmd.exe", 130},       {20, 1, L"zozorede.exe", 200},    {21, 20, L"helper.exe", 50},  // older
      {30, 1, L"Zozorede.exe", 300},   {31, 30, L"child.exe", 310},      {40, 10, L"unknown.exe", 0},
      {50, 12, L"veltro.exe", 500},    {51, 50, L"selfchild.exe", 510},  {60, 1, L"other.exe", 600},
  };
  EXPECT_EQ((std::vector<DWORD>{10, 20, 11, 13, 12}), processTreeOf(all, L"zozorede.exe", 50));
  EXPECT_EQ((std::vector<DWORD>{11, 12, 50, 51}), processTreeOf(all, L"vxreport.exe", 0));
  EXPECT_EQ((std::vector<DWORD>{30, 31}), processTreeOf(all, L"Zozorede.exe", 0));
  EXPECT_TRUE(processTreeOf(all, L"ZOZOREDE.EXE", 0).empty());
  EXPECT_TRUE(processTreeOf(all, L"vxreport.exe", 11).empty());
  // Ids that point at each other (reused ids can) end the walk instead of looping.
  const std::vector<ProcessEntry> loop = {{1, 2, L"a.exe", 10}, {2, 1, L"b.exe", 10}};
  EXPECT_EQ((std::vector<DWORD>{1, 2}), processTreeOf(loop, L"a.exe", 0));
}

namespace {

// A running stand-in under `name` in `dir`, optionally starting `child` itself; ended at destruction.
struct RunningTool {
  RunningTool(const std::wstring& dir, const std::wstring& name, const std::wstring& child = L"") {
    path = install_test::copyFixture(L"zozorede.exe", dir, name);
    install_test::ScopedEnv knobs(L"VELTRO_FAKE_TOOL", L"sleep=60000" + (child.empty() ? L"" : L";child=" + child));
    utility::launch::Request r;
    r.program = path;
    r.commandLine = L"\"" + path + L"\"";
    utility::launch::Started started = utility::launch::startWithOwnToken(r);
    process = std::move(started.process);
  }
  ~RunningTool() {
    if (process) TerminateProcess(process.get(), 0);
  }
  bool ended(DWORD ms) const { return WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0; }
  std::wstring path;
  common::ScopedHandle process;
};

// The process below `parent` whose snapshot name is `name`, opened to wait on; null when there is none.
HANDLE childOf(HANDLE parent, const std::wstring& name) {
  const DWORD parentPid = GetProcessId(parent);
  for (const ProcessEntry& e : utility::processes::snapshot())
    if (e.parentPid == parentPid && e.name == name) return OpenProcess(SYNCHRONIZE, FALSE, e.pid);
  return nullptr;
}

}  // namespace

TEST(StopEmulator, EndsTheHelperAndItsChildrenButNoOtherName) {
  testing_support::TempDir dir, other;
  const std::wstring child = install_test::copyFixture(L"zozorede.exe", dir.path(), L"crash_uploader.exe");
  RunningTool helper(dir.path(), L"vxreport.exe", child);
  RunningTool lookalike(other.path(), L"VxReport.exe");
  ASSERT_TRUE(helper.process && lookalike.process);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !install_test::recordedCommandLines(child).empty(); }, 20000));
  common::ScopedHandle grandchild(childOf(helper.process.get(), L"crash_uploader.exe"));
  ASSERT_TRUE(grandchild);

  LogCapture log;
  DownloaderModel::instance()->stopEmulatorProcesses();
  EXPECT_TRUE(helper.ended(5000));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(grandchild.get(), 5000));
  EXPECT_FALSE(lookalike.ended(0));  // only the exact name is ended
  EXPECT_TRUE(log.contains(L"DownloaderModel::stopEmulatorProcesses|end vxreport.exe tree process " +
                           std::to_wstring(GetProcessId(helper.process.get()))));
  EXPECT_FALSE(log.contains(L"createProcess"));  // nothing is started to end them
}

class RunPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator = install_test::copyFixture(L"zozorede.exe", dir.path(), L"zozorede.exe");
    model = DownloaderModel::instance();
    model->installPath = dir.path();  // with its trailing separator, like the default folders
  }
  std::vector<std::string> waitForRecord() {
    testing_support::pumpUntil([&] { return !install_test::recordedCommandLines(emulator).empty(); }, 20000);
    Sleep(100);
    return install_test::recordedCommandLines(emulator);
  }
  testing_support::TempDir dir;
  std::wstring emulator;
  DownloaderModel* model = nullptr;
};

TEST_F(RunPlayer, LaunchPlayerWithoutPackageEndsWithTheQuotedPathAndOneBlank) {
  model->packageName.clear();
  LogCapture log;
  EXPECT_TRUE(model->launchPlayer());
  auto lines = waitForRecord();
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(log.contains(L"DownloaderModel::runPlayer|runPlayer no amdin"));
  EXPECT_FALSE(log.contains(L"runPlayer no amdin error"));
  EXPECT_EQ("\"" + common::toUtf8(emulator) + "\" ", lines[0]);
}

TEST_F(RunPlayer, LaunchPlayerPassesThePackage) {
  model->packageName = L"com.game.x";
  EXPECT_TRUE(model->launchPlayer());
  model->packageName.clear();
  auto lines = waitForRecord();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("downloadpackage=com.game.x|package=com.game.x"));
}

// A start the desktop user's token cannot make is not made at all: no elevated fall-back.
TEST_F(RunPlayer, NoFallBackWhenTheUnelevatedStartFails) {
  LogCapture log;
  EXPECT_FALSE(model->runPlayer(L"package=" + std::wstring(1100, L'x')));
  Sleep(1500);  // a started emulator would have written its record by now
  EXPECT_TRUE(install_test::recordedCommandLines(emulator).empty());
  EXPECT_TRUE(log.contains(L"DownloaderModel::runPlayer|runPlayer no amdin error 87"));
}
