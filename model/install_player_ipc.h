// What the application does with a message that reached its IPC window: the install outcome events,
// and which window action follows. UI thread (called from DownloadImpl::onHandleWindowIPC).
#pragma once
#include <windows.h>

enum class IpcAction {
  None,
  ShowMainFrame,        // 11123: create if needed, show, restore and raise the main window
  ShowInstallErrorBox,  // 11124: the main window's install-error box
};

// Logs the message, raises the events of 11124/11125 (11125 also wakes the reporter) and returns the
// window action for the caller to perform.
IpcAction handleWindowIpcMessage(UINT msg, WPARAM wParam, LPARAM lParam);
