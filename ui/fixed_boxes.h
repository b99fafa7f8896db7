// The three fixed boxes of the installer: the exit confirmation (DownloaderBox), the download-error
// box (VTDownloaderErrorBox) and the install-error box (VTInstallErrorBox). They share one window
// type that runs its closing action after the window is gone and then deletes itself. UI thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/framework/window_base.h"

// Base of the fixed boxes: layout from the skin root, class style CS_HREDRAW | CS_VREDRAW, Esc and the
// close button close the box, Enter presses the box's default button.
class FixedBox : public fw::WindowBase {
 public:
  explicit FixedBox(std::function<void()> closeAction) : closeAction_(std::move(closeAction)) {}
  // Creates the window owned by `owner` (no name, style 0, extended style 0). Null on failure, in
  // which case the object is deleted after running its closing action.
  HWND createOwned(HWND owner);
  // The closing action runs after the window is gone; cleared by detach().
  void detach() { closeAction_ = nullptr; }
  void setCloseAction(std::function<void()> action) { closeAction_ = std::move(action); }
  // Asked by a button that ends the run, when it is pressed: false keeps the run going (the run has
  // moved on behind the box, and the check has told the user). None set: the run may end.
  void setEndRunCheck(std::function<bool()> check) { endRunCheck_ = std::move(check); }

 protected:
  UINT classStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
  LRESULT handleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) override;
  void onFinalMessage(HWND hwnd) override;
  // The button Enter presses when no control has the focus: the highlighted one of the layouts.
  virtual const wchar_t* defaultButton() const { return L"btnRight"; }
  void setControlText(const wchar_t* name, const std::wstring& text);
  // The end-run check's answer (true when none is set).
  bool mayEndRun() { return !endRunCheck_ || endRunCheck_(); }

 private:
  std::function<void()> closeAction_;
  std::function<bool()> endRunCheck_;
};

class DownloaderBox : public FixedBox {
 public:
  DownloaderBox(HWND owner, std::function<void()> closeAction) : FixedBox(std::move(closeAction)), owner_(owner) {}
  // The user chose to stop the installation; the closing action must not show the owner again.
  bool isEndingRun() const { return endingRun_; }

 protected:
  const wchar_t* windowClassName() const override { return L"box"; }
  std::wstring skinFile() const override { return L"downloaderbox.xml"; }
  void initWindow() override;

 private:
  void onStopInstallation();
  HWND owner_;
  bool endingRun_ = false;
};

class VTDownloaderErrorBox : public FixedBox {
 public:
  using FixedBox::FixedBox;

 protected:
  const wchar_t* windowClassName() const override { return L"downloadErrorBox"; }
  std::wstring skinFile() const override { return L"downloaderrorbox.xml"; }
  void initWindow() override;
};

class VTInstallErrorBox : public FixedBox {
 public:
  using FixedBox::FixedBox;

 protected:
  const wchar_t* windowClassName() const override { return L"VTInstallErrorBox"; }
  std::wstring skinFile() const override { return L"installbox.xml"; }
  void initWindow() override;
};

// Opens the exit confirmation for `owner` (closing one that is open) and disables the owner.
DownloaderBox* showExitConfirmation(HWND owner);
// The exit box now open, or null.
DownloaderBox* currentExitBox();

// The customer-service address: the model's customerLink, else the text "customerLink".
std::wstring customerServiceAddress();
