// Running the downloaded installer package: its parameter string, the start-and-wait step with the
// failure events, and what the install task works on. buildInstallerParameters/installFailureFor:
// any thread. runInstaller: the install task. InstallInputs: made on the UI thread, then the task's.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "common/safe_file.h"
#include "model/channel_settings.h"
#include "utility/process.h"

class DownloaderModel;
class PackageToRun;

// What one install works on, copied from the model on the UI thread when the install starts
// (DownloaderModel::startInstallTask): the install task reads no model member the UI thread writes,
// and answers that arrive later change nothing of a running install.
struct InstallInputs {
  InstallInputs();
  ~InstallInputs();
  std::wstring openId, languageCode, installPath, googleId;
  std::wstring machineChannel;
  ChannelSettings channel;
  std::unique_ptr<PackageToRun> package;  // the download's checked and held package; null: none to start
};

// How long the package may run: 10 minutes.
const DWORD kInstallerWaitMs = 600000;

// The install folder as it stands between the quotes of "-path=": no quotation mark, no trailing
// separator (a drive root as "X:\\", which programs that split their command line read as "X:\").
std::wstring quotedPathBody(const std::wstring& folder);

// "-silence -downloader -openid=<id>[ -language=<code>] -path="<folder>"[ -googleid=<id>]".
std::wstring buildInstallerParameters(const std::wstring& openId, const std::wstring& languageCode,
                                      const std::wstring& installPath, const std::wstring& googleId);

// The events a failed run raises: the GA4 event name and the reporter's "failure_reason".
struct InstallFailure {
  std::wstring ga4Event;
  std::wstring reason;
};
// False (nothing to report) when the package ended within the time-out.
bool installFailureFor(const utility::process::LaunchResult& result, InstallFailure& failure);

// Starts the checked and held package (`"path" parameters`, shown, new console, from its own folder)
// and waits up to waitMs; true when it ended in time, whatever its exit code. Failures raise
// "install_fail" and a GA4 event labelled with `openId`: "package_error_<error>" when it could not be
// started, "package_not_held" when the lock does not hold the file at its path. A package still
// running after the wait is left running. The lock is released once the process exists. A stop
// request of the calling worker ends the wait (false, no event): the package runs on. `runsOn` (when
// given) says whether the package still runs on return (its wait was over, or the stop came first).
bool runInstaller(PackageToRun& package, const std::wstring& parameters, const std::wstring& openId, DWORD waitMs,
                  bool* runsOn = nullptr);
extern const wchar_t* const kPackageNotHeld;

// Whether `folder` is where the package may install: made when missing (each level inside its checked
// parent), neither it nor a folder above it a link or mount point leading elsewhere, and all of them
// then held in place by `held` (none can be renamed, moved or deleted while it holds them). False with
// `why` for the log otherwise; the install then fails with "install_folder_refused" (install_fail_other).
bool holdInstallFolder(const std::wstring& folder, common::safefile::HeldFolder& held, std::wstring& why);
extern const wchar_t* const kInstallFolderRefused;

// The failure events of an install that has no package to start (the download handed over none):
// "package_error_2", as for a missing file. Always false.
bool reportMissingPackage(const std::wstring& openId);

// The wait used by _threadInsPlayer (default kInstallerWaitMs); tests shorten it.
DWORD installerWaitMs();
void setInstallerWaitMs(DWORD ms);

