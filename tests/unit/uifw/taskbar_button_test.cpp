// The real taskbar button under Wine: the shell's ITaskbarList3 is created and every call returns
// without error, or the button gives up with exactly one log line. Prints what this system did.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdio>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "ui/framework/taskbar_button.h"

namespace {

// Set by watchProc when the registered TaskbarButtonCreated message reaches the subclassed window;
// it is only printed, never asserted, because under Wine the shell may not send it.
bool g_buttonCreatedSeen = false;
// Holds the STATIC class's own procedure as returned by SetWindowLongPtrW, so watchProc can pass
// every message on to it after looking.
WNDPROC g_staticProc = nullptr;
LRESULT CALLBACK watchProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == fw::taskbarButtonCreatedMessage()) g_buttonCreatedSeen = true;
  return CallWindowProcW(g_staticProc, hwnd, msg, w, l);
}

// Visible top-level window, so the shell has a reason to give it a taskbar button; each test
// destroys it itself.
HWND makeWindow() {
  return CreateWindowExW(0, L"STATIC", L"taskbar test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST(WindowsTaskbarButton, WithoutTheShellObjectProgressIsDroppedAfterOneLogLine) {
  bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  HWND hwnd = makeWindow();
  ASSERT_TRUE(hwnd != nullptr);
  {
    testing_support::LogCapture log(true);
    // A class id the test expects nothing to serve, so the button's creation attempt fails and the
    // single log line must name CoCreateInstance.
    const CLSID kNoSuchClass = {0x5a1e0c2d, 0x41b7, 0x4c5e, {0x9e, 0x0a, 0x6b, 0x1f, 0x2d, 0x3c, 0x4b, 0x5a}};
    fw::WindowsTaskbarButton button(hwnd, &kNoSuchClass);
    button.buttonCreated();
    EXPECT_FALSE(button.hasTaskbarList());
    button.setProgressState(fw::TaskbarProgress::kNormal);
    button.setProgressValue(10, 100);
    button.buttonCreated();  // no second attempt, no second line
    button.flash();          // still flashes
    std::vector<std::wstring> lines = log.lines();
    ASSERT_EQ(1u, lines.size()) << testing::PrintToString(lines);
    EXPECT_NE(std::wstring::npos, lines[0].find(L"CoCreateInstance")) << testing::PrintToString(lines);
    EXPECT_NE(std::wstring::npos, lines[0].find(L"no progress on the taskbar button"));
  }
  DestroyWindow(hwnd);
  if (com) CoUninitialize();
}

TEST(WindowsTaskbarButton, ShellObjectIsCreatedAndCalledOrGivenUpWithOneLogLine) {
  bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // Fetches the message id before the window exists, so watchProc compares against that id from
  // the window's first message on.
  fw::taskbarButtonCreatedMessage();
  HWND hwnd = makeWindow();
  ASSERT_TRUE(hwnd != nullptr);
  g_staticProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watchProc)));
  // Hiding and showing again, then pumping 200 ms, gives the shell a chance to announce the button
  // before the result is printed.
  ShowWindow(hwnd, SW_HIDE);
  ShowWindow(hwnd, SW_SHOW);
  testing_support::pumpFor(200);
  std::printf("[ info ] the shell sent TaskbarButtonCreated: %s\n", g_buttonCreatedSeen ? "yes" : "no");
  // Started after the pump, so only lines written by the button below are counted.
  testing_support::LogCapture log(true);
  {
    fw::WindowsTaskbarButton button(hwnd);
    fw::allowTaskbarButtonCreated(hwnd);
    EXPECT_NE(0u, fw::taskbarButtonCreatedMessage());
    button.buttonCreated();
    // Taken right after the first attempt, before any progress call, so the printout can tell a
    // failed creation from a later failing call.
    bool created = button.hasTaskbarList();
    using P = fw::TaskbarProgress;
    // Each of the five states is set and followed by a value of 40 of 100, so every state meets a
    // progress value.
    for (P state : {P::kIndeterminate, P::kNormal, P::kPaused, P::kError, P::kNone}) {
      button.setProgressState(state);
      button.setProgressValue(40, 100);
    }
    button.buttonCreated();  // again, as after a shell restart
    button.flash();
    SetForegroundWindow(hwnd);
    testing_support::pumpFor(20);
    // Read after SetForegroundWindow and a 20 ms pump; only printed, since the system may refuse
    // to bring the window forward.
    bool inFront = button.isInFront();

    std::vector<std::wstring> lines = log.lines();
    // Checked again after all calls: still holding the list means nothing gave up, so no line at
    // all; otherwise exactly one line, whichever step failed.
    if (button.hasTaskbarList()) {
      EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
      std::printf("[ info ] ITaskbarList3 created; HrInit, SetProgressState and SetProgressValue returned success\n");
    } else {
      ASSERT_EQ(1u, lines.size()) << testing::PrintToString(lines);
      EXPECT_NE(std::wstring::npos, lines[0].find(L"no progress on the taskbar button"));
      std::printf("[ info ] %s; the one log line: %ls\n",
                  created ? "ITaskbarList3 created, a later call failed" : "no ITaskbarList3", lines[0].c_str());
    }
    std::printf("[ info ] window in front after SetForegroundWindow: %s\n", inFront ? "yes" : "no");
  }
  DestroyWindow(hwnd);
  if (com) CoUninitialize();
}

}  // namespace
