#include "ui/run_actions.h"

#include <windows.h>

#include "model/downloader_model.h"
#include "ui/game_packages.h"
#include "utility/disk.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

namespace ui {

namespace {

bool g_runEnded = false;

RunActions defaultActions() {
  RunActions a;
  a.startDownloadPlayer = [](bool resume) { DownloaderModel::instance()->startDownloadPlayer(resume); };
  a.startInstall = [] { DownloaderModel::instance()->startInstallTask(); };
  a.launchPlayer = [] { return DownloaderModel::instance()->launchPlayer(); };
  a.runPlayer = [](const std::wstring& args) { return DownloaderModel::instance()->runPlayer(args); };
  a.launchGameEmulator = [](const std::wstring& folder, const std::wstring& lastPackage) {
    return games::launchGameEmulator(folder, lastPackage);
  };
  a.openUrl = [](const std::wstring& url) { utility::usystem::openUrl(url); };
  a.quit = [] {
    // The run ends with this decision, not when the message loop gets to the quit: an outcome a
    // worker posted just before it (a download that succeeded as the user pressed "Close") is still
    // queued ahead of the quit and must not act (start the package) after the user ended the run.
    if (DownloaderModel* model = DownloaderModel::existing()) UiDispatcher::instance().cancel(model->ownerKey());
    g_runEnded = true;
    PostQuitMessage(0);
  };
  a.isValidInstallPath = [](const std::wstring& p) { return helper::disk::isValidInstallPath(p); };
  a.freeSpaceMb = [](const std::wstring& p) { return helper::disk::freeSpaceMb(p); };
  a.usableFreeSpaceMb = [](const std::wstring& p) { return helper::disk::usableFreeSpaceMb(p); };
  a.isSsdDrive = [](const std::wstring& d) { return helper::disk::isSsdDrive(d); };
  a.fileExists = [](const std::wstring& p) { return utility::ufile::fileExists(p); };
  return a;
}

template <class F>
void takeIfSet(F& target, const F& source) {
  if (source) target = source;
}

}  // namespace

RunActions& runActions() {
  static RunActions actions = defaultActions();
  return actions;
}

void setRunActions(const RunActions& in) {
  RunActions& a = runActions();
  takeIfSet(a.startDownloadPlayer, in.startDownloadPlayer);
  takeIfSet(a.startInstall, in.startInstall);
  takeIfSet(a.launchPlayer, in.launchPlayer);
  takeIfSet(a.runPlayer, in.runPlayer);
  takeIfSet(a.launchGameEmulator, in.launchGameEmulator);
  takeIfSet(a.openUrl, in.openUrl);
  takeIfSet(a.quit, in.quit);
  takeIfSet(a.isValidInstallPath, in.isValidInstallPath);
  takeIfSet(a.freeSpaceMb, in.freeSpaceMb);
  takeIfSet(a.usableFreeSpaceMb, in.usableFreeSpaceMb);
  takeIfSet(a.isSsdDrive, in.isSsdDrive);
  takeIfSet(a.fileExists, in.fileExists);
}

void resetRunActions() { runActions() = defaultActions(); }

bool runEnded() { return g_runEnded; }

}  // namespace ui
