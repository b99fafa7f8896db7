// The DPI a window is laid out and drawn at: the window's own (GetDpiForWindow, looked up at run time
// because systems before Windows 10 1607 lack it), else the system DPI. windowDpi: UI thread; the
// pure helpers: any thread.
#pragma once
#include <windows.h>

namespace fw {

const int kBaseDpi = 96;  // layout units are pixels at this DPI

// A DPI as the framework uses it: below 96 counts as 96, above 480 (500 %) as 480.
int clampDpi(int dpi);

// The DPI WM_DPICHANGED announces (LOWORD of wParam; both halves are equal for windows).
int dpiOfDpiChanged(WPARAM wParam);

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
// The decision behind windowDpi: the window's own DPI when the function exists and answers, else
// `systemDpi`; clamped.
int chooseWindowDpi(GetDpiForWindowFunction getDpiForWindow, HWND hwnd, int systemDpi);

// The DPI of `hwnd`'s monitor for a per-monitor aware program, else the system DPI.
int windowDpi(HWND hwnd);
// LOGPIXELSX of the screen.
int systemDpi();

}  // namespace fw
