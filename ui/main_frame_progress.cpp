// Main window: what the progress pages show (download, simulated installation, tips, game page).
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "resources/text_table.h"
#include "ui/framework/controls.h"
#include "ui/main_frame.h"
#include "ui/progress_rules.h"

namespace {

std::wstring T(const wchar_t* id) { return resources::textOrId(id); }

bool isArabic() { return ConfigImp::instance()->getLanguage() == L"ar"; }

// Process-wide counters: the tip index and the game installation step are never reset.
int g_tipIndex = 0;
int g_apkStep = 0;

}  // namespace

void CMainFrame::onProgressDetail(int percent, int received, int total) {
  setVisible(L"downloadProgressLabel", true);
  if (percent == -1) {
    if (taskbar_) taskbar_->waitingForDocument();
    setText(L"loadingprogresslabel", T(L"Label_getversion_info"));
    setText(L"downloadProgressLabel", L"");
    return;
  }
  uint32_t got = static_cast<uint32_t>(received), all = static_cast<uint32_t>(total);
  if (got == 0 || all == 0) return;
  bool arabic = isArabic();
  setText(L"downloadProgressLabel", ui::byteCountLabel(got, all));
  setText(L"loadingprogresslabel", ui::downloadStatusLabel(T(L"Label_downloading"), percent, got, all, arabic));
  setBar(L"installprogressbar", ui::downloadBarValue(percent, arabic));
  progressPercent = ui::reportedProgressPercent(percent);
}

void CMainFrame::onProgressPercent(int percent) {
  setVisible(L"downloadProgressLabel", false);
  bool arabic = isArabic();
  setText(L"loadingprogresslabel", ui::downloadStatusLabel(T(L"Label_downloading"), percent, 0, 0, arabic));
  setBar(L"installprogressbar", ui::downloadBarValue(percent, arabic));
  progressPercent = ui::reportedProgressPercent(percent);
}

// The whole package is there and its signature is being checked (seconds for a large one): the status
// says so, in the room the byte counts leave, and the taskbar shows work without a known end rather
// than a finished download.
void CMainFrame::onCheckingPackage() {
  setVisible(L"downloadProgressLabel", false);
  setText(L"loadingprogresslabel", T(L"Label_verifying_package"));
  if (taskbar_) taskbar_->checkingPackage();
}

void CMainFrame::onInstallTimer() { setBar(L"installprogressbar", ui::installTimerStep(installTick)); }

void CMainFrame::rotateTip() {
  setText(L"tipInstallLabel", T(ui::tipTextId(g_tipIndex)));
  g_tipIndex = (g_tipIndex + 1) % ui::kTipCount;
}

// Game download thread: at most one report a second reaches the UI, and always the last block.
bool CMainFrame::onHttpDownloadProgress(const char*, unsigned, int64_t received, int64_t total) {
  uint32_t now = GetTickCount();
  if (!ui::shouldPostApkProgress(now, lastApkProgressTick.load(), received, total)) return true;
  lastApkProgressTick = now;
  CMainFrame* self = this;
  UiDispatcher::instance().post(ownerKey_, [self, received, total] { self->onApkProgress(received, total); });
  return true;
}

void CMainFrame::onApkProgress(int64_t received, int64_t total) {
  setText(L"apkinstallprogresslabel", ui::apkProgressLabel(T(L"progress_downloading_label2"), currentGameName,
                                                           currentGameIndex, currentGameCount, received, total));
  setBar(L"apkinstallprogressbar", ui::apkBarValue(ui::apkPercent(received, total)));
}

void CMainFrame::onApkInstallStart() {
  setText(L"apkinstallprogresslabel", T(L"Label_installingapp_waiting") + L" " + currentGameName);
  apkTimerId = SetTimer(hwnd(), kApkTimerId, 500, nullptr);
}

void CMainFrame::onApkTimer() {
  bool finished = false;
  int bar = ui::apkTimerStep(g_apkStep, finished);
  if (finished && apkTimerId) {
    KillTimer(hwnd(), apkTimerId);
    apkTimerId = 0;
  }
  setBar(L"apkinstallprogressbar", bar);
}
