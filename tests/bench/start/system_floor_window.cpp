// The floor under the installer's start-up: the minimal window program plus what the installer must do
// before its own code runs: the same import table (the system DLLs the loader maps before wWinMain),
// the same manifest (common controls 6) and the start-up calls every run makes first (COM and
// Winsock). start_probe times it beside the minimal program and the installer, so the benchmark shows
// how much of the installer's start is the system's and how much is ours.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace {
LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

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
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  referenceImports(GetSystemMetrics(SM_CLEANBOOT) + 12345 * (GetCurrentProcessId() == 0));
  CoInitialize(nullptr);
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"SystemFloorWindow";
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, L"SystemFloorWindow", L"System floor window", WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, nullptr, nullptr, instance, nullptr);
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  WSACleanup();
  CoUninitialize();
  return 0;
}
