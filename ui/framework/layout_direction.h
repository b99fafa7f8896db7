// Right-to-left layouts are the left-to-right layout mirrored: every rectangle is mirrored within
// its parent, left and right insets swap, left and right alignment swap. Pure functions; any thread.
#pragma once
#include <windows.h>

namespace fw {

// `r` mirrored within `within`: a rectangle at the left edge moves to the right edge.
inline RECT mirrorRect(const RECT& r, const RECT& within) {
  return RECT{within.left + within.right - r.right, r.top, within.left + within.right - r.left, r.bottom};
}

// Insets (padding, corner widths) with left and right exchanged.
inline RECT swapLeftRight(const RECT& insets) { return RECT{insets.right, insets.top, insets.left, insets.bottom}; }

// DT_LEFT and DT_RIGHT exchanged; DT_CENTER stays.
inline UINT mirrorAlign(UINT align) {
  const UINT horizontal = align & (DT_CENTER | DT_RIGHT);
  const UINT rest = align & ~static_cast<UINT>(DT_CENTER | DT_RIGHT);
  if (horizontal == DT_CENTER) return align;
  return rest | (horizontal == DT_RIGHT ? DT_LEFT : DT_RIGHT);
}

}  // namespace fw
