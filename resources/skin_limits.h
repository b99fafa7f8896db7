// Bounds on the skin files, texts and bundles read here (the embedded skin and the "skin" folder or
// text table that anyone who can write beside the executable may replace). A value outside is refused
// with a log line, never wrapped or cut short. Layout and image bounds live with the framework
// (ui/framework/skin_limits.h). Constants only; any thread.
#pragma once
#include <cstddef>

namespace resources {
namespace limits {

// Files: no skin file is read into memory beyond this; each kind has its own tighter bound.
const size_t kMaxSkinFileBytes = 8 * 1024 * 1024;
const size_t kMaxTextTableBytes = 0x400000;  // 4 MiB, the text table beside the executable
const size_t kMaxBundleBytes = 512 * 1024;

// Texts: one cell of the text table, one string of a bundle (UTF-16 units), strings in a bundle.
const size_t kMaxTextChars = 512;
const size_t kMaxBundleStringChars = 4096;
const int kMaxBundleStrings = 2000;

}  // namespace limits
}  // namespace resources
