#include "model/install_player.h"

#include <objbase.h>
#include <shlwapi.h>

#include <atomic>

#include "common/handles.h"
#include "common/log.h"
#include "config/config_imp.h"
#include "config/package_signers.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "utility/async_task.h"
#include "utility/authenticode.h"
#include "utility/ufile.h"
#include "utility/ui_dispatcher.h"
#include "utility/untrusted_text.h"

namespace {

std::atomic<DWORD> g_installerWaitMs{kInstallerWaitMs};


}  // namespace

std::wstring buildInstallerParameters(const std::wstring& openId, const std::wstring& languageCode,
                                      const std::wstring& installPath, const std::wstring& googleId) {
  // The package runs as administrator: a value that could add a switch of its own never gets into its
  // command line, whatever let it into the model (the open id then takes its default).
  namespace untrusted = utility::untrusted;
  std::wstring params = L"-silence -downloader -openid=" + (untrusted::isDecimalId(openId) ? openId : L"100");
  if (untrusted::isLanguageToken(languageCode)) params += L" -language=" + languageCode;
  params += L" -path=\"" + installPath + L"\"";
  if (untrusted::isPlainToken(googleId)) params += L" -googleid=" + googleId;
  return params;
}

bool installFailureFor(const utility::process::LaunchResult& result, InstallFailure& failure) {
  using utility::process::LaunchOutcome;
  switch (result.outcome) {
    case LaunchOutcome::Exited:
    case LaunchOutcome::Started:
      return false;
    case LaunchOutcome::NotStarted:
      failure = {L"install_fail_packageerror", L"package_error_" + std::to_wstring(result.error)};
      return true;
    case LaunchOutcome::TimedOut:
      failure = {L"install_fail_timeout", L"timeout"};
      return true;
    case LaunchOutcome::WaitFailed:
      failure = {L"install_fail_other", L"failed"};
      return true;
    default:
      failure = {L"install_fail_other", L"other"};
      return true;
  }
}

bool runInstaller(const std::wstring& packagePath, const std::wstring& parameters, const std::wstring& openId,
                  DWORD waitMs) {
  // With signers configured the package must be signed by one of them, and it stays locked from that
  // check until its process has started, so nothing can replace it in between. A refused one is deleted.
  utility::authenticode::PackageLock lock;
  const utility::authenticode::CheckResult check =
      utility::authenticode::lockVerifiedPackage(packagePath, packagesigners::policy(), lock);
  // A zero wait would mean "do not wait": the package is always waited for.
  utility::process::LaunchResult result;
  if (check.ok)
    result = utility::process::launchAndWait(packagePath, parameters, true, waitMs ? waitMs : 1,
                                             [&lock]() { lock.release(); });
  InstallFailure failure;
  if (check.ok && !installFailureFor(result, failure)) return true;
  if (!check.ok) {
    failure = {L"install_fail_packageerror", check.reason};
    utility::ufile::removeFile(packagePath);
  }
  VLOG("runInstaller", L"install package failed: %s, error = %u", failure.reason.c_str(),
       static_cast<unsigned>(result.error));
  EventSink& sink = eventSink();
  sink.trackEvent(failure.ga4Event, openId);
  sink.addEvent(L"install_fail", {EventField::textField("failure_reason", failure.reason)});
  return false;
}

bool runInstaller(const std::wstring& packagePath, const std::wstring& parameters) {
  return runInstaller(packagePath, parameters, DownloaderModel::instance()->getOpenId(), installerWaitMs());
}

DWORD installerWaitMs() { return g_installerWaitMs.load(); }
void setInstallerWaitMs(DWORD ms) { g_installerWaitMs.store(ms); }

void DownloaderModel::_threadInsPlayer() {
  const std::wstring parameters = buildInstallerParameters(openId, languageCode, installPath, googleId);
  VLOG("DownloaderModel::_threadInsPlayer", L"install player param: %s", parameters.c_str());
  const std::wstring packagePath = ConfigImp::instance()->getInstallerPath(installPath);

  stopEmulatorProcesses();

  if (!PathFileExistsW(packagePath.c_str())) {
    VLOG("DownloaderModel::_threadInsPlayer", L"install package not exist: %s", packagePath.c_str());
    eventSink().trackEvent(L"download_installPlayerNotExit", openId + L"_1");
  }

  installStartTick = GetTickCount();
  const bool result = runInstaller(packagePath, parameters, openId, installerWaitMs());

  {
    common::ScopedCom com;
    applyChannelSettings();
  }

  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), [model, result]() {
    if (model->onInstallFinished) model->onInstallFinished(result);
  });
}

void startInstallTask(DownloaderModel* model) {
  startJoinedTask([model]() { model->_threadInsPlayer(); });
}
