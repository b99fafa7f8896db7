// The package download engine: start (UI thread), the download worker (downloadThread) running the
// four routes of the transfer chain, and the WinINet progress of the model (download thread).
#include <windows.h>

#include "common/log.h"
#include "common/text.h"
#include "config/config_imp.h"
#include "config/package_signers.h"
#include "model/download_player_md5.h"
#include "model/download_player_rules.h"
#include "model/downloader_model.h"
#include "model/package_copy.h"
#include "model/resume_state.h"
#include "model/resume_state_io.h"
#include "model/event_sink.h"
#include "net/route_transfers.h"
#include "net/transfer_chain.h"
#include "utility/authenticode.h"
#include "utility/ufile.h"

namespace {

// Timer ticks spent waiting for the server data, over the whole process.
int g_startWaitTicks = 0;

int64_t sizeOf(const std::wstring& path) {
  int64_t size = 0;
  return utility::ufile::getFileSize(path, size) ? size : 0;
}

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

bool DownloaderModel::acceptPackage(const std::wstring& path, PackageCopy& copy, const std::string& md5) {
  const char* const fn = "DownloaderModel::_threadDownloadPlayer";
  // The copy was hashed as it was written: what is checked and started is what the download brought.
  std::unique_ptr<PackageToRun> package = copy.finish(sizeOf(path));
  if (!package) {
    // The copy did not see the bytes of this file: nothing vouches for it, the next route starts anew.
    packageCopyFailure = L"copy_failed_" + std::to_wstring(copy.error());
    utility::ufile::removeFile(path);
    return false;
  }
  if (!md5.empty() && !packagecheck::isMd5Text(md5)) {
    VLOG(fn, L"md5 not usable, package not checked: %S", md5.c_str());
  } else if (!md5.empty() && !packagecheck::md5Equals(md5, copy.md5Hex())) {
    VLOG(fn, L"package md5 mismatch, expected %S got %S; file removed", md5.c_str(), copy.md5Hex().c_str());
    utility::ufile::removeFile(path);
    return false;
  }
  const utility::authenticode::SignerPolicy& policy = packagesigners::policy();
  if (policy.enabled) {
    DownloaderModel* model = this;
    UiDispatcher::instance().post(ownerKey(), [model]() {
      if (model->onCheckingPackage) model->onCheckingPackage();
    });
  }
  const utility::authenticode::CheckResult check = package->check(policy);
  // A check cut short by the end of the run refused nothing: the package stays for a later run.
  if (check.reason == utility::authenticode::kCheckStopped) return false;
  if (!check.ok) {
    packageCheckFailure = check.reason;
    if (utility::ufile::fileExists(path) && !utility::ufile::removeFile(path))
      VLOG(fn, L"refused package could not be deleted: %s, error = %u", path.c_str(),
           static_cast<unsigned>(GetLastError()));
    return false;
  }
  packageToRun = std::move(package);
  return true;
}

void DownloaderModel::_threadDownloadPlayer(bool resume, const PackageSource& source) {
  const char* const fn = "DownloaderModel::_threadDownloadPlayer";
  // The WinINet routes keep the log name they have always had.
  const char* const ieFn = "DownloaderModel::_downloadByIE";
  common::log(fn, __LINE__, L"download player");
  ConfigImp* config = ConfigImp::instance();
  if (!utility::ufile::fileExists(installPath)) utility::ufile::makeDir(installPath);
  lastProgressTick = 0;
  const std::wstring path = config->getInstallerPath(installPath);
  const std::wstring tmp = path + L".tmp";
  resumeStatePath = resumestate::statePathFor(path);
  transferMd5 = source.md5;
  rangeValidator = resumestate::RangeValidator();
  resumedBytes = 0;
  // A partial package vouched for by its state is kept whatever its size.
  const bool fromState = resumeEarlierDownload(path, source, resume);
  resume = resume || fromState;
  if (utility::ufile::fileExists(path) && !fromState && !downloadrules::keepExistingPackage(resume, sizeOf(path)))
    utility::ufile::removeFile(path);

  // The check after the last byte then finds the system's root certificates loaded.
  std::unique_ptr<utility::authenticode::TrustWarmUp> trustWarmUp;
  if (packagesigners::policy().enabled) trustWarmUp.reset(new utility::authenticode::TrustWarmUp());

  downloadStartTick = GetTickCount();
  packageCheckFailure.clear();
  packageCopyFailure.clear();
  packageToRun.reset();
  // Every byte written into the package file goes into the copy that is checked and started as well.
  PackageCopy copy(utility::ufile::fileNameOf(path, true));

  DownloaderModel* model = this;
  const UiDispatcher::OwnerKey key = ownerKey();
  // WinINet writes beside the package and renames on acceptance; libcurl writes the package itself.
  net::FileTarget file;
  file.winInetPath = tmp;
  file.curlPath = path;
  file.resume = resume;
  file.winInetProgress = this;
  file.tap = &copy;
  file.curlProgress = [model, key](int percent) {
    UiDispatcher::instance().post(key, [model, percent]() {
      if (model->onProgressPercent) model->onProgressPercent(percent);
    });
  };
  // Each libcurl route continues a partial file only while it is still the one the server has.
  file.prepareCurl = [model](VTCurlDownloader& curl, const net::TransferRoute& route) {
    curl.setIfRange(resumestate::ifRangeFor(model->rangeValidator, common::toUtf8(route.url)));
    curl.setOnStarted([model](int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer) {
      model->recordTransferStart(resumedFrom, total, answer);
    });
  };

  net::TransferHooks hooks;
  hooks.beforeRoute = [&](size_t index, const net::TransferRoute& route) {
    // The cancel box names the route that is running; it learns it on the UI thread.
    const PackageRoute running{route.spare, route.transport == net::Transport::kWinInet};
    UiDispatcher::instance().post(key, [model, running]() { model->packageRoute = running; });
    transferUrl = common::toUtf8(route.url);
    copy.reset();  // only this route's answer makes the package
    switch (index) {
      case 0:
        lastProgressTick = 0;
        common::log(ieFn, __LINE__, L"start download player playerurl is %s", source.url.c_str());
        if (!resume && utility::ufile::fileExists(tmp)) utility::ufile::removeFile(tmp);
        downloadErrorStage = 9999;
        downloadErrorCode = 0;
        packageDownloader.reset();
        packageDownloader.setIfRange(common::fromUtf8(resumestate::ifRangeFor(rangeValidator, transferUrl)));
        break;
      case 1:
        common::log(ieFn, __LINE__, L"download errro! .use spare url");
        packageDownloader.reset();
        packageDownloader.setIfRange(common::fromUtf8(resumestate::ifRangeFor(rangeValidator, transferUrl)));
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
    // A copy that could not follow the download (no protected folder, a full system drive) is the
    // reason to report, whatever the transports said.
    if (copy.error() != 0) packageCopyFailure = L"copy_failed_" + std::to_wstring(copy.error());
    if (index != 1 || result.transferred) return;
    downloadErrorStage = result.stage;
    downloadErrorCode = result.code;
    common::log(ieFn, __LINE__, L"download file error %d %d", downloadErrorStage, downloadErrorCode);
  };
  // A 2xx answer is a package only above the usable size (an error page served with 200 is not), and
  // only with a whole protected copy, the announced MD5 and an accepted signature. A complete WinINet
  // package that is refused or cannot be put in place sends the chain on to libcurl, which writes the
  // package directly.
  hooks.accept = [&](size_t, const net::TransferRoute& route) {
    using net::Acceptance;
    if (route.transport == net::Transport::kWinInet) {
      // Removed when too small, so that no later resume continues it.
      if (!downloadrules::isUsablePackage(sizeOf(tmp))) {
        common::log(ieFn, __LINE__, L"too small package");
        utility::ufile::removeFile(tmp);
        return Acceptance::kNextRoute;
      }
      if (!utility::ufile::moveFile(tmp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return Acceptance::kNextTransport;
      common::log(ieFn, __LINE__, L"download file success file = %s", path.c_str());
      return acceptPackage(path, copy, source.md5) ? Acceptance::kAccept : Acceptance::kNextTransport;
    }
    if (!downloadrules::isUsablePackage(sizeOf(path))) {
      // After the package address the small file goes; after the spare one it stays.
      if (!route.spare) utility::ufile::removeFile(path);
      common::log(fn, __LINE__, L"too small package");
      return Acceptance::kNextRoute;
    }
    return acceptPackage(path, copy, source.md5) ? Acceptance::kAccept : Acceptance::kNextRoute;
  };
  hooks.stopRequested = [&]() { return downloadThread.isStopRequested(); };
  hooks.bytesKept = [&]() -> int64_t {
    const int64_t tmpSize = sizeOf(tmp);
    const int64_t packageSize = sizeOf(path);
    common::log(fn, __LINE__, L"had downloaded size %lld",
                static_cast<long long>(tmpSize != 0 ? tmpSize : packageSize));
    // After a refused package nothing on disk is worth resuming.
    return packageCheckFailure.empty() ? downloadrules::bytesWorthResuming(tmpSize, packageSize) : 0;
  };
  const net::TransferOutcome outcome = net::runTransferChain(
      net::fourRoutes(source.url, source.spareUrl), net::fileTransfer(packageDownloader, file), hooks);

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
    resumestate::removeStateFile(resumeStatePath);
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
    if (!packageCheckFailure.empty()) resumestate::removeStateFile(resumeStatePath);
    const std::wstring reason = !packageCheckFailure.empty() ? packageCheckFailure
                                : !packageCopyFailure.empty()
                                    ? packageCopyFailure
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
