// The start-up resources of the user interface: one embedded font registered privately from memory,
// and the skin archive with its multi-language table. UI thread, during start-up and teardown.
#pragma once
#include <windows.h>

#include "common/handles.h"

class DownloaderModel;

namespace app {

// Registers the model's font and loads the skin; the returned owner removes the font registration.
common::ScopedFontResource loadStartUpResources(HINSTANCE instance, DownloaderModel* model);

}  // namespace app
