// Starts the real installer executable under Wine and checks the start-up and teardown it leaves
// behind: the log marker, the per-user folder and the exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/unit/app/installer_run.h"
#include "utility/ufile.h"
#include "utility/window_ipc.h"

using installer_run::closeAndConfirm;
using installer_run::fileVersionOf;
using installer_run::installerUnderTest;
using installer_run::logSince;
using installer_run::logSize;
using installer_run::RunResult;
using installer_run::runUntilWindowThenClose;
using installer_run::startProcess;
using installer_run::startUntilWindow;
using installer_run::waitForExit;
using installer_run::waitForWindow;

TEST(InstallerExe, StartsLogsTheRunMarkerAndExitsWithZero) {
  RunResult run = runUntilWindowThenClose(installerUnderTest());
  EXPECT_EQ(run.exitCode, 0u);
  const std::string& fresh = run.log;
  size_t marker = fresh.find("\twWinMain\t(");
  ASSERT_NE(marker, std::string::npos) << fresh;
  EXPECT_NE(fresh.find("):\r\n\r\n start run\r\n", marker), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("\tDownloadImpl::entrance\t("), std::string::npos) << fresh;
}

// The version in the log and the one in the file's version resource come from one place (VERSION): a
// release whose two disagree is not shipped.
TEST(InstallerExe, LogsTheVersionOfItsVersionResource) {
  std::string version = fileVersionOf(installerUnderTest());
  ASSERT_FALSE(version.empty()) << "no version resource";
  RunResult run = runUntilWindowThenClose(installerUnderTest());
  EXPECT_EQ(run.exitCode, 0u);
  // The line after the run marker: "<header>\twWinMain\t(<line>):version a.b.c.d".
  const std::string marker = " start run\r\n";
  size_t at = run.log.find(marker);
  ASSERT_NE(at, std::string::npos) << run.log;
  at += marker.size();
  std::string line = run.log.substr(at, run.log.find("\r\n", at) - at);
  ASSERT_NE(line.find("\twWinMain\t("), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.find("):") + 2), "version " + version) << line;
}

TEST(InstallerExe, RenamedFileCarriesItsIdentity) {
  testing_support::TempDir dir;
  std::wstring renamed = dir.file(L"veltro9_kr_1234_x.exe");
  ASSERT_TRUE(CopyFileW(installerUnderTest().c_str(), renamed.c_str(), FALSE));
  RunResult run = runUntilWindowThenClose(renamed);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(run.log.find("DownloaderModel exe filename= veltro9_kr_1234_x\r\n"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("model. type: veltro9, language kr package:, openID:1234"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("openid is 1234, package is \r\n"), std::string::npos) << run.log;
}

// A second start ends at once; what it logged on its way out is in the file all the same.
TEST(InstallerExe, SecondStartLeavesItsLinesInTheLog) {
  PROCESS_INFORMATION first;
  HWND window = startUntilWindow(installerUnderTest(), first);
  ASSERT_NE(first.hProcess, nullptr);

  int64_t sizeBefore = logSize();
  PROCESS_INFORMATION second;
  ASSERT_TRUE(startProcess(installerUnderTest(), second));
  EXPECT_EQ(waitForExit(second, 20000), 0u);
  std::string fresh = logSince(sizeBefore);

  if (window) closeAndConfirm(first.dwProcessId, window);
  EXPECT_EQ(waitForExit(first, 20000), 0u);

  EXPECT_NE(fresh.find("DownloaderModel::popupExistPwnd\t("), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("wnd exist\r\n"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("\tDownloadImpl::entrance\t("), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("It's exist\r\n"), std::string::npos) << fresh;
}

// Built without its skin archive, the installer cannot make its main window: it says so in a plain
// system box, lets go of the single-instance mutex at once (a later start must not be locked out) and
// ends with exit code 0 once the box is closed.
TEST(InstallerExe, MainWindowThatCannotBeBuiltEndsTheRunCleanly) {
  int64_t sizeBefore = logSize();
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(startProcess(VELTRO_INSTALLER_WITHOUT_SKIN_EXE, pi));
  HWND box = waitForWindow(pi.dwProcessId, 20000);
  if (!box) {
    TerminateProcess(pi.hProcess, 1);
    waitForExit(pi, 5000);
    FAIL() << "no message box; log: " << logSince(sizeBefore);
  }
  wchar_t className[64] = {};
  GetClassNameW(box, className, 64);
  EXPECT_STREQ(className, L"#32770");

  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, utility::kWindowIpcClassName);
  EXPECT_EQ(mutex, nullptr) << "the single-instance mutex is still held";
  if (mutex) CloseHandle(mutex);

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(waitForExit(pi, 20000), 0u);
  std::string fresh = logSince(sizeBefore);
  EXPECT_NE(fresh.find("\tDownloadImpl::entrance\t("), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("main window could not be created"), std::string::npos) << fresh;
}

// Windows scales a program that does not declare DPI awareness as a bitmap (blurred text at 150 %).
// The executable's manifest declares per-monitor v2, and "true/pm" for systems before it.
TEST(InstallerExe, ManifestDeclaresPerMonitorDpiAwareness) {
  HMODULE exe = LoadLibraryExW(VELTRO_INSTALLER_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(exe, found)));
  ASSERT_NE(bytes, nullptr);
  std::string manifest(bytes, SizeofResource(exe, found));
  FreeLibrary(exe);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm<"),
            std::string::npos) << manifest;
  EXPECT_NE(manifest.find("xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\""), std::string::npos);
}
