/*
 * Registers a window class whose procedure posts the quit message when the window is destroyed,
 * then creates one 640 by 400 overlapped window of that class, returning null when creation fails.
 */
#include "app/placeholder_window.h"

namespace app {
namespace {
const wchar_t kClassName[] = L"VeltroInstallerPlaceholder";

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

HWND createPlaceholderWindow(HINSTANCE instance, const wchar_t* title) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour brush is given as its colour index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, kClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 400,
                         nullptr, nullptr, instance, nullptr);
}
}  // namespace app
