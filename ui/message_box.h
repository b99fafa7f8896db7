// The generic skinned message box: a title, a text, an optional icon, an optional closing action and
// one or two buttons. The owner is disabled while the box is open; a text already shown in an open
// box is not shown twice. UI thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/framework/controls.h"
#include "ui/framework/window_base.h"

namespace msg {

// One button of a message box. The primary button is drawn highlighted and answers Enter.
struct MessageButton {
  std::wstring text;
  std::function<void()> action;  // may be empty: the button only closes the box
  bool primary = false;
};

class IMessageBox {
 public:
  virtual void setIcon(const std::wstring& path) = 0;
  virtual void setTitle(const std::wstring& text) = 0;
  virtual void setText(const std::wstring& text) = 0;
  virtual void setCloseAction(std::function<void()> action) = 0;
  virtual void addButton(const MessageButton& button) = 0;
  virtual void addRemoteButton(const MessageButton& button) = 0;

 protected:
  ~IMessageBox() = default;
};

// A box button: answers the interface name "Selection" and carries its action.
class CSelectionUI : public fw::Button {
 public:
  explicit CSelectionUI(const MessageButton& button);
  void* getInterface(const std::wstring& name) override;
  const MessageButton& button() const { return button_; }
  bool isPrimary() const { return button_.primary; }

 protected:
  void applyImages(const wchar_t* const images[3], DWORD textColor);

 private:
  MessageButton button_;
};

// The same button drawn with the images of the remote-control skin (not used by this installer's windows).
class CSelectionUIRemote : public CSelectionUI {
 public:
  explicit CSelectionUIRemote(const MessageButton& button);
};

class MessageBoxWindow : public fw::WindowBase, public IMessageBox {
 public:
  // Disables `owner` until a button, the close button or WM_CLOSE ends the box.
  MessageBoxWindow(HWND owner, const std::wstring& layout);
  ~MessageBoxWindow() override;

  void setIcon(const std::wstring& path) override;
  void setTitle(const std::wstring& text) override;
  void setText(const std::wstring& text) override;
  void setCloseAction(std::function<void()> action) override;
  void addButton(const MessageButton& button) override;
  void addRemoteButton(const MessageButton& button) override;

  HWND owner() const { return owner_; }
  const std::wstring& text() const { return text_; }
  // Presses the primary button (Enter when no control has the focus); false when there is none.
  bool pressPrimary();
  // Enters `text` into the set of open box texts until this box is destroyed.
  void registerOpenText(const std::wstring& text);

 protected:
  const wchar_t* windowClassName() const override { return L"MessageBoxWindow"; }
  UINT classStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
  std::wstring skinFile() const override { return layout_; }
  void initWindow() override;
  LRESULT handleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) override;
  LRESULT onClose(WPARAM w, LPARAM l, bool& handled) override;
  void onFinalMessage(HWND hwnd) override;

 private:
  void insertButton(CSelectionUI* button);
  void onSelection(CSelectionUI* button);
  void onCloseButton();
  void releaseOwner();

  HWND owner_;
  std::wstring layout_;
  std::wstring text_;
  bool textRegistered_ = false;
  bool holdsOwner_ = true;
  std::function<void()> closeAction_;
};

// Icon path for a kind: 0-2 notice, 3 success, other kinds none.
std::wstring iconForKind(int kind);

// Whether a box with this text is open now.
bool isMessageBoxOpen(const std::wstring& text);
// Open boxes (any owner), newest last.
std::vector<MessageBoxWindow*> openMessageBoxes();

// Opens a box; null when a box with the same text is already open (nothing happens then) or the
// window could not be created. The box deletes itself when it closes.
MessageBoxWindow* showMessageBox(HWND owner, const std::wstring& iconPath, const std::wstring& title,
                                 const std::wstring& text, const std::vector<MessageButton>& buttons,
                                 std::function<void()> closeAction = {});

// Convenience forms. Titles, texts and button labels are already resolved texts.
MessageBoxWindow* showNotice(HWND owner, int iconKind, const std::wstring& title, const std::wstring& text,
                             const MessageButton& button);
MessageBoxWindow* showNoticeQuestion(HWND owner, const std::wstring& title, const std::wstring& text,
                                     const MessageButton& first, const MessageButton& second);
MessageBoxWindow* showQuestion(HWND owner, const std::wstring& title, const std::wstring& text,
                               const MessageButton& first, const MessageButton& second,
                               std::function<void()> closeAction = {});

// Runs a nested message loop until `box` is gone (a WM_QUIT seen meanwhile is posted again).
void waitForMessageBox(MessageBoxWindow* box);

}  // namespace msg
