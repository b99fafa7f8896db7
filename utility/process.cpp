#include "utility/process.h"

#include <shellapi.h>

#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "utility/usystem.h"

namespace utility {
namespace process {

namespace {

// CreateProcessW may write into the command line, so it gets a private copy.
HANDLE startChild(const std::wstring& file, const std::wstring& params, bool show, DWORD* pid,
                  DWORD* error, const std::wstring& currentDirectory = std::wstring()) {
  std::wstring line = quotedCommandLine(file, params);
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');

  STARTUPINFOW si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = show ? SW_SHOW : SW_HIDE;
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof(pi));
  const bool placed = !currentDirectory.empty();
  if (!CreateProcessW(placed ? file.c_str() : nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                      nullptr, placed ? currentDirectory.c_str() : nullptr, &si, &pi)) {
    if (error) *error = GetLastError();
    return nullptr;
  }
  common::ScopedHandle thread(pi.hThread);
  if (pid) *pid = pi.dwProcessId;
  return pi.hProcess;
}

// Waits on a started child and fills the outcome fields of `result`.
void waitForChild(HANDLE process, DWORD timeoutMs, LaunchResult& result) {
  if (timeoutMs == 0) {
    result.outcome = LaunchOutcome::Started;
    return;
  }
  DWORD wait = WaitForSingleObject(process, timeoutMs);
  result.waitResult = wait;
  if (wait == WAIT_OBJECT_0) {
    DWORD code = 0xFFFFFFFF;
    if (!GetExitCodeProcess(process, &code)) code = 0xFFFFFFFF;
    result.exitCode = code;
    result.error = GetLastError();
    result.outcome = LaunchOutcome::Exited;
  } else if (wait == WAIT_TIMEOUT) {
    result.outcome = LaunchOutcome::TimedOut;
  } else if (wait == WAIT_FAILED) {
    result.error = GetLastError();
    result.outcome = LaunchOutcome::WaitFailed;
  } else {
    result.error = GetLastError();
    result.outcome = LaunchOutcome::Other;
  }
}

}  // namespace

std::wstring quotedCommandLine(const std::wstring& file, const std::wstring& params) {
  std::wstring line = L"\"" + file + L"\"";
  if (!params.empty()) line += L" " + params;
  return line;
}

const wchar_t* shellVerb(bool runas, bool vistaOrLater) {
  return runas && vistaOrLater ? L"runas" : L"open";
}

bool shell(const std::wstring& file, const std::wstring& params, bool runas, bool show) {
  VLOG("utility::process::shell", L"shell filename = [%s], param = [%s], runas = %d, show = %d",
       file.c_str(), params.c_str(), runas ? 1 : 0, show ? 1 : 0);
  const wchar_t* verb = shellVerb(runas, usystem::isVistaOrLater());
  HINSTANCE ret = ShellExecuteW(nullptr, verb, file.c_str(), params.c_str(), nullptr,
                                show ? SW_SHOW : SW_HIDE);
  DWORD err = GetLastError();
  VLOG("utility::process::shell", L"shellEx ret . lastError = %d", static_cast<int>(err));
  if (reinterpret_cast<INT_PTR>(ret) > 32) return true;
  VLOG("utility::process::shell", L"shellEx failed!!! lastError = %d", static_cast<int>(err));
  return false;
}

HANDLE create(const std::wstring& file, const std::wstring& params, bool show, DWORD* pid) {
  VLOG("utility::process::create", L"createProcess filename = [%s], param = [%s], show = %d",
       file.c_str(), params.c_str(), show ? 1 : 0);
  DWORD err = 0;
  HANDLE h = startChild(file, params, show, pid, &err);
  if (!h) {
    VLOG("utility::process::create", L"createProcess failed!!! lastError = %d", static_cast<int>(err));
    SetLastError(err);
  }
  return h;
}

bool execute(const std::wstring& file, const std::wstring& params, bool show, unsigned timeoutMs) {
  HANDLE h = create(file, params, show, nullptr);
  if (!h) {
    VLOG("utility::process::execute", L"execute failed!!! last error = %d",
         static_cast<int>(GetLastError()));
    return false;
  }
  common::ScopedHandle child(h);
  LaunchResult r;
  waitForChild(h, timeoutMs, r);
  child.reset();
  switch (r.outcome) {
    case LaunchOutcome::Started:
      return true;
    case LaunchOutcome::Exited:
      VLOG("utility::process::execute", L"execute exitcode = %d lastError = %d",
           static_cast<int>(r.exitCode), static_cast<int>(r.error));
      return r.exitCode == 0;
    case LaunchOutcome::TimedOut:
      VLOG("utility::process::execute", L"execute timeout!!!");
      return false;
    default:
      VLOG("utility::process::execute", L"execute failed!!! lastError = %d", static_cast<int>(r.error));
      return false;
  }
}

LaunchResult launchAndWait(const std::wstring& file, const std::wstring& params, bool show,
                           DWORD timeoutMs, const std::function<void()>& onStarted,
                           const std::wstring& currentDirectory) {
  LaunchResult r;
  HANDLE h = startChild(file, params, show, &r.pid, &r.error, currentDirectory);
  if (!h) {
    r.outcome = LaunchOutcome::NotStarted;
    return r;
  }
  common::ScopedHandle child(h);
  if (onStarted) onStarted();
  waitForChild(h, timeoutMs, r);
  return r;
}

}  // namespace process
}  // namespace utility
