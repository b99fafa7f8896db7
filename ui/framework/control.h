// Windowless control: the base of every element of a layout. Holds position, size, colours, images
// and text; draws itself into the paint manager's off-screen bitmap. UI thread only.
#pragma once
#include <windows.h>

#include <string>

#include "ui/framework/image_descriptor.h"

namespace fw {

class PaintManager;
class Container;

// Visual states used to pick images and colours.
enum ControlState { kStateNormal = 0, kStateHot = 1, kStatePushed = 2, kStateDisabled = 3 };

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The class tag of the layout ("Label", "Button", ...).
  virtual const wchar_t* className() const { return L"Control"; }
  // Interface lookup by name ("Selection" for message-box buttons); null when not supported.
  virtual void* getInterface(const std::wstring& name);

  // Sets one layout attribute. Returns false for an unknown name or a malformed value (the
  // layout loader logs the file and line of such attributes).
  virtual bool setAttribute(const std::wstring& name, const std::wstring& value);

  const std::wstring& name() const { return name_; }
  void setName(const std::wstring& name) { name_ = name; }
  virtual std::wstring text() const { return text_; }
  virtual void setText(const std::wstring& text);
  std::wstring displayText() const;  // "@id" resolved, escapes expanded
  const std::wstring& tooltip() const { return tooltip_; }
  bool showsHtml() const { return showHtml_; }
  bool isMultiline() const { return multiline_; }
  UINT textAlign() const { return align_; }    // DT_LEFT / DT_CENTER / DT_RIGHT, as for left to right
  UINT textVAlign() const { return valign_; }  // DT_TOP / DT_VCENTER / DT_BOTTOM
  int fontId() const { return font_; }
  // Where the text is drawn: rect() minus the text padding (left and right exchanged when mirrored).
  RECT textRect() const;
  bool hasNormalImage() const { return !normalImage_.empty(); }
  // Identity for accessibility clients: unique in the process and never reused.
  LONG accessibleId() const { return accessibleId_; }

  bool isVisible() const { return visible_; }
  virtual void setVisible(bool visible);
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isFloat() const { return float_; }
  bool acceptsMouse() const { return mouse_; }
  virtual bool isFocusable() const { return false; }
  bool isHandCursor() const { return handCursor_; }
  void setHandCursor(bool hand) { handCursor_ = hand; }

  void setTextColor(DWORD color) { textColor_ = color; invalidate(); }
  void setTextPadding(const RECT& padding) { textPadding_ = padding; needLayout(); }
  void setPadding(const RECT& padding) { padding_ = padding; needLayout(); }
  const RECT& padding() const { return padding_; }
  void setMinWidth(int width) { minWidth_ = width; needLayout(); }
  void setFont(int fontId) { font_ = fontId; invalidate(); }
  void setShowHtml(bool on) { showHtml_ = on; invalidate(); }
  void setNormalImage(const std::wstring& d) { setAttribute(L"normalimage", d); }
  void setHotImage(const std::wstring& d) { setAttribute(L"hotimage", d); }
  void setPushedImage(const std::wstring& d) { setAttribute(L"pushedimage", d); }
  void setFocusedImage(const std::wstring& d) { setAttribute(L"focusedimage", d); }

  // Geometry: `fixed` sizes are unscaled layout units (0 = stretch); `pos` is relative to the parent
  // for floating controls. rect() is the scaled position in window pixels after layout.
  int fixedWidth() const { return fixedWidth_; }
  int fixedHeight() const { return fixedHeight_; }
  const RECT& floatPos() const { return pos_; }
  const RECT& rect() const { return rect_; }
  // Preferred size in window pixels given the available space (0 = stretch in that direction).
  virtual SIZE estimateSize(SIZE available);
  // Places the control (and its children) at `rect` in window pixels.
  virtual void layout(const RECT& rect);

  // Drawing (rect already laid out); `dc` is the off-screen bitmap.
  virtual void paint(HDC dc, const RECT& clip);

  // Input, delivered by the paint manager.
  virtual Control* hitTest(POINT pt);  // deepest control that takes the mouse, or null
  virtual void onMouseEnter() { invalidate(); }
  virtual void onMouseLeave() { invalidate(); }
  virtual void onButtonDown(POINT) { invalidate(); }
  virtual void onButtonUp(POINT, bool inside);
  virtual void activate() {}  // Enter/Space, or a click
  virtual void onFocusChanged(bool) { invalidate(); }

  // Tree.
  Container* parent() const { return parent_; }
  void setParent(Container* parent) { parent_ = parent; }
  PaintManager* manager() const { return manager_; }
  virtual void attach(PaintManager* manager);
  virtual Control* findByName(const std::wstring& name);
  virtual void forEach(void (*fn)(Control*, void*), void* context);
  // Whether this control and all of its parents are visible.
  bool isReallyVisible() const;

  void invalidate();
  void needLayout();

 protected:
  ControlState state() const;
  const ImageDescriptor* imageForState(ControlState s) const;
  void paintBackground(HDC dc);
  void paintText(HDC dc);
  DWORD textColorForState(ControlState s) const;
  bool rightToLeft() const;  // the window is laid out right to left
  int scaled(int value) const;
  bool setImage(ImageDescriptor& slot, const std::wstring& value);

  PaintManager* manager_ = nullptr;
  Container* parent_ = nullptr;
  LONG accessibleId_ = 0;
  std::wstring name_, text_, tooltip_;
  RECT rect_ = {0, 0, 0, 0};
  RECT pos_ = {0, 0, 0, 0};
  RECT padding_ = {0, 0, 0, 0};
  RECT textPadding_ = {0, 0, 0, 0};
  int fixedWidth_ = 0, fixedHeight_ = 0, minWidth_ = 0;
  bool visible_ = true, enabled_ = true, float_ = false, mouse_ = true, handCursor_ = false;
  bool showHtml_ = false, multiline_ = false;
  UINT align_ = DT_LEFT;     // DT_LEFT / DT_CENTER / DT_RIGHT
  UINT valign_ = DT_VCENTER; // DT_TOP / DT_VCENTER / DT_BOTTOM
  int font_ = -1;
  DWORD textColor_ = 0xFF000000, hotTextColor_ = 0, pushedTextColor_ = 0, disabledTextColor_ = 0xFFA0A0A0;
  DWORD bkColor_ = 0, hotBkColor_ = 0, pushBkColor_ = 0;
  DWORD borderColor_ = 0, hotBorderColor_ = 0, focusBorderColor_ = 0;
  int borderSize_ = 0;
  ImageDescriptor bkImage_, bkEnlargeImage_, normalImage_, hotImage_, pushedImage_, disabledImage_, focusedImage_;
};

}  // namespace fw
