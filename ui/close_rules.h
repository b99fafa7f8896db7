// What the close button of the main window does in each phase of a run, and the detail text of a
// cancelled download. Pure functions; any thread.
#pragma once
#include <cstdint>
#include <string>

namespace ui {

enum class CloseCase {
  kInstallerRunning,  // the installer (or the game installation) runs: only a notice, the window stays
  kNothingStarted,    // the install button was not accepted yet: exit confirmation
  kDownloading,       // the package download runs: slow-download box whose buttons end the run
  kRunOver,           // the install's result has arrived and nothing runs any more: the run ends
};

// `runOver`: the install failed (its result arrived), or the finish page is shown. Every way of
// closing follows this: the close button, Esc, WM_CLOSE (Alt+F4) and each box button that ends the run.
CloseCase closeCaseFor(int progressPercent, uint32_t installClickTick, bool runOver = false);

// "<percent>_<seconds>_res|aws_IE|Curl", e.g. "37_125_res_Curl".
std::wstring cancelDetailText(int progressPercent, unsigned seconds, bool usingSpareUrl, bool usingWinInet);

}  // namespace ui
