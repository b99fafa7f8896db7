// Image copies per scale.
#include "ui/framework/image_scales.h"

#include "ui/framework/dpi.h"

namespace fw {

ImageScaleOrder imageScaleOrder(int dpi) {
  // Comparing scale * 96 with dpi * 100 avoids fractions. At 144 DPI the needed value is 14400 and
  // 150 * 96 = 14400, so the 150 copy comes first.
  const int needed = clampDpi(dpi) * 100;  // the scale in percent, times 96
  ImageScaleOrder order = {};
  int n = 0;
  for (int i = 0; i < kImageScaleCount; ++i) {
    if (kImageScales[i] * kBaseDpi >= needed) order.scales[n++] = kImageScales[i];
  }
  for (int i = kImageScaleCount - 1; i >= 0; --i) {
    if (kImageScales[i] * kBaseDpi < needed) order.scales[n++] = kImageScales[i];
  }
  return order;
}

std::wstring imageVariantName(const std::wstring& file, int scalePercent) {
  const wchar_t* suffix = scalePercent == 150 ? L"@1.5x" : scalePercent == 200 ? L"@2x" : nullptr;
  if (!suffix) return file;
  const size_t dot = file.find_last_of(L'.');
  const size_t slash = file.find_last_of(L"\\/");
  // A dot that lies only in a folder name, or no dot at all, puts the suffix at the end:
  // "dir.v/img" becomes "dir.v/img@2x".
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return file + suffix;
  return file.substr(0, dot) + suffix + file.substr(dot);
}

int pixelsAtDpi(int size, int scalePercent, int dpi) {
  const int pixels = MulDiv(size, clampDpi(dpi) * 100, scalePercent * kBaseDpi);
  // MulDiv rounds, and sizes that round to 0 or less become 1 pixel.
  return pixels > 0 ? pixels : 1;
}

}  // namespace fw
