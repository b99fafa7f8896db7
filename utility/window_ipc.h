// Window-message channel between processes: a hidden window with a fixed class name receives
// messages above WM_USER (and WM_COPYDATA) and hands them to an IWindowIPCHandle; senders find that
// window by class name and post to it. Receiver (create, destroy): the UI thread. Sender: any thread.
#pragma once
#include <windows.h>

#include <string>

namespace utility {

// The class name shared by the receiving window, the installer package and a second instance (the
// single-instance mutex uses the same name).
extern const wchar_t kWindowIpcClassName[];

// Message numbers.
const UINT kIpcShowMainWindow = 11123;  // second instance: WPARAM 0, LPARAM 0
// What a running copy answers a second start's kIpcShowMainWindow (sent, not posted): its window is in
// front, or its run has ended (the main window hidden, the quit on its way) and the second start is to
// wait for the lock instead. Any other answer (a copy of an earlier version answers 0) counts as shown.
const LRESULT kIpcAnswerShown = 0x564C5431;
const LRESULT kIpcAnswerEnding = 0x564C5430;
const UINT kIpcInstallError = 11124;    // installer package: WPARAM = its error code
const UINT kIpcInstallSuccess = 11125;  // installer package

// True for the messages the receiving window forwards to its handler.
bool isForwardedIpcMessage(UINT msg);

class IWindowIPCHandle {
 public:
  virtual LRESULT onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~IWindowIPCHandle() = default;
};

class WindowIPC {
 public:
  WindowIPC() = default;
  // Destroys a receiving window this object created (on the thread that created it).
  ~WindowIPC();
  WindowIPC(const WindowIPC&) = delete;
  WindowIPC& operator=(const WindowIPC&) = delete;

  // Receiver: registers the class (an existing registration is reused) and creates the hidden window.
  bool create(const std::wstring& className, IWindowIPCHandle* handler);
  // Sender: finds a window by class and/or name (empty = any); true when one was found.
  bool open(const std::wstring& className, const std::wstring& windowName);
  // False when no window is held, else the result of PostMessageW.
  bool postMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void destroy();

  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);

  HWND hwnd_ = nullptr;
  IWindowIPCHandle* handler_ = nullptr;
  bool owned_ = false;
};

}  // namespace utility
