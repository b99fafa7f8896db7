// Bounds on what the framework reads from skin files (layouts and images, which anyone who can write
// beside the executable may replace). A value outside is refused with a log line, never wrapped or
// cut short. The bounds on files, texts and bundles belong to resources/. Constants only; any thread.
#pragma once
#include <cstddef>

namespace fw {
namespace limits {

// Files of each kind the framework reads.
const size_t kMaxLayoutBytes = 256 * 1024;
const size_t kMaxImageFileBytes = 4 * 1024 * 1024;

// Layouts: element nesting (an Include counts as one level of its file), controls per window,
// Include chains, length of one attribute value.
const int kMaxLayoutDepth = 32;
const int kMaxLayoutControls = 2000;
const int kMaxIncludeDepth = 4;
const size_t kMaxAttributeChars = 4096;

// Numbers in layouts and image descriptors (pixels, ids, progress values) lie within +-kMaxLayoutNumber.
const int kMaxLayoutNumber = 100000;

// Decoded images: each side and the pixel count (32 bits a pixel: 16 MiB at most).
const int kMaxImageSide = 4096;
const long long kMaxImagePixels = 4LL * 1024 * 1024;

}  // namespace limits
}  // namespace fw
