#include "tests/unit/app/installer_run.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace installer_run {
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

// The loopback-only test environment keeps the run's network requests on the machine.
RunResult runUntilWindowThenClose(const std::wstring& exe) {
  RunResult result;
  std::wstring log = utility::ufile::appDataDir() + L"\\vtdownloader_en\\downloader.log";
  int64_t sizeBefore = 0;
  utility::ufile::getFileSize(log, sizeBefore);

  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "CreateProcessW " << GetLastError();
    return result;
  }
  HWND window = waitForWindow(pi.dwProcessId, 20000);
  EXPECT_NE(window, nullptr) << "the installer showed no window";
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the installer did not end";
    TerminateProcess(pi.hProcess, 1);
  }
  GetExitCodeProcess(pi.hProcess, &result.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  std::string bytes = testing_support::readFileBytes(log);
  if (static_cast<int64_t>(bytes.size()) > sizeBefore) result.log = bytes.substr(static_cast<size_t>(sizeBefore));
  return result;
}

}  // namespace installer_run
