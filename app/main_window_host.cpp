#include "app/main_window_host.h"

#include "ui/main_frame.h"

// The main window deletes itself after its window is gone; CMainFrame::current() is then null, so
// nothing here ever touches a destroyed window object.

HWND MainWindowHost::ensureCreated(HINSTANCE instance, bool vistaOrLater) {
  CMainFrame* frame = CMainFrame::current();
  if (!frame && !created_) {
    created_ = true;  // created once per run: after the user closed it, the run is ending
    frame = CMainFrame::createMain(instance, vistaOrLater);
  }
  return frame ? frame->hwnd() : nullptr;
}

void MainWindowHost::refreshPathAndLogo() {
  if (CMainFrame* frame = CMainFrame::current()) frame->refreshPathAndLogo();
}

void MainWindowHost::showInstallErrorBox() {
  if (CMainFrame* frame = CMainFrame::current()) frame->showInstallErrorBox();
}

void MainWindowHost::showUnsupportedSystemNotice() {
  if (CMainFrame* frame = CMainFrame::current()) frame->showUnsupportedSystemNotice();
}

bool MainWindowHost::exists() const { return CMainFrame::current() != nullptr; }

void MainWindowHost::hideIfAlive() {
  if (CMainFrame* frame = CMainFrame::current()) ShowWindow(frame->hwnd(), SW_HIDE);
}
