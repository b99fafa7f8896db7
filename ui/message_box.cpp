/*
 * Implements the skinned message boxes. showMessageBox builds a MessageBoxWindow, which disables
 * its owner and records itself in a process-wide list of live boxes, and records its text in a
 * list of open texts, so a second box with the same text is refused. Buttons are CSelectionUI
 * controls, recognised by the interface name "Selection". A click, or Enter for the primary
 * button, runs the button's action and then posts WM_CLOSE. releaseOwner enables the owner again
 * only when no other live box still holds it. The window deletes itself in onFinalMessage, and its
 * destructor removes it from both lists.
 */
#include "ui/message_box.h"

#include <algorithm>

#include "common/log.h"
#include "ui/framework/container.h"
#include "ui/window_fonts.h"

namespace msg {

namespace {

// applyImages uses the three entries in order as the normal, hot and pushed images; each entry
// takes a different slice of the same image file.
const wchar_t* const kPrimaryImages[3] = {
    L"file='common\\btn_bg_default.png' source='0,0,20,28' corner='6,6,6,6'",
    L"file='common\\btn_bg_default.png' source='20,0,40,28' corner='6,6,6,6'",
    L"file='common\\btn_bg_default.png' source='40,0,60,28' corner='6,6,6,6'"};
const wchar_t* const kSecondaryImages[3] = {L"file='common\\btn_bg.png' source='0,0,20,28' corner='6,6,6,6'",
                                            L"file='common\\btn_bg.png' source='20,0,40,28' corner='6,6,6,6'",
                                            L"file='common\\btn_bg.png' source='40,0,60,28' corner='6,6,6,6'"};
const wchar_t* const kRemotePrimaryImages[3] = {L"file='remote\\btn_32.png' source='16,0,32,32' corner='6,6,6,6'",
                                                L"file='remote\\btn_32.png' source='32,0,48,32' corner='6,6,6,6'",
                                                L"file='remote\\btn_32.png' source='48,0,64,32' corner='6,6,6,6'"};
const wchar_t* const kRemoteSecondaryImages[3] = {
    L"file='remote\\btn_cancel.png' source='0,0,20,28' corner='6,6,6,6'",
    L"file='remote\\btn_cancel.png' source='20,0,40,28' corner='6,6,6,6'",
    L"file='remote\\btn_cancel.png' source='40,0,60,28' corner='6,6,6,6'"};

// A function-local static, so the list exists on first use. It holds every constructed box that
// has not been destroyed, in construction order, which is why openMessageBoxes returns them newest
// last.
std::vector<MessageBoxWindow*>& liveBoxes() {
  static std::vector<MessageBoxWindow*> boxes;
  return boxes;
}

// One entry per registerOpenText call; the destructor removes one matching entry per registered
// box.
std::vector<std::wstring>& openTexts() {
  static std::vector<std::wstring> texts;
  return texts;
}

}  // namespace

// ---- CSelectionUI ----

CSelectionUI::CSelectionUI(const MessageButton& button) : button_(button) {
  setText(button.text);
  setAttribute(L"height", L"30");
  setAttribute(L"valign", L"vcenter");
  setTextPadding(RECT{20, 0, 20, 0});
  setPadding(RECT{10, 0, 10, 0});
  setHandCursor(true);
  setAttribute(L"minwidthex", L"100");
  setFont(1);
  setMinWidth(90);
  setShowHtml(true);
  if (button.primary) applyImages(kPrimaryImages, 0xFF000000);
  else applyImages(kSecondaryImages, 0xFF17171A);
}

void CSelectionUI::applyImages(const wchar_t* const images[3], DWORD textColor) {
  setNormalImage(images[0]);
  setHotImage(images[1]);
  setPushedImage(images[2]);
  setTextColor(textColor);
}

void* CSelectionUI::getInterface(const std::wstring& name) {
  if (name == L"Selection") return this;
  return fw::Button::getInterface(name);
}

// The base constructor has already applied the default images; these calls replace them with the
// remote ones.
CSelectionUIRemote::CSelectionUIRemote(const MessageButton& button) : CSelectionUI(button) {
  if (button.primary) applyImages(kRemotePrimaryImages, 0xFFFFFFFF);
  else applyImages(kRemoteSecondaryImages, 0xFF17171A);
}

// ---- MessageBoxWindow ----

MessageBoxWindow::MessageBoxWindow(HWND owner, const std::wstring& layout) : owner_(owner), layout_(layout) {
  // The box is listed before its window exists, so an earlier box on the same owner that releases
  // now sees this one as a holder and leaves the owner disabled.
  liveBoxes().push_back(this);
  if (owner_) EnableWindow(owner_, FALSE);
}

MessageBoxWindow::~MessageBoxWindow() {
  // This also covers a box destroyed without closing, such as one whose create failed in
  // showMessageBox.
  releaseOwner();
  auto& boxes = liveBoxes();
  boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
  if (textRegistered_) {
    auto& texts = openTexts();
    auto it = std::find(texts.begin(), texts.end(), text_);
    if (it != texts.end()) texts.erase(it);
  }
}

// The owner is enabled again when the last box that disabled it lets it go, so a box opened from the
// action of another one keeps the owner disabled.
void MessageBoxWindow::releaseOwner() {
  // The flag is cleared first, so the several release paths (selection, WM_CLOSE, destructor) act
  // once, and this box stops counting as a holder for other boxes.
  if (!holdsOwner_) return;
  holdsOwner_ = false;
  if (!owner_) return;
  // Example: box A's action opens box B on the same owner. A releases before its action runs, then
  // B holds, so A's later release from WM_CLOSE finds B and returns; the owner stays disabled
  // until B lets go.
  for (MessageBoxWindow* other : liveBoxes()) {
    if (other != this && other->owner_ == owner_ && other->holdsOwner_) return;
  }
  EnableWindow(owner_, TRUE);
}

void MessageBoxWindow::initWindow() {
  fw::PaintManager& pm = paintManager();
  // The installer's own font for the language (a system face such as Microsoft YaHei lacks scripts of
  // some languages, and is missing on some systems).
  const std::wstring face = ui::languageFontFace();
  pm.setDefaultFont(face, 12);
  // Font indexes 0 to 3 get sizes 12 to 18; CSelectionUI draws with index 1, which is size 14.
  const int sizes[4] = {12, 14, 16, 18};
  for (int i = 0; i < 4; ++i) pm.addFont(i, face, sizes[i]);
  bind(L"click", L"closebtn", [this](fw::Notify&) { onCloseButton(); });
  // An empty control name receives clicks from every control; only a sender that answers
  // "Selection" is handled as a box button.
  bind(L"click", L"", [this](fw::Notify& n) {
    if (!n.sender) return;
    if (auto* selection = static_cast<CSelectionUI*>(n.sender->getInterface(L"Selection"))) onSelection(selection);
  });
}

void MessageBoxWindow::setIcon(const std::wstring& path) {
  fw::Control* icon = findControl(L"msgiconimage");
  if (!path.empty()) {
    if (icon) {
      icon->setAttribute(L"bkimage", path);
      icon->setVisible(true);
    }
    return;
  }
  // With no icon, the icon control is hidden and the description label is set to a fixed width of
  // 340.
  if (icon) icon->setVisible(false);
  if (fw::Control* label = findControl(L"descriptlabel")) label->setAttribute(L"width", L"340");
}

void MessageBoxWindow::setTitle(const std::wstring& text) {
  if (fw::Control* title = findControl(L"titlelabel")) title->setText(text);
}

void MessageBoxWindow::setText(const std::wstring& text) {
  fw::Control* label = findControl(L"descriptlabel");
  if (label) {
    label->setAttribute(L"align", L"center");
    label->setAttribute(L"valign", L"vcenter");
    label->setAttribute(L"multiline", L"true");
    label->setShowHtml(true);
    label->setText(text);
  }
  // text_ is kept even when the layout has no description label.
  text_ = text;
}

void MessageBoxWindow::registerOpenText(const std::wstring& text) {
  openTexts().push_back(text);
  textRegistered_ = true;
  text_ = text;
}

void MessageBoxWindow::setCloseAction(std::function<void()> action) { closeAction_ = std::move(action); }

void MessageBoxWindow::addButton(const MessageButton& button) { insertButton(new CSelectionUI(button)); }

void MessageBoxWindow::addRemoteButton(const MessageButton& button) { insertButton(new CSelectionUIRemote(button)); }

void MessageBoxWindow::insertButton(CSelectionUI* button) {
  auto* bar = dynamic_cast<fw::Container*>(findControl(L"bottombar"));
  if (!bar) {
    VLOG("msg::MessageBoxWindow::addButton", L"no bottombar in %s", layout_.c_str());
    // No container took the button, so it is deleted here, where it was allocated by addButton or
    // addRemoteButton.
    delete button;
    return;
  }
  // Each button goes in before the bar's last child, so that child stays last and the buttons keep
  // the order they were added in. Example: with one child in the bar, the first button goes at 0
  // and the second at 1.
  int at = bar->count() > 0 ? bar->count() - 1 : 0;
  bar->addAt(button, at);
  // Enter presses the primary button: it starts with the focus (the focus mark shows once keys are used).
  if (button->isPrimary()) paintManager().setFocus(button);
}

bool MessageBoxWindow::pressPrimary() {
  auto* bar = dynamic_cast<fw::Container*>(findControl(L"bottombar"));
  if (!bar) return false;
  for (int i = 0; i < bar->count(); ++i) {
    // The cast relies on only CSelectionUI answering "Selection" with itself; other children give
    // null and are skipped.
    auto* selection = static_cast<CSelectionUI*>(bar->childAt(i)->getInterface(L"Selection"));
    if (selection && selection->isPrimary()) {
      onSelection(selection);
      return true;
    }
  }
  return false;
}

void MessageBoxWindow::onSelection(CSelectionUI* button) {
  // The owner is released before the action runs, so a box the action opens on the same owner
  // takes over the disabling. The box is hidden while the action runs.
  releaseOwner();
  ShowWindow(hwnd(), SW_HIDE);
  // The action and the HWND are copied first because the action may close and destroy this box.
  // IsWindow then decides whether WM_CLOSE is still needed.
  std::function<void()> action = button->button().action;  // the box may be closed by the action
  HWND self = hwnd();
  if (action) action();
  if (IsWindow(self)) PostMessageW(self, WM_CLOSE, 0, 0);
}

void MessageBoxWindow::onCloseButton() {
  releaseOwner();
  std::function<void()> action = closeAction_;
  HWND self = hwnd();
  if (action) action();
  if (IsWindow(self)) PostMessageW(self, WM_CLOSE, 0, 0);
}

LRESULT MessageBoxWindow::handleMessage(UINT msg, WPARAM w, LPARAM, bool& handled) {
  handled = false;
  // Enter presses the primary button only when no control has the focus; otherwise the message is
  // left unhandled.
  if (msg == WM_KEYDOWN && w == VK_RETURN && !paintManager().focused()) {
    handled = pressPrimary();
  }
  return 0;
}

LRESULT MessageBoxWindow::onClose(WPARAM, LPARAM, bool& handled) {
  // WM_CLOSE from any source releases the owner. handled stays false, so default closing continues
  // and leads to onFinalMessage.
  releaseOwner();
  handled = false;
  return 0;
}

// showMessageBox allocated the box with new; after a successful create, this is where it is freed.
void MessageBoxWindow::onFinalMessage(HWND) { delete this; }

// ---- free functions ----

std::wstring iconForKind(int kind) {
  // Any other kind gives an empty path, which makes showMessageBox pick the layout without an
  // icon.
  if (kind >= 0 && kind <= 2) {
    return fw::isEnlargedMode() ? L"commonEnalarge/msg_noice48.png" : L"common/msg_noice48.png";
  }
  if (kind == 3) return L"common/msg_ok48.png";
  return std::wstring();
}

bool isMessageBoxOpen(const std::wstring& text) {
  const auto& texts = openTexts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<MessageBoxWindow*> openMessageBoxes() { return liveBoxes(); }

MessageBoxWindow* showMessageBox(HWND owner, const std::wstring& iconPath, const std::wstring& title,
                                 const std::wstring& text, const std::vector<MessageButton>& buttons,
                                 std::function<void()> closeAction) {
  // A duplicate text returns null just as a failed create does, so callers cannot tell the two
  // apart.
  if (isMessageBoxOpen(text)) return nullptr;
  const wchar_t* layout = iconPath.empty() ? L"common/xml_messagebox_noicon.xml" : L"common/xml_messagebox.xml";
  auto* box = new MessageBoxWindow(owner, layout);
  // The text is registered before create, so the delete after a failed create also removes it.
  box->registerOpenText(text);
  if (!box->create(owner, nullptr, WS_POPUP | WS_BORDER | WS_SYSMENU, WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) {
    VLOG("msg::showMessageBox", L"box window not created: %s", text.c_str());
    delete box;  // releases the owner and the text
    return nullptr;
  }
  box->centerWindow();
  box->showWindow(true, true);
  SetFocus(box->hwnd());
  // These calls look up controls of the loaded layout, so they come after create.
  box->setIcon(iconPath);
  box->setTitle(title);
  box->setText(text);
  if (closeAction) box->setCloseAction(std::move(closeAction));
  for (const auto& b : buttons) box->addButton(b);
  return box;
}

MessageBoxWindow* showNotice(HWND owner, int iconKind, const std::wstring& title, const std::wstring& text,
                             const MessageButton& button) {
  return showMessageBox(owner, iconForKind(iconKind), title, text, {button});
}

MessageBoxWindow* showNoticeQuestion(HWND owner, const std::wstring& title, const std::wstring& text,
                                     const MessageButton& first, const MessageButton& second) {
  return showMessageBox(owner, iconForKind(0), title, text, {first, second});
}

MessageBoxWindow* showQuestion(HWND owner, const std::wstring& title, const std::wstring& text,
                               const MessageButton& first, const MessageButton& second,
                               std::function<void()> closeAction) {
  return showMessageBox(owner, std::wstring(), title, text, {first, second}, std::move(closeAction));
}

void waitForMessageBox(MessageBoxWindow* box) {
  if (!box) return;
  HWND hwnd = box->hwnd();
  MSG m = {};
  while (IsWindow(hwnd)) {
    // GetMessageW returns 0 for WM_QUIT and -1 on error. The quit is posted again so the outer
    // loop also ends.
    if (GetMessageW(&m, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(m.wParam));  // leave the quit to the outer loop
      return;
    }
    // The framework sees each message first; a message it handles is not translated or dispatched.
    if (fw::WindowBase::preTranslateMessage(&m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace msg
