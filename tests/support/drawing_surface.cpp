/*
 * Backs a memory DC with a white 32-bit image so tests can draw into it and read the result back.
 * pixels() masks off the top byte and returns plain 0x00RRGGBB values.
 */
#include "tests/support/drawing_surface.h"

namespace testing_support {

DrawingSurface::DrawingSurface(int width, int height)
    : width_(width),
      image_(fw::imageFromPixels(std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFFFFFFFFu), width,
                                 height)),
      dc_(CreateCompatibleDC(nullptr)),
      old_(SelectObject(dc_, image_->bitmap)) {}

DrawingSurface::~DrawingSurface() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
}

std::vector<uint32_t> DrawingSurface::pixels() const {
  // GDI may batch drawing calls, and without the flush the bitmap could still lack drawing that
  // was issued earlier.
  GdiFlush();
  std::vector<uint32_t> p = fw::imagePixels(*image_);
  for (uint32_t& v : p) v &= 0x00FFFFFFu;
  return p;
}

}  // namespace testing_support
