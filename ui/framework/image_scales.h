// Which copy of a skin image serves a DPI: the skin carries each image at 1x, 1.5x and 2x
// ("x.png", "x@1.5x.png", "x@2x.png"); the nearest copy at or above the needed scale is taken and
// only then resampled. Pure functions; any thread.
#pragma once
#include <string>

namespace fw {

// The scales, in percent, that the skin carries images at, smallest first.
const int kImageScaleCount = 3;
const int kImageScales[kImageScaleCount] = {100, 150, 200};

// The scales to try for `dpi`, best first: those at or above dpi/96 from the smallest up, then the
// larger of the rest first (at 120 DPI: 150, 200, 100; at 240 DPI: 200, 150, 100).
struct ImageScaleOrder {
  int scales[kImageScaleCount];
};
ImageScaleOrder imageScaleOrder(int dpi);

// The file name of the copy at one of kImageScales: "common/close.png" at 150 ->
// "common/close@1.5x.png"; 100 (or a scale the skin does not carry) gives the name itself.
std::wstring imageVariantName(const std::wstring& file, int scalePercent);

// Pixel size of an image of `size` pixels at `scalePercent` when drawn at `dpi` (at least 1).
int pixelsAtDpi(int size, int scalePercent, int dpi);

}  // namespace fw
