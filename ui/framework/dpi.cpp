// Window and system DPI.
#include "ui/framework/dpi.h"

namespace fw {

int clampDpi(int dpi) { return dpi < kBaseDpi ? kBaseDpi : dpi > 5 * kBaseDpi ? 5 * kBaseDpi : dpi; }

int dpiOfDpiChanged(WPARAM wParam) { return clampDpi(LOWORD(wParam)); }

int chooseWindowDpi(GetDpiForWindowFunction getDpiForWindow, HWND hwnd, int systemDpi) {
  UINT own = getDpiForWindow && hwnd ? getDpiForWindow(hwnd) : 0;  // 0: not a window
  return clampDpi(own ? static_cast<int>(own) : systemDpi);
}

int systemDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : kBaseDpi;
  if (dc) ReleaseDC(nullptr, dc);
  return clampDpi(dpi);
}

int windowDpi(HWND hwnd) {
  // user32 is loaded with the program (a KnownDLL); only the function may be missing.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return chooseWindowDpi(getDpiForWindow, hwnd, systemDpi());
}

}  // namespace fw
