#include "model/downloader_model.h"

#include "common/log.h"
#include "config/config_imp.h"
#include "config/language.h"
#include "model/package_to_run.h"
#include "report/vt_reporter.h"

namespace {
DownloaderModel* g_model = nullptr;
}

DownloaderModel* DownloaderModel::instance() {
  if (!g_model) g_model = new DownloaderModel();
  return g_model;
}

void DownloaderModel::destroyInstance() {
  DownloaderModel* model = g_model;
  g_model = nullptr;
  if (!model) return;
  if (!model->closed_) model->close();
  delete model;
}

// The dispatcher keeps a cancelled key cancelled for good: every model takes a key no earlier model had.
DownloaderModel::DownloaderModel() : ownerKey_(UiDispatcher::newOwnerKey()) {}

DownloaderModel::~DownloaderModel() = default;

void DownloaderModel::close() {
  startWaitTimer.stop();
  releaseInstanceMutex();
  // Every worker is asked first, so that all of them wind down at once; a stop request closes the
  // handles of the transfer each one is in. The joins then rarely wait, and termination stays the last
  // resort for a worker that did not stop in time.
  urlThread.requestStop();
  downloadThread.requestStop();
  urlDownloader.abortTransfer();
  customerDownloader.abortTransfer();
  packageDownloader.abortTransfer();
  urlThread.stop(1000);
  downloadThread.stop(1000);
  packageDownloader.reset();
  packageToRun.reset();  // a package that was not started leaves nothing behind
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
