/*
 * Drives the installer executable from tests. startProcess launches it, waitForWindow polls for
 * its visible top-level windows, closeAndConfirm posts a close and answers the exit box with keys,
 * and waitForExit collects the exit code and closes the handles. The log helpers take the per-user
 * log's size before a start and return only the bytes past it afterwards, so a run sees just its
 * own lines. runUntilWindowThenClose chains these steps in that order.
 */
#include "tests/unit/app/installer_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace installer_run {
namespace {

// A visible window of process `pid`, of class `className` (any class when null).
struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  // Set by findWindowOf to the first match; stays null when nothing matches.
  HWND found;
};

BOOL CALLBACK findWindowOf(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<WindowSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->pid || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t name[32] = {};
  // Class names are read into 32 characters, so longer ones are compared truncated; returning
  // FALSE stops EnumWindows at the first match.
  GetClassNameW(hwnd, name, 32);
  if (search->className && wcscmp(name, search->className) != 0) return TRUE;
  search->found = hwnd;
  return FALSE;
}

std::wstring logPath() { return utility::ufile::appDataDir() + L"\\vtdownloader_en\\downloader.log"; }

}  // namespace

std::wstring installerUnderTest() {
  wchar_t value[1024] = {};
  DWORD length = GetEnvironmentVariableW(L"VELTRO_INSTALLER_UNDER_TEST", value, 1024);
  // A value too long for the buffer makes GetEnvironmentVariableW return the size it needs, at
  // least 1024, so a value that is too long and one that is missing both fall back to the built
  // installer.
  if (length == 0 || length >= 1024) return VELTRO_INSTALLER_EXE;
  std::wstring path(value, length);
  // A Unix path becomes a Wine drive path: "/tmp/x.exe" turns into "Z:\tmp\x.exe".
  if (path[0] == L'/') {
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    path = L"Z:" + path;
  }
  return path;
}

std::string fileVersionOf(const std::wstring& exe) {
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return {};
  std::string version;
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));  // RT_VERSION
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const BYTE* block = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  // VS_VERSIONINFO: three WORDs, the key "VS_VERSION_INFO" with its terminator, padding to 4 bytes,
  // then the VS_FIXEDFILEINFO.
  const size_t fixedAt = (6 + sizeof L"VS_VERSION_INFO" + 3) & ~size_t{3};
  // fixedAt works out as (6 + 32 + 3) & ~3 = 40, and the resource must reach past the whole fixed
  // info before that is copied out.
  if (block && SizeofResource(module, info) >= fixedAt + sizeof(VS_FIXEDFILEINFO)) {
    VS_FIXEDFILEINFO fixed;
    memcpy(&fixed, block + fixedAt, sizeof fixed);
    // Only a block carrying the fixed info's signature yields a version, made of its four 16-bit
    // parts with the high word first; otherwise the result stays empty.
    if (fixed.dwSignature == 0xFEEF04BD) {
      char text[64];
      snprintf(text, sizeof text, "%u.%u.%u.%u", HIWORD(fixed.dwFileVersionMS), LOWORD(fixed.dwFileVersionMS),
               HIWORD(fixed.dwFileVersionLS), LOWORD(fixed.dwFileVersionLS));
      version = text;
    }
  }
  FreeLibrary(module);
  return version;
}

HWND waitForWindow(DWORD pid, unsigned timeoutMs) {
  DWORD start = GetTickCount();
  // Polls every 50 ms and returns null once timeoutMs passes with no visible window of the
  // process.
  while (GetTickCount() - start < timeoutMs) {
    WindowSearch search{pid, nullptr, nullptr};
    EnumWindows(&findWindowOf, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  }
  return nullptr;
}

int64_t logSize() {
  int64_t size = 0;
  utility::ufile::getFileSize(logPath(), size);
  return size;
}

std::string logSince(int64_t sizeBefore) {
  std::string bytes = testing_support::readFileBytes(logPath());
  // A log that is unchanged or shorter gives an empty string.
  if (static_cast<int64_t>(bytes.size()) <= sizeBefore) return {};
  return bytes.substr(static_cast<size_t>(sizeBefore));
}

bool startProcess(const std::wstring& exe, PROCESS_INFORMATION& pi) {
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  // Cleared first, so on failure hProcess is null, which runUntilWindowThenClose tests.
  pi = {};
  if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return true;
  ADD_FAILURE() << "CreateProcessW " << GetLastError();
  return false;
}

DWORD waitForExit(PROCESS_INFORMATION& pi, unsigned timeoutMs) {
  DWORD exitCode = 1;
  // On timeout the failure is recorded and the process is killed with code 1. Both handles are
  // closed either way, so pi must not be waited on again.
  if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the installer did not end";
    TerminateProcess(pi.hProcess, 1);
  }
  GetExitCodeProcess(pi.hProcess, &exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return exitCode;
}

void closeAndConfirm(DWORD pid, HWND window) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  // The exit confirmation is found as a visible window of class "box" in the same process,
  // searched for up to 20 s.
  WindowSearch box{pid, L"box", nullptr};
  for (DWORD start = GetTickCount(); !box.found && GetTickCount() - start < 20000; Sleep(50))
    EnumWindows(&findWindowOf, reinterpret_cast<LPARAM>(&box));
  if (!box.found) {
    ADD_FAILURE() << "closing the window opened no exit confirmation";
    return;
  }
  // Tab to the box's close button, Tab to "Yes", Enter.
  for (WPARAM key : {VK_TAB, VK_TAB, VK_RETURN}) PostMessageW(box.found, WM_KEYDOWN, key, 0);
}

HWND startUntilWindow(const std::wstring& exe, PROCESS_INFORMATION& pi) {
  // Returns null both when the start fails and when no window appears; callers tell these apart by
  // pi.hProcess.
  if (!startProcess(exe, pi)) return nullptr;
  HWND window = waitForWindow(pi.dwProcessId, 20000);
  EXPECT_NE(window, nullptr) << "the installer showed no window";
  return window;
}

// The loopback-only test environment keeps the run's network requests on the machine.
RunResult runUntilWindowThenClose(const std::wstring& exe) {
  RunResult result;
  int64_t sizeBefore = logSize();
  PROCESS_INFORMATION pi;
  HWND window = startUntilWindow(exe, pi);
  if (!pi.hProcess) return result;
  // Without a window the process is still waited for, and killed on timeout. The log is read after
  // the exit, so its closing lines are included.
  if (window) closeAndConfirm(pi.dwProcessId, window);
  result.exitCode = waitForExit(pi, 20000);
  result.log = logSince(sizeBefore);
  return result;
}

}  // namespace installer_run
