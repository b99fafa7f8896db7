// The start-up resources of the user interface: the embedded fonts (unpacked and one registered
// privately) and the skin archive with its multi-language table. UI thread, during start-up/teardown.
#pragma once
#include <windows.h>

#include <string>

class DownloaderModel;

namespace app {

// The per-user fonts folder, with a trailing "\".
std::wstring fontsFolder();
void loadStartUpResources(HINSTANCE instance, DownloaderModel* model);
// Removes the private font registration made at start-up.
void releaseStartUpResources(const std::wstring& fontFileName);

}  // namespace app
