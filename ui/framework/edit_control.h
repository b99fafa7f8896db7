// Text input controls backed by a real child EDIT window (caret, selection, IME and clipboard come
// from the system): "Edit" (one line) and "RichEdit" (multi-line, optionally read-only). UI thread only.
#pragma once
#include "ui/framework/control.h"

namespace fw {

class Edit : public Control {
 public:
  Edit() { textPadding_ = RECT{4, 0, 4, 0}; }
  ~Edit() override;
  const wchar_t* className() const override { return L"Edit"; }
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;
  bool isFocusable() const override { return enabled_; }
  std::wstring text() const override;
  void setText(const std::wstring& text) override;
  void setEnabled(bool enabled) override;
  void attach(PaintManager* manager) override;
  void layout(const RECT& rect) override;
  void onFocusChanged(bool focused) override;
  HWND editWindow() const { return edit_; }
  bool isReadOnly() const { return readOnly_; }
  // Colours for WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC.
  HBRUSH colorEdit(HDC dc);

 protected:
  virtual DWORD editStyle() const;
  bool readOnly_ = false;
  bool vscroll_ = false;
  DWORD nativeBkColor_ = 0xFFFFFFFF;
  HWND edit_ = nullptr;
  HBRUSH brush_ = nullptr;
};

class RichEdit : public Edit {
 public:
  RichEdit() { multiline_ = true; textPadding_ = RECT{4, 4, 4, 4}; }
  const wchar_t* className() const override { return L"RichEdit"; }
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  DWORD editStyle() const override;
};

}  // namespace fw
