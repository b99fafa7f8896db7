// Base control: attributes, geometry, background/border/image/text drawing, default input handling.
#include "ui/framework/control.h"

#include "ui/framework/skin_source.h"
#include "ui/framework/attributes.h"
#include "ui/framework/container.h"
#include "ui/framework/display_mode.h"
#include "ui/framework/draw_text.h"
#include "ui/framework/layout_direction.h"
#include "ui/framework/markup_text.h"
#include "ui/framework/paint_manager.h"

namespace fw {

// The function-local counter gives ids from 1 upward, one per control constructed, and never hands
// one out twice in the process. These are the child ids the accessibility layer uses.
Control::Control() {
  static LONG lastId = 0;  // controls are created on the UI thread only
  accessibleId_ = ++lastId;
}

// Tells the manager before this control goes away; a control that was never attached has nothing
// to tell.
Control::~Control() {
  if (manager_) manager_->forget(this);
}

void* Control::getInterface(const std::wstring& name) {
  return name == L"Control" ? this : nullptr;
}

// An empty value clears the slot and succeeds. Otherwise the value is parsed into a temporary, so
// a malformed descriptor leaves the slot unchanged; the error text is dropped.
bool Control::setImage(ImageDescriptor& slot, const std::wstring& value) {
  ImageDescriptor d;
  std::wstring error;
  if (value.empty()) {
    slot = ImageDescriptor();
    invalidate();
    return true;
  }
  if (!parseImageDescriptor(value, d, error)) return false;
  slot = d;
  invalidate();
  return true;
}

// Unknown names return false, so a subclass can fall back to this method and still report names
// nobody handles. Every recognised value that parses requests a layout, even text and colours.
bool Control::setAttribute(const std::wstring& n, const std::wstring& v) {
  bool ok = true;
  RECT r;
  if (n == L"name") name_ = v;
  else if (n == L"text") setText(v);
  else if (n == L"tooltip") tooltip_ = v;
  else if (n == L"float") ok = parseBool(v, float_);
  else if (n == L"pos") {
    // "pos" also makes the control float and fixes its size from the rectangle: "10,20,110,50"
    // gives width 100 and height 30.
    ok = parseRect(v, r);
    if (ok) {
      pos_ = r;
      float_ = true;
      fixedWidth_ = r.right - r.left;
      fixedHeight_ = r.bottom - r.top;
    }
  }
  else if (n == L"width") ok = parseInt(v, fixedWidth_);
  else if (n == L"height") ok = parseInt(v, fixedHeight_);
  else if (n == L"minwidth" || n == L"miniwidthex" || n == L"minwidthex") ok = parseInt(v, minWidth_);
  else if (n == L"padding") ok = parseRect(v, padding_);
  else if (n == L"textpadding") ok = parseRect(v, textPadding_);
  else if (n == L"align") {
    if (v == L"left") align_ = DT_LEFT;
    else if (v == L"center") align_ = DT_CENTER;
    else if (v == L"right") align_ = DT_RIGHT;
    else ok = false;
  }
  else if (n == L"valign") {
    if (v == L"top") valign_ = DT_TOP;
    else if (v == L"vcenter" || v == L"center") valign_ = DT_VCENTER;
    else if (v == L"bottom") valign_ = DT_BOTTOM;
    else ok = false;
  }
  else if (n == L"font") ok = parseInt(v, font_);
  else if (n == L"textcolor") ok = parseColor(v, textColor_);
  else if (n == L"hottextcolor") ok = parseColor(v, hotTextColor_);
  else if (n == L"pushedtextcolor") ok = parseColor(v, pushedTextColor_);
  else if (n == L"disabledtextcolor") ok = parseColor(v, disabledTextColor_);
  else if (n == L"bkcolor") ok = parseColor(v, bkColor_);
  else if (n == L"hotbkcolor") ok = parseColor(v, hotBkColor_);
  else if (n == L"pushbkcolor") ok = parseColor(v, pushBkColor_);
  else if (n == L"bordercolor") ok = parseColor(v, borderColor_);
  else if (n == L"hotbordercolor") ok = parseColor(v, hotBorderColor_);
  else if (n == L"focusbordercolor") ok = parseColor(v, focusBorderColor_);
  else if (n == L"bordersize") ok = parseInt(v, borderSize_);
  else if (n == L"bkimage") ok = setImage(bkImage_, v);
  else if (n == L"bkEnlargeimage") ok = setImage(bkEnlargeImage_, v);
  else if (n == L"normalimage") ok = setImage(normalImage_, v);
  else if (n == L"hotimage") ok = setImage(hotImage_, v);
  else if (n == L"pushedimage") ok = setImage(pushedImage_, v);
  else if (n == L"disabledimage") ok = setImage(disabledImage_, v);
  else if (n == L"focusedimage") ok = setImage(focusedImage_, v);
  else if (n == L"visible") { bool b; ok = parseBool(v, b); if (ok) setVisible(b); }
  else if (n == L"enabled") { bool b; ok = parseBool(v, b); if (ok) setEnabled(b); }
  else if (n == L"mouse") ok = parseBool(v, mouse_);
  else if (n == L"showhtml") ok = parseBool(v, showHtml_);
  else if (n == L"multiline") ok = parseBool(v, multiline_);
  else if (n == L"showcursor" || n == L"handcursor") ok = parseBool(v, handCursor_);
  else return false;
  if (ok) needLayout();
  return ok;
}

void Control::setText(const std::wstring& text) {
  // Comparing before assigning means the name-change event fires only for a real change, while the
  // repaint happens on every call.
  const bool changed = text != text_;
  text_ = text;
  invalidate();
  // The text is the accessible name: a screen reader reads a changed status line (the download's
  // progress text, for one) only when told.
  if (changed && manager_) manager_->raiseAccessibleEvent(this, EVENT_OBJECT_NAMECHANGE);
}

// text_ keeps the raw value; what is drawn and measured is that value after the skin source's text
// lookup and expandEscapes.
std::wstring Control::displayText() const {
  return expandEscapes(skinSource().text(text()));
}

void Control::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Hiding tells the manager to forget the control, as destruction does; showing only requests a
  // layout.
  if (manager_ && !visible) manager_->forget(this);
  needLayout();
}

void Control::setEnabled(bool enabled) {
  // Repaints even when the flag is unchanged.
  enabled_ = enabled;
  invalidate();
}

// An unattached control works in unscaled units.
int Control::scaled(int value) const { return manager_ ? manager_->scale(value) : value; }

// A zero fixed size on an axis means "stretch" to the row layouts. When the width is zero and a
// minimum width is set, the width follows the measured text instead: text 60 wide plus 5+5 padding
// gives 70, raised to 80 by minwidth 80. The available-size argument is ignored.
SIZE Control::estimateSize(SIZE) {
  SIZE s = {scaled(fixedWidth_), scaled(fixedHeight_)};
  if (s.cx == 0 && minWidth_ > 0 && manager_) {
    // Width follows the text, at least the minimum width (message-box buttons).
    HDC dc = GetDC(manager_->hwnd());
    HGDIOBJ old = SelectObject(dc, manager_->font(font_));
    std::wstring t = showHtml_ ? plainOfMarkup(displayText()) : displayText();
    SIZE ext = {0, 0};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &ext);
    // The previous font is put back before the window DC is released.
    SelectObject(dc, old);
    ReleaseDC(manager_->hwnd(), dc);
    int w = ext.cx + scaled(textPadding_.left + textPadding_.right);
    s.cx = w > scaled(minWidth_) ? w : scaled(minWidth_);
  }
  return s;
}

void Control::layout(const RECT& rect) {
  rect_ = rect;
  invalidate();
}

ControlState Control::state() const {
  if (!enabled_) return kStateDisabled;
  if (!manager_) return kStateNormal;
  // Pushed needs both pushed and hot; a control pressed and then left by the pointer reports hot,
  // and so does one that is only hovered.
  if (manager_->pushed() == this && manager_->hot() == this) return kStatePushed;
  if (manager_->hot() == this || manager_->pushed() == this) return kStateHot;
  return kStateNormal;
}

const ImageDescriptor* Control::imageForState(ControlState s) const {
  const ImageDescriptor* pick = nullptr;
  switch (s) {
    case kStateDisabled: pick = &disabledImage_; break;
    case kStatePushed: pick = &pushedImage_; break;
    case kStateHot: pick = &hotImage_; break;
    default: break;
  }
  // The fallback order is: pushed falls back to hot, an empty pick uses the focused image when
  // this control has focus, then normal.
  if (s == kStatePushed && pick->empty()) pick = &hotImage_;
  if ((pick == nullptr || pick->empty()) && manager_ && manager_->focused() == this && !focusedImage_.empty()) {
    pick = &focusedImage_;
  }
  if (pick == nullptr || pick->empty()) pick = &normalImage_;
  return pick;
}

DWORD Control::textColorForState(ControlState s) const {
  // A zero colour counts as unset, so pushed falls back to hot, then to textColor_.
  if (s == kStateDisabled && disabledTextColor_) return disabledTextColor_;
  if (s == kStatePushed && pushedTextColor_) return pushedTextColor_;
  if ((s == kStateHot || s == kStatePushed) && hotTextColor_) return hotTextColor_;
  return textColor_;
}

bool Control::rightToLeft() const { return manager_ && manager_->isRightToLeft(); }

RECT Control::textRect() const {
  // Right to left, the left and right paddings swap so the text inset mirrors with the layout.
  const RECT padding = rightToLeft() ? swapLeftRight(textPadding_) : textPadding_;
  RECT r = rect_;
  r.left += scaled(padding.left);
  r.top += scaled(padding.top);
  r.right -= scaled(padding.right);
  r.bottom -= scaled(padding.bottom);
  return r;
}

// Draws through the manager, so the control must be attached. Layers go in order: fill colour,
// background image, state image, border. The enlarged background replaces the normal one only in
// enlarged mode when set. A focus border colour wins over the hot one.
void Control::paintBackground(HDC dc) {
  ControlState s = state();
  DWORD bk = bkColor_;
  if (s == kStatePushed && pushBkColor_) bk = pushBkColor_;
  else if ((s == kStateHot || s == kStatePushed) && hotBkColor_) bk = hotBkColor_;
  if (bk) fillRectArgb(dc, rect_, bk);
  const ImageDescriptor& bkImage = (isEnlargedMode() && !bkEnlargeImage_.empty()) ? bkEnlargeImage_ : bkImage_;
  if (!bkImage.empty()) manager_->drawImage(dc, rect_, bkImage);
  const ImageDescriptor* image = imageForState(s);
  if (image && !image->empty()) manager_->drawImage(dc, rect_, *image);
  DWORD border = borderColor_;
  if (manager_->focused() == this && focusBorderColor_) border = focusBorderColor_;
  else if (s == kStateHot && hotBorderColor_) border = hotBorderColor_;
  if (borderSize_ > 0 && border) frameRectArgb(dc, rect_, border, scaled(borderSize_));
}

void Control::paintText(HDC dc) {
  std::wstring t = displayText();
  // Nothing is drawn when the displayed text is empty, even if text_ is not.
  if (t.empty()) return;
  TextStyle style;
  style.font = manager_->font(font_);
  style.underlinedFont = manager_->underlinedFont(font_);
  style.color = textColorForState(state());
  style.align = rightToLeft() ? mirrorAlign(align_) : align_;
  style.valign = valign_;
  style.multiline = multiline_;
  style.markup = showHtml_;
  style.rightToLeft = rightToLeft();
  drawStyledText(dc, textRect(), t, style);
}

// The clip is not used here; Container::paint clips the DC before painting its children.
void Control::paint(HDC dc, const RECT&) {
  paintBackground(dc);
  paintText(dc);
}

Control* Control::hitTest(POINT pt) {
  if (!visible_ || !PtInRect(&rect_, pt)) return nullptr;
  // A control with mouse off lets clicks through: Container::hitTest keeps trying the controls
  // beneath it.
  return mouse_ ? this : nullptr;
}

void Control::onButtonUp(POINT, bool inside) {
  // Repaints on every release to drop the pushed look, but activates only when released inside an
  // enabled control.
  invalidate();
  if (inside && enabled_) activate();
}

void Control::attach(PaintManager* manager) { manager_ = manager; }

Control* Control::findByName(const std::wstring& name) { return name_ == name ? this : nullptr; }

void Control::forEach(void (*fn)(Control*, void*), void* context) { fn(this, context); }

// Each ancestor is asked whether it shows the child below it, so a page not selected in a tab
// layout, or any hidden ancestor, makes the control invisible. A control with no parent depends on
// its own flag alone.
bool Control::isReallyVisible() const {
  if (!visible_) return false;
  for (const Control* c = this; c->parent_; c = c->parent_) {
    if (!c->parent_->isChildShown(c)) return false;
  }
  return true;
}

void Control::invalidate() {
  // Both this and needLayout do nothing before attach, so attributes can be set on a detached
  // tree.
  if (manager_) manager_->invalidate();
}

void Control::needLayout() {
  if (manager_) manager_->needLayout();
}

}  // namespace fw
