// Starting a program with the desktop shell's (unelevated) token, and the process-list queries that
// the emulator launch and the stop before an install rely on. Stateless; any thread.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace utility {
namespace launch {

// Longest command line runWithoutAdmin accepts, terminator included.
const size_t kMaxCommandLine = 1023;

// `"exePath" args`; the blank is there even when args is empty.
std::wstring unelevatedCommandLine(const std::wstring& exePath, const std::wstring& args);
// True when a process path names the desktop shell: exactly `shellPath`, or exactly "explorer.exe"
// when only the snapshot name was known. Case-sensitive.
bool isShellProcessPath(const std::wstring& path, const std::wstring& shellPath);
// True for systems before Windows 8 (reported version below 6.2), where no shell token is used.
bool isBeforeWindows8(DWORD major, DWORD minor);

// Starts `"exePath" args` with the shell's primary token (CreateProcessWithTokenW, looked up at run
// time). 0 on success, -1 on failure with the last error kept.
int runWithoutAdmin(const std::wstring& exePath, const std::wstring& args);
// A primary token duplicated from the first process whose path names the shell, or null.
HANDLE getShellToken();
// Full path of a process's first module, or empty.
std::wstring getProcessImagePath(DWORD pid);
// Executable name -> process id of the first process found with that name; empty on failure.
std::map<std::wstring, DWORD> listProcesses();

}  // namespace launch
}  // namespace utility
