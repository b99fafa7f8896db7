// Container layouts in the style of box models: fixed sizes first, the rest shared by stretchers.
#include "ui/framework/container.h"

#include <algorithm>

#include "ui/framework/attributes.h"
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

void Container::placeFloat(Control* child, const RECT& inner) {
  const RECT& p = child->floatPos();
  child->layout(RECT{inner.left + scaled(p.left), inner.top + scaled(p.top), inner.left + scaled(p.right),
                     inner.top + scaled(p.bottom)});
}

void Container::layoutChildren(const RECT& inner) {
  // Plain container: every child fills the inner rectangle minus its padding.
  for (Control* c : children_) {
    if (!c->isVisible()) { c->layout(RECT{0, 0, 0, 0}); continue; }
    if (c->isFloat()) { placeFloat(c, inner); continue; }
    const RECT& pad = c->padding();
    c->layout(RECT{inner.left + scaled(pad.left), inner.top + scaled(pad.top), inner.right - scaled(pad.right),
                   inner.bottom - scaled(pad.bottom)});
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

void VerticalLayout::layoutChildren(const RECT& inner) {
  int available = inner.bottom - inner.top;
  int fixedTotal = 0, stretchCount = 0, visibleCount = 0;
  std::vector<SIZE> sizes(children_.size());
  for (size_t i = 0; i < children_.size(); ++i) {
    Control* c = children_[i];
    if (!c->isVisible() || c->isFloat()) continue;
    ++visibleCount;
    sizes[i] = c->estimateSize(SIZE{inner.right - inner.left, available});
    const RECT& pad = c->padding();
    fixedTotal += scaled(pad.top + pad.bottom);
    if (sizes[i].cy > 0) fixedTotal += sizes[i].cy;
    else ++stretchCount;
  }
  if (visibleCount > 1) fixedTotal += scaled(childPadding_) * (visibleCount - 1);
  int stretch = stretchCount ? std::max(0, available - fixedTotal) / stretchCount : 0;
  int y = inner.top;
  if (!stretchCount && childVAlign_ == DT_VCENTER) y += std::max(0, available - fixedTotal) / 2;
  else if (!stretchCount && childVAlign_ == DT_BOTTOM) y += std::max(0, available - fixedTotal);
  for (size_t i = 0; i < children_.size(); ++i) {
    Control* c = children_[i];
    if (!c->isVisible()) { c->layout(RECT{0, 0, 0, 0}); continue; }
    if (c->isFloat()) { placeFloat(c, inner); continue; }
    const RECT& pad = c->padding();
    int h = sizes[i].cy > 0 ? sizes[i].cy : stretch;
    int left = inner.left + scaled(pad.left);
    int right = inner.right - scaled(pad.right);
    if (sizes[i].cx > 0 && sizes[i].cx < right - left) {
      if (childAlign_ == DT_CENTER) left += (right - left - sizes[i].cx) / 2;
      else if (childAlign_ == DT_RIGHT) left = right - sizes[i].cx;
      right = left + sizes[i].cx;
    }
    y += scaled(pad.top);
    c->layout(RECT{left, y, right, y + h});
    y += h + scaled(pad.bottom) + scaled(childPadding_);
  }
}

void HorizontalLayout::layoutChildren(const RECT& inner) {
  int available = inner.right - inner.left;
  int fixedTotal = 0, stretchCount = 0, visibleCount = 0;
  std::vector<SIZE> sizes(children_.size());
  for (size_t i = 0; i < children_.size(); ++i) {
    Control* c = children_[i];
    if (!c->isVisible() || c->isFloat()) continue;
    ++visibleCount;
    sizes[i] = c->estimateSize(SIZE{available, inner.bottom - inner.top});
    const RECT& pad = c->padding();
    fixedTotal += scaled(pad.left + pad.right);
    if (sizes[i].cx > 0) fixedTotal += sizes[i].cx;
    else ++stretchCount;
  }
  if (visibleCount > 1) fixedTotal += scaled(childPadding_) * (visibleCount - 1);
  int stretch = stretchCount ? std::max(0, available - fixedTotal) / stretchCount : 0;
  int x = inner.left;
  if (!stretchCount && childAlign_ == DT_CENTER) x += std::max(0, available - fixedTotal) / 2;
  else if (!stretchCount && childAlign_ == DT_RIGHT) x += std::max(0, available - fixedTotal);
  for (size_t i = 0; i < children_.size(); ++i) {
    Control* c = children_[i];
    if (!c->isVisible()) { c->layout(RECT{0, 0, 0, 0}); continue; }
    if (c->isFloat()) { placeFloat(c, inner); continue; }
    const RECT& pad = c->padding();
    int w = sizes[i].cx > 0 ? sizes[i].cx : stretch;
    int top = inner.top + scaled(pad.top);
    int bottom = inner.bottom - scaled(pad.bottom);
    if (sizes[i].cy > 0 && sizes[i].cy < bottom - top) {
      if (childVAlign_ == DT_VCENTER) top += (bottom - top - sizes[i].cy) / 2;
      else if (childVAlign_ == DT_BOTTOM) top = bottom - sizes[i].cy;
      bottom = top + sizes[i].cy;
    }
    x += scaled(pad.left);
    c->layout(RECT{x, top, x + w, bottom});
    x += w + scaled(pad.right) + scaled(childPadding_);
  }
}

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
      const RECT& pad = c->padding();
      c->layout(RECT{inner.left + scaled(pad.left), inner.top + scaled(pad.top), inner.right - scaled(pad.right),
                     inner.bottom - scaled(pad.bottom)});
    } else {
      c->layout(RECT{0, 0, 0, 0});
    }
  }
}

}  // namespace fw
