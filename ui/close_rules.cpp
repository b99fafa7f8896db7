/*
 * Picks what closing does in each phase: a finished run is checked first, then a full bar, then
 * whether install was clicked. Also builds the cancel detail string.
 */
#include "ui/close_rules.h"

#include "common/text.h"

namespace ui {

CloseCase closeCaseFor(int progressPercent, uint32_t installClickTick, bool runOver) {
  if (runOver) return CloseCase::kRunOver;
  // A full bar wins over the click tick, so 100 with tick 0 still counts as the installer running.
  if (progressPercent == 100) return CloseCase::kInstallerRunning;
  if (installClickTick == 0) return CloseCase::kNothingStarted;
  return CloseCase::kDownloading;
}

std::wstring cancelDetailText(int progressPercent, unsigned seconds, bool usingSpareUrl, bool usingWinInet) {
  return common::decimal(progressPercent) + L"_" + common::decimal(seconds) + (usingSpareUrl ? L"_res" : L"_aws") +
         (usingWinInet ? L"_IE" : L"_Curl");
}

}  // namespace ui
