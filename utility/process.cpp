/*
 * Builds a launch request from a file and its parameters and hands it to utility::launch. create
 * and execute start the child as the desktop user, while launchAndWait starts it with this
 * process's own token. create gives the child's handle to the caller. execute and launchAndWait
 * pass it to waitForChild, which waits on the child and, when one exists, on the worker's stop
 * event, and turns the wait result into a LaunchOutcome. execute reduces that outcome to true or
 * false with a log line; launchAndWait returns it unlogged.
 */
#include "utility/process.h"

#include "common/handles.h"
#include "common/log.h"
#include "utility/launch.h"
#include "utility/stop_token.h"

namespace utility {
namespace process {

namespace {

launch::Request requestFor(const std::wstring& file, const std::wstring& params, bool show) {
  launch::Request request;
  request.program = file;
  request.commandLine = quotedCommandLine(file, params);
  request.show = show;
  // currentDir stays empty here, so the child starts in its own folder unless launchAndWait sets
  // one.
  request.newConsole = true;
  return request;
}

// Waits on a started child and fills the outcome fields of `result`.
void waitForChild(HANDLE process, DWORD timeoutMs, LaunchResult& result) {
  // No wait at all: the child is reported Started and its end is never seen.
  if (timeoutMs == 0) {
    result.outcome = LaunchOutcome::Started;
    return;
  }
  // A worker that is asked to stop stops waiting: the child is not ours to end.
  utility::StopEvent stop;
  HANDLE waits[2] = {process, stop.handle()};
  // With bWaitAll FALSE the lowest signalled index wins, so a child that ended just as a stop was
  // asked still counts as Exited; with no stop event only the child is waited on.
  DWORD wait = WaitForMultipleObjects(stop.handle() ? 2 : 1, waits, FALSE, timeoutMs);
  result.waitResult = wait;
  if (stop.handle() && wait == WAIT_OBJECT_0 + 1) {
    result.outcome = LaunchOutcome::Stopped;
  } else if (wait == WAIT_OBJECT_0) {
    // The value stays 0xFFFFFFFF when the code cannot be read, so a failed read never passes as
    // exit code 0.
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
  // Example: file C:\a b\x.exe with params /q gives "C:\a b\x.exe" /q; empty params give the
  // quoted path with no trailing blank.
  if (!params.empty()) line += L" " + params;
  return line;
}

HANDLE create(const std::wstring& file, const std::wstring& params, bool show, DWORD* pid) {
  VLOG("utility::process::create", L"createProcess filename = [%s], param = [%s], show = %d",
       file.c_str(), params.c_str(), show ? 1 : 0);
  launch::Started started = launch::startAsUser(requestFor(file, params, show));
  if (!started) {
    VLOG("utility::process::create", L"createProcess failed!!! lastError = %d (%s)", static_cast<int>(started.error),
         started.reason.c_str());
    // execute reads this through GetLastError for its own log line.
    SetLastError(started.error);
    return nullptr;
  }
  if (pid) *pid = started.pid;
  // release hands ownership to the caller; otherwise the ScopedHandle in `started` would close it
  // here.
  return started.process.release();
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
  // Only this process's handle is closed; a child left by a time-out or stop keeps running.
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
    case LaunchOutcome::Stopped:
      VLOG("utility::process::execute", L"execute not waited for: the worker is stopping");
      return false;
    default:
      VLOG("utility::process::execute", L"execute failed!!! lastError = %d", static_cast<int>(r.error));
      return false;
  }
}

LaunchResult launchAndWait(const std::wstring& file, const std::wstring& params, bool show,
                           DWORD timeoutMs, const std::function<void()>& onStarted,
                           const std::wstring& currentDirectory, const std::wstring& environment) {
  LaunchResult r;
  launch::Request request = requestFor(file, params, show);
  request.currentDir = currentDirectory;
  request.environment = environment;
  launch::Started started = launch::startWithOwnToken(request);
  // Stays 0 when nothing was started.
  r.pid = started.pid;
  if (!started) {
    r.error = started.error;
    r.outcome = LaunchOutcome::NotStarted;
    return r;
  }
  // Runs on this thread after the child exists and before any wait begins.
  if (onStarted) onStarted();
  waitForChild(started.process.get(), timeoutMs, r);
  return r;
}

}  // namespace process
}  // namespace utility
