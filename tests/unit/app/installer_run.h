// Starts the installer executable (or a copy) under Wine as a user would: until its window shows,
// then closes it. Test thread only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace installer_run {

struct RunResult {
  DWORD exitCode = 1;
  std::string log;  // what the run added to "downloader.log"
};

// The executable these tests start: this build tree's installer, or the one named by the test
// environment's VELTRO_INSTALLER_UNDER_TEST (a Windows path, or a Unix path under Wine's Z:), which
// scripts/release.sh sets to run the same tests against a release build and its signed file.
std::wstring installerUnderTest();

// "a.b.c.d" of the VS_FIXEDFILEINFO in `exe`'s version resource; empty when it has none.
std::string fileVersionOf(const std::wstring& exe);

// Runs `exe` until its window shows, closes the window (confirming the exit), and returns the exit
// code and the fresh log.
RunResult runUntilWindowThenClose(const std::wstring& exe);
// Closes the main window `window` of process `pid` as a user does before the install: WM_CLOSE, then
// "Yes" in the exit confirmation it opens.
void closeAndConfirm(DWORD pid, HWND window);

// The pieces of a run, for tests that need more than one process or a box instead of the window.
bool startProcess(const std::wstring& exe, PROCESS_INFORMATION& pi);
// Waits for the exit (terminating after timeoutMs with a test failure), closes the handles and
// returns the exit code.
DWORD waitForExit(PROCESS_INFORMATION& pi, unsigned timeoutMs);
// A visible top-level window of process `pid`, or null after timeoutMs.
HWND waitForWindow(DWORD pid, unsigned timeoutMs);
// Starts `exe` and waits for its window (null after a failure).
HWND startUntilWindow(const std::wstring& exe, PROCESS_INFORMATION& pi);

// Size of the shared "downloader.log" and what was added to it past `sizeBefore`.
int64_t logSize();
std::string logSince(int64_t sizeBefore);

}  // namespace installer_run
