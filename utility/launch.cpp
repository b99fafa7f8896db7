#include "utility/launch.h"

#include <tlhelp32.h>

#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "sysdll/system_dlls.h"

namespace utility {
namespace launch {

namespace {

using CreateProcessWithTokenWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                                LPSTARTUPINFOW, LPPROCESS_INFORMATION);
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
using GetModuleFileNameExWFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);

// The module queries live in kernel32 from Windows 7 on and in psapi.dll before; both are looked up
// at run time so the program still loads on Vista.
struct ModuleQueries {
  EnumProcessModulesFn enumModules = nullptr;
  GetModuleFileNameExWFn moduleFileName = nullptr;
};

ModuleQueries moduleQueries() {
  ModuleQueries q;
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel) {
    q.enumModules = reinterpret_cast<EnumProcessModulesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "K32EnumProcessModules")));
    q.moduleFileName = reinterpret_cast<GetModuleFileNameExWFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "K32GetModuleFileNameExW")));
  }
  if (!q.enumModules || !q.moduleFileName) {
    HMODULE psapi = sysdll::loadSystemDll(L"psapi.dll");
    if (psapi) {
      q.enumModules = reinterpret_cast<EnumProcessModulesFn>(
          reinterpret_cast<void*>(GetProcAddress(psapi, "EnumProcessModules")));
      q.moduleFileName = reinterpret_cast<GetModuleFileNameExWFn>(
          reinterpret_cast<void*>(GetProcAddress(psapi, "GetModuleFileNameExW")));
    }
  }
  return q;
}

}  // namespace

std::wstring unelevatedCommandLine(const std::wstring& exePath, const std::wstring& args) {
  return L"\"" + exePath + L"\" " + args;
}

bool isShellProcessPath(const std::wstring& path, const std::wstring& shellPath) {
  return path == shellPath || path == L"explorer.exe";
}

bool isBeforeWindows8(DWORD major, DWORD minor) { return major < 6 || (major == 6 && minor < 2); }

std::wstring getProcessImagePath(DWORD pid) {
  common::ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return std::wstring();
  ModuleQueries q = moduleQueries();
  if (!q.enumModules || !q.moduleFileName) return std::wstring();
  HMODULE first = nullptr;
  DWORD needed = 0;
  if (!q.enumModules(process.get(), &first, sizeof(first), &needed) || !first) return std::wstring();
  wchar_t path[MAX_PATH] = {0};
  DWORD len = q.moduleFileName(process.get(), first, path, MAX_PATH);
  if (len == 0) return std::wstring();
  return std::wstring(path, len < MAX_PATH ? len : MAX_PATH - 1);
}

HANDLE getShellToken() {
  wchar_t windowsDir[MAX_PATH + 1] = {0};
  UINT len = GetWindowsDirectoryW(windowsDir, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return nullptr;
  const std::wstring shellPath = std::wstring(windowsDir, len) + L"\\explorer.exe";

  common::ScopedFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return nullptr;
  PROCESSENTRY32W entry;
  ZeroMemory(&entry, sizeof(entry));
  entry.dwSize = sizeof(entry);
  if (!Process32FirstW(snapshot.get(), &entry)) return nullptr;

  HANDLE token = nullptr;
  do {
    common::ScopedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
    if (!process) continue;
    std::wstring path = getProcessImagePath(entry.th32ProcessID);
    if (path.empty()) path = entry.szExeFile;
    if (!isShellProcessPath(path, shellPath)) continue;
    common::ScopedHandle shellToken;
    if (OpenProcessToken(process.get(), TOKEN_DUPLICATE, shellToken.receive())) {
      HANDLE duplicate = nullptr;
      if (DuplicateTokenEx(shellToken.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary,
                           &duplicate)) {
        token = duplicate;
      }
    }
    break;  // the first shell process decides, whether or not its token could be taken
  } while (Process32NextW(snapshot.get(), &entry));
  return token;
}

int runWithoutAdmin(const std::wstring& exePath, const std::wstring& args) {
  std::wstring line = unelevatedCommandLine(exePath, args);
  if (line.size() + 1 > kMaxCommandLine) {
    VLOG("utility::launch::runWithoutAdmin", L"command line too long: %d", static_cast<int>(line.size()));
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  common::ScopedHandle token(getShellToken());
  if (!token) return -1;

  common::ScopedLibrary advapi(LoadLibraryW(L"ADVAPI32.dll"));
  auto createWithToken =
      advapi ? reinterpret_cast<CreateProcessWithTokenWFn>(
                   reinterpret_cast<void*>(GetProcAddress(advapi.get(), "CreateProcessWithTokenW")))
             : nullptr;
  if (!createWithToken) {
    DWORD err = GetLastError();
    advapi.reset();
    token.reset();
    SetLastError(err);
    return -1;
  }

  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof(pi));
  BOOL ok = createWithToken(token.get(), LOGON_WITH_PROFILE, nullptr, buffer.data(), 0, nullptr, nullptr, &si,
                            &pi);
  DWORD err = GetLastError();
  token.reset();
  advapi.reset();
  if (!ok) {
    SetLastError(err);
    return -1;
  }
  common::ScopedProcessInfo started(pi);
  return 0;
}

std::map<std::wstring, DWORD> listProcesses() {
  std::map<std::wstring, DWORD> result;
  common::ScopedFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return result;
  PROCESSENTRY32W entry;
  ZeroMemory(&entry, sizeof(entry));
  entry.dwSize = sizeof(entry);
  if (!Process32FirstW(snapshot.get(), &entry)) return result;
  do {
    result.emplace(entry.szExeFile, entry.th32ProcessID);  // the first one found wins
  } while (Process32NextW(snapshot.get(), &entry));
  return result;
}

}  // namespace launch
}  // namespace utility
