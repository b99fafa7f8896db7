// Window base: class registration, the window procedure, layout building and default notifications.
#include "ui/framework/window_base.h"

#include <vector>

#include "common/log.h"
#include "ui/framework/control.h"
#include "ui/framework/dpi.h"
#include "ui/framework/layout_loader.h"

namespace fw {
namespace {

std::vector<WindowBase*>& liveWindows() {
  static std::vector<WindowBase*> windows;
  return windows;
}

}  // namespace

WindowBase::WindowBase() { liveWindows().push_back(this); }

WindowBase::~WindowBase() {
  auto& all = liveWindows();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (*it == this) { all.erase(it); break; }
  }
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

HWND WindowBase::create(HWND owner, const wchar_t* windowName, DWORD style, DWORD exStyle) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExW(instance, windowClassName(), &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle();
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = windowClassName();
    if (!RegisterClassExW(&wc)) {
      VLOG("fw::WindowBase::create", L"RegisterClassEx %s failed: %u", windowClassName(), GetLastError());
      return nullptr;
    }
  }
  creating_ = true;
  HWND hwnd = CreateWindowExW(exStyle, windowClassName(), windowName ? windowName : L"", style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, this);
  creating_ = false;
  if (!hwnd) {
    // A failed WM_CREATE destroys the window before CreateWindowEx returns; drop what the layout
    // built so that a later create() starts clean.
    hwnd_ = nullptr;
    manager_.setRoot(nullptr);
  }
  if (!hwnd) VLOG("fw::WindowBase::create", L"CreateWindowEx %s failed: %u", windowClassName(), GetLastError());
  return hwnd;
}

WindowBase* WindowBase::fromHwnd(HWND hwnd) {
  for (WindowBase* w : liveWindows()) {
    if (hwnd && w->hwnd_ == hwnd) return w;
  }
  return nullptr;
}

bool WindowBase::buildLayout() {
  manager_.init(hwnd_, this);
  // A box is drawn at its owner's DPI (it opens over the owner, on the owner's monitor).
  if (HWND owner = GetWindow(hwnd_, GW_OWNER)) {
    WindowBase* framework = fromHwnd(owner);
    manager_.setDpi(framework ? framework->manager_.dpi() : windowDpi(owner));
  }
  LayoutResult layout = loadLayout(skinFolder(), skinFile(), &manager_);
  if (!layout.root) {
    VLOG("fw::WindowBase::buildLayout", L"no layout from %s", skinFile().c_str());
    return false;
  }
  manager_.setRoot(layout.root);
  applyLayoutSize();
  return true;
}

void WindowBase::applyLayoutSize() {
  if (manager_.initSize.cx > 0) {
    SetWindowPos(hwnd_, nullptr, 0, 0, manager_.scale(manager_.initSize.cx), manager_.scale(manager_.initSize.cy),
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

bool WindowBase::applyDpi(int dpi, const RECT* suggested) {
  if (!hwnd_ || !manager_.setDpi(dpi)) return false;
  if (suggested) {
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    applyLayoutSize();
  }
  manager_.updateLayout();
  const std::vector<WindowBase*> windows = liveWindows();  // a copy: the walk must not depend on the list
  for (WindowBase* box : windows) {
    if (box == this || !box->hwnd_ || GetWindow(box->hwnd_, GW_OWNER) != hwnd_) continue;
    if (box->applyDpi(manager_.dpi(), nullptr)) box->centerWindow();
  }
  return true;
}

void WindowBase::centerWindow() {
  RECT self, area;
  GetWindowRect(hwnd_, &self);
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  MONITORINFO monitor = {sizeof(monitor), {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    area = monitor.rcWork;
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  int w = self.right - self.left, h = self.bottom - self.top;
  int x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowBase::showWindow(bool show, bool takeFocus) {
  if (!hwnd_) return;
  ShowWindow(hwnd_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void WindowBase::close(UINT result) {
  if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, result, 0);
}

void WindowBase::bind(const std::wstring& type, const std::wstring& name, Handler handler) {
  handlers_[{type, name}] = std::move(handler);
}

void WindowBase::notify(Notify& n) {
  std::wstring name = n.sender ? n.sender->name() : std::wstring();
  auto it = handlers_.find({n.type, name});
  if (it == handlers_.end()) it = handlers_.find({n.type, std::wstring()});
  if (it != handlers_.end()) {
    Handler handler = it->second;  // a copy: the handler may rebind or destroy the window
    handler(n);
    return;
  }
  if (n.type != L"click") return;
  if (name == L"closebtn") close();
  else if (name == L"minbtn") ShowWindow(hwnd_, SW_MINIMIZE);
  else if (name == L"maxbtn") ShowWindow(hwnd_, SW_MAXIMIZE);
  else if (name == L"restorebtn") ShowWindow(hwnd_, SW_RESTORE);
}

LRESULT WindowBase::handleMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowBase::onClose(WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowBase::onDestroy(WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

void WindowBase::onFinalMessage(HWND) {}

bool WindowBase::preTranslateMessage(MSG* msg) {
  if (!msg) return false;
  for (WindowBase* w : liveWindows()) {
    if (w->hwnd_ && (msg->hwnd == w->hwnd_ || IsChild(w->hwnd_, msg->hwnd))) return w->manager_.preTranslate(*msg);
  }
  return false;
}

LRESULT CALLBACK WindowBase::windowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  WindowBase* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, w, l);
  if (self->creating_ && (msg == WM_DESTROY || msg == WM_NCDESTROY)) {
    // Creation failed (WM_CREATE refused): the window never lived, so its teardown hooks do not run
    // and the object is not deleted under create(), whose caller still owns it.
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->hwnd_ = nullptr;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }
  if (msg == WM_NCDESTROY) {
    LRESULT r = DefWindowProcW(hwnd, msg, w, l);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    // A window destroyed while create() runs never existed for its owner: create() returns null and
    // the caller, which still owns the object, deletes it. Calling onFinalMessage here would let an
    // object that deletes itself be deleted twice.
    if (!self->creating_) self->onFinalMessage(hwnd);  // may delete `self`
    return r;
  }
  return self->route(msg, w, l);
}

LRESULT WindowBase::route(UINT msg, WPARAM w, LPARAM l) {
  bool handled = false;
  LRESULT result = handleMessage(msg, w, l, handled);
  if (handled) return result;
  switch (msg) {
    case WM_DPICHANGED:
      // The window moved to a monitor of another scale (or the scale changed): Windows suggests the
      // rectangle that keeps its size in layout units. A box already laid out at that DPI (it follows
      // its owner) keeps what it has.
      applyDpi(dpiOfDpiChanged(w), reinterpret_cast<const RECT*>(l));
      return 0;
    case WM_CREATE:
      if (!buildLayout()) return -1;
      initWindow();
      manager_.sendNotify(manager_.root(), L"windowinit");
      return 0;
    case WM_CLOSE:
      result = onClose(w, l, handled);
      if (handled) return result;
      break;
    case WM_DESTROY:
      result = onDestroy(w, l, handled);
      if (handled) return result;
      break;
    default:
      break;
  }
  if (manager_.handleMessage(msg, w, l, result)) return result;
  return DefWindowProcW(hwnd_, msg, w, l);
}

}  // namespace fw
