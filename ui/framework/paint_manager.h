// One per window: owns the control tree, fonts and images of the window; lays out, paints off-screen
// and blits; routes mouse and keyboard input to controls and their notifications to the window.
// UI thread only.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/image_cache.h"
#include "ui/framework/notify.h"

namespace fw {

class Control;
class AccessibleWindow;

struct FontSpec {
  std::wstring face;
  int size = 12;  // pixels at 96 DPI
  bool bold = false, underline = false, italic = false;
};

class PaintManager {
 public:
  PaintManager();
  ~PaintManager();
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;

  void init(HWND hwnd, NotifyListener* listener);
  HWND hwnd() const { return hwnd_; }
  void setRoot(Control* root);  // takes ownership
  Control* root() const { return root_; }
  Control* findControl(const std::wstring& name) const;

  // Window properties from the layout (unscaled units).
  SIZE initSize = {0, 0};
  SIZE minSize = {0, 0};
  RECT caption = {0, 0, 0, 0};  // caption rectangle: bottom > 0 means from the top edge
  SIZE roundCorner = {0, 0};
  std::wstring layeredImage, layeredEnlargeImage;

  // The window's DPI (its monitor's, see dpi.h) over 96, applied to every layout unit.
  int scale(int units) const { return MulDiv(units, dpi_, 96); }
  int dpi() const { return dpi_; }
  // Lays the window out and draws it for `dpi` from now on (fonts and images are made anew).
  // False when that is the DPI already.
  bool setDpi(int dpi);
  // Mirrored layout for a language written right to left; taken from the display mode at init().
  bool isRightToLeft() const { return rtl_; }

  // Fonts: id -1 is the default font.
  void setDefaultFont(const std::wstring& face, int size, bool bold = false, bool underline = false, bool italic = false);
  void addFont(int id, const std::wstring& face, int size, bool bold = false, bool underline = false, bool italic = false);
  // Every font (default and numbered) drawn with `face` from now on, sizes and styles kept.
  void setFontFace(const std::wstring& face);
  HFONT font(int id);
  HFONT underlinedFont(int id);

  ImageCache& images() { return images_; }
  // Draws `d` into `rect` (window pixels), honouring source, dest and corner (nine-grid).
  void drawImage(HDC dc, const RECT& rect, const struct ImageDescriptor& d);

  void updateLayout() { layoutIfNeeded(); }  // lay out now when something changed
  void invalidate();             // repaint soon
  void needLayout();             // re-layout before the next paint
  void sendNotify(Control* sender, const std::wstring& type, WPARAM w = 0, LPARAM l = 0);
  // Tells screen readers that `control` changed (EVENT_OBJECT_*), as a WinEvent on its child id.
  void raiseAccessibleEvent(Control* control, DWORD event);

  // Focus order: focusable, visible, enabled controls in tree order.
  Control* focused() const { return focus_; }
  Control* hot() const { return hot_; }
  Control* pushed() const { return pushed_; }
  bool showFocusMark() const { return showFocusMark_; }
  void setFocus(Control* control);
  void moveFocus(bool forward);

  // Controls removed from the tree are deleted after the current message (handlers may remove
  // the control that is notifying them).
  void deferDelete(Control* control);
  // A control is going away (removed or deleted): forget any pointer to it.
  void forget(Control* control);

  // Message handling; returns true when the message was consumed (result in `result`).
  bool handleMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result);
  // Keys for the window taken from the message loop (also when a child EDIT has the focus).
  bool preTranslate(const MSG& msg);

 private:
  void paint();
  void paintTo(HDC dc, const RECT& client);  // lays out and draws the whole client area into `dc`
  void layoutIfNeeded();
  Control* controlAt(POINT pt) const;
  bool inCaption(POINT pt) const;
  void flushDeleted();
  void retireFonts(bool (*which)(int id));
  void setHot(Control* hit);
  void updateTooltip();
  bool answerGetObject(WPARAM w, LPARAM l, LRESULT& result);

  HWND hwnd_ = nullptr;
  NotifyListener* listener_ = nullptr;
  Control* root_ = nullptr;
  int dpi_ = 96;
  bool rtl_ = false;
  bool layoutDirty_ = true;
  FontSpec defaultFont_;
  std::map<int, FontSpec> fontSpecs_;
  std::map<std::pair<int, bool>, HFONT> fonts_;
  // Fonts replaced while a child edit may still draw with them: deleted after the next layout, which
  // hands the edits their new font.
  std::vector<HFONT> retiredFonts_;
  ImageCache images_;
  Control* hot_ = nullptr;
  Control* pushed_ = nullptr;
  Control* focus_ = nullptr;
  bool tracking_ = false;
  AccessibleWindow* accessible_ = nullptr;  // created for the first WM_GETOBJECT; one reference held
  bool showFocusMark_ = false;
  std::vector<Control*> deleted_;
  HWND tooltip_ = nullptr;
  std::wstring tooltipText_;
  HDC memDc_ = nullptr;
  HBITMAP memBitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  SIZE memSize_ = {0, 0};
};

}  // namespace fw
