/*
 * Small system queries and shell actions that share no state: version and architecture checks, a
 * GUID as text, a named mutex, raising a window, the system folder, and opening a web address. The
 * address is opened in the desktop user's browser through rundll32, started with
 * launch::startAsUser.
 */
#include "utility/usystem.h"

#include <objbase.h>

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
  // The extended structure is tried first and the plain size second. When both fail, the system is
  // taken as older than Vista, whose major version is 6.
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
  // GetNativeSystemInfo reports the machine's architecture even to a 32-bit process on a 64-bit
  // system. GetSystemInfo is used where it does not exist.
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
  // At most 63 of the 64 characters are written, so the 36-character result always keeps its
  // terminator.
  _snwprintf(buf, 63, L"%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
             g.Data4[7]);
  return buf;
}

HANDLE createNamedMutex(const std::wstring& name, bool initialOwner, bool failIfExists) {
  common::ScopedHandle h(CreateMutexW(nullptr, initialOwner ? TRUE : FALSE, name.c_str()));
  // CreateMutexW sets ERROR_ALREADY_EXISTS when it opened an existing mutex. In that case h is not
  // released and null is returned.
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
  // Making the window topmost and then at once not topmost lifts it above other windows without
  // leaving it topmost.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

std::wstring browserLaunchArguments(const std::wstring& url) { return L"url.dll,FileProtocolHandler " + url; }

std::wstring systemFolder() {
  wchar_t folder[MAX_PATH] = {};
  UINT len = GetSystemDirectoryW(folder, MAX_PATH);
  // A result of MAX_PATH or more is the size the path would need, so a path that does not fit
  // gives an empty string.
  return len > 0 && len < MAX_PATH ? std::wstring(folder, len) : std::wstring();
}

bool openUrl(const std::wstring& url) {
  const char* const name = "utility::usystem::openUrl";
  if (!untrusted::isWebAddress(url)) {
    VLOG(name, L"not opened, not an http or https address: %s", url.c_str());
    return false;
  }
  // The browser runs as the desktop user, like the emulator: nothing a page starts gets this process's
  // administrator rights. rundll32 of the system folder hands the address to the user's default
  // browser. Without a desktop shell nothing is opened: any other way would open it elevated.
  const std::wstring folder = systemFolder();
  launch::Request request;
  request.program = folder + L"\\rundll32.exe";
  // Only the program path is quoted. The address follows unquoted, which works because
  // isWebAddress refused blanks, quotes and control characters.
  request.commandLine = L"\"" + request.program + L"\" " + browserLaunchArguments(url);
  request.currentDir = folder;
  launch::Started started = launch::startAsUser(request);
  if (started) return true;
  VLOG(name, L"not opened: %s, error = %d: %s", started.reason.c_str(), static_cast<int>(started.error), url.c_str());
  return false;
}

}  // namespace usystem
}  // namespace utility
