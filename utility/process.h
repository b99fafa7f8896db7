// Starting other programs by full path (utility::launch does the start): as the desktop user, a child
// that is waited for (`execute`) or whose handle the caller keeps (`create`); and, with this process's
// own administrator token, the one start-and-wait step (`launchAndWait`) that reports what it saw
// without logging. Stateless free functions; any thread.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace utility {
namespace process {

// What a start-and-wait step saw.
enum class LaunchOutcome {
  NotStarted,  // CreateProcessW failed; `error` holds its last error
  Started,     // started and not waited for (time-out 0)
  Exited,      // ended within the time-out; `exitCode` holds its exit code
  TimedOut,    // still running after the time-out (left running)
  WaitFailed,  // the wait itself failed; `error` holds its last error
  Other,       // any other wait result (`waitResult`)
  Stopped      // the waiting worker was asked to stop: the child was left running, its end not seen
};

struct LaunchResult {
  LaunchOutcome outcome = LaunchOutcome::NotStarted;
  DWORD error = 0;
  DWORD waitResult = 0;
  DWORD exitCode = 0xFFFFFFFF;  // a failed read counts as non-zero
  DWORD pid = 0;
};

// `"file"` alone, or `"file" params` when params is not empty.
std::wstring quotedCommandLine(const std::wstring& file, const std::wstring& params);

// create() and wait up to timeoutMs (0: no wait, INFINITE allowed); true when started and (if
// waited for) ended with exit code 0. A time-out, or a stop request of the worker that waits, leaves
// the child running.
bool execute(const std::wstring& file, const std::wstring& params, bool show, unsigned timeoutMs);
// Starts `"file" params` (file: a full path) as the desktop user in a new console, in the program's
// folder; when that is not possible nothing is started. The child's process handle (owned by the
// caller) or null; *pid receives its id when given.
HANDLE create(const std::wstring& file, const std::wstring& params, bool show, DWORD* pid = nullptr);

// Starts `"file" params` (file: a full path) with this process's administrator token, in a new
// console with the given show state, in the program's folder, and waits up to timeoutMs (0: no wait).
// Only for a program verified to be run elevated (the package). Writes no log line: the caller reports
// the outcome in its own terms. `onStarted`, when given, runs once the child exists, before the wait.
// A stop request of the worker that waits ends the wait at once (Stopped); the child runs on.
// `currentDirectory` (empty: the program's folder) is the folder the child starts in, `environment`
// (empty: this process's own) its whole environment block.
LaunchResult launchAndWait(const std::wstring& file, const std::wstring& params, bool show,
                           DWORD timeoutMs, const std::function<void()>& onStarted = nullptr,
                           const std::wstring& currentDirectory = std::wstring(),
                           const std::wstring& environment = std::wstring());

}  // namespace process
}  // namespace utility
