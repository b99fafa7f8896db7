// The game-package worker of the main window: downloads every game's package, OBB file and icon into
// the install folder, sets the emulator resolution, creates the shortcuts, installs the packages with
// the console tool and asks the UI thread to start the emulator on the last game. runGamePackages runs
// on the window's worker thread and touches no window: everything visible goes through the posts.
#pragma once
#include <functional>
#include <string>

#include "model/game_entry.h"
#include "net/http_downloader.h"
#include "utility/ui_dispatcher.h"

namespace ui {
namespace games {

// What the worker hands to the UI thread. Called on the worker thread; an implementation posts.
class IGamePagePosts {
 public:
  // The game index starts again at 0; `count` entries (those whose package name can be used) follow.
  virtual void postStarted(int count) = 0;
  virtual void postNextGame(const std::wstring& name) = 0;     // the next entry's downloads begin
  virtual void postCurlPercent(int percent) = 0;               // libcurl fallback progress, 0-99
  virtual void postInstallationStart() = 0;                    // downloads done, installation begins
  virtual void postLaunch(const std::wstring& lastPackage) = 0;  // start the emulator and end the run

 protected:
  ~IGamePagePosts() = default;
};

// The UI-thread halves of the posts. Each post runs its handler on the UI thread under `owner`, so an
// owner that cancels its key (window teardown) drops whatever is still queued. Empty handlers are
// skipped.
struct GamePageHandlers {
  std::function<void(int count)> started;
  std::function<void(const std::wstring& name)> nextGame;
  std::function<void(int percent)> curlPercent;
  std::function<void()> installationStart;
  std::function<void(const std::wstring& lastPackage)> launch;
};

class DispatcherGamePagePosts : public IGamePagePosts {
 public:
  DispatcherGamePagePosts(UiDispatcher::OwnerKey owner, GamePageHandlers handlers);
  virtual ~DispatcherGamePagePosts() = default;
  void postStarted(int count) override;
  void postNextGame(const std::wstring& name) override;
  void postCurlPercent(int percent) override;
  void postInstallationStart() override;
  void postLaunch(const std::wstring& lastPackage) override;

 private:
  void post(std::function<void()> job);

  UiDispatcher::OwnerKey owner_;
  GamePageHandlers handlers_;
};

struct GamePackageJob {
  GameList games;      // a copy taken when the worker starts
  std::wstring folder;  // the install folder, as stored (may end with "\")
  // The window's downloader for packages and OBB files (reset from the UI thread at teardown) and
  // its progress sink; icons use a downloader of their own without progress.
  utility::CHttpDownloader* downloader = nullptr;
  utility::CHttpDownloader::IHttpDownloadSink* progress = nullptr;
  IGamePagePosts* posts = nullptr;
  std::function<bool()> stopRequested;  // polled between steps; may be empty
  unsigned installTimeoutMs = 120000;    // per console installation; the tool is left running after
  unsigned resolutionTimeoutMs = 120000;  // for the resolution change, likewise
  unsigned settleMs = 500;               // pause after the installation-start post
};

// Worker thread. True when it got to the launch post; false when a stop request (or a job without
// downloader or posts) ended it early, in which case nothing more is posted.
bool runGamePackages(const GamePackageJob& job);

// UI thread: starts the emulator of `folder` on `lastPackage` as the desktop user, hidden. False when
// that is not possible (nothing is started then).
bool launchGameEmulator(const std::wstring& folder, const std::wstring& lastPackage);

}  // namespace games
}  // namespace ui
