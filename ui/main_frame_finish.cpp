// Main window: the outcome of the download and the installation, and the game packages.
#include "common/log.h"
#include "common/text.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "net/curl_downloader.h"
#include "resources/text_table.h"
#include "ui/finish_rules.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/controls.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/run_actions.h"
#include "utility/disk.h"
#include "utility/process.h"
#include "utility/ufile.h"

namespace {

std::wstring T(const wchar_t* id) { return resources::textOrId(id); }

const unsigned kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;

}  // namespace

void CMainFrame::onDownloadSucceeded() {
  setText(L"loadingprogresslabel", T(L"Label_installing_waiting"));
  setVisible(L"downloadProgressLabel", false);
  installTimer.stop();
  progressPercent = 100;
  ui::runActions().startInstall();
  installTick = 0;
  installTimer.start(1500, makeRunable([this] { onInstallTimer(); }));
}

void CMainFrame::onDownloadFailed(int64_t bytesKept) {
  if (bytesKept != 0) {
    showDownloadErrorBox();
    return;
  }
  msg::MessageButton yes{T(L"Yes"),
                         [] {
                           ui::runActions().openUrl(DownloaderModel::instance()->playerUrl);
                           ui::runActions().quit();
                         },
                         true};
  msg::MessageButton no{T(L"No"), [] { ui::runActions().quit(); }, false};
  msg::showNoticeQuestion(hwnd(), T(L"MSGBox_noice"), T(L"download_error_tip2"), yes, no);
}

void CMainFrame::onInstallFinished(bool success) {
  installTimer.stop();
  if (!success) {
    showInstallErrorBox();
    return;
  }
  setBar(L"installprogressbar", 100);
  DownloaderModel* model = DownloaderModel::instance();
  GameList games = model->gameList;
  ui::FinishPlan plan = ui::planAfterInstall(games, model->playerExists, ConfigImp::instance()->getHomePage2());
  switch (plan.kind) {
    case ui::FinishPlan::kLaunchPlayer:
      if (plan.openJumpPage) {
        ui::runActions().openUrl(ConfigImp::instance()->getHomePage2());
        eventSink().addEvent(L"jump_to_web", {});
      }
      ui::runActions().launchPlayer();
      ui::runActions().quit();
      return;
    case ui::FinishPlan::kRunPlayerAndQuit:
      ui::runActions().runPlayer(plan.runArguments);
      ui::runActions().quit();
      return;
    case ui::FinishPlan::kDownloadGames:
      selectPage(3);
      setText(L"apkinstallprogresslabel", T(L"progress_downloading_label") + L" " + games.front().name);
      currentGameName = games.front().name;
      startGamePage();
      return;
  }
}

void CMainFrame::startGamePage() {
  apkWorker.stop(0);  // releases a finished earlier run; the worker runs once per process in practice
  apkWorker.start(new MemberFuncRunable<CMainFrame>(this, &CMainFrame::_threadDownloadApk));
}

void CMainFrame::onApkLaunch(const std::wstring& lastPackage) {
  std::wstring folder = DownloaderModel::instance()->installPath;
  utility::process::shell(folder + L"\\zozorede.exe", L"package=" + lastPackage, true, false);
  endRunHidden();
}

// Game worker: downloads every game of the list with its OBB file and icon, then installs them into
// the emulator with the console tool and starts the emulator on the last one. Touches no control:
// everything visible goes through posts under the window's owner key.
void CMainFrame::_threadDownloadApk() {
  UiDispatcher& dispatcher = UiDispatcher::instance();
  const UiDispatcher::OwnerKey key = ownerKey_;
  CMainFrame* self = this;
  DownloaderModel* model = DownloaderModel::instance();
  GameList games = model->gameList;
  const std::wstring folder = model->installPath;
  dispatcher.post(key, makeRunable([self] { self->currentGameIndex = 0; }));
  std::wstring resolution;
  for (const GameEntry& e : games) {
    if (apkWorker.isStopRequested()) return;
    dispatcher.post(key, makeRunable([self, name = e.name] {
      self->currentGameIndex += 1;
      self->currentGameName = name;
    }));
    const std::wstring obbFile = folder + L"\\" + e.packageName + L".obb";
    if (!e.obbUrl.empty()) {
      utility::ufile::removeFile(obbFile + L".tmp");
      bool ok = apkDownloader.download2file(e.obbUrl, obbFile + L".tmp", this, false) ||
                apkDownloader.download2file(e.obbUrl, obbFile + L".tmp", this, false);
      if (ok) utility::ufile::moveFile(obbFile + L".tmp", obbFile, kMoveFlags);
    }
    if (!e.iconUrl.empty()) {
      const std::wstring iconFile = folder + L"\\" + e.packageName + L".ico";
      for (int attempt = 0; attempt < 3; ++attempt) {
        utility::CHttpDownloader iconDownloader;
        if (iconDownloader.download2file(e.iconUrl, iconFile, nullptr, false)) break;
        Sleep(20);
      }
    }
    if (!e.resolution.empty()) resolution = e.resolution;
    const std::wstring apkFile = folder + L"\\" + e.name + (e.isXapk ? L".xapk" : L".apk");
    utility::ufile::removeFile(apkFile + L".tmp");
    bool ok = apkDownloader.download2file(e.apkUrl, apkFile + L".tmp", this, false);
    if (!ok && !apkWorker.isStopRequested()) {
      VTCurlDownloader curl;
      ok = curl.downloadFile(common::toAnsi(apkFile + L".tmp"), common::toAnsi(e.apkUrl), [&dispatcher, key, self](int p) {
        dispatcher.post(key, makeRunable([self, p] { self->setBar(L"apkinstallprogressbar", p); }));
      });
    }
    if (ok) utility::ufile::moveFile(apkFile + L".tmp", apkFile, kMoveFlags);
  }
  const std::wstring console = folder + L"\\vedovured.exe";
  if (!resolution.empty()) {
    VLOG("CMainFrame::_threadDownloadApk", L"setup resolution %s", resolution.c_str());
    utility::process::execute(console, L"modify --index 0 --resolution " + resolution, false, 0);
  }
  dispatcher.post(key, makeRunable([self] { self->onApkInstallStart(); }));
  Sleep(500);
  std::wstring lastPackage;
  for (const GameEntry& e : games) {
    if (apkWorker.isStopRequested()) return;
    const std::wstring iconFile = folder + L"\\" + e.packageName + L".ico";
    if (utility::ufile::fileExists(iconFile)) {
      VLOG("CMainFrame::_threadDownloadApk", L"create short cut %s", e.name.c_str());
      helper::disk::createShortcut(e.name, iconFile, folder, folder + L"\\zozorede.exe", L"package=" + e.packageName);
    }
    const std::wstring apkFile = folder + L"\\" + e.name + (e.isXapk ? L".xapk" : L".apk");
    std::wstring command = L"installapk --index 0 --packagename " + e.packageName + L" --filename \"" + apkFile + L"\"";
    if (!e.obbUrl.empty()) {
      command += L" --packagename " + e.packageName + L" --fileobb \"" + folder + L"\\" + e.packageName + L".obb\"";
    }
    command += L" --wait --hide";
    lastPackage = e.packageName;
    utility::process::execute(console, command, false, 120000);
  }
  dispatcher.post(key, makeRunable([self, lastPackage] { self->onApkLaunch(lastPackage); }));
}
