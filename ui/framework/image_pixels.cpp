// Resampling and mirroring of premultiplied pixels.
#include "ui/framework/image_pixels.h"

#include <algorithm>

namespace fw {
namespace {

// One axis of the resampling: `count` lines of `from` pixels (consecutive pixels `step` apart, lines
// `lineStep` apart) become lines of `to` pixels, stored the same way in `out`. Target pixel i covers
// the source interval [i * from / to, (i + 1) * from / to).
void resampleAxis(const uint32_t* in, int count, int from, int step, int lineStep, int to, uint32_t* out,
                  int outStep, int outLineStep) {
  const double ratio = static_cast<double>(from) / to;
  for (int line = 0; line < count; ++line) {
    for (int i = 0; i < to; ++i) {
      const double lo = i * ratio, hi = (i + 1) * ratio;
      double sum[4] = {0, 0, 0, 0};
      for (int s = static_cast<int>(lo); s < from && s < hi; ++s) {
        const double weight = (std::min<double>(hi, s + 1) - std::max<double>(lo, s)) / ratio;
        const uint32_t p = in[line * lineStep + s * step];
        for (int c = 0; c < 4; ++c) sum[c] += ((p >> (8 * c)) & 0xFF) * weight;
      }
      uint32_t packed = 0;
      for (int c = 0; c < 4; ++c) {
        const double v = std::min(255.0, sum[c] + 0.5);
        packed |= static_cast<uint32_t>(v) << (8 * c);
      }
      out[line * outLineStep + i * outStep] = packed;
    }
  }
}

}  // namespace

std::vector<uint32_t> resamplePixels(const std::vector<uint32_t>& pixels, int width, int height, int newWidth,
                                     int newHeight) {
  if (width < 1 || height < 1 || newWidth < 1 || newHeight < 1 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return {};
  }
  // Rows first (the width changes), then columns (the height changes).
  std::vector<uint32_t> wide(static_cast<size_t>(newWidth) * height);
  resampleAxis(pixels.data(), height, width, 1, width, newWidth, wide.data(), 1, newWidth);
  std::vector<uint32_t> out(static_cast<size_t>(newWidth) * newHeight);
  resampleAxis(wide.data(), newWidth, height, newWidth, 1, newHeight, out.data(), newWidth, 1);
  return out;
}

std::vector<uint32_t> mirrorPixels(const std::vector<uint32_t>& pixels, int width, int height) {
  if (width < 1 || height < 1 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return {};
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = &pixels[static_cast<size_t>(y) * width];
    std::reverse_copy(row, row + width, out.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  return out;
}

}  // namespace fw
