// What the main window's taskbar button shows: nothing before the install starts; the indeterminate
// state while the package address is awaited and while the complete package's signature is checked;
// the progress bar's value (0-100) in the normal state;
// paused while the download-error box waits for the user; the error state after a failure that ends
// the run. A box that needs the user flashes the button when the window is not in front. Only
// changes reach the button, and everything is replayed once the shell created it. UI thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>

#include "ui/framework/taskbar_button.h"

namespace ui {

class TaskbarMirror {
 public:
  explicit TaskbarMirror(fw::ITaskbarButton* button) : button_(button) {}

  void buttonCreated();                // the shell's "TaskbarButtonCreated"
  void waitingForDocument();           // install pressed, or the download reports "getting version info"
  void checkingPackage();              // the downloaded package's signature is being checked
  void barValue(int value);            // the progress bar moved (0-100)
  void downloadErrorBoxOpen(bool open);
  void failed();                       // a failure box that ends the run
  // A box that needs the user is about to open; `inFront` is taken before it is shown.
  void boxNeedsUser(bool inFront);

 private:
  enum Phase { kIdle, kWaiting, kRunning };
  fw::TaskbarProgress wanted() const;
  void apply();

  fw::ITaskbarButton* button_;
  bool created_ = false;
  Phase phase_ = kIdle;
  int value_ = 0;
  bool paused_ = false;
  bool failed_ = false;
  // What the button shows now (valid once created_).
  fw::TaskbarProgress shownState_ = fw::TaskbarProgress::kNone;
  int shownValue_ = -1;
};

// The button the main window uses; tests replace the factory with a recording fake (empty: the real one).
using TaskbarButtonFactory = std::function<std::unique_ptr<fw::ITaskbarButton>(HWND)>;
void setTaskbarButtonFactory(TaskbarButtonFactory factory);
std::unique_ptr<fw::ITaskbarButton> makeTaskbarButton(HWND hwnd);

}  // namespace ui
