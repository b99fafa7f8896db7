// One downloader per log-on session: the first copy holds a named mutex; a later copy asks the first
// one, through its IPC window, to bring its main window up, and ends. UI thread, first step of start-up.
#include "common/log.h"
#include "model/downloader_model.h"
#include "utility/usystem.h"
#include "utility/window_ipc.h"

bool DownloaderModel::popupExistPwnd() {
  HANDLE handle = utility::usystem::createNamedMutex(utility::kWindowIpcClassName, false, true);
  if (handle) {
    instanceMutex = handle;
    VLOG("DownloaderModel::popupExistPwnd", L"wnd not exist");
    return false;
  }
  // Also when the mutex could not be made at all: this copy must not run beside another one.
  utility::WindowIPC sender;
  if (sender.open(utility::kWindowIpcClassName, L"")) sender.postMessage(utility::kIpcShowMainWindow, 0, 0);
  VLOG("DownloaderModel::popupExistPwnd", L"wnd exist");
  return true;
}

void DownloaderModel::releaseInstanceMutex() {
  if (!instanceMutex) return;
  CloseHandle(instanceMutex);
  instanceMutex = nullptr;
}
