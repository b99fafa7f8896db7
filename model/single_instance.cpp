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
// How long a later copy waits for the first one to answer its request to show its window.
const UINT kAnswerWaitMs = 5000;
}  // namespace

bool DownloaderModel::popupExistPwnd() {
  const char* const fn = "DownloaderModel::popupExistPwnd";
  const DWORD begin = GetTickCount();
  bool toldEnding = false;
  for (;;) {
    if (instanceLock.claim(utility::kWindowIpcClassName) == utility::InstanceLock::Claim::kTaken) {
      VLOG(fn, L"wnd not exist");
      return false;
    }
    if (HWND window = utility::InstanceLock::findHolderWindow(utility::kWindowIpcClassName,
                                                              utility::kWindowIpcClassName)) {
      // Sent, not posted: a copy whose run has just ended (its window hidden, its quit on the way)
      // would take a posted request and show its window only to tear it down, and this start would be
      // lost. It answers that it ends instead, and this start waits for its lock. A window that goes
      // before it answers is looked for again; one that does not answer in time is taken as shown.
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(window, utility::kIpcShowMainWindow, 0, 0, SMTO_NORMAL, kAnswerWaitMs, &answer) ||
          GetLastError() == ERROR_TIMEOUT) {
        if (static_cast<LRESULT>(answer) != utility::kIpcAnswerEnding) {
          VLOG(fn, L"wnd exist");
          return true;
        }
        if (!toldEnding) VLOG(fn, L"the running copy is ending: waiting for it to let go of the lock");
        toldEnding = true;
      }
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
