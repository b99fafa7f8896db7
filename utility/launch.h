// Starting other programs: the one place that creates processes. Programs are named by full path only
// and get an explicit current folder. startAsUser runs a program as the desktop user (unelevated): with
// the token of the process that owns the desktop shell window, when that process runs the Windows
// folder's explorer.exe; when there is no such shell, nothing is started. startWithOwnToken runs it with
// this process's own (administrator) token. Any thread.
#pragma once
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace utility {
namespace launch {

// Longest command line CreateProcessWithTokenW takes, terminator included.
const size_t kMaxCommandLine = 1024;

struct Request {
  std::wstring program;      // full path ("X:\..." or "\\server\..."); never searched for
  std::wstring commandLine;  // the whole line, beginning with the quoted program
  std::wstring currentDir;   // empty: the program's own folder
  std::wstring environment;  // a whole environment block for a start with this process's token (empty:
                             // its own); a start as the desktop user always gets the user's own
  bool show = true;
  bool newConsole = false;
};

enum class Route {
  NotStarted,
  OwnToken,    // this process's token: systems without elevation (XP), or startWithOwnToken
  ShellToken,  // the desktop shell's token
};

struct Started {
  Route route = Route::NotStarted;
  common::ScopedHandle process;  // owned by the caller
  DWORD pid = 0;
  DWORD error = 0;      // last error when not started
  std::wstring reason;  // why not, for the caller's log line
  explicit operator bool() const { return route != Route::NotStarted; }
};

// The desktop shell as found through its window: the process that owns GetShellWindow(), when its
// image is the Windows folder's explorer.exe. A process merely named explorer.exe is never chosen.
struct Shell {
  HWND window = nullptr;
  DWORD pid = 0;  // 0: no usable shell (`reason` says why)
  std::wstring image;
  std::wstring reason;
};

// What the launch asks of the system. The real one calls Windows; tests give tables and record calls.
class System {
 public:
  virtual ~System() = default;
  virtual bool hasElevation() = 0;                 // Vista on; XP starts everything with its own token
  virtual std::wstring windowsFolder() = 0;        // the shared Windows folder (not a per-user one)
  virtual HWND shellWindow() = 0;
  virtual DWORD windowProcess(HWND window) = 0;    // 0 when the window is gone
  virtual std::wstring processImage(DWORD pid) = 0;  // full image path (any bitness), or empty
  // Starts `request` with a primary token duplicated from `shell`'s process. The real one opens the
  // process first and checks on that handle that it still owns the window and runs the same image, so
  // a process id that was reused meanwhile is never trusted. False with `out.error` on any failure.
  virtual bool startWithTokenOf(const Shell& shell, const Request& request, Started& out) = 0;
  virtual bool startPlain(const Request& request, Started& out) = 0;  // CreateProcessW, own token
};
System& realSystem();

// True for "X:\..." and "\\server\..." paths: CreateProcess searches for nothing else.
bool isFullPath(const std::wstring& path);
// Everything before the last "\" (the drive root keeps its "\"); empty when there is none.
std::wstring folderOf(const std::wstring& path);
// True when `image` names `windowsFolder`\explorer.exe (letter case ignored, as the file system does).
bool isShellImage(const std::wstring& image, const std::wstring& windowsFolder);

Shell findShell(System& system);
Started startAsUser(const Request& request, System& system);
Started startAsUser(const Request& request);
Started startWithOwnToken(const Request& request);

// The emulator start of the installer: `"exePath" args` (the blank is there even when args is empty)
// as the desktop user, in the emulator's folder. 0 on success, -1 with the last error set and a log line.
std::wstring unelevatedCommandLine(const std::wstring& exePath, const std::wstring& args);
int runWithoutAdmin(const std::wstring& exePath, const std::wstring& args);

}  // namespace launch
}  // namespace utility
