#include "utility/usystem.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

namespace utility {
namespace usystem {

bool isVistaOrLater() {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return false;
  }
#pragma GCC diagnostic pop
  return info.dwMajorVersion > 5;
}

bool is64BitSystem() {
  using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
  SYSTEM_INFO si = {};
  auto native = reinterpret_cast<NativeInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "GetNativeSystemInfo")));
  if (native)
    native(&si);
  else
    GetSystemInfo(&si);
  return si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
         si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

std::wstring newGuidString() {
  GUID g;
  if (FAILED(CoCreateGuid(&g))) return {};
  wchar_t buf[64] = {};
  _snwprintf(buf, 63, L"%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
             g.Data4[7]);
  return buf;
}

HANDLE createNamedMutex(const std::wstring& name, bool initialOwner, bool failIfExists) {
  HANDLE h = CreateMutexW(nullptr, initialOwner ? TRUE : FALSE, name.c_str());
  if (h && failIfExists && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return nullptr;
  }
  return h;
}

void bringToFront(HWND window) {
  if (!window) return;
  if (IsIconic(window)) SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
    ShowWindow(window, SW_SHOW);
    return;
  }
  SetForegroundWindow(window);
  BringWindowToTop(window);
  const UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

void openUrl(const std::wstring& url) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = url.c_str();
  info.nShow = SW_SHOW;
  if (ShellExecuteExW(&info)) {
    if (info.hProcess) CloseHandle(info.hProcess);
    return;
  }
  ShellExecuteW(nullptr, L"open", L"iexplore.exe", url.c_str(), nullptr, SW_SHOW);
}

}  // namespace usystem
}  // namespace utility
