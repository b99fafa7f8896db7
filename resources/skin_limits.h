// Bounds on everything read from skin files (the embedded skin and the "skin" folder or text table
// that anyone who can write beside the executable may replace). A value outside is refused with a
// log line, never wrapped or cut short. Constants only; any thread.
#pragma once
#include <cstddef>

namespace resources {
namespace limits {

// Files: no skin file is read into memory beyond this; each kind has its own tighter bound.
const size_t kMaxSkinFileBytes = 8 * 1024 * 1024;
const size_t kMaxLayoutBytes = 256 * 1024;
const size_t kMaxImageFileBytes = 4 * 1024 * 1024;
const size_t kMaxTextTableBytes = 0x400000;  // 4 MiB, the text table beside the executable
const size_t kMaxBundleBytes = 512 * 1024;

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

// Texts: one cell of the text table, one string of a bundle (UTF-16 units), strings in a bundle.
const size_t kMaxTextChars = 512;
const size_t kMaxBundleStringChars = 4096;
const int kMaxBundleStrings = 2000;

}  // namespace limits
}  // namespace resources
