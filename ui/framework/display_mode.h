// Process-wide display mode of the skin: the enlarged mode picks "bkEnlargeimage" and
// "layeredEnlargeimage" where a layout gives them. UI thread only.
#pragma once

namespace fw {
bool isEnlargedMode();
void setEnlargedMode(bool enlarged);
}  // namespace fw
