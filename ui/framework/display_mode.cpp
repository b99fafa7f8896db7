// The enlarged display mode flag.
#include "ui/framework/display_mode.h"

namespace fw {
namespace {
bool g_enlarged = false;
}
bool isEnlargedMode() { return g_enlarged; }
void setEnlargedMode(bool enlarged) { g_enlarged = enlarged; }
}  // namespace fw
