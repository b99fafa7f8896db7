// Base of every skinned window: creates the window from a layout, owns its paint manager, and turns
// control notifications into calls of handlers bound by (type, control name). UI thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "ui/framework/display_mode.h"
#include "ui/framework/notify.h"
#include "ui/framework/paint_manager.h"

namespace fw {

class Control;

class WindowBase : public NotifyListener {
 public:
  using Handler = std::function<void(Notify&)>;

  WindowBase();
  ~WindowBase() override;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // Registers the class (once), creates the window and builds its layout. Null on failure (also when
  // the layout cannot be built): the window never existed, onFinalMessage is not called and the
  // object still belongs to the caller.
  HWND create(HWND owner, const wchar_t* windowName, DWORD style, DWORD exStyle);
  HWND hwnd() const { return hwnd_; }
  PaintManager& paintManager() { return manager_; }

  void centerWindow();                            // over the owner, else over its monitor's work area
  void showWindow(bool show = true, bool takeFocus = true);
  void close(UINT result = IDOK);                 // posts WM_CLOSE

  Control* findControl(const std::wstring& name) const { return manager_.findControl(name); }
  template <class T>
  T* find(const std::wstring& name) const { return dynamic_cast<T*>(findControl(name)); }

  // Binds a handler to notifications of `type` from the control named `name` (empty: any sender).
  // A bound pair replaces the framework's default for it.
  void bind(const std::wstring& type, const std::wstring& name, Handler handler);

  // For the message loop: keyboard handling of every framework window. True when consumed.
  static bool preTranslateMessage(MSG* msg);

  // Lays the window out for `dpi` (WM_DPICHANGED): it takes `suggested` (screen pixels) when given,
  // else its layout size at that DPI, and the framework windows it owns (its boxes) follow: they are
  // laid out for the same DPI and centred over it again. False when that is the DPI already.
  bool applyDpi(int dpi, const RECT* suggested);

 protected:
  // Overridable steps, in the order of a window's life.
  virtual const wchar_t* windowClassName() const = 0;
  virtual UINT classStyle() const { return CS_DBLCLKS; }
  virtual std::wstring skinFolder() const { return std::wstring(); }
  virtual std::wstring skinFile() const = 0;
  virtual void initWindow() {}
  // Sees every message first; set `handled` to stop the framework's processing.
  virtual LRESULT handleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled);
  virtual LRESULT onClose(WPARAM w, LPARAM l, bool& handled);
  virtual LRESULT onDestroy(WPARAM w, LPARAM l, bool& handled);
  // After WM_NCDESTROY: the window is gone; an object created with `new` may delete itself here.
  // Neither this nor onDestroy runs when creation itself fails: create() then returns null and the
  // object still belongs to its creator.
  virtual void onFinalMessage(HWND hwnd);

  // Notifications: bound handlers first, then the defaults (closebtn, minbtn, maxbtn, restorebtn).
  void notify(Notify& n) override;

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
  static WindowBase* fromHwnd(HWND hwnd);
  void applyLayoutSize();
  LRESULT route(UINT msg, WPARAM w, LPARAM l);
  bool buildLayout();

  HWND hwnd_ = nullptr;
  bool creating_ = false;  // inside create(): a destruction now is a failed creation
  PaintManager manager_;
  std::map<std::pair<std::wstring, std::wstring>, Handler> handlers_;
};

}  // namespace fw
