// The Windows side of utility::launch: the shell window, process images and tokens, and the two ways
// to create a process. Any thread.
#include <vector>

#include "common/handles.h"
#include "utility/launch.h"
#include "utility/usystem.h"

namespace utility {
namespace launch {

namespace {

using CreateProcessWithTokenWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                                LPSTARTUPINFOW, LPPROCESS_INFORMATION);
using QueryFullProcessImageNameWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

// Both exist from Vista on; looked up at run time so that the program still loads on XP and shows its
// notice there. advapi32 and kernel32 are loaded with the program (KnownDLLs).
template <typename Fn>
Fn systemFunction(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

std::wstring imageOf(HANDLE process) {
  auto query = systemFunction<QueryFullProcessImageNameWFn>(L"kernel32.dll", "QueryFullProcessImageNameW");
  if (!query) return std::wstring();
  std::vector<wchar_t> path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!query(process, 0, path.data(), &size)) return std::wstring();
  return std::wstring(path.data(), size);
}

STARTUPINFOW startupInfo(const Request& request) {
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = request.show ? SW_SHOW : SW_HIDE;
  return si;
}

// CreateProcess* may write into the command line, so each call gets a private copy.
std::vector<wchar_t> writableLine(const Request& request) {
  std::vector<wchar_t> line(request.commandLine.begin(), request.commandLine.end());
  line.push_back(L'\0');
  return line;
}

void keep(const PROCESS_INFORMATION& pi, Started& out) {
  common::ScopedHandle thread(pi.hThread);
  out.process.reset(pi.hProcess);
  out.pid = pi.dwProcessId;
}

bool fail(Started& out, DWORD error) {
  out.error = error ? error : ERROR_GEN_FAILURE;
  return false;
}

class WindowsSystem : public System {
 public:
  bool hasElevation() override { return usystem::isVistaOrLater(); }

  std::wstring windowsFolder() override {
    // The shared Windows folder: GetWindowsDirectoryW may name a per-user folder on a terminal server.
    wchar_t folder[MAX_PATH + 1] = {0};
    UINT n = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
  }

  HWND shellWindow() override { return GetShellWindow(); }

  DWORD windowProcess(HWND window) override {
    DWORD pid = 0;
    return GetWindowThreadProcessId(window, &pid) ? pid : 0;
  }

  std::wstring processImage(DWORD pid) override {
    common::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process ? imageOf(process.get()) : std::wstring();
  }

  bool startWithTokenOf(const Shell& shell, const Request& request, Started& out) override {
    auto createWithToken = systemFunction<CreateProcessWithTokenWFn>(L"advapi32.dll", "CreateProcessWithTokenW");
    if (!createWithToken) return fail(out, ERROR_PROC_NOT_FOUND);
    common::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shell.pid));
    if (!process) return fail(out, GetLastError());
    // While the handle is open the id cannot be given to another process: checked again on it.
    if (windowProcess(shell.window) != shell.pid || imageOf(process.get()) != shell.image)
      return fail(out, ERROR_INVALID_WINDOW_HANDLE);
    common::ScopedHandle token, primary;
    if (!OpenProcessToken(process.get(), TOKEN_DUPLICATE | TOKEN_QUERY, token.receive()))
      return fail(out, GetLastError());
    const DWORD access = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                         TOKEN_ADJUST_SESSIONID;
    if (!DuplicateTokenEx(token.get(), access, nullptr, SecurityImpersonation, TokenPrimary, primary.receive()))
      return fail(out, GetLastError());
    std::vector<wchar_t> line = writableLine(request);
    STARTUPINFOW si = startupInfo(request);
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));
    // No environment block: the new process gets the user's own, not this process's.
    if (!createWithToken(primary.get(), LOGON_WITH_PROFILE, request.program.c_str(), line.data(),
                         request.newConsole ? CREATE_NEW_CONSOLE : 0, nullptr, request.currentDir.c_str(), &si, &pi))
      return fail(out, GetLastError());
    keep(pi, out);
    return true;
  }

  bool startPlain(const Request& request, Started& out) override {
    std::vector<wchar_t> line = writableLine(request);
    STARTUPINFOW si = startupInfo(request);
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));
    const DWORD flags = (request.newConsole ? CREATE_NEW_CONSOLE : 0) |
                        (request.environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
    void* environment = request.environment.empty() ? nullptr : const_cast<wchar_t*>(request.environment.data());
    if (!CreateProcessW(request.program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, environment,
                        request.currentDir.c_str(), &si, &pi))
      return fail(out, GetLastError());
    keep(pi, out);
    return true;
  }
};

}  // namespace

System& realSystem() {
  static WindowsSystem system;
  return system;
}

}  // namespace launch
}  // namespace utility
