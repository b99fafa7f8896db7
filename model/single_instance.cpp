// One downloader per log-on session: the first copy holds the single-instance lock; a later copy asks
// the first one, through its IPC window, to bring its main window up, and ends. UI thread, first step
// of start-up.
#include "common/log.h"
#include "model/downloader_model.h"
#include "utility/window_ipc.h"

namespace {
// How long a later copy waits for the first one to show its IPC window (made after its main window) or
// to give up the lock (the first step of its shutdown), before it ends without a window.
const DWORD kWaitForTheFirstMs = 15000;
const DWORD kPollMs = 100;
}  // namespace

bool DownloaderModel::popupExistPwnd() {
  const char* const fn = "DownloaderModel::popupExistPwnd";
  const DWORD begin = GetTickCount();
  for (;;) {
    if (instanceLock.claim(utility::kWindowIpcClassName) == utility::InstanceLock::Claim::kTaken) {
      VLOG(fn, L"wnd not exist");
      return false;
    }
    if (HWND window = utility::InstanceLock::findHolderWindow(utility::kWindowIpcClassName,
                                                              utility::kWindowIpcClassName)) {
      PostMessageW(window, utility::kIpcShowMainWindow, 0, 0);
      VLOG(fn, L"wnd exist");
      return true;
    }
    // The first copy is still starting (its IPC window comes after its main window) or ending (it has
    // given up its window and is giving up the lock): either ends soon.
    if (GetTickCount() - begin >= kWaitForTheFirstMs) {
      VLOG(fn, L"wnd exist, but no window of it appeared within %u ms", static_cast<unsigned>(kWaitForTheFirstMs));
      return true;
    }
    Sleep(kPollMs);
  }
}

void DownloaderModel::releaseInstanceMutex() { instanceLock.release(); }
