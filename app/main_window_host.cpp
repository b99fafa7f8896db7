#include "app/main_window_host.h"

#include "app/placeholder_window.h"

HWND MainWindowHost::ensureCreated(HINSTANCE instance, bool vistaOrLater) {
  (void)vistaOrLater;
  if (!window_) window_ = app::createPlaceholderWindow(instance, L"Veltro");
  return window_;
}

void MainWindowHost::refreshPathAndLogo() {}

void MainWindowHost::showInstallErrorBox() {}

void MainWindowHost::showUnsupportedSystemNotice() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

void MainWindowHost::hideIfAlive() {
  if (window_ && IsWindow(window_)) ShowWindow(window_, SW_HIDE);
}
