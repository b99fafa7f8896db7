#include "ui/game_packages.h"

#include <windows.h>
#include <objbase.h>

#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "common/text.h"
#include "net/curl_downloader.h"
#include "net/route_transfers.h"
#include "net/transfer_chain.h"
#include "ui/game_package_rules.h"
#include "utility/disk.h"
#include "utility/launch.h"
#include "utility/process.h"
#include "utility/ufile.h"

namespace ui {
namespace games {

namespace {

const char* const kLogName = "CMainFrame::_threadDownloadApk";
const unsigned kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
const int kIconAttempts = 3;
const DWORD kIconRetryPauseMs = 20;


class Worker {
 public:
  explicit Worker(const GamePackageJob& job) : job_(job) {}

  bool run() {
    common::ScopedCom com;
    GameList games = usableEntries();
    job_.posts->postStarted(static_cast<int>(games.size()));
    for (size_t i = 0; i < games.size(); ++i) {
      const GameEntry& e = games[i];
      if (stopped()) return false;
      job_.posts->postNextGame(displayNames_[i]);
      downloadObb(e);
      if (stopped()) return false;
      downloadIcon(e);
      if (stopped()) return false;
      downloadPackage(e);
    }
    if (stopped()) return false;
    applyResolution(effectiveResolution(games));
    job_.posts->postInstallationStart();
    Sleep(job_.settleMs);
    std::wstring lastPackage;
    for (const GameEntry& e : games) {
      if (stopped()) return false;
      install(e);
      lastPackage = e.packageName;
    }
    if (stopped()) return false;
    job_.posts->postLaunch(lastPackage);
    return true;
  }

 private:
  bool stopped() const { return job_.stopRequested && job_.stopRequested(); }

  // The entries whose fields can be used, with file-safe names; the others are logged and left out of
  // every step.
  GameList usableEntries() {
    std::vector<std::wstring> problems;
    GameList games = usableGames(job_.games, problems);
    for (const std::wstring& problem : problems) VLOG(kLogName, L"%s", problem.c_str());
    for (GameEntry& e : games) {
      displayNames_.push_back(e.name);
      const std::wstring stem = fileStem(e.name);
      if (stem != e.name) VLOG(kLogName, L"file name of [%s] is [%s]", e.name.c_str(), stem.c_str());
      e.name = stem;
    }
    return games;
  }

  // Into the temporary name without resumption, once more on failure, then under the final name. The
  // second attempt goes over libcurl: WinINet believes no later HTTPS answer of a server it answered
  // before where it reports one certificate for every connection (Wine; net/wininet_own_chain.h).
  void downloadObb(const GameEntry& e) {
    if (e.obbUrl.empty()) return;
    const std::wstring target = obbFile(job_.folder, e.packageName);
    const std::wstring temp = tempFile(target);
    utility::ufile::removeFile(temp);
    const std::vector<net::TransferRoute> routes = {{net::Transport::kWinInet, e.obbUrl, false},
                                                    {net::Transport::kLibcurl, e.obbUrl, false}};
    if (fetch(routes, temp, nullptr)) utility::ufile::moveFile(temp, target, kMoveFlags);
  }

  // A fresh downloader per attempt and no progress: WinINet first, libcurl for the others (as for the
  // data file). A failed attempt removes what it left, so a half-written icon never gets a shortcut.
  void downloadIcon(const GameEntry& e) {
    if (e.iconUrl.empty()) return;
    const std::wstring target = iconFile(job_.folder, e.packageName);
    for (int attempt = 0; attempt < kIconAttempts; ++attempt) {
      bool ok = false;
      if (attempt == 0) {
        utility::CHttpDownloader icon;
        ok = icon.download2file(e.iconUrl, target, nullptr, false);
      } else {
        VTCurlDownloader curl;
        ok = curl.downloadFile(common::toAnsi(target), common::toAnsi(e.iconUrl), nullptr);
      }
      if (ok) return;
      utility::ufile::removeFile(target);
      if (stopped()) return;
      Sleep(kIconRetryPauseMs);
    }
  }

  // WinINet first, libcurl into the same temporary file second. A failure is not reported: the
  // installation step then works with whatever is on disk.
  void downloadPackage(const GameEntry& e) {
    const std::wstring target = packageFile(job_.folder, e);
    const std::wstring temp = tempFile(target);
    utility::ufile::removeFile(temp);
    IGamePagePosts* posts = job_.posts;
    const std::vector<net::TransferRoute> routes = {{net::Transport::kWinInet, e.apkUrl, false},
                                                    {net::Transport::kLibcurl, e.apkUrl, false}};
    if (fetch(routes, temp, [posts](int percent) { posts->postCurlPercent(percent); }))
      utility::ufile::moveFile(temp, target, kMoveFlags);
  }

  // Runs the routes into `temp` without resumption (WinINet through the window's downloader with its
  // progress sink); a stop request ends it between routes.
  bool fetch(const std::vector<net::TransferRoute>& routes, const std::wstring& temp,
             VTCurlDownloader::ProgressCallback curlProgress) {
    net::FileTarget file;
    file.winInetPath = temp;
    file.curlPath = temp;
    file.winInetProgress = job_.progress;
    file.curlProgress = std::move(curlProgress);
    net::TransferHooks hooks;
    hooks.stopRequested = [this]() { return stopped(); };
    return net::runTransferChain(routes, net::fileTransfer(*job_.downloader, file), hooks).ok;
  }

  void applyResolution(const std::wstring& resolution) {
    if (resolution.empty()) return;
    VLOG(kLogName, L"setup resolution %s", resolution.c_str());
    utility::process::execute(consoleTool(job_.folder), resolutionCommand(resolution), false,
                              job_.resolutionTimeoutMs);
  }

  // Shortcut when the icon is there, then the console installation; its result is not used.
  void install(const GameEntry& e) {
    const std::wstring icon = iconFile(job_.folder, e.packageName);
    if (utility::ufile::fileExists(icon)) {
      VLOG(kLogName, L"create short cut %s", e.name.c_str());
      helper::disk::createShortcut(e.name, icon, job_.folder, emulator(job_.folder), launchArguments(e.packageName));
    }
    utility::process::execute(consoleTool(job_.folder), installCommand(job_.folder, e), false, job_.installTimeoutMs);
  }

  const GamePackageJob& job_;
  std::vector<std::wstring> displayNames_;
};

}  // namespace

DispatcherGamePagePosts::DispatcherGamePagePosts(UiDispatcher::OwnerKey owner, GamePageHandlers handlers)
    : owner_(owner), handlers_(std::move(handlers)) {}

void DispatcherGamePagePosts::post(std::function<void()> job) {
  UiDispatcher::instance().post(owner_, std::move(job));
}

void DispatcherGamePagePosts::postStarted(int count) {
  if (auto h = handlers_.started) post([h, count] { h(count); });
}

void DispatcherGamePagePosts::postNextGame(const std::wstring& name) {
  if (auto h = handlers_.nextGame) post([h, name] { h(name); });
}

void DispatcherGamePagePosts::postCurlPercent(int percent) {
  if (auto h = handlers_.curlPercent) post([h, percent] { h(percent); });
}

void DispatcherGamePagePosts::postInstallationStart() {
  if (handlers_.installationStart) post(handlers_.installationStart);
}

void DispatcherGamePagePosts::postLaunch(const std::wstring& lastPackage) {
  if (auto h = handlers_.launch) post([h, lastPackage] { h(lastPackage); });
}

bool runGamePackages(const GamePackageJob& job) {
  if (!job.downloader || !job.posts) {
    VLOG(kLogName, L"game worker started without downloader or posts");
    return false;
  }
  return Worker(job).run();
}

bool launchGameEmulator(const std::wstring& folder, const std::wstring& lastPackage) {
  utility::launch::Request request;
  request.program = emulator(folder);
  request.commandLine = utility::process::quotedCommandLine(request.program, launchArguments(lastPackage));
  request.show = false;
  utility::launch::Started started = utility::launch::startAsUser(request);
  if (!started)
    VLOG("CMainFrame::onApkLaunch", L"emulator not started: %s, error = %d", started.reason.c_str(),
         static_cast<int>(started.error));
  return static_cast<bool>(started);
}

}  // namespace games
}  // namespace ui
