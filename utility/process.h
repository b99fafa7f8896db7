// Starting other programs: through the shell (`shell`), as a child that is waited for (`execute`), as
// a bare child whose handle the caller keeps (`create`), and the one start-and-wait step
// (`launchAndWait`) that reports what it saw without logging. Stateless free functions; any thread.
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
  Other        // any other wait result (`waitResult`)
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
// The ShellExecute verb: "runas" only when asked for and the system knows elevation (Vista on).
const wchar_t* shellVerb(bool runas, bool vistaOrLater);

// ShellExecuteW; true when the shell accepted the request.
bool shell(const std::wstring& file, const std::wstring& params, bool runas, bool show);
// create() and wait up to timeoutMs (0: no wait, INFINITE allowed); true when started and (if
// waited for) ended with exit code 0. A time-out leaves the child running.
bool execute(const std::wstring& file, const std::wstring& params, bool show, unsigned timeoutMs);
// The child's process handle (owned by the caller) or null; *pid receives its id when given.
HANDLE create(const std::wstring& file, const std::wstring& params, bool show, DWORD* pid = nullptr);

// Starts `"file" params` in a new console with the given show state and waits up to timeoutMs
// (0: no wait). Writes no log line: the caller reports the outcome in its own terms. `onStarted`,
// when given, runs once the child exists, before the wait. With a `currentDirectory`, `file` is a full
// path given to the system as the program itself (no search) and the child starts in that folder.
LaunchResult launchAndWait(const std::wstring& file, const std::wstring& params, bool show,
                           DWORD timeoutMs, const std::function<void()>& onStarted = nullptr,
                           const std::wstring& currentDirectory = std::wstring());

}  // namespace process
}  // namespace utility
