// The round-cornered outline of a skinned window. UI thread.
#pragma once
#include <windows.h>

namespace fw {

// Hands `region` to `hwnd` as its window region. The window owns a region it accepted; a region it
// refused is still ours, so it is deleted here. False when refused.
bool giveWindowRegion(HWND hwnd, HRGN region);

// Gives `hwnd` a region of its current window size with corners of `cornerWidth` x `cornerHeight`.
bool roundWindowCorners(HWND hwnd, int cornerWidth, int cornerHeight);

}  // namespace fw
