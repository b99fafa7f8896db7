// Label, button, option, progress bar and combo box.
#include "ui/framework/controls.h"

#include "ui/framework/attributes.h"
#include "ui/framework/container.h"
#include "ui/framework/draw_text.h"
#include "ui/framework/paint_manager.h"

namespace fw {

namespace {
// The keyboard focus mark: a dotted frame inside the control.
void paintFocusMark(PaintManager* manager, Control* control, HDC dc) {
  // Draws only on the control that holds the keyboard focus, and only while the manager asks for
  // focus marks; a control with no manager gets none.
  if (!manager || manager->focused() != control || !manager->showFocusMark()) return;
  RECT r = control->rect();
  // Inset by two layout units scaled to the window DPI, so the dotted frame sits inside the
  // control's edge.
  InflateRect(&r, -manager->scale(2), -manager->scale(2));
  // DrawFocusRect combines its dotted pattern with the DC's current text and background colours,
  // so both are fixed here first.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &r);
}
}  // namespace

void Button::activate() {
  // A disabled button, or one not yet attached to a manager, sends nothing.
  if (manager_ && enabled_) manager_->sendNotify(this, L"click");
}

void Button::paint(HDC dc, const RECT& clip) {
  Control::paint(dc, clip);
  paintFocusMark(manager_, this, dc);
}

bool Option::setAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"selected") {
    bool b = false;
    if (!parseBool(v, b)) return false;
    // Layout loading passes notify false, so no "selectchanged" is sent. Siblings are deselected
    // only if "group" was set before "selected" in attribute order.
    setSelected(b, false);
    return true;
  }
  if (n == L"group") { group_ = v; return true; }
  if (n == L"selectedimage") {
    ImageDescriptor d; std::wstring e;
    // An empty value clears the image, since d stays default. A malformed value keeps the old
    // image and reports failure.
    if (!v.empty() && !parseImageDescriptor(v, d, e)) return false;
    selectedImage_ = d;
    return true;
  }
  if (n == L"selectedhotimage") {
    ImageDescriptor d; std::wstring e;
    if (!v.empty() && !parseImageDescriptor(v, d, e)) return false;
    selectedHotImage_ = d;
    return true;
  }
  if (n == L"selectedtextcolor") return parseColor(v, selectedTextColor_);
  return Button::setAttribute(n, v);
}

void Option::setSelected(bool selected, bool notify) {
  // The early return also ends the recursion, because deselecting a sibling calls back into this
  // method.
  if (selected_ == selected) return;
  selected_ = selected;
  // Only selecting touches siblings. Example: selecting B in group "g" while A is selected
  // deselects A, and with notify each option sends its own "selectchanged".
  if (selected && !group_.empty() && parent_) {
    for (int i = 0; i < parent_->count(); ++i) {
      // Children of the parent that are not options are skipped.
      Option* other = dynamic_cast<Option*>(parent_->childAt(i));
      if (other && other != this && other->group_ == group_) other->setSelected(false, notify);
    }
  }
  invalidate();
  // Sent after the siblings are deselected, so a handler sees the final state of the group.
  if (notify && manager_) manager_->sendNotify(this, L"selectchanged");
}

void Option::activate() {
  if (!enabled_) return;
  Button::activate();
  // "click" goes out before the state changes. A check box toggles, while a radio button only
  // selects, so clicking a selected radio button sends just "click".
  setSelected(group_.empty() ? !selected_ : true);
}

void Option::paint(HDC dc, const RECT& clip) {
  paintBackground(dc);
  if (selected_) {
    // The hot variant is used only when one was given; otherwise selectedImage_.
    const ImageDescriptor* image = (state() == kStateHot && !selectedHotImage_.empty()) ? &selectedHotImage_
                                                                                       : &selectedImage_;
    if (!image->empty()) manager_->drawImage(dc, rect_, *image);
  }
  DWORD saved = textColor_;
  // textColor_ is swapped only for the paintText call and restored afterwards; a
  // selectedTextColor_ of 0 means the normal colour is kept.
  if (selected_ && selectedTextColor_) textColor_ = selectedTextColor_;
  paintText(dc);
  textColor_ = saved;
  paintFocusMark(manager_, this, dc);
  (void)clip;
}

bool Progress::setAttribute(const std::wstring& n, const std::wstring& v) {
  // Changing min or max does not re-clamp the current value; only setValue clamps.
  if (n == L"min") return parseInt(v, min_);
  if (n == L"max") return parseInt(v, max_);
  if (n == L"value") { int x; if (!parseInt(v, x)) return false; setValue(x); return true; }
  if (n == L"hor") return parseBool(v, horizontal_);
  if (n == L"foreimage") {
    ImageDescriptor d; std::wstring e;
    if (!v.empty() && !parseImageDescriptor(v, d, e)) return false;
    foreImage_ = d;
    return true;
  }
  if (n == L"forecolor") return parseColor(v, foreColor_);
  return Control::setAttribute(n, v);
}

void Progress::setValue(int value) {
  int old = value_;
  // Clamps into [min_, max_]. With 0..100, 150 becomes 100 and -5 becomes 0.
  value_ = value < min_ ? min_ : value > max_ ? max_ : value;
  invalidate();
  // The repaint always happens, but the notification only on a real change.
  if (value_ != old && manager_) manager_->sendNotify(this, L"valuechanged");  // read out by screen readers
}

void Progress::paint(HDC dc, const RECT&) {
  paintBackground(dc);
  // An empty range, or a value at the minimum, draws no bar.
  if (max_ > min_ && value_ > min_) {
    RECT fore = rect_;
    // MulDiv scales through 64 bits and rounds. A bar 200 pixels wide at value 30 in 0..100 fills
    // 60 pixels; vertical bars fill from the bottom.
    const int filled = MulDiv(rect_.right - rect_.left, value_ - min_, max_ - min_);
    // A right-to-left bar fills from the right.
    if (horizontal_ && rightToLeft()) fore.left = fore.right - filled;
    else if (horizontal_) fore.right = fore.left + filled;
    else fore.top = fore.bottom - MulDiv(rect_.bottom - rect_.top, value_ - min_, max_ - min_);
    if (!foreImage_.empty()) manager_->drawImage(dc, fore, foreImage_);
    else fillRectArgb(dc, fore, foreColor_);
  }
  paintText(dc);
}

bool Combo::setAttribute(const std::wstring& n, const std::wstring& v) {
  // Drop-list styling attributes are accepted; the list itself is a system popup menu.
  static const wchar_t* kListAttributes[] = {L"dropboxsize", L"itemheight", L"itemtextpadding", L"itemtextcolor",
                                             L"itemselectedtextcolor", L"itemselectedbkcolor", L"itemhottextcolor",
                                             L"itembkcolor", L"itemhotbkcolor", L"itemfont"};
  // These names are accepted and ignored, so layouts that use them load without errors.
  for (const wchar_t* a : kListAttributes) {
    if (n == a) return true;
  }
  return Control::setAttribute(n, v);
}

int Combo::addItem(const std::wstring& text, const std::wstring& userData) {
  items_.push_back(Item{text, userData});
  invalidate();
  return itemCount() - 1;
}

std::wstring Combo::itemUserData(int index) const {
  // An out-of-range index, including -1 for no selection, yields an empty string, so text() of an
  // unselected combo is empty.
  return index >= 0 && index < itemCount() ? items_[index].userData : std::wstring();
}

std::wstring Combo::itemText(int index) const {
  return index >= 0 && index < itemCount() ? items_[index].text : std::wstring();
}

bool Combo::selectItem(int index, bool notify) {
  if (index < 0 || index >= itemCount()) return false;
  // Reselecting the current item repaints but sends nothing.
  bool changed = index != selected_;
  selected_ = index;
  invalidate();
  if (changed && notify && manager_) manager_->sendNotify(this, L"itemselect", static_cast<WPARAM>(index));
  return true;
}

void Combo::activate() {
  if (!manager_ || items_.empty()) return;
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < itemCount(); ++i) {
    // Command ids are index + 1, because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu
    // is dismissed. The current item is checked.
    AppendMenuW(menu, MF_STRING | (i == selected_ ? MF_CHECKED : 0), static_cast<UINT_PTR>(i + 1),
                items_[i].text.c_str());
  }
  const bool rtl = rightToLeft();
  // Anchored below the control on its reading-start side: bottom-left, or bottom-right when right
  // to left.
  POINT pt = {rtl ? rect_.right : rect_.left, rect_.bottom};
  ClientToScreen(manager_->hwnd(), &pt);
  const UINT align = rtl ? TPM_RIGHTALIGN | TPM_LAYOUTRTL : TPM_LEFTALIGN;
  // Blocks in a modal menu loop until the menu closes.
  int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | align | TPM_TOPALIGN, pt.x, pt.y, 0, manager_->hwnd(), nullptr);
  DestroyMenu(menu);
  // 0 leaves the selection unchanged; otherwise the item is selected with notification.
  if (chosen > 0) selectItem(chosen - 1);
}

void Combo::paint(HDC dc, const RECT& clip) {
  Control::paint(dc, clip);
  // The drop-down arrow.
  int s = scaled(4);
  int cx = rightToLeft() ? rect_.left + scaled(12) : rect_.right - scaled(12), cy = (rect_.top + rect_.bottom) / 2;
  // A downward triangle 2s wide and s tall, centred twelve scaled units in from the end side.
  POINT arrow[3] = {{cx - s, cy - s / 2}, {cx + s, cy - s / 2}, {cx, cy + s / 2}};
  HBRUSH brush = CreateSolidBrush(toColorRef(textColor_));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // The null pen keeps an outline from enlarging the triangle.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, arrow, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  // Deleted only after the old brush is selected back, since a brush selected into a DC must not
  // be deleted.
  DeleteObject(brush);
  paintFocusMark(manager_, this, dc);
}

}  // namespace fw
