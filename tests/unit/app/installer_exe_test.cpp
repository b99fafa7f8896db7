// Starts the real installer executable under Wine and checks the start-up and teardown it leaves
// behind: the log marker, the per-user folder and the exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace {

struct FindArgs {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK findVisibleWindowOf(HWND hwnd, LPARAM lp) {
  auto* args = reinterpret_cast<FindArgs*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == args->pid && IsWindowVisible(hwnd)) {
    args->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND waitForWindow(DWORD pid, unsigned timeoutMs) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    FindArgs args{pid, nullptr};
    EnumWindows(&findVisibleWindowOf, reinterpret_cast<LPARAM>(&args));
    if (args.found) return args.found;
    Sleep(50);
  }
  return nullptr;
}

}  // namespace

TEST(InstallerExe, StartsLogsTheRunMarkerAndExitsWithZero) {
  std::wstring log = utility::ufile::appDataDir() + L"\\vtdownloader_en\\downloader.log";
  int64_t sizeBefore = 0;
  utility::ufile::getFileSize(log, sizeBefore);

  std::wstring cmd = L"\"" VELTRO_INSTALLER_EXE L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << GetLastError();
  HWND window = waitForWindow(pi.dwProcessId, 20000);
  ASSERT_NE(window, nullptr) << "the installer showed no window";
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);

  std::string bytes = testing_support::readFileBytes(log);
  ASSERT_GT(static_cast<int64_t>(bytes.size()), sizeBefore);
  std::string fresh = bytes.substr(static_cast<size_t>(sizeBefore));
  size_t marker = fresh.find("\twWinMain\t(");
  ASSERT_NE(marker, std::string::npos) << fresh;
  EXPECT_NE(fresh.find("):\r\n\r\n start run\r\n", marker), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("\tDownloadImpl::entrance\t("), std::string::npos) << fresh;
}
