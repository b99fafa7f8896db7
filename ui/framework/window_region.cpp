/*
 * Gives a window its region: roundWindowCorners builds a rounded rectangle of the window's size,
 * and giveWindowRegion hands it over or deletes it when refused.
 */
#include "ui/framework/window_region.h"

namespace fw {

bool giveWindowRegion(HWND hwnd, HRGN region) {
  if (!region) return false;
  if (SetWindowRgn(hwnd, region, TRUE)) return true;
  DeleteObject(region);
  return false;
}

bool roundWindowCorners(HWND hwnd, int cornerWidth, int cornerHeight) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return false;
  return giveWindowRegion(
      hwnd, CreateRoundRectRgn(0, 0, r.right - r.left + 1, r.bottom - r.top + 1, cornerWidth, cornerHeight));
}

}  // namespace fw
