// The application object: brings the system up (entrance), answers the IPC window (second instance,
// installer outcome) and tears everything down in order (shutdown). One instance, a local of wWinMain.
// UI thread only.
#pragma once
#include <windows.h>

#include <string>

#include "app/main_window_host.h"
#include "common/handles.h"
#include "utility/window_ipc.h"

class DownloadImpl : public utility::IWindowIPCHandle {
 public:
  DownloadImpl() = default;
  DownloadImpl(const DownloadImpl&) = delete;
  DownloadImpl& operator=(const DownloadImpl&) = delete;

  // False when this process must end without a message loop: another instance already runs, or the
  // main window could not be built (the user was told). startedUp() then says whether shutdown is due.
  bool entrance(HINSTANCE instance, const wchar_t* commandLine);
  // True once the model and its workers were started (also when the main window then failed).
  bool startedUp() const { return startedUp_; }
  // Creates the main window on first call, raises it and applies the operating-system checks.
  void showMainFrame();
  void shutdown();
  // Host lookups that stopped libcurl transfers left running (threads of libcurl's in the system's
  // lookup): the process then ends as with a worker left running.
  static int hostLookupsLeftRunning();
  // Removes the private font registered at start-up.
  void releaseFont() { font_.reset(); }

  LRESULT onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void checkOperatingSystem();
  void reportNoMainWindow();

  utility::WindowIPC ipc;
  MainWindowHost mainFrame;
  common::ScopedFontResource font_;
  bool startedUp_ = false;
};
