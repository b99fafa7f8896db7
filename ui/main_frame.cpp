// Main window: creation, initialisation, notifications, close rules, language and teardown.
#include "ui/main_frame.h"

#include "common/log.h"
#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "resources/skin_files.h"
#include "resources/string_bundle.h"
#include "resources/text_table.h"
#include "ui/close_rules.h"
#include "ui/finish_rules.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/message_box.h"
#include "ui/run_actions.h"
#include "ui/window_fonts.h"
#include "common/text.h"

namespace {

// Set by createWindow before the window exists, and cleared on failed creation, in onFinalMessage
// and in the destructor, so callbacks that outlive the window find null through current().
CMainFrame* g_current = nullptr;

std::wstring T(const wchar_t* id) { return resources::textOrId(id); }

// Resource 0 of type "TXT" in the module, read as UTF-16 code units; when the resource cannot be
// loaded, the text is empty.
std::wstring licencePageText() {
  HINSTANCE instance = DownloaderModel::instance()->hInstance;
  const void* data = nullptr;
  unsigned size = 0;
  if (!resources::loadResourceBytes(instance, 0, L"TXT", &data, &size)) return std::wstring();
  // The byte count is divided by the size of wchar_t, so 10 bytes give 5 characters and an odd
  // last byte is not read.
  return std::wstring(static_cast<const wchar_t*>(data), size / sizeof(wchar_t));
}

}  // namespace

// Each frame gets its own dispatcher owner key; posts made under it are dropped once onDestroy
// cancels the key.
CMainFrame::CMainFrame() : ownerKey_(UiDispatcher::newOwnerKey()) {}

CMainFrame::~CMainFrame() {
  // Clears the pointer only while it still names this frame, so a newer current frame is kept.
  if (g_current == this) g_current = nullptr;
}

CMainFrame* CMainFrame::current() { return g_current; }

DWORD CMainFrame::mainWindowStyle(bool vistaOrLater) {
  DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // Before Vista the popup also gets a system menu and a sizing frame; from Vista on it stays a
  // plain clipping popup.
  if (!vistaOrLater) style |= WS_SYSMENU | WS_THICKFRAME;
  return style;
}

HWND CMainFrame::createWindow(HWND parent, DWORD style) {
  // Set before create so current() already returns this frame while the window is created; reset
  // when creation fails.
  g_current = this;
  HWND hwnd = create(parent, nullptr, style, 0);
  if (!hwnd) g_current = nullptr;
  return hwnd;
}

CMainFrame* CMainFrame::createMain(HINSTANCE instance, bool vistaOrLater) {
  // On the heap, because the frame deletes itself in onFinalMessage once the game worker has
  // ended.
  auto* frame = new CMainFrame;
  HWND hwnd = frame->createWindow(nullptr, mainWindowStyle(vistaOrLater));
  if (!hwnd) {
    VLOG("CMainFrame::createMain", L"main window not created");
    // Without a window no onFinalMessage comes, so the frame is deleted here.
    delete frame;
    return nullptr;
  }
  // One icon serves as both the big and the small window icon; when it cannot be loaded, the
  // defaults stay.
  if (HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(107))) {
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  frame->centerWindow();
  return frame;
}

void CMainFrame::showUnsupportedSystemNotice() {
  HWND self = hwnd();
  // The button posts kEndWindowMessage, which handleMessage answers with DestroyWindow.
  msg::MessageButton sure{T(L"sure"), [self] { PostMessageW(self, kEndWindowMessage, 0, 0); }, true};
  msg::waitForMessageBox(msg::showNotice(self, 2, T(L"MsgBox_error"), T(L"MsgBox_xp"), sure));
}

// Fonts come first, then texts and page state, then the model callbacks, which call back into this
// frame until onDestroy destroys the model.
void CMainFrame::initWindow() {
  DownloaderModel* model = DownloaderModel::instance();
  fw::PaintManager& pm = paintManager();
  ui::FontSizes sizes = ui::mainFontSizes(resources::uiLanguage());
  std::wstring face = ui::languageFontFace();
  pm.setDefaultFont(face, sizes.defaultSize);
  // Font slots 0 to 8 take the nine sizes of the language's size table, all in the language's
  // face.
  for (int i = 0; i < 9; ++i) pm.addFont(i, face, sizes.sizes[i]);

  refreshInstallPage();
  SetWindowTextW(hwnd(), T(L"Title_wndTitle").c_str());
  setText(L"pathedit", model->installPath);

  model->onProgressDetail = [this](int p, int r, int t) { onProgressDetail(p, r, t); };
  model->onProgressPercent = [this](int p) { onProgressPercent(p); };
  model->onCheckingPackage = [this]() { onCheckingPackage(); };
  model->onDownloadSucceeded = [this]() { onDownloadSucceeded(); };
  model->onDownloadFailed = [this](int64_t kept) { onDownloadFailed(kept); };
  model->onInstallFinished = [this](bool ok) { onInstallFinished(ok); };

  selectedLanguage = model->languageLocale;
  ConfigImp* config = ConfigImp::instance();
  setVisible(L"logoControl9", config->isPlayer9);
  setVisible(L"logoControl", !config->isPlayer9);
  if (fw::Control* home = findControl(L"homepageBtn")) {
    home->setTextColor(0xFFFFFFFF);
    home->setText(config->getHomePage());
  }
  setText(L"protocollinkbtn", L"<u>" + T(L"protocol_accept_btn") + L"</u>");
  bindNotifications();
  watchPathEditEnter();
  // The mirror drives the button made just before it; handleMessage forwards the taskbar's
  // button-created message to the mirror.
  taskbarButton_ = ui::makeTaskbarButton(hwnd());
  taskbar_.reset(new ui::TaskbarMirror(taskbarButton_.get()));
  fw::allowTaskbarButtonCreated(hwnd());
}

void CMainFrame::bindNotifications() {
  // Wraps click handlers that ignore the notification's details.
  auto onClick = [this](const wchar_t* name, std::function<void()> action) {
    bind(L"click", name, [action](fw::Notify&) { action(); });
  };
  onClick(L"installnowbtn", [this] { onInstallNow(); });
  onClick(L"userdefinitionBtn", [this] { showCustomPath(true); });
  onClick(L"backBtn", [this] { showCustomPath(false); });
  // Leaving the path edit runs the path computation on whatever text the edit holds.
  bind(L"killfocus", L"pathedit", [this](fw::Notify& n) { changePathClac(n.sender->text(), true); });
  onClick(L"browsebtn", [this] { onBrowseClicked(); });
  // Both licence controls open the same configured address.
  auto openLicence = [] { ui::runActions().openUrl(ConfigImp::instance()->getLicenceUrl()); };
  onClick(L"protocollinkbtn", openLicence);
  onClick(L"confirmprotocolbtn", openLicence);
  bind(L"selectchanged", L"acceptprotocolopt", [this](fw::Notify&) { refreshInstallPage(); });
  onClick(L"joinfacebookBtn", [] { ui::runActions().openUrl(customerServiceAddress()); });
  onClick(L"closebtn", [this] { onCloseClicked(); });
  onClick(L"homepageBtn", [] {
    ui::runActions().openUrl(ConfigImp::instance()->getHomePage());
    eventSink().trackEvent(L"Download_googleDriver", L"downloadingPage");
  });
  onClick(L"tastenowbtn", [this] {
    // If the player cannot be launched, the window stays and shows the start-from-shortcut text;
    // only a successful launch hides the window and quits.
    if (!ui::runActions().launchPlayer()) return showStartFromShortcut();
    endRunHidden();
  });
  onClick(L"finishclosebtn", [this] { endRunHidden(); });
  bind(L"itemselect", L"languageCombo", [this](fw::Notify&) { onLanguageComSelected(); });
}

// ---- small control helpers ----

void CMainFrame::setText(const wchar_t* control, const std::wstring& text) {
  if (fw::Control* c = findControl(control)) c->setText(text);
}

void CMainFrame::setVisible(const wchar_t* control, bool visible) {
  if (fw::Control* c = findControl(control)) c->setVisible(visible);
}

// False when the control does not exist.
bool CMainFrame::isVisible(const wchar_t* control) const {
  fw::Control* c = findControl(control);
  return c && c->isVisible();
}

void CMainFrame::setBar(const wchar_t* control, int value) {
  // A missing bar changes nothing, the taskbar included.
  auto* bar = find<fw::Progress>(control);
  if (!bar) return;
  bar->setValue(value);
  if (taskbar_) taskbar_->barValue(bar->value());  // the taskbar button mirrors the bar in view
}

void CMainFrame::boxNeedsUser(const std::function<void()>& open) {
  // Read before open runs, so it reflects whether the window was in front before the box appeared.
  bool inFront = taskbarButton_ && taskbarButton_->isInFront();
  open();
  if (taskbar_) taskbar_->boxNeedsUser(inFront);
}

void CMainFrame::endRunHidden() {
  ShowWindow(hwnd(), SW_HIDE);
  ui::runActions().quit();
}

// ---- pages ----

void CMainFrame::showCustomPath(bool custom) {
  // The custom-path layout and the back button show together, the button that opens them hides,
  // and the install caption follows the mode.
  setVisible(L"userdefinitionsui", custom);
  setVisible(L"userdefinitionLayout", !custom);
  setVisible(L"backLayout", custom);
  setText(L"installnowbtn", T(custom ? L"Button_install_now" : L"Button_install_fast"));
}

void CMainFrame::selectPage(int index) {
  if (auto* tab = find<fw::TabLayout>(L"maintab")) tab->selectItem(index);
  // Custom mode is chosen unless both the custom-path button and its layout are visible.
  showCustomPath(!isVisible(L"userdefinitionBtn") || !isVisible(L"userdefinitionLayout"));
}

void CMainFrame::refreshPathAndLogo() {
  setText(L"pathedit", DownloaderModel::instance()->installPath);
  bool nine = ConfigImp::instance()->isPlayer9;
  setVisible(L"logoControl9", nine);
  setVisible(L"logoControl", !nine);
  refreshInstallPage();
}

// ---- install button ----

void CMainFrame::onInstallNow() {
  // On refusal nothing starts and the page stays as it is.
  if (!checkBeforeInstall()) return;
  selectPage(2);
  setVisible(L"languageCombo", false);
  // The tick feeds closeCase and the cancel duration in onCloseClicked.
  installClickTick = GetTickCount();
  if (installClickTick == 0) installClickTick = 1;  // 0 means "not pressed"
  if (taskbar_) taskbar_->waitingForDocument();
  ui::runActions().startDownloadPlayer(false);
  DownloaderModel* model = DownloaderModel::instance();
  eventSink().addEvent(L"start_downloader", {});
  eventSink().trackEvent(L"start_downloader", model->getOpenId());
  if (ConfigImp::instance()->isPlayer9) {
    // For Player 9 only, a tip shows now and another every 5000 ms, until onFinalMessage stops the
    // timer.
    tipTimer.start(5000, [this] { rotateTip(); });
    rotateTip();
  }
}

// ---- close button ----

ui::CloseCase CMainFrame::closeCase() const {
  // The phase is derived each time from the percentage, the install tick and whether the run ended
  // by failure or on the finish page.
  return ui::closeCaseFor(progressPercent, installClickTick, installFailed || finishPageShown);
}

void CMainFrame::showInstallingNotice() {
  msg::MessageButton sure{T(L"sure"), nullptr, true};
  msg::showNotice(hwnd(), 0, T(L"MSGBox_noice"), T(L"installing_exit_tip"), sure);
}

// Given to the error boxes as their end-run check: ending is refused only while the installer
// runs, and the notice is shown then.
bool CMainFrame::mayEndRun() {
  if (closeCase() != ui::CloseCase::kInstallerRunning) return true;
  showInstallingNotice();
  return false;
}

void CMainFrame::onCloseClicked() {
  switch (closeCase()) {
    case ui::CloseCase::kRunOver:
      return endRunHidden();  // nothing left to stop
    case ui::CloseCase::kInstallerRunning:
      return showInstallingNotice();
    case ui::CloseCase::kNothingStarted:
      showExitConfirmation(hwnd());
      return;
    case ui::CloseCase::kDownloading:
      break;
  }
  // Unsigned subtraction survives tick wrap-around: a press at 0xFFFFF000 and a present tick of
  // 0x00000800 give 0x1800 = 6144 ms, so 6 seconds.
  unsigned seconds = (GetTickCount() - installClickTick) / 1000u;
  // The callbacks reach the frame through current() rather than this, so an answer given after the
  // frame is gone does nothing.
  auto finish = [seconds](bool browser) {
    CMainFrame* frame = CMainFrame::current();
    if (!frame) return;
    // The box may be answered after the download has ended behind it: the present phase decides.
    if (frame->closeCase() != ui::CloseCase::kDownloading) return frame->onCloseClicked();
    // The percentage as it stands when the button is pressed (the download goes on meanwhile).
    DownloaderModel* model = DownloaderModel::instance();
    const DownloaderModel::PackageRoute route = model->packageRoute;
    std::wstring detail = ui::cancelDetailText(frame->progressPercent, seconds, route.spare, route.winInet);
    if (browser) ui::runActions().openUrl(model->playerUrl);
    eventSink().trackEvent(L"cancel_download_downloading", model->getOpenId());
    eventSink().addEvent(L"cancel_download", {EventField::textField("ext_field", detail)});
    frame->endRunHidden();
  };
  // Close ends the run, and the browser button opens the player address before ending it.
  msg::MessageButton close{T(L"download_close"), [finish] { finish(false); }, false};
  msg::MessageButton browser{T(L"downloadBybrowser"), [finish] { finish(true); }, true};
  msg::showNoticeQuestion(hwnd(), T(L"MSGBox_noice"), T(L"download_slowtip"), close, browser);
}

// ---- language ----

void CMainFrame::onLanguageComSelected() {
  auto* combo = find<fw::Combo>(L"languageCombo");
  // A negative index means no selection and leaves the language unchanged.
  if (!combo || combo->currentSelection() < 0) return;
  selectedLanguage = combo->itemUserData(combo->currentSelection());
  DownloaderModel* model = DownloaderModel::instance();
  model->setLanguage(selectedLanguage);
  // The configuration takes the language code that setLanguage has just set; the language file
  // name is read after this.
  ConfigImp::instance()->setLanguage(model->languageCode);
  // Up to three tries to read and load the bundle: a successful load stops them, and a failed read
  // logs the system error. Sleep(0) yields before the next try, and the texts below are set even
  // if every try failed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::wstring name = ConfigImp::instance()->getLanguageFile();
    VLOG("CMainFrame::onLanguageComSelected", L"load language %s", name.c_str());
    std::string bytes;
    if (resources::readLanguageBundle(name, bytes)) {
      if (model->loadLanguage(common::fromUtf8(bytes))) break;
    } else {
      VLOG("CMainFrame::onLanguageComSelected", L"get resource error. %d", static_cast<int>(GetLastError()));
    }
    Sleep(0);
  }
  SetWindowTextW(hwnd(), T(L"Title_wndTitle").c_str());
  setText(L"titlename", T(L"titlename"));
  setText(L"protocoledit", licencePageText());
  setText(L"confirmprotocolbtn", T(L"accept_protocol"));
  refreshTexts();
}

// Each pair maps a control to its text id; setText skips a control that does not exist.
void CMainFrame::refreshTexts() {
  struct Pair {
    const wchar_t* control;
    const wchar_t* id;
  } pairs[] = {
      {L"progress_install_label", L"progress_install_label"}, {L"progress_finish_label", L"progress_finish_label"},
      {L"loadingprogresslabel", L"progress_downloading_label"}, {L"pathErrorLabel", L"Label_path_error"},
      {L"LicenseAgreementText", L"protocol_accept"},           {L"protocollinkbtn", L"protocol_accept_btn"},
      {L"tastenowbtn", L"Button_start_player"},                {L"confirmprotocolbtn", L"sure"},
      {L"installnowbtn", L"Button_install_fast"},              {L"userdefinitionBtn", L"Button_install_define"},
      {L"backBtn", L"Button_install_back"},                    {L"browsebtn", L"browser"},
      {L"finishclosebtn", L"sure"},                            {L"startFromShortcutLabel", L"Label_start_from_shortcut"},
  };
  for (const auto& p : pairs) setText(p.control, T(p.id));
  // The home page button keeps the same colour and configured address in every language, as in
  // initWindow.
  if (fw::Control* home = findControl(L"homepageBtn")) {
    home->setTextColor(0xFFFFFFFF);
    home->setText(ConfigImp::instance()->getHomePage());
  }
}

// ---- boxes ----

void CMainFrame::showDownloadErrorBox() {
  // A box is created on first need and reused while open; its close callback clears the pointer,
  // so a later error creates a new one.
  if (!downloadErrorBox) {
    auto* box = new VTDownloaderErrorBox([this] {
      downloadErrorBox = nullptr;
      if (taskbar_) taskbar_->downloadErrorBoxOpen(false);
    });
    // The box asks mayEndRun before it ends the run.
    box->setEndRunCheck([this] { return mayEndRun(); });
    // If creation fails nothing is shown and the pointer stays null.
    if (!box->createOwned(hwnd())) return;
    box->centerWindow();
    downloadErrorBox = box;
  }
  // The taskbar learns the box is open before it shows; the close callback reports it closed.
  if (taskbar_) taskbar_->downloadErrorBoxOpen(true);
  boxNeedsUser([this] {
    downloadErrorBox->showWindow(true, true);
    SetFocus(downloadErrorBox->hwnd());
  });
}

void CMainFrame::showInstallErrorBox() {
  if (!installErrorBox) {
    // Same pattern as the download error box, but here the taskbar is marked as failed.
    auto* box = new VTInstallErrorBox([this] { installErrorBox = nullptr; });
    box->setEndRunCheck([this] { return mayEndRun(); });
    if (!box->createOwned(hwnd())) return;
    box->centerWindow();
    installErrorBox = box;
  }
  if (taskbar_) taskbar_->failed();
  boxNeedsUser([this] {
    installErrorBox->showWindow(true, true);
    SetFocus(installErrorBox->hwnd());
  });
}

// ---- messages and teardown ----

LRESULT CMainFrame::handleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) {
  // handled becomes true only for the messages consumed here; the taskbar message and all others
  // leave it false.
  handled = false;
  if (msg == fw::taskbarButtonCreatedMessage() && taskbar_) {
    taskbar_->buttonCreated();
    return 0;
  }
  // Only the game-package timer is taken; other timers pass on.
  if (msg == WM_TIMER && w == kApkTimerId) {
    onApkTimer();
    handled = true;
    return 0;
  }
  if (msg == kPathEnterMessage) {
    onPathEditEnter();
    handled = true;
    return 0;
  }
  // The end message posted by the unsupported-system notice; destruction then runs through
  // onDestroy and onFinalMessage as usual.
  if (msg == kEndWindowMessage) {
    handled = true;
    DestroyWindow(hwnd());
    return 0;
  }
  // Enter only acts while no control of the paint manager has focus.
  if (msg == WM_KEYDOWN && w == VK_RETURN && !paintManager().focused()) {
    // Enter on the first page presses the install button.
    auto* tab = find<fw::TabLayout>(L"maintab");
    fw::Control* install = findControl(L"installnowbtn");
    // Acts only on page 0 while the install button could be clicked; sendNotify runs the same
    // bound handler as a mouse click.
    if (tab && tab->currentSelection() == 0 && install && install->isEnabled() && install->isReallyVisible()) {
      handled = true;
      paintManager().sendNotify(install, L"click");
    }
    return 0;
  }
  (void)l;
  return 0;
}

// WM_CLOSE (Alt+F4, the taskbar's close) never destroys the window by itself: it follows the close
// rules, so the model is not torn down under a running install.
LRESULT CMainFrame::onClose(WPARAM, LPARAM, bool& handled) {
  handled = true;
  onCloseClicked();
  return 0;
}

// Timers stop, the worker is asked to stop, and the model goes. Queued posts for this owner are
// then dropped and the downloader released; handled stays false, so default processing follows.
LRESULT CMainFrame::onDestroy(WPARAM, LPARAM, bool& handled) {
  handled = false;
  if (apkTimerId) {
    KillTimer(hwnd(), apkTimerId);
    apkTimerId = 0;
  }
  installTimer.stop();
  apkWorker.requestStop();
  DownloaderModel::destroyInstance();
  UiDispatcher::instance().cancel(ownerKey_);
  apkDownloader.reset();
  return 0;
}

void CMainFrame::onFinalMessage(HWND) {
  tipTimer.stop();
  // stop(1000) waits up to a second and reports whether the worker ended; only then is the frame
  // deleted.
  const bool joined = apkWorker.stop(1000);
  if (g_current == this) g_current = nullptr;
  // A game worker left running still uses this object: it stays until the process ends.
  if (joined) delete this;
  else VLOG("CMainFrame::onFinalMessage", L"the game worker still runs: the window object is kept");
  // The run ends whether or not the frame was deleted.
  ui::runActions().quit();
}
