// The taskbar button of a top-level window: a progress state and value drawn on it (ITaskbarList3),
// and flashing it when the window needs the user while another program is in front. Behind an
// interface so windows are tested with a recording fake. UI thread only.
#pragma once
#include <windows.h>

#include <memory>

struct ITaskbarList3;

namespace fw {

enum class TaskbarProgress { kNone, kIndeterminate, kNormal, kPaused, kError };

class ITaskbarButton {
 public:
  virtual ~ITaskbarButton() = default;
  // The shell created the button (the window received taskbarButtonCreatedMessage()); progress
  // calls before it have no effect.
  virtual void buttonCreated() = 0;
  virtual void setProgressState(TaskbarProgress state) = 0;
  virtual void setProgressValue(int done, int total) = 0;
  // Whether the window, or a window it owns, is the foreground window.
  virtual bool isInFront() const = 0;
  // Flashes the button until the user brings the window to the front.
  virtual void flash() = 0;
};

// The real button of `hwnd`. When the shell offers no ITaskbarList3, or one of its calls fails, the
// progress is dropped for the rest of the run after one log line; flashing needs no shell object.
class WindowsTaskbarButton : public ITaskbarButton {
 public:
  // `shellClass` is the class that offers ITaskbarList3 (the shell's TaskbarList; tests name another).
  explicit WindowsTaskbarButton(HWND hwnd, const CLSID* shellClass = nullptr);
  ~WindowsTaskbarButton() override;
  WindowsTaskbarButton(const WindowsTaskbarButton&) = delete;
  WindowsTaskbarButton& operator=(const WindowsTaskbarButton&) = delete;

  void buttonCreated() override;
  void setProgressState(TaskbarProgress state) override;
  void setProgressValue(int done, int total) override;
  bool isInFront() const override;
  void flash() override;
  // For tests and logs: the shell object is held and every call so far succeeded.
  bool hasTaskbarList() const { return list_ != nullptr; }

 private:
  void giveUp(const wchar_t* call, HRESULT hr);
  HWND hwnd_;
  CLSID shellClass_;
  ITaskbarList3* list_ = nullptr;
  bool failed_ = false;
};

// The registered message the shell sends when the window's button exists ("TaskbarButtonCreated").
UINT taskbarButtonCreatedMessage();
// An elevated window must let the (unelevated) shell's message in; a no-op before Windows 7.
void allowTaskbarButtonCreated(HWND hwnd);

}  // namespace fw
