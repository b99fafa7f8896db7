#include "model/downloader_model.h"

#include "common/log.h"
#include "config/config_imp.h"
#include "config/language.h"
#include "model/package_file.h"
#include "model/package_to_run.h"
#include "report/vt_reporter.h"
#include "utility/thread_check.h"

namespace {
// Set and cleared on the UI thread; read by workers through existing().
std::atomic<DownloaderModel*> g_model{nullptr};
}  // namespace

DownloaderModel* DownloaderModel::instance() {
  if (DownloaderModel* model = g_model.load()) return model;
  utility::checkUiThread("DownloaderModel::instance");
  DownloaderModel* model = new DownloaderModel();
  g_model = model;
  return model;
}

DownloaderModel* DownloaderModel::existing() { return g_model.load(); }

void DownloaderModel::destroyInstance() {
  DownloaderModel* model = g_model.load();
  if (!model) return;
  // Closed first: a worker that raises an event while it winds down still finds this model.
  if (!model->closed_) model->close();
  g_model = nullptr;
  if (model->workersLeft_) {
    VLOG("DownloaderModel::destroyInstance", L"a worker still runs: the model stays until the process ends");
    return;
  }
  delete model;
}

// The dispatcher keeps a cancelled key cancelled for good: every model takes a key no earlier model had.
DownloaderModel::DownloaderModel() : ownerKey_(UiDispatcher::newOwnerKey()) {}

DownloaderModel::~DownloaderModel() = default;

void DownloaderModel::close() {
  startWaitTimer.stop();
  releaseInstanceMutex();
  // Every worker is asked first, so that all of them wind down at once; a stop request closes the
  // handles of the transfer each one is in, and ends the install task's wait for the package. The
  // joins then rarely wait. A worker that has not ended within its wait is left running, never
  // terminated, and the model is then kept (see destroyInstance).
  urlThread.requestStop();
  downloadThread.requestStop();
  installThread.requestStop();
  urlDownloader.abortTransfer();
  customerDownloader.abortTransfer();
  packageDownloader.abortTransfer();
  const bool urlJoined = urlThread.stop(1000);
  const bool downloadJoined = downloadThread.stop(1000);
  const bool installJoined = installThread.stop(1000);
  workersLeft_ = !(urlJoined && downloadJoined && installJoined);
  packageDownloader.reset();
  // A package that was not started leaves nothing behind, a partial one its resume state for a later
  // run (unless the download still runs: they are its).
  if (downloadJoined) {
    packageToRun.reset();
    packageFile.reset();
  }
  analytics.setDisabled(true);
  UiDispatcher::instance().cancel(ownerKey_);
  closed_ = true;
}

void DownloaderModel::setLanguage(const std::wstring& locale) {
  languageLocale = locale;
  languageCode = language::codeOf(locale);
}

void DownloaderModel::startPlayerUrlWorker() {
  // A worker that fails by an exception leaves the build's own package URLs in place.
  if (!urlThread.start([this](const utility::StopToken&) { _threadGetPlayerUrl(); }, [this] { playerUrlReady = true; }))
    VLOG("DownloaderModel::startPlayerUrlWorker", L"url thread not started");
}

void DownloaderModel::trackEvent(const std::wstring& name, const std::wstring& label) {
  analytics.trackEvent(name, label);
}

void DownloaderModel::trackEventNow(const std::wstring& name, const std::wstring& label) {
  analytics.trackEventNow(name, label);
}

void DownloaderModel::startReporting() {
  VTReporter::instance().init(openId, analytics.getPCID(), languageCode);
}
