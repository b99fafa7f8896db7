// A plain top-level window that stands in for the skinned main window until it exists:
// closing it ends the message loop. UI thread only.
#pragma once
#include <windows.h>

namespace app {
HWND createPlaceholderWindow(HINSTANCE instance, const wchar_t* title);
}
