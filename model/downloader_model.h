// The process-wide state of one installer run: identity, install folder, server data, download and
// install progress and the background workers (player files, package download, install). Members are
// written on the UI thread or by exactly one worker at a time and handed over through the UiDispatcher
// under ownerKey(); there is no lock. The server's follow-up answers (games, channel settings, machine
// channel, install-error text, customer link) reach their members in posted tasks, on the UI thread.
#pragma once
#include <atomic>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "config/font_info.h"
#include "model/game_entry.h"
#include "model/resume_state.h"
#include "net/http_downloader.h"
#include "net/piece_table.h"
#include "net/transfer_chain.h"
#include "report/google_analytics.h"
#include "utility/instance_lock.h"
#include "utility/runable_thread.h"
#include "utility/ui_dispatcher.h"

class PackageFile;
class PackageToRun;
struct ChannelSettings;
struct InstallInputs;

class DownloaderModel final : public utility::CHttpDownloader::IHttpDownloadSink {
 public:
  // The process-wide model, created on first use, on the UI thread only (checked in test builds): a
  // worker that found none would make a model nobody closes. Any thread while the model exists.
  static DownloaderModel* instance();
  // The model now, or null; never makes one. For what workers reach without a model pointer of their
  // own (the event sink). Any thread.
  static DownloaderModel* existing();
  // Closes (when not yet closed) and deletes the model and clears the process-wide pointer; the next
  // instance() creates a fresh one. A model one of whose workers could not be joined is not deleted
  // (the worker may still use it): it stays until the process ends. UI thread, at shutdown.
  static void destroyInstance();

  DownloaderModel(const DownloaderModel&) = delete;
  DownloaderModel& operator=(const DownloaderModel&) = delete;

  // Teardown before destruction: start-wait timer, instance mutex, the three workers (asked to stop
  // together, then joined, 1000 ms each), the package downloader, the analytics stop flag, then
  // whatever is still queued under ownerKey().
  void close();
  bool isClosed() const { return closed_; }
  // Whether close() had to leave a worker running (it did not end within its wait).
  bool workersLeft() const { return workersLeft_; }

  // Key under which the model posts to the UiDispatcher; unique for the life of the process.
  UiDispatcher::OwnerKey ownerKey() const { return ownerKey_; }

  // ---- accessors (copies) ----
  std::wstring getOpenId() const { return openId; }
  std::wstring getInstallPath() const { return installPath; }
  std::wstring getLanguageCode() const { return languageCode; }
  std::wstring getLanguageLocale() const { return languageLocale; }
  std::wstring getFontFileName() const { return fontInfo.fileName; }
  // languageLocale = locale, languageCode = its short code.
  void setLanguage(const std::wstring& locale);

  // GA4 wrappers: queue an event / send it on the calling thread.
  void trackEvent(const std::wstring& name, const std::wstring& label);
  void trackEventNow(const std::wstring& name, const std::wstring& label);

  // ---- identity and install location (UI thread) ----
  void init(const wchar_t* commandLine);
  // init without the background work: identity from `modulePath` and `commandLine` (may be null),
  // language, font, analytics identifiers, install folder, advertising id, games.
  void initIdentity(const std::wstring& modulePath, const wchar_t* commandLine);
  void _calcInstallPath();
  // Edition 4 on a 32-bit system: selects edition 4 in ConfigImp, recomputes the install folder and
  // takes over the edition-4 server data. Returns false (nothing changed) for editions 3 and 4.
  bool switchToPlayer4();
  // Called by init once the identity is known; starts urlThread with _threadGetPlayerUrl.
  void startPlayerUrlWorker();
  // Called by init: the PC identifier and the reporter start.
  void startReporting();
  // Called by init: the GA4 identifiers of the ConfigImp language.
  void applyAnalyticsIds();

  // ---- operations implemented next to their concerns ----
  // Single instance: true when another instance runs (it was asked to show its window, or shows none
  // within a bound wait, see single_instance.cpp); false when this process is the first. UI thread.
  bool popupExistPwnd();
  void releaseInstanceMutex();                            // a later start may run; UI thread
  bool loadLanguage(const std::wstring& bundleText);      // string bundle into `strings`
  void _threadGetPlayerUrl();                             // player-files worker body
  void _parsePlayerFiles(const std::string& body);        // parse task of the player-files document
  // The player-files worker's last step: open-id package document (when no games were given), then the
  // channel and customer requests, on the calling worker thread. Each answer reaches the model in a
  // task posted under ownerKey().
  void runFollowUpRequests();
  void _threadCustomerInfo();                             // customer information: posts its texts
  void _threadReqOpenid();                                // machine channel: posts it
  static void parseAppList(const std::string& text, GameList& list);  // games of the package document
  // Open-id package document: its games appended to `games`, its channel settings over `settings`.
  // True when the document gave settings. Reads and writes no member; the calling worker's thread.
  bool _getPackageByOpenID(GameList& games, ChannelSettings& settings);
  // The channel settings into their members. UI thread.
  void setChannelSettings(const ChannelSettings& settings);
  // Posts `value` into the text member `member` (set on the UI thread). Any thread.
  void postText(std::wstring DownloaderModel::*member, const std::wstring& value);
  // What one package download fetches and checks. Copied on the UI thread when the download starts,
  // so a player-files result that arrives later changes the next download only.
  struct PackageSource {
    std::wstring url, spareUrl;
    std::string md5;  // empty: not checked
  };
  void startDownloadPlayer(bool resume);                  // UI thread
  void _threadDownloadPlayer(bool resume, const PackageSource& source);  // package download worker body
  // The route the running (or last) package download uses, for the cancel box. UI thread only: the
  // worker hands each route over in a posted task.
  struct PackageRoute {
    bool spare = false;
    bool winInet = true;
  };
  PackageRoute packageRoute;
  // Whether the complete download in packageFile may be installed: its MD5, hashed as it was written,
  // is `md5` (or no usable MD5 was announced), and the file, held from then on, is signed by an accepted
  // signer (checked only when signers are configured). The accepted package goes to packageToRun; a
  // refused or mismatching download is removed (a refusal's reason goes to packageCheckFailure, a file
  // that failed sets packageFileFailure). Download thread.
  bool acceptPackage(const std::string& md5);
  // WinINet progress of the package download (the IHttpDownloadSink operation); true to go on.
  bool onHttpDownloadProgress(const char* data, unsigned length, int64_t received, int64_t total) override;
  // A WinINet package answer was accepted (the IHttpDownloadSink operation); download thread.
  void onHttpDownloadStarted(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer) override;
  // The install task: `installThread` runs _threadInsPlayer over a copy of what the install needs,
  // taken here (with the download's checked package), and posts onInstallFinished once. UI thread.
  void startInstallTask();
  // Install task body (installThread). Asked to stop (the run ends while the package runs), it stops
  // waiting for the package, which runs on (it is not ours to end): the installer's outcome is then
  // not waited for, the channel settings are not written and no result is posted.
  void _threadInsPlayer(InstallInputs& inputs);
  void stopEmulatorProcesses();                           // before the installer runs
  bool runPlayer(const std::wstring& args);               // start the emulator unelevated; false: not started
  bool launchPlayer();                                    // runPlayer with the package argument

  // ---- callbacks set by the main window, invoked on the UI thread ----
  std::function<void(int percent, int received, int total)> onProgressDetail;
  std::function<void(int percent)> onProgressPercent;
  std::function<void()> onCheckingPackage;  // the signature of the complete package is being checked
  std::function<void()> onDownloadSucceeded;
  std::function<void(int64_t bytesKept)> onDownloadFailed;
  std::function<void(bool success)> onInstallFinished;

  // ---- state ----
  std::wstring packageName;
  RunableThread urlThread{"urlThread"};
  utility::CHttpDownloader urlDownloader;
  utility::CHttpDownloader customerDownloader;
  RunableThread downloadThread{"downloadThread"};
  utility::CHttpDownloader packageDownloader;
  RunableThread installThread{"installThread"};
  // The single-instance lock, held from the first step of start-up until the run gives it up.
  utility::InstanceLock instanceLock;
  std::wstring installPath;
  bool playerExists = false;
  bool downloadStarted = false;
  // Written by the player-URL worker when it is done (either way), read by the UI thread's start-wait
  // timer: atomic.
  std::atomic<bool> playerUrlReady{false};
  std::wstring openId = L"100";
  std::wstring playerUrl, playerSpareUrl, playerVersion;
  std::string playerMd5;
  // MD5 the downloaded package must have: from the edition's own block of the player-files document,
  // empty when the server gave none for it (then the package is not checked).
  std::string packageMd5;
  std::wstring languageCode, languageLocale;
  std::wstring googleId;
  std::wstring machineChannel;
  UiTimer startWaitTimer;
  uint32_t downloadStartTick = 0, lastProgressTick = 0;
  // Written by the install task just before the package starts, read by the UI thread when the
  // installer reports its success.
  std::atomic<uint32_t> installStartTick{0};
  int downloadPercent = 0;
  std::map<std::wstring, std::wstring> strings;
  GameList gameList;
  vbox::GoogleAnalytics analytics;
  std::wstring launchH, launchV, title;
  bool showAd = true;
  std::wstring runApp;
  bool runAppStore = true;
  std::wstring qqLink, shortcutName, shortcutUrl;
  bool cleanModel = false;
  std::wstring heapSize;
  int rootEnabled = -1;  // -1 unknown, 0, 1
  std::wstring recommendedPath;
  bool recommendedPathOnSsd = false;
  std::wstring player4Version, player4Url, player4SpareUrl;
  std::string player4Md5;  // MD5 of the edition-4 package, empty when the server gave none
  int downloadErrorStage = 9999, downloadErrorCode = 0;
  // Why the signer check refused a package in the current download ("signature_...", "signer_mismatch",
  // "open_failed"), empty when it refused none. Download thread.
  std::wstring packageCheckFailure;
  // "package_file_<Win32 error>" when the package file failed the route that ran last (its folder could
  // not be made, a full system drive), else empty. Download thread.
  std::wstring packageFileFailure;
  // The downloaded package, checked and held, for the install task: set by the download thread before it
  // posts onDownloadSucceeded, taken by the install task; a new download drops an earlier one.
  std::unique_ptr<PackageToRun> packageToRun;
  // The file the package downloads into (download thread), kept between the attempts of a run: a
  // retry continues it. Made, or taken over from an earlier run, when a download starts.
  std::unique_ptr<PackageFile> packageFile;
  // The package file named `fileName` for a download (this run's, an earlier run's partial one, or a
  // new one in a new folder), with whatever else earlier runs left in the protected parent removed. False
  // (packageFileFailure set) when no such file can be had. Download thread.
  bool preparePackageFile(const std::wstring& fileName);
  // Resumption across runs (download thread): the address and md5 of the transfer running now, the
  // "If-Range" value with the address it belongs to, and the bytes the last transfer continued.
  std::string transferUrl, transferMd5;
  resumestate::RangeValidator rangeValidator;
  int64_t resumedBytes = 0;
  // Whether the partial package in packageFile (an earlier run's, or this run's) is continued (true),
  // else it is emptied with its state (a new download) or kept without state (a retry). Posts the
  // resumed bytes as progress.
  bool resumeEarlierDownload(const PackageSource& source, bool resume);
  // Records an accepted package answer's validators beside the partial file, for a later run.
  void recordTransferStart(int64_t resumedFrom, int64_t total, const net::ResponseValidators& answer);
  // The bytes the package file holds (ranges, when a download in pieces left them out of order; empty:
  // the file's bytes from its start), continued by the next route or run. Download thread.
  std::vector<net::ByteRange> packagePieces;
  // Records the pieces written so far beside the partial file, with the state of the accepted answer.
  void recordPieces(const std::vector<net::ByteRange>& written);
  // One route of the package download into `package` (in pieces where the server allows it).
  net::RouteResult downloadPackageRoute(PackageFile& package, const net::TransferRoute& route, bool resume);
  HINSTANCE hInstance = nullptr;
  FontInfo fontInfo;
  std::wstring installErrorText, customerLink;

 private:
  DownloaderModel();
  ~DownloaderModel();

  UiDispatcher::OwnerKey ownerKey_ = 0;
  // The resume state of the accepted package answer, rewritten as pieces are written (when kept).
  resumestate::ResumeState transferState_;
  bool transferStateKept_ = false;
  bool closed_ = false;
  bool workersLeft_ = false;
};
