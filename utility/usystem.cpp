#include "utility/usystem.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

#include "common/handles.h"
#include "common/log.h"
#include "utility/launch.h"
#include "utility/untrusted_text.h"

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
  common::ScopedHandle h(CreateMutexW(nullptr, initialOwner ? TRUE : FALSE, name.c_str()));
  if (h && failIfExists && GetLastError() == ERROR_ALREADY_EXISTS) return nullptr;
  return h.release();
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

std::wstring browserLaunchArguments(const std::wstring& url) { return L"url.dll,FileProtocolHandler " + url; }

bool openUrl(const std::wstring& url) {
  const char* const name = "utility::usystem::openUrl";
  if (!untrusted::isWebAddress(url)) {
    VLOG(name, L"not opened, not an http or https address: %s", url.c_str());
    return false;
  }
  // The browser runs with the desktop shell's token, like the emulator: nothing a page starts gets
  // this process's administrator rights. rundll32 hands the address to the user's default browser.
  wchar_t systemDir[MAX_PATH] = {};
  UINT len = GetSystemDirectoryW(systemDir, MAX_PATH);
  if (len > 0 && len < MAX_PATH) {
    const std::wstring rundll = std::wstring(systemDir, len) + L"\\rundll32.exe";
    if (launch::runWithoutAdmin(rundll, browserLaunchArguments(url)) == 0) return true;
  }
  const DWORD error = GetLastError();
  if (common::ScopedHandle shellToken{launch::getShellToken()}) {
    // A shell runs but the launch failed: opening elevated instead would defeat the point.
    VLOG(name, L"not opened, the unelevated launch failed, error = %d", static_cast<int>(error));
    return false;
  }
  VLOG(name, L"no desktop shell runs, opening through the shell: %s", url.c_str());
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = url.c_str();
  info.nShow = SW_SHOW;
  if (ShellExecuteExW(&info)) {
    common::ScopedHandle started(info.hProcess);
    return true;
  }
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"iexplore.exe", url.c_str(), nullptr, SW_SHOW)) > 32;
}

}  // namespace usystem
}  // namespace utility
