// Paint manager: layout, off-screen painting, input routing, focus order and deferred deletion.
#include "ui/framework/paint_manager.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/framework/accessible_rules.h"
#include "ui/framework/accessible_window.h"
#include "ui/framework/container.h"
#include "ui/framework/control.h"
#include "ui/framework/display_mode.h"
#include "ui/framework/dpi.h"
#include "ui/framework/draw_text.h"
#include "ui/framework/edit_control.h"
#include "ui/framework/image_descriptor.h"
#include "ui/framework/layout_direction.h"
#include "ui/framework/oleacc_functions.h"
#include "ui/framework/skin_source.h"
#include "ui/framework/window_region.h"

namespace fw {
namespace {

// A private message, posted so that deferred deletions run after the current handler has returned.
const UINT kDeleteMessage = WM_APP + 0x3F0;

struct EditSearch {
  HWND hwnd;
  Edit* found;
};

// Used with forEach to find the Edit that owns a child window; if several match, the last one
// visited wins.
void findEdit(Control* c, void* context) {
  auto* search = static_cast<EditSearch*>(context);
  Edit* edit = dynamic_cast<Edit*>(c);
  if (edit && edit->editWindow() == search->hwnd) search->found = edit;
}

// Keeps focusable, really visible controls that have a non-empty rect. forEach order becomes the
// Tab order.
void collectFocusable(Control* c, void* context) {
  const RECT& r = c->rect();
  if (c->isFocusable() && c->isReallyVisible() && r.right > r.left && r.bottom > r.top) {
    static_cast<std::vector<Control*>*>(context)->push_back(c);
  }
}

void collectAll(Control* c, void* context) { static_cast<std::vector<Control*>*>(context)->push_back(c); }

}  // namespace

PaintManager::PaintManager() = default;

// The focus, hot and pushed pointers are cleared before the root is deleted, and pending deletions
// are flushed afterwards. The buffer's original bitmap is selected back before its bitmap and DC
// are deleted.
PaintManager::~PaintManager() {
  if (accessible_) {
    accessible_->disconnect();  // clients may hold it longer than the window lives
    accessible_->Release();
    accessible_ = nullptr;
  }
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
  Control* root = root_;
  root_ = nullptr;
  hot_ = pushed_ = focus_ = nullptr;
  delete root;
  flushDeleted();
  for (auto& f : fonts_) DeleteObject(f.second);
  for (HFONT f : retiredFonts_) DeleteObject(f);
  if (memDc_) {
    SelectObject(memDc_, oldBitmap_);
    DeleteObject(memBitmap_);
    DeleteDC(memDc_);
  }
}

// The DPI and right-to-left mode are read once here. A default face is set only if none was given
// earlier.
void PaintManager::init(HWND hwnd, NotifyListener* listener) {
  hwnd_ = hwnd;
  listener_ = listener;
  dpi_ = windowDpi(hwnd);
  rtl_ = isRightToLeftMode();
  if (defaultFont_.face.empty()) defaultFont_.face = L"Segoe UI";
}

// Returns false when the clamped DPI is unchanged. Otherwise every cached font and image is
// dropped, because both are sized for the DPI, and a layout is requested.
bool PaintManager::setDpi(int dpi) {
  dpi = clampDpi(dpi);
  if (dpi == dpi_) return false;
  dpi_ = dpi;
  retireFonts([](int) { return true; });
  images_.clear();
  if (hwnd_ && roundCorner.cx > 0) roundWindowCorners(hwnd_, scale(roundCorner.cx), scale(roundCorner.cy));
  needLayout();
  return true;
}

// The font cache is keyed by (id, underlined). Handles that match are moved to retiredFonts_
// rather than deleted; layoutIfNeeded deletes them after the next layout.
void PaintManager::retireFonts(bool (*which)(int id)) {
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (which(it->first.first)) {
      retiredFonts_.push_back(it->second);
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
}

// Deletes the previous tree before attaching the new one to this manager.
void PaintManager::setRoot(Control* root) {
  delete root_;
  root_ = root;
  if (root_) root_->attach(this);
  needLayout();
}

Control* PaintManager::findControl(const std::wstring& name) const {
  return root_ && !name.empty() ? root_->findByName(name) : nullptr;
}

void PaintManager::setDefaultFont(const std::wstring& face, int size, bool bold, bool underline, bool italic) {
  defaultFont_ = FontSpec{face, size, bold, underline, italic};
  // The default font is cached under id -1, so only those entries are retired.
  retireFonts([](int id) { return id == -1; });
  needLayout();
}

// Replacing a spec retires both cached variants of that id, the plain one and the underlined one.
void PaintManager::addFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic) {
  fontSpecs_[id] = FontSpec{face, size, bold, underline, italic};
  for (bool u : {false, true}) {
    auto it = fonts_.find({id, u});
    if (it != fonts_.end()) {
      retiredFonts_.push_back(it->second);
      fonts_.erase(it);
    }
  }
  needLayout();
}

void PaintManager::setFontFace(const std::wstring& face) {
  defaultFont_.face = face;
  for (auto& font : fontSpecs_) font.second.face = face;
  retireFonts([](int) { return true; });
  needLayout();
}

// An id with no spec falls back to the default font. Fonts are created on first request and
// cached; a negative height makes GDI match the character height rather than the cell height.
HFONT PaintManager::font(int id) {
  auto key = std::make_pair(fontSpecs_.count(id) ? id : -1, false);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const FontSpec& f = key.first == -1 ? defaultFont_ : fontSpecs_[key.first];
  HFONT h = CreateFontW(-scale(f.size), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, f.italic, f.underline, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                        f.face.c_str());
  fonts_[key] = h;
  return h;
}

// Same as font, except the face is always underlined and cached under (id, true).
HFONT PaintManager::underlinedFont(int id) {
  auto key = std::make_pair(fontSpecs_.count(id) ? id : -1, true);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const FontSpec& f = key.first == -1 ? defaultFont_ : fontSpecs_[key.first];
  HFONT h = CreateFontW(-scale(f.size), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, f.italic, TRUE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                        f.face.c_str());
  fonts_[key] = h;
  return h;
}

void PaintManager::drawImage(HDC dc, const RECT& rect, const ImageDescriptor& d) {
  // Images that point a direction are drawn mirrored in a right-to-left window; others as they are.
  const bool mirrored = rtl_ && d.rtlMirror;
  const Image* image = images_.get(d.file, d.hasMask, d.mask, dpi_, mirrored);
  if (!image) return;
  // The image measures its 1x size scaled to the window's DPI: so do the parts the layout names.
  RECT src = {0, 0, image->width, image->height};
  // The named source part is given in 1x units. In a mirrored image it is mirrored within the
  // image width.
  if (d.hasSource) {
    src = RECT{scale(d.source.left), scale(d.source.top), scale(d.source.right), scale(d.source.bottom)};
    if (mirrored) src = mirrorRect(src, RECT{0, 0, image->width, 0});
  }
  // Left, right and bottom are clamped to the image bounds.
  src.left = std::max<LONG>(0, std::min<LONG>(src.left, image->width));
  src.right = std::min<LONG>(src.right, image->width);
  src.bottom = std::min<LONG>(src.bottom, image->height);
  RECT dst = rect;
  // Destination offsets are relative to the control's rect and are mirrored within it in a
  // right-to-left window.
  if (d.hasDest) {
    dst = RECT{rect.left + scale(d.dest.left), rect.top + scale(d.dest.top), rect.left + scale(d.dest.right),
               rect.top + scale(d.dest.bottom)};
    if (rtl_) dst = mirrorRect(dst, rect);
  }
  // The same corner insets serve both source and destination. Their left and right are swapped
  // when the image is mirrored.
  RECT corner = {scale(d.corner.left), scale(d.corner.top), scale(d.corner.right), scale(d.corner.bottom)};
  if (mirrored) corner = swapLeftRight(corner);
  HDC src_dc = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src_dc, image->bitmap);
  // AC_SRC_ALPHA blends with per-pixel alpha, which AlphaBlend expects to be premultiplied.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Draws one AlphaBlend for each part that nineGrid returns.
  for (const GridPart& p : nineGrid(src, dst, corner, corner)) {
    AlphaBlend(dc, p.dst.left, p.dst.top, p.dst.right - p.dst.left, p.dst.bottom - p.dst.top, src_dc, p.src.left,
               p.src.top, p.src.right - p.src.left, p.src.bottom - p.src.top, blend);
  }
  SelectObject(src_dc, old);
  DeleteDC(src_dc);
}

// Passing FALSE skips erasing; WM_ERASEBKGND is also answered without drawing.
void PaintManager::invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void PaintManager::needLayout() {
  layoutDirty_ = true;
  invalidate();
}

// Lays out the root over the client rect only when it is marked dirty. Fonts retired since the
// last layout are deleted only after layout has run.
void PaintManager::layoutIfNeeded() {
  if (!layoutDirty_ || !root_ || !hwnd_) return;
  layoutDirty_ = false;
  RECT client;
  GetClientRect(hwnd_, &client);
  root_->layout(client);
  for (HFONT f : retiredFonts_) DeleteObject(f);
  retiredFonts_.clear();
}

void PaintManager::raiseAccessibleEvent(Control* control, DWORD event) {
  // A child edit window reports its own.
  if (event && control && hwnd_ && !dynamic_cast<Edit*>(control))
    NotifyWinEvent(event, hwnd_, OBJID_CLIENT, control->accessibleId());
}

// The WinEvent is raised before the listener runs. When accessibleEventFor gives 0,
// raiseAccessibleEvent sends nothing.
void PaintManager::sendNotify(Control* sender, const std::wstring& type, WPARAM w, LPARAM l) {
  // Screen readers follow focus and state through WinEvents.
  raiseAccessibleEvent(sender, accessibleEventFor(type));
  if (!listener_) return;
  Notify n;
  n.type = type;
  n.sender = sender;
  n.wParam = w;
  n.lParam = l;
  listener_->notify(n);
}

// Setting the control that already has focus only repeats onFocusChanged(true), with no
// notification. An Edit keeps focus in its own window; any other control pulls keyboard focus to
// this window.
void PaintManager::setFocus(Control* control) {
  if (control == focus_) {
    if (control) control->onFocusChanged(true);
    return;
  }
  Control* old = focus_;
  focus_ = control;
  if (old) old->onFocusChanged(false);
  if (control) {
    if (!dynamic_cast<Edit*>(control) && hwnd_ && GetFocus() != hwnd_) SetFocus(hwnd_);
    control->onFocusChanged(true);
    sendNotify(control, L"setfocus");
  }
  invalidate();
}

// The index wraps in both directions. With three controls and focus on the first, moving backward
// gives (0 + 2) % 3 = 2, the last. If focus is outside the list, forward picks the first and
// backward the last.
void PaintManager::moveFocus(bool forward) {
  if (!root_) return;
  layoutIfNeeded();
  std::vector<Control*> order;
  root_->forEach(collectFocusable, &order);
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focus_);
  size_t index;
  if (it == order.end()) index = forward ? 0 : order.size() - 1;
  else index = (static_cast<size_t>(it - order.begin()) + (forward ? 1 : order.size() - 1)) % order.size();
  showFocusMark_ = true;
  setFocus(order[index]);
}

// The subtree is forgotten at once so that no hot, pushed or focus pointer refers to it. The
// delete happens when the posted message arrives; without a window it waits for flushDeleted in
// the destructor.
void PaintManager::deferDelete(Control* control) {
  if (!control) return;
  forget(control);
  deleted_.push_back(control);
  if (hwnd_) PostMessageW(hwnd_, kDeleteMessage, 0, 0);
}

// Clears references to every control in the subtree, and releases mouse capture if the pushed
// control is among them.
void PaintManager::forget(Control* control) {
  std::vector<Control*> all;
  control->forEach(collectAll, &all);
  for (Control* c : all) {
    if (hot_ == c) hot_ = nullptr;
    if (pushed_ == c) { pushed_ = nullptr; if (GetCapture() == hwnd_) ReleaseCapture(); }
    if (focus_ == c) focus_ = nullptr;
  }
}

// The old control gets onMouseLeave before the new one gets onMouseEnter, then the tooltip follows
// the hot control.
void PaintManager::setHot(Control* hit) {
  if (hit == hot_) return;
  Control* old = hot_;
  hot_ = hit;
  if (old) old->onMouseLeave();
  if (hit) hit->onMouseEnter();
  updateTooltip();
}

// One tooltip tool for the window, moved to the hot control and given its (resolved) tooltip text.
void PaintManager::updateTooltip() {
  // The tooltip window is created only once some text exists. TTF_SUBCLASS lets it watch the
  // window's mouse messages itself.
  std::wstring text = hot_ ? skinSource().text(hot_->tooltip()) : std::wstring();
  if (!tooltip_) {
    if (text.empty()) return;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    TOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = hwnd_;
    info.uId = 1;
    info.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  // The tool's text pointer points into tooltipText_, so the text is kept in a member.
  tooltipText_ = text;
  TOOLINFOW info = {};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = hwnd_;
  info.uId = 1;
  // Without text the tool rect becomes empty, so the tooltip cannot appear.
  info.rect = hot_ && !text.empty() ? hot_->rect() : RECT{0, 0, 0, 0};
  info.lpszText = const_cast<wchar_t*>(tooltipText_.c_str());
  SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(tooltip_, TTM_ACTIVATE, text.empty() ? FALSE : TRUE, 0);
}

// Swapping first means any deferDelete called from a destructor adds to a fresh list instead of
// the one being iterated.
void PaintManager::flushDeleted() {
  std::vector<Control*> batch;
  batch.swap(deleted_);
  for (Control* c : batch) delete c;
}

// A disabled control that is hit yields null, not its parent.
Control* PaintManager::controlAt(POINT pt) const {
  if (!root_) return nullptr;
  Control* hit = root_->hitTest(pt);
  return hit && hit->isEnabled() ? hit : nullptr;
}

// The caption is given in 1x units, and a bottom of 0 or less disables it. A positive right is
// measured from the left edge; otherwise it is a distance from the right edge, so at a scale of 1
// a 400-pixel-wide client with right -50 gets 350.
bool PaintManager::inCaption(POINT pt) const {
  if (caption.bottom <= 0) return false;
  RECT client;
  GetClientRect(hwnd_, &client);
  RECT r = {client.left + scale(caption.left), client.top + scale(caption.top),
            caption.right > 0 ? client.left + scale(caption.right) : client.right - scale(-caption.right),
            client.top + scale(caption.bottom)};
  if (rtl_) r = mirrorRect(r, client);
  return PtInRect(&r, pt) != FALSE;
}

// The background is filled white before the tree paints.
void PaintManager::paintTo(HDC dc, const RECT& client) {
  layoutIfNeeded();
  fillRectArgb(dc, client, 0xFFFFFFFF);
  if (root_) root_->paint(dc, client);
}

// Paints into a back buffer and copies it to the screen in one BitBlt. The buffer is recreated
// only when the client size changes. A zero-size client paints nothing, but EndPaint is still
// called.
void PaintManager::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  SIZE size = {client.right - client.left, client.bottom - client.top};
  if (size.cx > 0 && size.cy > 0) {
    if (!memDc_ || size.cx != memSize_.cx || size.cy != memSize_.cy) {
      if (memDc_) {
        SelectObject(memDc_, oldBitmap_);
        DeleteObject(memBitmap_);
        DeleteDC(memDc_);
      }
      memDc_ = CreateCompatibleDC(dc);
      memBitmap_ = CreateCompatibleBitmap(dc, size.cx, size.cy);
      oldBitmap_ = SelectObject(memDc_, memBitmap_);
      memSize_ = size;
    }
    paintTo(memDc_, client);
    BitBlt(dc, 0, 0, size.cx, size.cy, memDc_, 0, 0, SRCCOPY);
  }
  EndPaint(hwnd_, &ps);
}

// Handles only key-downs sent to this window or one of its children. Shift held makes GetKeyState
// negative, so Tab moves backward. Escape is consumed whenever a "closebtn" exists, even a
// disabled one. Enter and Space are left to a child edit.
bool PaintManager::preTranslate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || !hwnd_) return false;
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  bool inEdit = msg.hwnd != hwnd_;
  switch (msg.wParam) {
    case VK_TAB:
      moveFocus(GetKeyState(VK_SHIFT) >= 0);
      return true;
    case VK_ESCAPE:
      if (Control* close = findControl(L"closebtn")) {
        if (close->isEnabled()) sendNotify(close, L"click");
        return true;
      }
      return false;
    case VK_RETURN:
    case VK_SPACE:
      if (inEdit || !focus_) return false;
      showFocusMark_ = true;
      focus_->activate();
      return true;
    default:
      return false;
  }
}

// Returns true when the message is handled and result holds the answer; false leaves it to default
// processing. WM_SIZE marks layout and still returns false.
bool PaintManager::handleMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_PAINT:
      paint();
      return true;
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(hwnd_, &client);
      paintTo(reinterpret_cast<HDC>(w), client);
      return true;
    }
    case WM_SIZE:
      if (roundCorner.cx > 0 && w != SIZE_MINIMIZED) {
        roundWindowCorners(hwnd_, scale(roundCorner.cx), scale(roundCorner.cy));
      }
      needLayout();
      return false;
    case WM_NCHITTEST: {
      POINT pt = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ScreenToClient(hwnd_, &pt);
      // Dragging by the caption works only where no enabled control is hit.
      if (inCaption(pt) && !controlAt(pt)) {
        result = HTCAPTION;
        return true;
      }
      return false;
    }
    case WM_GETMINMAXINFO:
      if (minSize.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMinTrackSize.x = scale(minSize.cx);
        info->ptMinTrackSize.y = scale(minSize.cy);
      }
      return false;
    case WM_MOUSEMOVE: {
      POINT pt = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      setHot(controlAt(pt));
      // Mouse tracking is requested once per entry to get WM_MOUSELEAVE, and the flag is reset
      // when that arrives.
      if (!tracking_) {
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, hwnd_, 0};
        tracking_ = TrackMouseEvent(&tme) != FALSE;
      }
      return true;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      // While a button is held, the hot control is kept.
      if (!pushed_) setHot(nullptr);
      return true;
    case WM_SETCURSOR:
      if (LOWORD(l) == HTCLIENT && hot_ && hot_->isHandCursor()) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        result = TRUE;
        return true;
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      Control* hit = controlAt(pt);
      // A click on empty space takes focus away from an Edit and gives keyboard focus to the
      // window.
      if (!hit) {
        if (focus_ && dynamic_cast<Edit*>(focus_)) setFocus(nullptr);
        SetFocus(hwnd_);
        return true;
      }
      // Capture makes the button-up arrive here even when the mouse is outside the window. A mouse
      // click hides the focus mark.
      pushed_ = hit;
      setHot(hit);
      SetCapture(hwnd_);
      showFocusMark_ = false;
      if (hit->isFocusable()) setFocus(hit);
      hit->onButtonDown(pt);
      return true;
    }
    case WM_LBUTTONUP: {
      POINT pt = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (GetCapture() == hwnd_) ReleaseCapture();
      Control* p = pushed_;
      pushed_ = nullptr;
      if (p) {
        Control* hit = controlAt(pt);
        setHot(hit);
        // The control is told whether the release happened over itself.
        p->onButtonUp(pt, hit == p);
      }
      return true;
    }
    case WM_KEYDOWN: {
      // A key-down that reaches the window procedure directly goes through the same handling as a
      // pre-translated one.
      MSG m = {hwnd_, msg, w, l, 0, {0, 0}};
      return preTranslate(m);
    }
    case WM_COMMAND: {
      HWND child = reinterpret_cast<HWND>(l);
      if (!child || !root_) return false;
      EditSearch search = {child, nullptr};
      root_->forEach(findEdit, &search);
      if (!search.found) return false;
      // Focus moved into an edit by the system updates focus_ directly, with no setfocus
      // notification and no SetFocus call.
      if (HIWORD(w) == EN_SETFOCUS) {
        if (focus_ != search.found) {
          Control* old = focus_;
          focus_ = search.found;
          if (old) old->onFocusChanged(false);
          invalidate();
        }
      } else if (HIWORD(w) == EN_KILLFOCUS) {
        sendNotify(search.found, L"killfocus");
      } else if (HIWORD(w) == EN_CHANGE) {
        sendNotify(search.found, L"textchanged");
      }
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      if (!root_) return false;
      EditSearch search = {reinterpret_cast<HWND>(l), nullptr};
      root_->forEach(findEdit, &search);
      if (!search.found) return false;
      // The owning Edit chooses the colours and the brush for its child window.
      result = reinterpret_cast<LRESULT>(search.found->colorEdit(reinterpret_cast<HDC>(w)));
      return true;
    }
    case WM_GETOBJECT:
      return answerGetObject(w, l, result);
    default:
      if (msg == kDeleteMessage) {
        flushDeleted();
        return true;
      }
      if (msg == kAccessibleActionMessage) {
        // Runs the default action of the child whose id the message carries.
        AccessibleWindow::runDefaultAction(*this, static_cast<LONG>(w));
        return true;
      }
      return false;
  }
}

// The client area as an IAccessible of the controls; other objects (window frame, caret) are the
// system's. Without oleacc the window stays as opaque as a plain window.
bool PaintManager::answerGetObject(WPARAM w, LPARAM l, LRESULT& result) {
  // Answers only for the client object. The AccessibleWindow is created on first request and kept
  // until the destructor. LresultFromObject returns a negative value on failure, and that case is
  // reported as not handled.
  if (static_cast<LONG>(l) != OBJID_CLIENT || !hwnd_) return false;
  const OleaccFunctions* f = oleacc();
  if (!f) return false;
  if (!accessible_) accessible_ = new AccessibleWindow(this);
  result = f->lresultFromObject(IID_IAccessible, w, static_cast<IAccessible*>(accessible_));
  return result >= 0;
}

}  // namespace fw
