/*
 * Walks every control under the paint manager's root after a fresh layout and gathers readable
 * problem lines in one Check, which forEach passes through its context pointer. For each shown
 * control, checkText redraws the text off-screen without clipping and compares the bounds of the
 * ink with the text rectangle. checkChildren compares each shown, non-floating child of a
 * container with its parent's rectangle and with the siblings already placed. Edits and controls
 * whose plain text is empty are skipped.
 */
#include "tests/support/layout_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "tests/support/drawing_surface.h"
#include "ui/framework/container.h"
#include "ui/framework/edit_control.h"
#include "ui/framework/layout_direction.h"
#include "ui/framework/markup_text.h"
#include "ui/framework/paint_manager.h"

namespace testing_support {
namespace {

// A control counts only when it is visible and has a non-empty rectangle, so zero width or height
// hides it.
bool shown(const fw::Control* c) {
  const RECT& r = c->rect();
  return c->isReallyVisible() && r.right > r.left && r.bottom > r.top;
}

std::wstring nameOf(const fw::Control* c) {
  // The control is named by its name, or by its display text when the name is empty.
  return std::wstring(c->className()) + L" \"" + (c->name().empty() ? c->displayText() : c->name()) + L"\"";
}

std::wstring rectText(const RECT& r) {
  return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
         std::to_wstring(r.bottom) + L")";
}

// Where the ink of `text` lands when drawn as the control draws it into `area`, but without the
// clipping that would hide an overflow: drawn black on a white bitmap with room on every side, in
// the control's font; the faint edge of anti-aliasing does not count.
RECT inkOf(HFONT font, const std::wstring& text, const fw::Control* c, const RECT& area, bool rightToLeft) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  // With w=100 and h=20, mx=100+80+64=244 and my=40+64=104. This puts the area in the middle of a
  // 588 by 228 bitmap, with that much room for text to spill on each side.
  const int mx = w + 4 * h + 64, my = 2 * h + 64;  // room for an overflow on every side
  const int bw = w + 2 * mx, bh = h + 2 * my;
  DrawingSurface canvas(bw, bh);
  HDC dc = canvas.dc();
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // Right-to-left windows draw with mirrored alignment and RTL reading order, so the ink is
  // measured under the same direction the window uses.
  const UINT align = rightToLeft ? fw::mirrorAlign(c->textAlign()) : c->textAlign();
  // DT_NOCLIP lets the ink run past r into the margins, where the scan below still finds it.
  UINT format = align | DT_NOPREFIX | DT_NOCLIP | (rightToLeft ? DT_RTLREADING : 0);
  RECT r = {mx, my, mx + w, my + h};
  if (c->isMultiline()) {
    // DrawTextW's vertical alignment flags apply only to single lines, so multiline text is
    // measured with DT_CALCRECT and its top is moved by hand. For example, h=40, need=20 and
    // DT_VCENTER start the text 10 pixels lower.
    RECT measure = r;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_WORDBREAK | DT_CALCRECT);
    const int need = measure.bottom - measure.top;
    if (c->textVAlign() == DT_VCENTER) r.top += (h - need) / 2;
    else if (c->textVAlign() == DT_BOTTOM) r.top = r.bottom - need;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_WORDBREAK);
  } else {
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | c->textVAlign() | DT_SINGLELINE);
  }
  const std::vector<uint32_t> bits = canvas.pixels();
  RECT ink = {bw, bh, 0, 0};
  for (int y = 0; y < bh; ++y) {
    for (int x = 0; x < bw; ++x) {
      const uint32_t p = bits[static_cast<size_t>(y) * bw + x];
      // A pixel counts as ink only when its channel sum is at most 3*0xC0=576, so light
      // anti-aliased edges are ignored.
      if ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) > 3 * 0xC0) continue;  // white or nearly
      ink.left = std::min<LONG>(ink.left, x);
      ink.top = std::min<LONG>(ink.top, y);
      ink.right = std::max<LONG>(ink.right, x + 1);
      ink.bottom = std::max<LONG>(ink.bottom, y + 1);
    }
  }
  SelectObject(dc, oldFont);
  // When there is no ink, an empty rectangle at the area's corner is returned; it lies within the
  // area and raises no problem.
  if (ink.right <= ink.left) return RECT{area.left, area.top, area.left, area.top};  // nothing visible
  // Shifts from bitmap coordinates, where the area began at (mx, my), back to the control's
  // coordinates.
  OffsetRect(&ink, area.left - mx, area.top - my);
  return ink;
}

// Shared by every visit: the manager supplies fonts and the window's direction, and problems
// gathers each line found.
struct Check {
  fw::PaintManager* manager;
  std::vector<std::wstring> problems;
};

void checkText(fw::Control* c, Check& check) {
  // An edit's text lives in its own child window, which scrolls.
  if (dynamic_cast<fw::Edit*>(c) || !shown(c)) return;
  std::wstring text = c->displayText();
  if (c->showsHtml()) text = fw::plainOfMarkup(text);
  if (text.empty()) return;
  const RECT area = c->textRect();
  // Draws with the manager's font for the control and the window's direction, as the window would
  // draw the text.
  const RECT ink = inkOf(check.manager->font(c->fontId()), text, c, area, check.manager->isRightToLeft());
  // One pixel of a glyph's edge may touch the padding: that is not a cut text.
  if (ink.left < area.left - 1 || ink.top < area.top - 1 || ink.right > area.right + 1 || ink.bottom > area.bottom + 1) {
    check.problems.push_back(nameOf(c) + L": text ink " + rectText(ink) + L" outside " + rectText(area));
  }
}

void checkChildren(fw::Control* c, Check& check) {
  auto* container = dynamic_cast<fw::Container*>(c);
  if (!container || !shown(c)) return;
  std::vector<fw::Control*> placed;
  // Each child is compared only with the earlier shown, non-floating children, so each overlapping
  // pair is reported once.
  for (int i = 0; i < container->count(); ++i) {
    fw::Control* child = container->childAt(i);
    if (!shown(child) || child->isFloat()) continue;
    RECT inside;
    const RECT& r = child->rect();
    // A child lies inside only when its intersection with the parent equals the child itself; an
    // empty intersection fails as well.
    if (!IntersectRect(&inside, &r, &c->rect()) || !EqualRect(&inside, &r)) {
      check.problems.push_back(nameOf(child) + L" " + rectText(r) + L" sticks out of " + nameOf(c) + L" " +
                               rectText(c->rect()));
    }
    for (fw::Control* other : placed) {
      RECT both;
      // Rectangles that only share an edge do not intersect, because right and bottom are
      // exclusive.
      if (IntersectRect(&both, &r, &other->rect())) {
        check.problems.push_back(nameOf(child) + L" " + rectText(r) + L" overlaps " + nameOf(other) + L" " +
                                 rectText(other->rect()));
      }
    }
    placed.push_back(child);
  }
}

void visit(fw::Control* c, void* context) {
  auto& check = *static_cast<Check*>(context);
  checkText(c, check);
  checkChildren(c, check);
}

}  // namespace

std::vector<std::wstring> layoutProblems(fw::PaintManager& manager) {
  // Layout runs first so every rectangle is current. A null root yields an empty list.
  manager.updateLayout();
  Check check{&manager, {}};
  if (manager.root()) manager.root()->forEach(visit, &check);
  return check.problems;
}

}  // namespace testing_support
