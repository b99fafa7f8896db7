// The installer's main window: licence and install folder on page 0, download and install progress on
// page 2, game packages on page 3, and page 4 when the emulator could not be started; reacts to the
// model's six callbacks, opens the boxes and ends the run. Created by the application object; deletes
// itself after its window is gone and then posts the quit message. UI thread only, except
// onHttpDownloadProgress (game download thread).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/game_entry.h"
#include "net/http_downloader.h"
#include "ui/close_rules.h"
#include "ui/framework/window_base.h"
#include "ui/taskbar_progress.h"
#include "utility/runable_thread.h"
#include "utility/ui_dispatcher.h"

class VTInstallErrorBox;
class VTDownloaderErrorBox;

class CMainFrame : public fw::WindowBase, public utility::CHttpDownloader::IHttpDownloadSink {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the window (no title; the caption text is set by initWindow). Returns null on failure, in
  // which case the object is NOT deleted. The style is WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN on
  // Vista and later (see mainWindowStyle()).
  HWND createWindow(HWND parent, DWORD style);
  static DWORD mainWindowStyle(bool vistaOrLater);
  // The application's way in: a new window without parent in the style for the system, with the
  // executable's icon 107, centred, not yet shown. Null (nothing left behind) when it cannot be created.
  // The object deletes itself once its window is gone; current() then returns null.
  static CMainFrame* createMain(HINSTANCE instance, bool vistaOrLater);
  // The notice for systems older than Vista, modal to this window; its button closes the window
  // (which ends the run). Returns when the notice is gone.
  void showUnsupportedSystemNotice();

  // ---- operations used by the application object and other windows ----
  void showInstallErrorBox();
  void showDownloadErrorBox();
  void refreshPathAndLogo();
  void selectPage(int index);
  void showCustomPath(bool custom);
  void refreshInstallPage();
  bool checkBeforeInstall();
  void setInstallPath(const std::wstring& path);
  void changePathClac(const std::wstring& path, bool suggestSsd);

  // ---- model callbacks (UI thread) ----
  void onProgressDetail(int percent, int received, int total);
  void onProgressPercent(int percent);
  void onCheckingPackage();
  void onDownloadSucceeded();
  void onDownloadFailed(int64_t bytesKept);
  void onInstallFinished(bool success);

  // ---- user actions ----
  void onInstallNow();
  // The close rules, for the close button, Esc and WM_CLOSE (Alt+F4) alike.
  void onCloseClicked();
  // What closing means in the run's present phase.
  ui::CloseCase closeCase() const;
  // For a box button that ends the run, asked when it is pressed (the run may have moved on behind the
  // box): false while the installer or the game installation runs, after showing the notice that
  // says to wait (the run goes on and its outcome is handled); true otherwise.
  bool mayEndRun();
  void onLanguageComSelected();
  void refreshTexts();
  void rotateTip();

  // ---- game page ----
  bool onHttpDownloadProgress(const char* data, unsigned length, int64_t received, int64_t total) override;
  void _threadDownloadApk();

  // ---- state, read by tests ----
  int progressPercent = 0;
  uint32_t installClickTick = 0;
  std::wstring selectedLanguage;
  int installTick = 0;
  VTInstallErrorBox* installErrorBox = nullptr;
  VTDownloaderErrorBox* downloadErrorBox = nullptr;
  UINT_PTR apkTimerId = 0;
  std::wstring currentGameName;
  int currentGameIndex = 0;
  int currentGameCount = 0;  // entries the game worker processes (the N of "(i/N)")
  bool finishPageShown = false;  // the emulator was not started: page 4 says how to start it
  bool installFailed = false;    // the install's result arrived and was a failure
  std::atomic<uint32_t> lastApkProgressTick{0};

  bool isInstallTimerRunning() const { return installTimer.running(); }
  bool isTipTimerRunning() const { return tipTimer.running(); }
  UiDispatcher::OwnerKey ownerKey() const { return ownerKey_; }
  // The window that is alive now (null before creation and after the window is gone).
  static CMainFrame* current();

  static const UINT_PTR kApkTimerId = 800;
  // Posted to the window when Enter is pressed in the path edit.
  static const UINT kPathEnterMessage = WM_APP + 17;
  // Posted to destroy the window, where the run ends with it (the old-system notice): WM_CLOSE follows
  // the close rules instead.
  static const UINT kEndWindowMessage = WM_APP + 18;

 protected:
  const wchar_t* windowClassName() const override { return L"cmainframe"; }
  UINT classStyle() const override { return CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW; }
  std::wstring skinFile() const override { return L"mainframe.xml"; }
  void initWindow() override;
  LRESULT handleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) override;
  LRESULT onClose(WPARAM w, LPARAM l, bool& handled) override;
  LRESULT onDestroy(WPARAM w, LPARAM l, bool& handled) override;
  void onFinalMessage(HWND hwnd) override;

 private:
  void bindNotifications();
  void setText(const wchar_t* control, const std::wstring& text);
  void setVisible(const wchar_t* control, bool visible);
  bool isVisible(const wchar_t* control) const;
  void setBar(const wchar_t* control, int value);
  void showNotice(const wchar_t* textId);
  void showInstallingNotice();
  void onBrowseClicked();
  void watchPathEditEnter();
  void onPathEditEnter();
  void openFolderDialog();
  void onInstallTimer();
  void onApkTimer();
  void startGamePage(const GameList& games);
  void onApkProgress(int64_t received, int64_t total);
  void onApkInstallStart();
  void onApkLaunch(const std::wstring& lastPackage);
  void showStartFromShortcut();
  void endRunHidden();
  // A box that needs the user opens now: flash the taskbar button when the window is not in front.
  void boxNeedsUser(const std::function<void()>& open);

  GameList gameJobGames_;      // input of the game worker, copied on the UI thread
  std::wstring gameJobFolder_;
  UiTimer installTimer;
  UiTimer tipTimer;
  RunableThread apkWorker{"apkWorker"};
  utility::CHttpDownloader apkDownloader;
  UiDispatcher::OwnerKey ownerKey_;
  std::unique_ptr<fw::ITaskbarButton> taskbarButton_;  // before taskbar_, which uses it
  std::unique_ptr<ui::TaskbarMirror> taskbar_;         // both made by initWindow
};
