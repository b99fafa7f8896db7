// The display mode flags.
#include "ui/framework/display_mode.h"

namespace fw {
namespace {
// Plain globals with no locking: each flag is read and written on the UI thread only.
bool g_enlarged = false;
bool g_rightToLeft = false;
}  // namespace
bool isEnlargedMode() { return g_enlarged; }
void setEnlargedMode(bool enlarged) { g_enlarged = enlarged; }
bool isRightToLeftMode() { return g_rightToLeft; }
void setRightToLeftMode(bool rightToLeft) { g_rightToLeft = rightToLeft; }
}  // namespace fw
