// Holds the main window for the application object and forwards the few things the application
// asks of it (raise, refresh after the edition switch, the install-error box, the old-system notice).
// It never touches a window that has already been destroyed. UI thread only.
#pragma once
#include <windows.h>

class MainWindowHost {
 public:
  // Creates the window on first call (style by system generation); returns its handle or null.
  HWND ensureCreated(HINSTANCE instance, bool vistaOrLater);
  void refreshPathAndLogo();
  void showInstallErrorBox();
  // The one-button "not supported" box; its button closes the main window.
  void showUnsupportedSystemNotice();
  void hideIfAlive();
  // True while the main window exists.
  bool exists() const;

 private:
  bool created_ = false;
};
