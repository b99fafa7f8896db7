// Pixel work on decoded skin images (32-bit premultiplied BGRA, top-down rows): area-averaged
// resampling to another size and the left-right mirror of images that point a direction. Pure
// functions; any thread.
#pragma once
#include <cstdint>
#include <vector>

namespace fw {

// `pixels` (width x height) resampled to newWidth x newHeight: each new pixel is the average of the
// source area it covers, so a copy made for a nearby scale keeps its edges and no colour leaks across
// the edge of a state strip cell that lands on a whole pixel. Sizes below 1 give an empty result.
std::vector<uint32_t> resamplePixels(const std::vector<uint32_t>& pixels, int width, int height, int newWidth,
                                     int newHeight);

// `pixels` mirrored left to right.
std::vector<uint32_t> mirrorPixels(const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace fw
