// Taskbar button decisions of the main window.
#include "ui/taskbar_progress.h"

namespace ui {
namespace {

TaskbarButtonFactory& factory() {
  static TaskbarButtonFactory f;
  return f;
}

bool showsValue(fw::TaskbarProgress s) {
  return s == fw::TaskbarProgress::kNormal || s == fw::TaskbarProgress::kPaused || s == fw::TaskbarProgress::kError;
}

}  // namespace

fw::TaskbarProgress TaskbarMirror::wanted() const {
  if (failed_) return fw::TaskbarProgress::kError;
  if (paused_) return fw::TaskbarProgress::kPaused;
  if (phase_ == kWaiting) return fw::TaskbarProgress::kIndeterminate;
  if (phase_ == kRunning) return fw::TaskbarProgress::kNormal;
  return fw::TaskbarProgress::kNone;
}

void TaskbarMirror::apply() {
  if (!created_) return;
  fw::TaskbarProgress state = wanted();
  if (state != shownState_) {
    button_->setProgressState(state);
    shownState_ = state;
    if (!showsValue(state)) shownValue_ = -1;  // a value set later must be sent again
  }
  // A value sent in the indeterminate state would switch the button back to normal.
  if (showsValue(state) && value_ != shownValue_) {
    button_->setProgressValue(value_, 100);
    shownValue_ = value_;
  }
}

void TaskbarMirror::buttonCreated() {
  button_->buttonCreated();
  created_ = true;
  shownState_ = fw::TaskbarProgress::kNone;
  shownValue_ = -1;
  if (wanted() == fw::TaskbarProgress::kNone) return;  // a new button shows no progress already
  apply();
}

void TaskbarMirror::waitingForDocument() {
  phase_ = kWaiting;
  failed_ = false;
  apply();
}

void TaskbarMirror::checkingPackage() {
  // No known end, and not the full bar of a finished download: the check may still refuse it.
  phase_ = kWaiting;
  apply();
}

void TaskbarMirror::barValue(int value) {
  value_ = value < 0 ? 0 : value > 100 ? 100 : value;
  phase_ = kRunning;
  apply();
}

void TaskbarMirror::downloadErrorBoxOpen(bool open) {
  paused_ = open;
  apply();
}

void TaskbarMirror::failed() {
  failed_ = true;
  apply();
}

void TaskbarMirror::boxNeedsUser(bool inFront) {
  if (!inFront) button_->flash();
}

void setTaskbarButtonFactory(TaskbarButtonFactory f) { factory() = std::move(f); }

std::unique_ptr<fw::ITaskbarButton> makeTaskbarButton(HWND hwnd) {
  if (factory()) return factory()(hwnd);
  return std::unique_ptr<fw::ITaskbarButton>(new fw::WindowsTaskbarButton(hwnd));
}

}  // namespace ui
