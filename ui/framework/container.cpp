// Container layouts in the style of box models: fixed sizes first, the rest shared by stretchers.
#include "ui/framework/container.h"

#include <algorithm>

#include "ui/framework/attributes.h"
#include "ui/framework/layout_direction.h"
#include "ui/framework/paint_manager.h"

namespace fw {

Container::~Container() {
  for (Control* c : children_) delete c;
}

bool Container::setAttribute(const std::wstring& n, const std::wstring& v) {
  bool ok = true;
  if (n == L"inset") ok = parseRect(v, inset_);
  else if (n == L"childpadding") ok = parseInt(v, childPadding_);
  else if (n == L"childalign") {
    if (v == L"left") childAlign_ = DT_LEFT;
    else if (v == L"center") childAlign_ = DT_CENTER;
    else if (v == L"right") childAlign_ = DT_RIGHT;
    else ok = false;
  } else if (n == L"childvalign") {
    if (v == L"top") childVAlign_ = DT_TOP;
    else if (v == L"vcenter" || v == L"center") childVAlign_ = DT_VCENTER;
    else if (v == L"bottom") childVAlign_ = DT_BOTTOM;
    else ok = false;
  } else {
    return Control::setAttribute(n, v);
  }
  if (ok) needLayout();
  return ok;
}

bool Container::add(Control* child) { return addAt(child, count()); }

bool Container::addAt(Control* child, int index) {
  if (!child) return false;
  index = std::max(0, std::min(index, count()));
  children_.insert(children_.begin() + index, child);
  child->setParent(this);
  if (manager_) child->attach(manager_);
  needLayout();
  return true;
}

bool Container::remove(Control* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return false;
  children_.erase(it);
  child->setParent(nullptr);
  if (manager_) manager_->deferDelete(child);
  else delete child;
  needLayout();
  return true;
}

Control* Container::childAt(int index) const {
  return index >= 0 && index < count() ? children_[index] : nullptr;
}

int Container::indexOf(const Control* child) const {
  for (int i = 0; i < count(); ++i) {
    if (children_[i] == child) return i;
  }
  return -1;
}

bool Container::isChildShown(const Control* child) const { return child->isVisible(); }

bool TabLayout::isChildShown(const Control* child) const {
  return child->isVisible() && indexOf(child) == selected_;
}

RECT Container::innerRect(const RECT& r) const {
  return RECT{r.left + scaled(inset_.left), r.top + scaled(inset_.top), r.right - scaled(inset_.right),
              r.bottom - scaled(inset_.bottom)};
}

void Container::layout(const RECT& rect) {
  rect_ = rect;
  layoutChildren(innerRect(rect));
}

// Children are placed as for left to right; a right-to-left window mirrors each child within its
// parent, which mirrors the whole window (insets, paddings, float positions and row order included).
RECT Container::placed(const RECT& r) const {
  return manager_ && manager_->isRightToLeft() ? mirrorRect(r, rect_) : r;
}

RECT Container::filling(const Control* child, const RECT& inner) const {
  const RECT& pad = child->padding();
  return RECT{inner.left + scaled(pad.left), inner.top + scaled(pad.top), inner.right - scaled(pad.right),
              inner.bottom - scaled(pad.bottom)};
}

void Container::placeFloat(Control* child, const RECT& inner) {
  const RECT& p = child->floatPos();
  child->layout(placed(RECT{inner.left + scaled(p.left), inner.top + scaled(p.top), inner.left + scaled(p.right),
                            inner.top + scaled(p.bottom)}));
}

void Container::layoutChildren(const RECT& inner) {
  // Plain container: every child fills the inner rectangle minus its padding.
  for (Control* c : children_) {
    if (!c->isVisible()) { c->layout(RECT{0, 0, 0, 0}); continue; }
    if (c->isFloat()) { placeFloat(c, inner); continue; }
    c->layout(placed(filling(c, inner)));
  }
}

void Container::paint(HDC dc, const RECT& clip) {
  RECT visible;
  if (!IntersectRect(&visible, &clip, &rect_)) return;
  Control::paint(dc, visible);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
  for (Control* c : children_) {
    if (c->isVisible()) c->paint(dc, visible);
  }
  RestoreDC(dc, saved);
}

Control* Container::hitTest(POINT pt) {
  if (!visible_ || !PtInRect(&rect_, pt)) return nullptr;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {  // topmost first
    if (Control* hit = (*it)->hitTest(pt)) return hit;
  }
  return nullptr;  // containers themselves do not take clicks
}

void Container::attach(PaintManager* manager) {
  manager_ = manager;
  for (Control* c : children_) c->attach(manager);
}

Control* Container::findByName(const std::wstring& name) {
  if (name_ == name) return this;
  for (Control* c : children_) {
    if (Control* found = c->findByName(name)) return found;
  }
  return nullptr;
}

void Container::forEach(void (*fn)(Control*, void*), void* context) {
  fn(this, context);
  for (Control* c : children_) c->forEach(fn, context);
}

namespace {
// A pair of coordinates along one axis.
struct Span {
  int lo, hi;
};
}  // namespace

// Lays the children out in a row along one axis: fixed sizes first, the rest of the space shared
// equally by the children without a size, each child aligned on the other axis. A row that does not
// fill its axis is placed by the container's alignment for that axis.
void Container::layoutInLine(const RECT& inner, bool vertical) {
  auto mainOf = [vertical](const RECT& r) { return vertical ? Span{r.top, r.bottom} : Span{r.left, r.right}; };
  auto crossOf = [vertical](const RECT& r) { return vertical ? Span{r.left, r.right} : Span{r.top, r.bottom}; };
  auto mainSize = [vertical](SIZE s) { return vertical ? s.cy : s.cx; };
  auto crossSize = [vertical](SIZE s) { return vertical ? s.cx : s.cy; };
  auto rectOf = [vertical](Span m, Span c) {
    return vertical ? RECT{c.lo, m.lo, c.hi, m.hi} : RECT{m.lo, c.lo, m.hi, c.hi};
  };
  const bool mainCenter = vertical ? childVAlign_ == DT_VCENTER : childAlign_ == DT_CENTER;
  const bool mainEnd = vertical ? childVAlign_ == DT_BOTTOM : childAlign_ == DT_RIGHT;
  const bool crossCenter = vertical ? childAlign_ == DT_CENTER : childVAlign_ == DT_VCENTER;
  const bool crossEnd = vertical ? childAlign_ == DT_RIGHT : childVAlign_ == DT_BOTTOM;

  const Span area = mainOf(inner);
  const int available = area.hi - area.lo;
  int fixedTotal = 0, stretchCount = 0, visibleCount = 0;
  std::vector<SIZE> sizes(children_.size());
  for (size_t i = 0; i < children_.size(); ++i) {
    Control* c = children_[i];
    if (!c->isVisible() || c->isFloat()) continue;
    ++visibleCount;
    sizes[i] = c->estimateSize(SIZE{inner.right - inner.left, inner.bottom - inner.top});
    // Scaled one by one, as they are placed below: a sum scaled at once can fall short by a pixel.
    const Span pad = mainOf(c->padding());
    fixedTotal += scaled(pad.lo) + scaled(pad.hi);
    if (mainSize(sizes[i]) > 0) fixedTotal += mainSize(sizes[i]);
    else ++stretchCount;
  }
  if (visibleCount > 1) fixedTotal += scaled(childPadding_) * (visibleCount - 1);
  const int stretch = stretchCount ? std::max(0, available - fixedTotal) / stretchCount : 0;
  int pos = area.lo;
  if (!stretchCount && mainCenter) pos += std::max(0, available - fixedTotal) / 2;
  else if (!stretchCount && mainEnd) pos += std::max(0, available - fixedTotal);
  for (size_t i = 0; i < children_.size(); ++i) {
    Control* c = children_[i];
    if (!c->isVisible()) { c->layout(RECT{0, 0, 0, 0}); continue; }
    if (c->isFloat()) { placeFloat(c, inner); continue; }
    const Span padMain = mainOf(c->padding());
    const Span padCross = crossOf(c->padding());
    const int extent = mainSize(sizes[i]) > 0 ? mainSize(sizes[i]) : stretch;
    Span cross{crossOf(inner).lo + scaled(padCross.lo), crossOf(inner).hi - scaled(padCross.hi)};
    const int want = crossSize(sizes[i]);
    if (want > 0 && want < cross.hi - cross.lo) {
      if (crossCenter) cross.lo += (cross.hi - cross.lo - want) / 2;
      else if (crossEnd) cross.lo = cross.hi - want;
      cross.hi = cross.lo + want;
    }
    pos += scaled(padMain.lo);
    c->layout(placed(rectOf(Span{pos, pos + extent}, cross)));
    pos += extent + scaled(padMain.hi) + scaled(childPadding_);
  }
}

void VerticalLayout::layoutChildren(const RECT& inner) { layoutInLine(inner, true); }

void HorizontalLayout::layoutChildren(const RECT& inner) { layoutInLine(inner, false); }

bool TabLayout::setAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"selectedid") {
    int index = 0;
    if (!parseInt(v, index)) return false;
    selected_ = index;
    return true;
  }
  return Container::setAttribute(n, v);
}

bool TabLayout::selectItem(int index) {
  if (index < 0 || index >= count()) return false;
  selected_ = index;
  if (manager_) {
    // Focus must not stay inside a page that disappears.
    Control* f = manager_->focused();
    if (f && !f->isReallyVisible()) manager_->setFocus(nullptr);
  }
  needLayout();
  return true;
}

void TabLayout::layoutChildren(const RECT& inner) {
  for (int i = 0; i < count(); ++i) {
    Control* c = children_[i];
    // Only the selected page is visible; the others keep their own visibility flag untouched.
    if (i == selected_ && c->isVisible()) {
      c->layout(placed(filling(c, inner)));
    } else {
      c->layout(RECT{0, 0, 0, 0});
    }
  }
}

}  // namespace fw
