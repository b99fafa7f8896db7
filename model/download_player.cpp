// The package download engine: start (UI thread), the download worker (downloadThread) running the
// four routes of the transfer chain into the one package file, and the WinINet progress of the model
// (download thread).
#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "config/config_imp.h"
#include "config/package_signers.h"
#include "model/download_player_md5.h"
#include "model/download_player_rules.h"
#include "model/downloader_model.h"
#include "model/package_file.h"
#include "model/resume_state.h"
#include "model/resume_state_io.h"
#include "model/event_sink.h"
#include "net/route_transfers.h"
#include "net/transfer_chain.h"
#include "utility/authenticode.h"
#include "utility/protected_folder.h"
#include "utility/ufile.h"

namespace {

// Timer ticks spent waiting for the server data, over the whole process.
int g_startWaitTicks = 0;

}  // namespace

void DownloaderModel::startDownloadPlayer(bool resume) {
  const char* const fn = "DownloaderModel::startDownloadPlayer";
  if (!playerUrlReady) {
    common::log(fn, __LINE__, L"start downloader. bug getting player url");
    DownloaderModel* model = this;
    startWaitTimer.stop();
    startWaitTimer.start(1000, [model, resume]() {
      ++g_startWaitTicks;
      if (g_startWaitTicks >= 2 || model->playerUrlReady) {
        model->playerUrlReady = true;
        model->startWaitTimer.stop();
        model->startDownloadPlayer(resume);
      }
    });
    return;
  }
  if (playerUrl.empty()) {
    playerUrl = ConfigImp::instance()->getPackageUrl();
    playerSpareUrl = ConfigImp::instance()->getPackageSpareUrl();
    // The announced MD5 belongs to the server's URL, not to the default one.
    packageMd5.clear();
    eventSink().trackEvent(L"download_defaultUrl", openId);
  }
  downloadStarted = true;
  downloadThread.requestStop();
  downloadThread.stop(1000);
  const PackageSource source{playerUrl, playerSpareUrl, packageMd5};
  DownloaderModel* model = this;
  const UiDispatcher::OwnerKey key = ownerKey();
  auto failed = [model, key] {  // an exception in the worker is a failed download, offered again from scratch
    UiDispatcher::instance().post(key, [model]() {
      if (model->onDownloadFailed) model->onDownloadFailed(0);
    });
  };
  if (!downloadThread.start(
          [model, resume, source](const utility::StopToken&) { model->_threadDownloadPlayer(resume, source); },
          failed)) {
    common::log(fn, __LINE__, L"download thread not started");
    failed();
  }
}

bool DownloaderModel::acceptPackage(const std::string& md5) {
  const char* const fn = "DownloaderModel::_threadDownloadPlayer";
  PackageFile& file = *packageFile;
  // The file was hashed as it was written: what is checked and started is what the download brought.
  if (!md5.empty() && !packagecheck::isMd5Text(md5)) {
    VLOG(fn, L"md5 not usable, package not checked: %S", md5.c_str());
  } else if (!md5.empty() && !(file.digestCoversFile() && packagecheck::md5Equals(md5, file.md5Hex()))) {
    VLOG(fn, L"package md5 mismatch, expected %S got %S; file removed", md5.c_str(), file.md5Hex().c_str());
    resumestate::removeStateFile(file.statePath());
    file.clear();
    return false;
  }
  std::unique_ptr<PackageToRun> package = file.finish();
  if (!package) {
    // Nothing vouches for these bytes: the next route starts anew.
    packageFileFailure = L"package_file_" + common::decimal(file.takeError());
    file.clear();
    return false;
  }
  const utility::authenticode::SignerPolicy& policy = packagesigners::policy();
  if (policy.enabled) {
    DownloaderModel* model = this;
    UiDispatcher::instance().post(ownerKey(), [model]() {
      if (model->onCheckingPackage) model->onCheckingPackage();
    });
  }
  // A refused package goes with its folder (so does one whose check the end of the run cut short: a
  // complete package is never continued); a later route downloads into a new one.
  const utility::authenticode::CheckResult check = package->check(policy);
  if (check.reason == utility::authenticode::kCheckStopped) return false;
  if (!check.ok) {
    packageCheckFailure = check.reason;
    return false;
  }
  resumestate::removeStateFile(package->path() + L".resume");
  packageToRun = std::move(package);
  return true;
}

bool DownloaderModel::preparePackageFile(const std::wstring& fileName) {
  const char* const fn = "DownloaderModel::_threadDownloadPlayer";
  const std::wstring parent = utility::ProtectedFolder::checkedParent();
  if (parent.empty()) {
    packageFileFailure = L"package_file_" + common::decimal(GetLastError());
    packageFile.reset();
    return false;
  }
  // This run's file goes on as long as it still has its folder (a package handed over has not).
  if (packageFile && (packageFile->folder().empty() || packageFile->fileName() != fileName)) packageFile.reset();
  if (!packageFile) {
    // A partial download an earlier run left with its state, for the resume decision.
    for (const std::wstring& folder :
         utility::ProtectedFolder::foldersHolding(parent, fileName, fileName + L".resume")) {
      utility::ProtectedFolder earlier;
      earlier.adopt(folder);
      std::unique_ptr<PackageFile> file(new PackageFile(fileName));
      if (!file->openIn(std::move(earlier))) continue;
      VLOG(fn, L"partial package of an earlier run: %s", file->path().c_str());
      packageFile = std::move(file);
      break;
    }
  }
  // Whatever else earlier runs left there goes: at most one package stays.
  utility::ProtectedFolder::removeAllBut(parent, packageFile ? packageFile->folder() : std::wstring());
  if (packageFile) return true;
  utility::ProtectedFolder folder;
  std::unique_ptr<PackageFile> file(new PackageFile(fileName));
  if (!folder.create() || !file->openIn(std::move(folder))) {
    DWORD error = file->takeError();
    if (error == 0) error = GetLastError();
    packageFileFailure = L"package_file_" + common::decimal(error);
    return false;
  }
  packageFile = std::move(file);
  return true;
}

void DownloaderModel::_threadDownloadPlayer(bool resume, const PackageSource& source) {
  const char* const fn = "DownloaderModel::_threadDownloadPlayer";
  // The WinINet routes keep the log name they have always had.
  const char* const ieFn = "DownloaderModel::_downloadByIE";
  common::log(fn, __LINE__, L"download player");
  ConfigImp* config = ConfigImp::instance();
  lastProgressTick = 0;
  transferMd5 = source.md5;
  rangeValidator = resumestate::RangeValidator();
  resumedBytes = 0;
  downloadStartTick = GetTickCount();
  packageCheckFailure.clear();
  packageFileFailure.clear();
  packageToRun.reset();
  DownloaderModel* model = this;
  const UiDispatcher::OwnerKey key = ownerKey();

  // The package never touches the install folder: it downloads into a folder only administrators can
  // write, and is checked and started from there. Without such a folder nothing is downloaded.
  if (!preparePackageFile(utility::ufile::fileNameOf(config->getInstallerPath(installPath), true))) {
    common::log(fn, __LINE__, L"no package file, nothing downloaded: %s", packageFileFailure.c_str());
    UiDispatcher::instance().post(key, [model]() {
      if (model->onDownloadFailed) model->onDownloadFailed(0);
    });
    eventSink().trackEvent(L"download_Error", openId);
    eventSink().addEvent(L"download_fail", {EventField::textField("failure_reason", packageFileFailure)});
    common::log(fn, __LINE__, L"download finished, success = %d", 0);
    return;
  }
  PackageFile& package = *packageFile;
  // A partial package vouched for by its state is kept whatever its size.
  const bool fromState = resumeEarlierDownload(source, resume);
  resume = resume || fromState;
  if (package.size() > 0 && !fromState && !downloadrules::keepExistingPackage(resume, package.size())) package.clear();

  // The check after the last byte then finds the system's root certificates loaded.
  std::unique_ptr<utility::authenticode::TrustWarmUp> trustWarmUp;
  if (packagesigners::policy().enabled) trustWarmUp.reset(new utility::authenticode::TrustWarmUp());

  net::TransferHooks hooks;
  hooks.beforeRoute = [&](size_t index, const net::TransferRoute& route) {
    // The cancel box names the route that is running; it learns it on the UI thread.
    const PackageRoute running{route.spare, route.transport == net::Transport::kWinInet};
    UiDispatcher::instance().post(key, [model, running]() { model->packageRoute = running; });
    transferUrl = common::toUtf8(route.url);
    switch (index) {
      case 0:
        lastProgressTick = 0;
        common::log(ieFn, __LINE__, L"start download player playerurl is %s", source.url.c_str());
        downloadErrorStage = 9999;
        downloadErrorCode = 0;
        break;
      case 1:
        common::log(ieFn, __LINE__, L"download errro! .use spare url");
        break;
      case 2:
        common::log(fn, __LINE__, L"download by vtcurl");
        break;
      default:
        common::log(fn, __LINE__, L"download by vtcurl too");
        break;
    }
  };
  hooks.afterTransfer = [&](size_t index, const net::TransferRoute&, const net::RouteResult& result) {
    // A file that could not follow this route's answer (a full system drive) is this route's reason;
    // an earlier route's stays that route's.
    const DWORD fileError = package.takeError();
    packageFileFailure = fileError != 0 ? L"package_file_" + common::decimal(fileError) : std::wstring();
    if (index != 1 || result.transferred) return;
    downloadErrorStage = result.stage;
    downloadErrorCode = result.code;
    common::log(ieFn, __LINE__, L"download file error %d %d", downloadErrorStage, downloadErrorCode);
  };
  // A 2xx answer is a package only above the usable size (an error page served with 200 is not), and
  // only with the announced MD5 and an accepted signature. A complete WinINet package that is refused
  // sends the chain on to libcurl.
  hooks.accept = [&](size_t, const net::TransferRoute& route) {
    using net::Acceptance;
    const bool winInet = route.transport == net::Transport::kWinInet;
    if (!downloadrules::isUsablePackage(package.size())) {
      // Emptied, so that no later attempt continues it; after libcurl's spare address it stays.
      if (winInet || !route.spare) package.clear();
      common::log(winInet ? ieFn : fn, __LINE__, L"too small package");
      return Acceptance::kNextRoute;
    }
    if (winInet) common::log(ieFn, __LINE__, L"download file success file = %s", package.path().c_str());
    if (acceptPackage(source.md5)) return Acceptance::kAccept;
    return winInet ? Acceptance::kNextTransport : Acceptance::kNextRoute;
  };
  hooks.stopRequested = [&]() { return downloadThread.isStopRequested(); };
  hooks.bytesKept = [&]() -> int64_t {
    const int64_t size = package.size();
    common::log(fn, __LINE__, L"had downloaded size %lld", static_cast<long long>(size));
    // After a refused package nothing on disk is worth resuming.
    return packageCheckFailure.empty() ? downloadrules::bytesWorthResuming(size) : 0;
  };
  const net::TransferOutcome outcome = net::runTransferChain(
      net::fourRoutes(source.url, source.spareUrl),
      // Both transports write the one file (in pieces where the server allows it), every route
      // continuing what the one before left when it may.
      [&](size_t, const net::TransferRoute& route) { return downloadPackageRoute(package, route, resume); },
      hooks);

  if (outcome.stopped) {
    // The model is being torn down or a new download replaces this one: no outcome, no events.
    common::log(fn, __LINE__, L"download stopped");
    return;
  }
  // The download events say when the transfer continued a partial file of an earlier attempt.
  auto withResumed = [this](std::vector<EventField> fields) {
    if (resumedBytes > 0) fields.push_back(EventField::numberField("resumed_bytes", resumedBytes));
    return fields;
  };
  if (outcome.ok) {
    UiDispatcher::instance().post(key, [model]() {
      if (model->onDownloadSucceeded) model->onDownloadSucceeded();
    });
    const bool winInet = outcome.transport == net::Transport::kWinInet;
    eventSink().addEvent(L"download_success",
                         withResumed({EventField::textField("ext_field", downloadrules::routeName(outcome.spare))}));
    eventSink().trackEvent(L"download_Success", openId);
    const int64_t duration = static_cast<uint32_t>(GetTickCount() - downloadStartTick);
    eventSink().addEvent(L"download_duration",
                         withResumed({EventField::numberField("duration", duration),
                                      EventField::textField("ext_field", downloadrules::routeDetail(outcome.spare, winInet))}));
  } else {
    const int64_t kept = outcome.bytesKept;
    UiDispatcher::instance().post(key, [model, kept]() {
      if (model->onDownloadFailed) model->onDownloadFailed(kept);
    });
    eventSink().trackEvent(L"download_Error", openId);
    // After a refused package nothing on disk is worth resuming, in this run or a later one.
    if (!packageCheckFailure.empty() && !package.folder().empty()) {
      resumestate::removeStateFile(package.statePath());
      package.clear();
    }
    const std::wstring reason = !packageCheckFailure.empty() ? packageCheckFailure
                                : !packageFileFailure.empty()
                                    ? packageFileFailure
                                    : downloadrules::failureReason(downloadErrorStage, downloadErrorCode);
    eventSink().addEvent(L"download_fail", withResumed({EventField::textField("failure_reason", reason)}));
  }
  common::log(fn, __LINE__, L"download finished, success = %d", outcome.ok ? 1 : 0);
}

bool DownloaderModel::onHttpDownloadProgress(const char*, unsigned, int64_t received, int64_t total) {
  const uint32_t now = GetTickCount();
  if (lastProgressTick != 0 && now - lastProgressTick < 1000) return true;
  lastProgressTick = now;
  const int64_t shownTotal = downloadrules::progressTotal(received, total);
  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), [model, received, shownTotal]() {
    model->downloadPercent = downloadrules::progressPercent(received, shownTotal);
    if (model->onProgressDetail)
      model->onProgressDetail(model->downloadPercent, static_cast<int>(received), static_cast<int>(shownTotal));
  });
  return !downloadThread.isStopRequested();
}
