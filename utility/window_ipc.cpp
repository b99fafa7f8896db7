/*
 * Passes window messages between processes. create registers the class and makes a hidden popup
 * window whose creation parameter is this object. windowProc stores that pointer at WM_NCCREATE
 * and later hands messages above WM_USER, and WM_COPYDATA, to handler_. open finds a window by
 * class or name, and postMessage posts to whatever window hwnd_ holds.
 */
#include "utility/window_ipc.h"

#include "common/log.h"

namespace utility {

const wchar_t kWindowIpcClassName[] = L"{2266E930-7040-4A6B-B7C8-E44663785cdd}";

// The test is strictly above WM_USER: kIpcShowMainWindow (11123) is forwarded, but WM_USER itself
// is not.
bool isForwardedIpcMessage(UINT msg) { return msg > WM_USER || msg == WM_COPYDATA; }

WindowIPC::~WindowIPC() { destroy(); }

void WindowIPC::destroy() {
  if (owned_ && hwnd_) {
    // The stored pointer is cleared before DestroyWindow, so messages sent during destruction no
    // longer reach this object. A window found by open is only forgotten, not destroyed.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  hwnd_ = nullptr;
  handler_ = nullptr;
  owned_ = false;
}

bool WindowIPC::create(const std::wstring& className, IWindowIPCHandle* handler) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSW wc;
  ZeroMemory(&wc, sizeof(wc));
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &WindowIPC::windowProc;
  wc.hInstance = module;
  wc.lpszClassName = className.c_str();
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    VLOG("utility::WindowIPC::create", L"RegisterClass failed, className:%s, error:%d",
         className.c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  HWND h = CreateWindowExW(0, className.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module,
                           this);
  if (!h) {
    VLOG("utility::WindowIPC::create", L"CreateWindow failed, className:%s, error:%d",
         className.c_str(), static_cast<int>(GetLastError()));
    hwnd_ = nullptr;
    return false;
  }
  hwnd_ = h;
  owned_ = true;
  // hwnd_ was already set at WM_NCCREATE, but handler_ stays null until here, so forwarded
  // messages that arrive during creation are answered with 0.
  handler_ = handler;
  return true;
}

bool WindowIPC::open(const std::wstring& className, const std::wstring& windowName) {
  // Cleared so that a not-found result with no error can be told apart. ERROR_FILE_NOT_FOUND is
  // also not logged.
  SetLastError(0);
  HWND h = FindWindowExW(nullptr, nullptr, className.empty() ? nullptr : className.c_str(),
                         windowName.empty() ? nullptr : windowName.c_str());
  if (!h) {
    DWORD err = GetLastError();
    if (err != 0 && err != ERROR_FILE_NOT_FOUND) {
      VLOG("utility::WindowIPC::open", L"className:%s, windowName:%s, error:%d", className.c_str(),
           windowName.c_str(), static_cast<int>(err));
    }
  }
  // An object that holds its own window keeps it, and the result still tells whether a window was
  // found.
  if (!owned_) hwnd_ = h;
  return h != nullptr;
}

bool WindowIPC::postMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd_) return false;
  return PostMessageW(hwnd_, msg, wParam, lParam) != FALSE;
}

LRESULT CALLBACK WindowIPC::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<WindowIPC*>(cs->lpCreateParams);
    if (self) self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (isForwardedIpcMessage(msg)) {
    // A message is passed on only while the stored object still holds this window and has a
    // handler. After destroy the pointer is zero, and 0 is returned.
    auto* self = reinterpret_cast<WindowIPC*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The handler's answer goes back to a sender that sent rather than posted (a second start).
    if (self && self->hwnd_ == hwnd && self->handler_) return self->handler_->onHandleWindowIPC(msg, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace utility
