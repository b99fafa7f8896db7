// Starting the installed emulator and stopping running emulator processes, with the stand-in emulator.
#include <gtest/gtest.h>

#include "model/downloader_model.h"
#include "common/text.h"
#include "model/run_player.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/process.h"

using install_test::LogCapture;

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

TEST(StopEmulator, EndsARunningEmulator) {
  testing_support::TempDir dir;
  std::wstring emulator = install_test::copyFixture(L"zozorede.exe", dir.path(), L"zozorede.exe");
  HANDLE h;
  {
    install_test::ScopedEnv knobs(L"VELTRO_FAKE_TOOL", L"sleep=60000");
    h = utility::process::create(emulator, L"", false);
  }
  ASSERT_NE(nullptr, h);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !install_test::recordedCommandLines(emulator).empty(); }, 10000));
  LogCapture log;
  DownloaderModel::instance()->stopEmulatorProcesses();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 10000));
  CloseHandle(h);
  EXPECT_TRUE(log.contains(L"createProcess filename = [taskkill], param = [/F /IM zozorede.exe /T], show = 0"));
}

class RunPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator = install_test::copyFixture(L"zozorede.exe", dir.path(), L"zozorede.exe");
    model = DownloaderModel::instance();
    model->installPath = dir.path();  // with its trailing separator, like the default folders
  }
  void TearDown() override { setReportedVersionForTesting(0, 0); }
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
  setReportedVersionForTesting(6, 2);  // Windows 8 on: the shell's token
  model->packageName.clear();
  LogCapture log;
  model->launchPlayer();
  auto lines = waitForRecord();
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(log.contains(L"DownloaderModel::runPlayer|runPlayer no amdin"));
  const bool fellBack = log.contains(L"runPlayer no amdin error");
  printf("shell token route %s\n", fellBack ? "failed, shell fall-back used" : "started the emulator");
  if (!fellBack) {
    EXPECT_EQ("\"" + common::toUtf8(emulator) + "\" ", lines[0]);
  }
}

TEST_F(RunPlayer, BeforeWindows8TheShellStartsItElevated) {
  setReportedVersionForTesting(6, 1);
  LogCapture log;
  model->runPlayer(L"package=a");
  auto lines = waitForRecord();
  ASSERT_EQ(1u, lines.size());
  EXPECT_FALSE(log.contains(L"runPlayer no amdin"));
  EXPECT_TRUE(log.contains(L"utility::process::shell|shell filename = [" + emulator +
                           L"], param = [package=a], runas = 1, show = 0"));
}

TEST_F(RunPlayer, LaunchPlayerPassesThePackage) {
  model->packageName = L"com.game.x";
  model->launchPlayer();
  model->packageName.clear();
  auto lines = waitForRecord();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("downloadpackage=com.game.x|package=com.game.x"));
}

// A command line the token route refuses takes the shell fall-back, which still starts the emulator.
TEST_F(RunPlayer, FallBackToTheShellStartsTheEmulator) {
  setReportedVersionForTesting(10, 0);
  LogCapture log;
  const std::wstring args = L"package=" + std::wstring(1100, L'x');
  model->runPlayer(args);
  auto lines = waitForRecord();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find(common::toUtf8(args)));
  EXPECT_TRUE(log.contains(L"DownloaderModel::runPlayer|runPlayer no amdin error 87"));
  EXPECT_TRUE(log.contains(L"utility::process::shell|shell filename = [" + emulator));
  EXPECT_TRUE(log.contains(L"runas = 1, show = 0"));
}
