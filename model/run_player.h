// Decisions behind starting the installed emulator and stopping its processes; the model's
// runPlayer/launchPlayer (UI thread) and stopEmulatorProcesses (install task) use them. Any thread.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// The emulator's main executable in the install folder.
extern const wchar_t kEmulatorExe[];

// The image names ended before an install, in order: the emulator main program, the two multi-instance
// managers and the crash reporter.
extern const wchar_t* const kEmulatorImages[4];
// The image names ended before an install, in order, that appear (exactly) in `running`.
std::vector<std::wstring> emulatorImagesToStop(const std::map<std::wstring, DWORD>& running);
// The argument string of launchPlayer: empty, or "downloadpackage=<p>|package=<p>".
std::wstring launchArguments(const std::wstring& packageName);
// `folder` + "\" + `name`, without doubling a separator that `folder` already ends with.
std::wstring joinInstallPath(const std::wstring& folder, const std::wstring& name);
