// Process-wide display mode of the skin: the enlarged mode picks "bkEnlargeimage" and
// "layeredEnlargeimage" where a layout gives them; the right-to-left mode mirrors the windows
// created from then on (for languages written right to left). UI thread only.
#pragma once

namespace fw {
bool isEnlargedMode();
void setEnlargedMode(bool enlarged);
bool isRightToLeftMode();
void setRightToLeftMode(bool rightToLeft);
}  // namespace fw
