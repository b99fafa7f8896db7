// Main window: the outcome of the download and the installation, and the game packages.
#include "common/log.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "resources/text_table.h"
#include "ui/finish_rules.h"
#include "ui/fixed_boxes.h"
#include "ui/game_package_rules.h"
#include "ui/game_packages.h"
#include "ui/framework/controls.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/run_actions.h"

namespace {

std::wstring T(const wchar_t* id) { return resources::textOrId(id); }

}  // namespace

void CMainFrame::onDownloadSucceeded() {
  setText(L"loadingprogresslabel", T(L"Label_installing_waiting"));
  setVisible(L"downloadProgressLabel", false);
  installTimer.stop();
  progressPercent = 100;
  ui::runActions().startInstall();
  installTick = 0;
  installTimer.start(1500, [this] { onInstallTimer(); });
}

void CMainFrame::onDownloadFailed(int64_t bytesKept) {
  if (bytesKept != 0) {
    showDownloadErrorBox();
    return;
  }
  // Each button asks the present phase before it ends the run (a retry may have moved it on).
  msg::MessageButton yes{T(L"Yes"),
                         [] {
                           CMainFrame* frame = CMainFrame::current();
                           if (frame && !frame->mayEndRun()) return;
                           ui::runActions().openUrl(DownloaderModel::instance()->playerUrl);
                           ui::runActions().quit();
                         },
                         true};
  msg::MessageButton no{T(L"No"),
                        [] {
                          CMainFrame* frame = CMainFrame::current();
                          if (!frame || frame->mayEndRun()) ui::runActions().quit();
                        },
                        false};
  if (taskbar_) taskbar_->failed();
  boxNeedsUser([&] { msg::showNoticeQuestion(hwnd(), T(L"MSGBox_noice"), T(L"download_error_tip2"), yes, no); });
}

void CMainFrame::onInstallFinished(bool success) {
  installTimer.stop();
  // From here the close rules no longer say "the installer runs": after a failure closing ends the run.
  installFailed = !success;
  if (!success) {
    showInstallErrorBox();
    return;
  }
  setBar(L"installprogressbar", 100);
  DownloaderModel* model = DownloaderModel::instance();
  // Game fields reach the emulator's and the console tool's command lines: what fails the check is
  // dropped here, once, for the plan and the game page alike.
  std::vector<std::wstring> problems;
  GameList games = ui::games::usableGames(model->gameList, problems);
  for (const std::wstring& problem : problems) VLOG("CMainFrame::onInstallFinished", L"%s", problem.c_str());
  ui::FinishPlan plan = ui::planAfterInstall(games, model->playerExists, ConfigImp::instance()->getHomePage2());
  switch (plan.kind) {
    case ui::FinishPlan::kLaunchPlayer:
      if (plan.openJumpPage) {
        ui::runActions().openUrl(ConfigImp::instance()->getHomePage2());
        eventSink().addEvent(L"jump_to_web", {});
      }
      if (!ui::runActions().launchPlayer()) return showStartFromShortcut();
      ui::runActions().quit();
      return;
    case ui::FinishPlan::kRunPlayerAndQuit:
      if (!ui::runActions().runPlayer(plan.runArguments)) return showStartFromShortcut();
      ui::runActions().quit();
      return;
    case ui::FinishPlan::kDownloadGames:
      selectPage(3);
      setText(L"apkinstallprogresslabel", T(L"progress_downloading_label") + L" " + games.front().name);
      currentGameName = games.front().name;
      startGamePage(games);
      return;
  }
}

void CMainFrame::startGamePage(const GameList& games) {
  // The worker gets its inputs here, on the UI thread: it never reads the model itself.
  gameJobGames_ = games;
  gameJobFolder_ = DownloaderModel::instance()->installPath;
  apkWorker.stop(0);  // releases a finished earlier run; the worker runs once per process in practice
  // A game worker that fails by an exception still ends the run with the emulator started.
  CMainFrame* self = this;
  apkWorker.start([self](const utility::StopToken&) { self->_threadDownloadApk(); }, [self] {
    UiDispatcher::instance().post(self->ownerKey_, [self] { self->onApkLaunch(L""); });
  });
}

void CMainFrame::onApkLaunch(const std::wstring& lastPackage) {
  if (!ui::runActions().launchGameEmulator(gameJobFolder_, lastPackage)) return showStartFromShortcut();
  endRunHidden();
}

// The emulator could not be started as the desktop user, and is never started elevated instead: the
// finish page says how to start it, and the window stays until the user closes it.
void CMainFrame::showStartFromShortcut() {
  finishPageShown = true;
  selectPage(4);
  setVisible(L"tastenowbtn", false);
  setText(L"startFromShortcutLabel", T(L"Label_start_from_shortcut"));
  setVisible(L"startFromShortcutLabel", true);
  setVisible(L"finishclosebtn", true);
}

// Game worker (apkWorker): downloads and installs the games; everything visible goes through posts
// under the window's owner key, which the teardown cancels.
void CMainFrame::_threadDownloadApk() {
  CMainFrame* self = this;
  ui::games::GamePageHandlers handlers;
  handlers.started = [self](int count) {
    self->currentGameIndex = 0;
    self->currentGameCount = count;
  };
  handlers.nextGame = [self](const std::wstring& name) {
    self->currentGameIndex += 1;
    self->currentGameName = name;
  };
  handlers.curlPercent = [self](int percent) { self->setBar(L"apkinstallprogressbar", percent); };
  handlers.installationStart = [self] { self->onApkInstallStart(); };
  handlers.launch = [self](const std::wstring& lastPackage) { self->onApkLaunch(lastPackage); };
  ui::games::DispatcherGamePagePosts posts(ownerKey_, handlers);
  ui::games::GamePackageJob job;
  job.games = gameJobGames_;
  job.folder = gameJobFolder_;
  job.downloader = &apkDownloader;
  job.progress = this;
  job.posts = &posts;
  job.stopRequested = [this] { return apkWorker.isStopRequested(); };
  ui::games::runGamePackages(job);
}
