#include "model/install_player.h"

#include <objbase.h>

#include <atomic>
#include <memory>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "model/package_to_run.h"
#include "utility/authenticode.h"
#include "utility/elevated_environment.h"
#include "utility/stop_token.h"
#include "utility/ui_dispatcher.h"
#include "utility/untrusted_text.h"

namespace {

std::atomic<DWORD> g_installerWaitMs{kInstallerWaitMs};

}  // namespace

const wchar_t* const kPackageNotHeld = L"package_not_held";
const wchar_t* const kInstallFolderRefused = L"install_folder_refused";

std::wstring quotedPathBody(const std::wstring& folder) {
  // A backslash right before the closing quote escapes it for every program that splits its command
  // line the usual way (CommandLineToArgvW, the C runtime), so "-path="D:\Veltro\"" would swallow the
  // switches after it. The folder means the same without its trailing separators; a drive root keeps
  // one, doubled, which such programs read as one and the file system accepts either way. A quotation
  // mark can be no part of a Windows path and would end the quoted text early: it is dropped.
  std::wstring body;
  for (wchar_t c : folder)
    if (c != L'"') body += c;
  while (!body.empty() && (body.back() == L'\\' || body.back() == L'/')) body.pop_back();
  if (body.size() == 2 && body[1] == L':') body += L"\\\\";
  return body;
}

std::wstring buildInstallerParameters(const std::wstring& openId, const std::wstring& languageCode,
                                      const std::wstring& installPath, const std::wstring& googleId) {
  // The package runs as administrator: a value that could add a switch of its own never gets into its
  // command line, whatever let it into the model (the open id then takes its default).
  namespace untrusted = utility::untrusted;
  std::wstring params = L"-silence -downloader -openid=" + (untrusted::isOpenId(openId) ? openId : L"100");
  if (untrusted::isLanguageToken(languageCode)) params += L" -language=" + languageCode;
  params += L" -path=\"" + quotedPathBody(installPath) + L"\"";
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
      failure = {L"install_fail_packageerror", L"package_error_" + common::decimal(result.error)};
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

namespace {

// The failure events of a run that did not end in time, or never started; nothing for one that did.
bool reportInstall(const InstallFailure* failure, DWORD error, const std::wstring& openId) {
  if (!failure) return true;
  VLOG("runInstaller", L"install package failed: %s, error = %u", failure->reason.c_str(), static_cast<unsigned>(error));
  EventSink& sink = eventSink();
  sink.trackEvent(failure->ga4Event, openId);
  sink.addEvent(L"install_fail", {EventField::textField("failure_reason", failure->reason)});
  return false;
}

}  // namespace

bool runInstaller(PackageToRun& package, const std::wstring& parameters, const std::wstring& openId, DWORD waitMs,
                  bool* runsOn) {
  if (runsOn) *runsOn = false;
  // Started by the path of the file the lock holds, from its own folder, and the lock is kept until its
  // process exists: nothing can be put in its place in between.
  if (!package.lock().holds(package.path())) {
    const InstallFailure failure{L"install_fail_packageerror", kPackageNotHeld};
    return reportInstall(&failure, 0, openId);
  }
  utility::authenticode::PackageLock& lock = package.lock();
  // Its temporary folder is its own protected folder, and its other folders and programs the system's:
  // none from this process's environment, which the user's registry sets.
  const std::wstring folder = package.folder().substr(0, package.folder().size() - 1);
  // A zero wait would mean "do not wait": the package is always waited for.
  const utility::process::LaunchResult result = utility::process::launchAndWait(
      package.path(), parameters, true, waitMs ? waitMs : 1, [&lock]() { lock.release(); }, package.folder(),
      utility::elevatedenv::forThisProcess(folder));
  lock.release();
  if (result.outcome == utility::process::LaunchOutcome::Stopped) {
    VLOG("runInstaller", L"the run ends while the package runs: it runs on, its end is not waited for");
    if (runsOn) *runsOn = true;
    return false;
  }
  if (runsOn) *runsOn = result.outcome == utility::process::LaunchOutcome::TimedOut;
  InstallFailure failure;
  return reportInstall(installFailureFor(result, failure) ? &failure : nullptr, result.error, openId);
}

bool holdInstallFolder(const std::wstring& folder, common::safefile::HeldFolder& held, std::wstring& why) {
  const common::safefile::Outcome outcome = held.hold(folder);
  if (outcome == common::safefile::Outcome::kDone) return true;
  const wchar_t* described = common::safefile::describe(outcome);
  why = *described ? described : L"it cannot be made or held, error " + common::decimal(GetLastError());
  return false;
}

bool reportMissingPackage(const std::wstring& openId) {
  const InstallFailure failure{L"install_fail_packageerror", L"package_error_" + common::decimal(ERROR_FILE_NOT_FOUND)};
  return reportInstall(&failure, ERROR_FILE_NOT_FOUND, openId);
}

DWORD installerWaitMs() { return g_installerWaitMs.load(); }
void setInstallerWaitMs(DWORD ms) { g_installerWaitMs.store(ms); }

InstallInputs::InstallInputs() = default;
InstallInputs::~InstallInputs() = default;

void DownloaderModel::startInstallTask() {
  if (installThread.isRunning()) {
    VLOG("DownloaderModel::startInstallTask", L"an install runs already");
    return;
  }
  installThread.stop(0);  // an earlier install has ended: this only releases it
  auto inputs = std::make_shared<InstallInputs>();
  inputs->openId = openId;
  inputs->languageCode = languageCode;
  inputs->installPath = installPath;
  inputs->googleId = googleId;
  inputs->machineChannel = machineChannel;
  inputs->channel = channelSettingsOf(*this);
  inputs->package = std::move(packageToRun);
  DownloaderModel* model = this;
  const UiDispatcher::OwnerKey key = ownerKey();
  auto failed = [model, key] {
    UiDispatcher::instance().post(key, [model]() {
      if (model->onInstallFinished) model->onInstallFinished(false);
    });
  };
  // An install task that fails by an exception, or gets no thread, is a failed install.
  if (!installThread.start([model, inputs](const utility::StopToken&) { model->_threadInsPlayer(*inputs); }, failed)) {
    VLOG("DownloaderModel::startInstallTask", L"no thread for the install task");
    failed();
  }
}

void DownloaderModel::_threadInsPlayer(InstallInputs& in) {
  const char* const fn = "DownloaderModel::_threadInsPlayer";
  const std::wstring parameters = buildInstallerParameters(in.openId, in.languageCode, in.installPath, in.googleId);
  VLOG(fn, L"install player param: %s", parameters.c_str());

  stopEmulatorProcesses();

  // The package is only ever the one the download checked and handed over, in its protected folder:
  // nothing in the install folder is started.
  if (!in.package) {
    VLOG(fn, L"install package not exist");
    eventSink().trackEvent(L"download_installPlayerNotExit", in.openId + L"_1");
  }

  // The package is started only while the run goes on: a run that ends meanwhile starts nothing.
  bool result = false;
  bool runsOn = false;  // still running when its wait was over
  // The package writes into the install folder as administrator: a link or mount point a user put in
  // its place (or above it) since the folder was chosen would lead its writes elsewhere. The folder and
  // those above it are checked right before the package starts and held in place until it has ended
  // and the channel settings are written: a user who could rename one of them (one they made, say)
  // cannot swap it for a link while the package writes.
  common::safefile::HeldFolder installFolder;
  if (!installThread.isStopRequested()) {
    installStartTick = GetTickCount();
    std::unique_ptr<PackageToRun> package = std::move(in.package);
    std::wstring why;
    if (!package) {
      result = reportMissingPackage(in.openId);
    } else if (!holdInstallFolder(in.installPath, installFolder, why)) {
      VLOG(fn, L"refused [%s]: %s; the package is not started", in.installPath.c_str(), why.c_str());
      const InstallFailure failure{L"install_fail_other", kInstallFolderRefused};
      result = reportInstall(&failure, 0, in.openId);
    } else {
      result = runInstaller(*package, parameters, in.openId, installerWaitMs(), &runsOn);
    }
    // The package and its folder go once it has ended (a package still running keeps its folder until
    // the next restart, or the next run's download).
  }
  if (installThread.isStopRequested()) {
    // The run ends before the installer: it is not ours to end and runs on. Its outcome is not
    // waited for, and the emulator's channel settings are not written under a running installer.
    VLOG(fn, L"install task stopped: the installer's outcome is not waited for");
    return;
  }

  if (runsOn) {
    // The installer outlived its wait and goes on writing the emulator's files: the channel settings
    // written now could be overwritten or cut by it. Its failure is reported; its files are its own.
    VLOG(fn, L"the installer still runs after its wait: the channel settings are not written under it");
  } else {
    common::ScopedCom com;
    applyChannelSettingsTo(in.installPath, in.machineChannel, in.channel, defaultChannelSettingsIo());
  }

  DownloaderModel* model = this;
  UiDispatcher::instance().post(ownerKey(), [model, result]() {
    if (model->onInstallFinished) model->onInstallFinished(result);
  });
}
