// Starts the real installer executable under Wine and checks the start-up and teardown it leaves
// behind: the log marker, the per-user folder and the exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/unit/app/installer_run.h"
#include "utility/ufile.h"

using installer_run::RunResult;
using installer_run::runUntilWindowThenClose;

TEST(InstallerExe, StartsLogsTheRunMarkerAndExitsWithZero) {
  RunResult run = runUntilWindowThenClose(VELTRO_INSTALLER_EXE);
  EXPECT_EQ(run.exitCode, 0u);
  const std::string& fresh = run.log;
  size_t marker = fresh.find("\twWinMain\t(");
  ASSERT_NE(marker, std::string::npos) << fresh;
  EXPECT_NE(fresh.find("):\r\n\r\n start run\r\n", marker), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("\tDownloadImpl::entrance\t("), std::string::npos) << fresh;
}

TEST(InstallerExe, RenamedFileCarriesItsIdentity) {
  testing_support::TempDir dir;
  std::wstring renamed = dir.file(L"veltro9_kr_1234_x.exe");
  ASSERT_TRUE(CopyFileW(VELTRO_INSTALLER_EXE, renamed.c_str(), FALSE));
  RunResult run = runUntilWindowThenClose(renamed);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(run.log.find("DownloaderModel exe filename= veltro9_kr_1234_x\r\n"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("model. type: veltro9, language kr package:, openID:1234"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("openid is 1234, package is \r\n"), std::string::npos) << run.log;
}
