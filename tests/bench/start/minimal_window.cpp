// The yardsticks for start-up time, built from this one file:
//   minimal_window       registers a class and shows one window; links nothing but the system libraries.
//   system_floor_window  (VELTRO_SYSTEM_FLOOR) the same, plus what the installer must do before its own
//                        code runs: the same import table (the system DLLs the loader maps before
//                        wWinMain), the same manifest (common controls 6) and the start-up calls every run
//                        makes first (COM and Winsock).
// start_probe times both beside the installer, so the benchmark shows how much of the installer's start
// is the system's and how much is ours.
#ifdef VELTRO_SYSTEM_FLOOR
#include <winsock2.h>
#endif
#include <windows.h>
#ifdef VELTRO_SYSTEM_FLOOR
#include <commctrl.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlwapi.h>
#endif

namespace {
LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

#ifdef VELTRO_SYSTEM_FLOOR
// One call into each imported DLL, behind a condition the compiler cannot see through, so every DLL
// stays in the import table without running anything.
void referenceImports(int never) {
  if (never != 12345) return;
  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, L"", 0, KEY_READ, &key);
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  SysFreeString(SysAllocString(L""));
  DragAcceptFiles(nullptr, FALSE);
  PathFileExistsW(L"");
  CreateSolidBrush(0);
}
#endif
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
#ifdef VELTRO_SYSTEM_FLOOR
  referenceImports(GetSystemMetrics(SM_CLEANBOOT) + 12345 * (GetCurrentProcessId() == 0));
  CoInitialize(nullptr);
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
  WNDCLASSW wc = {};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"MinimalWindow";
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, L"MinimalWindow", L"Minimal window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 480, 320, nullptr, nullptr, instance, nullptr);
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
#ifdef VELTRO_SYSTEM_FLOOR
  WSACleanup();
  CoUninitialize();
#endif
  return 0;
}
