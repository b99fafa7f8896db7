// Child EDIT windows placed over their windowless control.
#include "ui/framework/edit_control.h"

#include "ui/framework/skin_source.h"
#include "ui/framework/attributes.h"
#include "ui/framework/draw_text.h"
#include "ui/framework/paint_manager.h"

namespace fw {

// Destroys the child EDIT window only while the handle still names a window, since child windows
// go away with their parent, and frees the background brush that colorEdit creates on first use.
Edit::~Edit() {
  if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
  if (brush_) DeleteObject(brush_);
}

bool Edit::setAttribute(const std::wstring& n, const std::wstring& v) {
  // Each attribute handled here returns the parse result, so a malformed value reports failure to
  // the caller; names not handled here fall through to Control.
  if (n == L"readonly") return parseBool(v, readOnly_);
  if (n == L"nativebkcolor") return parseColor(v, nativeBkColor_);
  // These names are accepted with any value and change nothing, so layouts that use them still
  // load.
  if (n == L"caretcolor" || n == L"maxchar" || n == L"password") return true;  // system caret and limits
  return Control::setAttribute(n, v);
}

bool RichEdit::setAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"vscrollbar") return parseBool(v, vscroll_);
  if (n == L"multiline") return parseBool(v, multiline_);
  // These values must parse as booleans to be accepted, but they are then discarded; the window
  // style comes from editStyle alone.
  if (n == L"autovscroll" || n == L"rich" || n == L"wantreturn" || n == L"autohscroll") {
    bool b;
    return parseBool(v, b);
  }
  return Edit::setAttribute(n, v);
}

DWORD Edit::editStyle() const {
  // The style is read only when attach creates the window, so "readonly" set after attach does not
  // reach an existing window.
  return WS_CHILD | ES_AUTOHSCROLL | (readOnly_ ? ES_READONLY : 0);
}

DWORD RichEdit::editStyle() const {
  return WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | (vscroll_ ? WS_VSCROLL : 0) | (readOnly_ ? ES_READONLY : 0);
}

std::wstring Edit::text() const {
  // Before the window exists, the stored text_ is returned; afterwards the window's own text is
  // returned, which is what skinSource().text made of text_, so the two can differ.
  if (!edit_) return text_;
  int n = GetWindowTextLengthW(edit_);
  // The buffer has room for the terminating null that GetWindowTextW writes, and the resize below
  // drops it.
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(edit_, &t[0], n + 1);
  t.resize(static_cast<size_t>(n));
  return t;
}

void Edit::setText(const std::wstring& text) {
  // Kept so that attach can fill a window that is created later.
  text_ = text;
  if (edit_) SetWindowTextW(edit_, skinSource().text(text).c_str());
}

void Edit::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (edit_) EnableWindow(edit_, enabled);
}

void Edit::attach(PaintManager* manager) {
  Control::attach(manager);
  // Creation waits until the manager has a window handle; a later attach reuses the existing child
  // window.
  if (edit_ || !manager || !manager->hwnd()) return;
  // Each EDIT window created in the process takes the next child id from this counter.
  static int nextId = 0x4000;
  edit_ = CreateWindowExW(0, L"EDIT", L"", editStyle(), 0, 0, 0, 0, manager->hwnd(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)), GetModuleHandleW(nullptr), nullptr);
  if (!edit_) return;
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(manager->font(font_)), FALSE);
  SetWindowTextW(edit_, skinSource().text(text_).c_str());
  EnableWindow(edit_, enabled_);
}

void Edit::layout(const RECT& rect) {
  rect_ = rect;
  if (!edit_) return;
  RECT r = textRect();
  // A control that is not really visible, or whose text rectangle is empty, still gets positioned
  // but is hidden.
  bool shown = isReallyVisible() && r.right > r.left && r.bottom > r.top;
  if (shown && !multiline_) {
    // One line: centre the edit vertically on the font height.
    HDC dc = GetDC(edit_);
    HGDIOBJ old = SelectObject(dc, manager_->font(font_));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(edit_, dc);
    // For example, a tmHeight of 16 gives h = 18; in a 30-pixel-high rectangle the top moves down
    // 6 and the height becomes 18. When h does not fit, the whole rectangle is used.
    int h = tm.tmHeight + 2;
    if (h < r.bottom - r.top) {
      r.top += (r.bottom - r.top - h) / 2;
      r.bottom = r.top + h;
    }
  }
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(manager_->font(font_)), FALSE);
  SetWindowPos(edit_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  invalidate();
}

void Edit::onFocusChanged(bool focused) {
  // Keyboard focus moves to the child window only when it does not already have it, so a click
  // inside the edit keeps its caret; one-line edits then select all of their text.
  if (focused && edit_ && GetFocus() != edit_) {
    SetFocus(edit_);
    if (!multiline_) SendMessageW(edit_, EM_SETSEL, 0, -1);
  }
  invalidate();
}

HBRUSH Edit::colorEdit(HDC dc) {
  // The brush is made once from nativeBkColor_ and then reused; toColorRef drops the alpha byte.
  if (!brush_) brush_ = CreateSolidBrush(toColorRef(nativeBkColor_));
  SetTextColor(dc, toColorRef(enabled_ ? textColor_ : disabledTextColor_));
  SetBkColor(dc, toColorRef(nativeBkColor_));
  return brush_;
}

}  // namespace fw
