// The application object: brings the system up (entrance), runs nothing itself, and tears it down
// in order (shutdown). One instance, a local of wWinMain. UI thread only.
#pragma once
#include <windows.h>

#include <string>

class DownloadImpl {
 public:
  DownloadImpl() = default;
  DownloadImpl(const DownloadImpl&) = delete;
  DownloadImpl& operator=(const DownloadImpl&) = delete;

  // False when another instance already runs and this process must end.
  bool entrance(HINSTANCE instance, const wchar_t* commandLine);
  void showMainFrame();
  void shutdown();

 private:
  HWND mainWindow_ = nullptr;
};
