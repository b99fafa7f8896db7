/*
 * Implements the three fixed boxes on a shared base that drops the system frame, lets Enter click
 * the default button and, once the window is gone, runs its closing action and then deletes
 * itself. The exit confirmation keeps at most one instance in a global, disables its owner while
 * open and restores the owner on close unless the user chose to stop. The error boxes show the
 * model's error text and ask the end-run check before a button quits the run.
 */
#include "ui/fixed_boxes.h"

#include "common/log.h"
#include "model/downloader_model.h"
#include "model/event_sink.h"
#include "resources/text_table.h"
#include "ui/framework/control.h"
#include "ui/framework/paint_manager.h"
#include "ui/run_actions.h"
#include "ui/window_fonts.h"

namespace {

// The open exit confirmation: set only after creation succeeds, cleared by that box's closing
// action or when a new box replaces it.
DownloaderBox* g_exitBox = nullptr;

std::wstring T(const wchar_t* id) { return resources::textOrId(id); }

void showErrorText(fw::WindowBase& box) {
  std::wstring text = DownloaderModel::instance()->installErrorText;
  // An empty model text leaves the skin's own description in place.
  if (text.empty()) return;
  if (fw::Control* label = box.findControl(L"descriptlabel")) label->setText(text);
}

}  // namespace

std::wstring customerServiceAddress() {
  std::wstring link = DownloaderModel::instance()->customerLink;
  return link.empty() ? T(L"customerLink") : link;
}

// ---- FixedBox ----

HWND FixedBox::createOwned(HWND owner) {
  HWND hwnd = create(owner, nullptr, 0, 0);
  if (!hwnd) {
    VLOG("FixedBox::createOwned", L"box %s not created", windowClassName());
    // The closing action runs even when creation fails, then the object deletes itself, so after a
    // null return the caller must not touch it.
    if (closeAction_) closeAction_();
    delete this;
  }
  return hwnd;
}

LRESULT FixedBox::handleMessage(UINT msg, WPARAM w, LPARAM, bool& handled) {
  handled = false;
  switch (msg) {
    case WM_NCCALCSIZE:
      // The skin draws the whole window: no system caption or frame, whatever the style.
      handled = true;
      return 0;
    case WM_NCACTIVATE:
      handled = true;
      return TRUE;
    case WM_KEYDOWN:
      // Acts only when no control has the focus, and clicks only a visible, enabled default
      // button; otherwise the key stays unhandled.
      if (w == VK_RETURN && !paintManager().focused()) {
        fw::Control* button = findControl(defaultButton());
        if (button && button->isVisible() && button->isEnabled()) {
          paintManager().sendNotify(button, L"click");
          handled = true;
        }
      }
      return 0;
    default:
      return 0;
  }
}

void FixedBox::onFinalMessage(HWND) {
  // Copied and cleared first so the action runs at most once; deletion comes last because the
  // action may still read this box, as the exit box's action reads isEndingRun().
  std::function<void()> action = closeAction_;
  closeAction_ = nullptr;
  if (action) action();
  delete this;
}

void FixedBox::setControlText(const wchar_t* name, const std::wstring& text) {
  if (fw::Control* c = findControl(name)) c->setText(text);
}

// ---- DownloaderBox ----

void DownloaderBox::initWindow() {
  ui::useLanguageFace(paintManager());
  setControlText(L"titlelabel", T(L"MSGBox_noice"));
  setControlText(L"btnLeft", T(L"Yes"));
  setControlText(L"btnRight", T(L"No"));
  setControlText(L"btnSure", T(L"Yes"));
  setControlText(L"descriptlabel", T(L"MsgBox_exit"));
  if (fw::Control* left = findControl(L"btnLeft")) {
    left->setNormalImage(L"file='button_box_cancel.png' source='0,0,100,32'");
    left->setHotImage(L"file='button_box_cancel.png' source='100,0,200,32'");
    left->setPushedImage(L"file='button_box_cancel.png' source='200,0,300,32'");
  }
  if (fw::Control* right = findControl(L"btnRight")) {
    right->setNormalImage(L"file='button_box_hot.png' source='0,0,100,32'");
    right->setHotImage(L"file='button_box_hot.png' source='100,0,200,32'");
    right->setPushedImage(L"file='button_box_hot.png' source='200,0,300,32'");
  }
  // Left is the stop button, restyled with the cancel images; Right and Sure only close, and the
  // closing action then shows the owner again.
  bind(L"click", L"btnLeft", [this](fw::Notify&) { onStopInstallation(); });
  bind(L"click", L"btnRight", [this](fw::Notify&) { close(); });
  bind(L"click", L"btnSure", [this](fw::Notify&) { close(); });
}

void DownloaderBox::onStopInstallation() {
  // Set before close() so the closing action leaves the owner hidden and disabled.
  endingRun_ = true;
  ShowWindow(hwnd(), SW_HIDE);
  DownloaderModel* model = DownloaderModel::instance();
  // The one GA4 event sent on the spot: it must be out before the run ends.
  eventSink().trackEventNow(L"userCancel", model->getOpenId());
  close();
  // CloseWindow minimizes the owner; it does not destroy it.
  if (owner_) {
    ShowWindow(owner_, SW_HIDE);
    CloseWindow(owner_);
  }
  eventSink().trackEvent(L"cancel_download", model->getOpenId());
  eventSink().addEvent(L"cancel_download", {EventField::textField("ext_field", L"notDownload")});
  // The two queued events are only stored; wake lets the sink send them before quit.
  eventSink().wake();
  ui::runActions().quit();
}

DownloaderBox* currentExitBox() { return g_exitBox; }

DownloaderBox* showExitConfirmation(HWND owner) {
  // Only one exit box at a time: the old one is detached before closing so its action does nothing
  // for the new box.
  if (g_exitBox) {
    DownloaderBox* old = g_exitBox;
    g_exitBox = nullptr;
    old->detach();  // its closing action would enable the owner under the new box
    old->close();
  }
  auto* box = new DownloaderBox(owner, nullptr);
  box->setCloseAction([owner, box]() {
    // Compared first so a replaced box cannot clear the global that now points at its successor.
    if (g_exitBox == box) g_exitBox = nullptr;
    if (box->isEndingRun() || !owner) return;  // the run ends: the owner stays hidden
    EnableWindow(owner, TRUE);
    BringWindowToTop(owner);
    ShowWindow(owner, SW_SHOW);
  });
  // On failure the closing action has already run and the box is gone; the owner was never
  // disabled.
  if (!box->createOwned(owner)) return nullptr;
  g_exitBox = box;
  box->centerWindow();
  box->showWindow(true, true);
  SetFocus(box->hwnd());
  // Disabled only after the box is shown, making it the only input target; the closing action
  // enables the owner again.
  if (owner) EnableWindow(owner, FALSE);
  return box;
}

// ---- error boxes ----

void VTDownloaderErrorBox::initWindow() {
  ui::useLanguageFace(paintManager());
  showErrorText(*this);
  bind(L"click", L"btnLeft", [this](fw::Notify&) {
    // Starts the player download again and closes the box without ending the run.
    ui::runActions().startDownloadPlayer(true);
    close();
  });
  bind(L"click", L"btnRight", [this](fw::Notify&) {
    close();
    // The box closes first; only if the check allows is playerUrl opened and the run ended.
    if (!mayEndRun()) return;
    ui::runActions().openUrl(DownloaderModel::instance()->playerUrl);
    ui::runActions().quit();
  });
  bind(L"click", L"loadingContactUsBtn", [](fw::Notify&) { ui::runActions().openUrl(customerServiceAddress()); });
}

void VTInstallErrorBox::initWindow() {
  ui::useLanguageFace(paintManager());
  showErrorText(*this);
  // While the installer still runs (it reported its error and goes on), none of them ends the run: the
  // notice says to wait, and the install's result is still handled when it arrives.
  bind(L"click", L"btnLeft", [this](fw::Notify&) {
    // Unlike the other two buttons, Left leaves the box open and only quits when the check allows.
    if (mayEndRun()) ui::runActions().quit();
  });
  bind(L"click", L"btnRight", [this](fw::Notify&) {
    close();
    if (mayEndRun()) ui::runActions().quit();
  });
  bind(L"click", L"btnSure", [this](fw::Notify&) {
    close();
    if (mayEndRun()) ui::runActions().quit();
  });
  bind(L"click", L"loadingContactUsBtn", [](fw::Notify&) { ui::runActions().openUrl(customerServiceAddress()); });
}
