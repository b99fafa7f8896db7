/*
 * Starts a program either with this process's token or with the token of the desktop shell.
 * startAsUser checks the request and fills in its folder. Without elevation it starts the program
 * plainly. Otherwise it finds explorer.exe's shell window and starts the program with that
 * process's token, with no fall-back. runWithoutAdmin wraps this for a quoted executable and its
 * arguments.
 */
#include "utility/launch.h"

#include <cwctype>

#include "common/log.h"
#include "common/text.h"

namespace utility {
namespace launch {

namespace {

const char* const kLogName = "utility::launch::startAsUser";

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

Started notStarted(DWORD error, const std::wstring& reason) {
  Started s;
  s.error = error;
  s.reason = reason;
  return s;
}

// The checks every start shares, whatever token it uses.
bool usableRequest(const Request& request, Started& refused) {
  // A relative program is refused before any token is used.
  if (!isFullPath(request.program)) {
    refused = notStarted(ERROR_BAD_PATHNAME, L"not a full path: " + request.program);
    return false;
  }
  return true;
}

Request withCurrentDir(Request request) {
  // An empty current folder becomes the program's own: "C:\app\x.exe" gives "C:\app".
  if (request.currentDir.empty()) request.currentDir = folderOf(request.program);
  return request;
}

Started startPlain(const Request& request, System& system) {
  Started started;
  // The route is set only on success; a failure keeps the error the system reported.
  if (system.startPlain(request, started)) {
    started.route = Route::OwnToken;
    return started;
  }
  return notStarted(started.error, L"CreateProcessW failed");
}

}  // namespace

bool isFullPath(const std::wstring& path) {
  // The drive letter must be ASCII, since iswalpha may accept other letters. "C:\x" passes, and
  // "C:x" does not.
  if (path.size() >= 3 && std::iswalpha(path[0]) && path[0] < 0x80 && path[1] == L':' && path[2] == L'\\')
    return true;
  // A UNC path passes as "\\server", but not with a third backslash.
  return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

std::wstring folderOf(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return std::wstring();
  // At a drive's root the backslash is kept: "C:\x.exe" gives "C:\". A path without a backslash
  // gives an empty folder.
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, slash);
}

bool isShellImage(const std::wstring& image, const std::wstring& windowsFolder) {
  if (image.empty() || windowsFolder.empty()) return false;
  std::wstring folder = windowsFolder;
  // A trailing backslash is dropped, so "C:\Windows\" and "C:\Windows" both match
  // "c:\windows\EXPLORER.EXE" in any case.
  if (folder.back() == L'\\') folder.pop_back();
  return equalIgnoringCase(image, folder + L"\\explorer.exe");
}

Shell findShell(System& system) {
  Shell shell;
  shell.window = system.shellWindow();
  if (!shell.window) {
    shell.reason = L"no shell window";
    return shell;
  }
  const DWORD pid = system.windowProcess(shell.window);
  if (!pid) {
    shell.reason = L"the shell window has no process";
    return shell;
  }
  shell.image = system.processImage(pid);
  // A window of any other program leaves pid at 0, so startAsUser refuses the start with this
  // reason.
  if (!isShellImage(shell.image, system.windowsFolder())) {
    shell.reason = L"the shell window belongs to [" + shell.image + L"], not to the Windows folder's explorer.exe";
    return shell;
  }
  shell.pid = pid;
  return shell;
}

Started startAsUser(const Request& in, System& system) {
  Started started;
  if (!usableRequest(in, started)) return started;
  const Request request = withCurrentDir(in);
  // Without elevation (XP) this process's own token is the user's.
  if (!system.hasElevation()) return startPlain(request, system);
  // The +1 leaves room for the terminating NUL.
  if (request.commandLine.size() + 1 > kMaxCommandLine)
    return notStarted(ERROR_INVALID_PARAMETER,
                      L"command line of " + common::decimal(request.commandLine.size()) + L" characters");
  const Shell shell = findShell(system);
  if (!shell.pid) return notStarted(ERROR_NOT_FOUND, shell.reason);
  // No fall-back from here on: a start with this process's token would run the program elevated.
  if (!system.startWithTokenOf(shell, request, started))
    return notStarted(started.error, L"the shell's token could not start it");
  started.route = Route::ShellToken;
  VLOG(kLogName, L"started %s as the desktop user (token of %s, pid %d), pid %d", request.program.c_str(),
       shell.image.c_str(), static_cast<int>(shell.pid), static_cast<int>(started.pid));
  return started;
}

Started startAsUser(const Request& request) { return startAsUser(request, realSystem()); }

Started startWithOwnToken(const Request& in) {
  Started started;
  if (!usableRequest(in, started)) return started;
  return startPlain(withCurrentDir(in), realSystem());
}

std::wstring unelevatedCommandLine(const std::wstring& exePath, const std::wstring& args) {
  // The path is quoted and followed by a space even when args is empty.
  return L"\"" + exePath + L"\" " + args;
}

int runWithoutAdmin(const std::wstring& exePath, const std::wstring& args) {
  Request request;
  request.program = exePath;
  request.commandLine = unelevatedCommandLine(exePath, args);
  Started started = startAsUser(request);
  if (started) return 0;
  VLOG("utility::launch::runWithoutAdmin", L"%s not started: %s, error = %d", exePath.c_str(),
       started.reason.c_str(), static_cast<int>(started.error));
  // The start's error is left as the last error, so a caller seeing -1 can read it with
  // GetLastError.
  SetLastError(started.error);
  return -1;
}

}  // namespace launch
}  // namespace utility
