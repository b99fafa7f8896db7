#include "app/download_impl.h"


#include "app/start_up_resources.h"
#include "common/log.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "model/install_player_ipc.h"
#include "net/curl_global.h"
#include "net/system_proxy.h"
#include "report/vt_reporter.h"
#include "ui/run_actions.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

bool DownloadImpl::entrance(HINSTANCE instance, const wchar_t* commandLine) {
  DownloaderModel* model = DownloaderModel::instance();
  if (model->popupExistPwnd()) {
    VLOG("DownloadImpl::entrance", L"It's exist");
    return false;
  }
  VLOG("DownloadImpl::entrance", L"path %s", utility::ufile::moduleDir().c_str());
  net::dropEnvironmentProxies();
  net::curlGlobalInit();
  startedUp_ = true;
  model->init(commandLine);
  model->hInstance = instance;

  font_ = app::loadStartUpResources(instance, model);

  showMainFrame();
  if (!mainFrame.exists()) {
    reportNoMainWindow();
    return false;
  }
  ipc.create(utility::kWindowIpcClassName, this);

  model->trackEvent(L"download_run", model->getOpenId());
  eventSink().addEvent(L"run_downloader", {});
  return true;
}

void DownloadImpl::reportNoMainWindow() {
  VLOG("DownloadImpl::entrance", L"main window could not be created, the run ends");
  // Without a window this process serves nobody: a new start must not be sent to it.
  DownloaderModel::instance()->releaseInstanceMutex();
  // A plain system box: the skin may be what failed, so neither skinned boxes nor its texts are used.
  MessageBoxW(nullptr, L"The installer window could not be opened. Please download the installer again.",
              L"Veltro", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void DownloadImpl::showMainFrame() {
  VLOG("DownloadImpl::showMainFrame", L"create main");
  HWND window = mainFrame.ensureCreated(DownloaderModel::instance()->hInstance, utility::usystem::isVistaOrLater());
  if (!window) return;
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  utility::usystem::bringToFront(window);
  checkOperatingSystem();
}

void DownloadImpl::checkOperatingSystem() {
  DownloaderModel* model = DownloaderModel::instance();
  if (!utility::usystem::isVistaOrLater()) {
    // Queued before the box: its button closes the main window, whose teardown destroys the model
    // while the box is still being dismissed. What is queued goes out when the run ends.
    eventSink().addEvent(L"cancel_download", {EventField::textField("ext_field", L"xp")});
    model->trackEvent(L"download_xp", model->getOpenId());
    mainFrame.showUnsupportedSystemNotice();
    return;
  }
  if (utility::usystem::is64BitSystem()) return;
  VLOG("DownloadImpl::showMainFrame", L"32 system!!!");
  // Only the 64-bit edition and edition 9 change; after the first switch nothing is left to switch.
  if (!model->switchToPlayer4()) return;
  mainFrame.refreshPathAndLogo();
  eventSink().addEvent(L"cancel_download", {EventField::textField("ext_field", L"system32")});
  model->trackEvent(L"download_system32", model->getOpenId());
}

LRESULT DownloadImpl::onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (handleWindowIpcMessage(msg, wParam, lParam)) {
    case IpcAction::ShowMainFrame:
      // A run that has ended behind its hidden window would show it for a moment and go: the second
      // start then waits for the lock (given up first in shutdown) and runs as the first copy.
      if (ui::runEnded()) {
        VLOG("DownloadImpl::onHandleWindowIPC", L"the run has ended: the new start runs by itself");
        return utility::kIpcAnswerEnding;
      }
      showMainFrame();
      return utility::kIpcAnswerShown;
    case IpcAction::ShowInstallErrorBox:
      mainFrame.showInstallErrorBox();
      break;
    case IpcAction::None:
      break;
  }
  return 0;
}

int DownloadImpl::hostLookupsLeftRunning() { return net::curlLookupsLeftRunning(); }

void DownloadImpl::shutdown() {
  // First of all a new start may run: the message loop has ended, so this process answers no second
  // start any more, and the reporter's last upload below may take seconds. The window goes before the
  // lock, so a second start that finds the lock still taken waits for it rather than posting here.
  ipc.destroy();
  if (DownloaderModel* model = DownloaderModel::existing()) model->releaseInstanceMutex();
  // The quit message may come while the window is only hidden; a destroyed window is not touched.
  mainFrame.hideIfAlive();
  // Closes and destroys the model (unless the main window's teardown already did) before the
  // reporter's last upload, which may take seconds: the user has ended the run, so the download stops
  // now rather than going on to its end (and its success events) behind a hidden window, and its
  // package folder is let go before a new start, which may already run, looks for it to continue.
  // What the workers report as they wind down is still in that last upload.
  DownloaderModel::destroyInstance();
  VTReporter::instance().shutdown();
  // A worker left running may still be inside libcurl: the clean-up is then left to the process's end.
  net::curlGlobalCleanupIfIdle();
}
