// A white 32-bit bitmap selected into a memory DC, for tests that draw and look at the pixels.
// UI thread (gtest main thread).
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/framework/image_cache.h"

namespace testing_support {

class DrawingSurface {
 public:
  DrawingSurface(int width, int height);
  ~DrawingSurface();
  DrawingSurface(const DrawingSurface&) = delete;
  DrawingSurface& operator=(const DrawingSurface&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  // Every pixel as 0x00RRGGBB, row by row.
  std::vector<uint32_t> pixels() const;
  uint32_t at(int x, int y) const { return pixels()[static_cast<size_t>(y) * width_ + x]; }

 private:
  int width_;
  std::unique_ptr<fw::Image> image_;
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace testing_support
