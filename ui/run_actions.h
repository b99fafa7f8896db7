// The actions of the installer's windows that reach outside them: model operations, disk questions,
// the browser and the end of the run. The defaults call the real thing; tests replace them to drive
// the windows without network, installer or browser. UI thread only.
#pragma once
#include <functional>
#include <string>

namespace ui {

struct RunActions {
  std::function<void(bool resume)> startDownloadPlayer;  // model: package download
  std::function<void()> startInstall;                    // model: install task
  // Starting the emulator as the desktop user; false when it could not be started that way (it is
  // then not started at all).
  std::function<bool()> launchPlayer;                    // model: start the emulator
  std::function<bool(const std::wstring& args)> runPlayer;
  std::function<bool(const std::wstring& folder, const std::wstring& lastPackage)> launchGameEmulator;
  std::function<void(const std::wstring& url)> openUrl;  // default browser
  std::function<void()> quit;                            // PostQuitMessage(0); the run has ended
  // Disk questions of the install-path page.
  std::function<bool(const std::wstring& path)> isValidInstallPath;
  std::function<double(const std::wstring& path)> freeSpaceMb;
  std::function<double(const std::wstring& path)> usableFreeSpaceMb;
  std::function<bool(const std::wstring& drive)> isSsdDrive;
  std::function<bool(const std::wstring& path)> fileExists;
};

// The actions in use.
RunActions& runActions();
// Replaces the actions (empty members keep their defaults); resetRunActions restores all defaults.
void setRunActions(const RunActions& actions);
void resetRunActions();

// True once the program's own quit action ran: the run has ended, though the message loop may still
// serve what is queued before the quit. UI thread.
bool runEnded();

}  // namespace ui
