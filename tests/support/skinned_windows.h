// Set-up shared by the tests that open the installer's skinned windows: the skin archive the build
// made, loaded with its English texts, and Wine windows that need no window manager. UI thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "common/handles.h"

namespace testing_support {

// Loads <build>\skin\skin.7z (the test runs from <build>\tests) and the "en_US" text column.
// False when the archive is missing or does not unpack.
bool loadBuiltSkin();

// Registers `fileName` of <build>\fonts\fonts.7z for this process the way the installer does, from
// memory; empty when the archive or the font is missing.
common::ScopedFontResource registerBuiltFont(const std::wstring& fileName);

// Registers every font of <build>\fonts\fonts.7z for this process from memory, with no file on
// disk. The registrations go to removeMemoryFonts; empty when the archive is missing.
std::vector<HANDLE> registerBuiltFontsInMemory();
void removeMemoryFonts(const std::vector<HANDLE>& fonts);

// Without a window manager (Xvfb), Wine waits up to 2 s whenever a managed window is hidden or
// destroyed. Unmanaged windows avoid that; the setting is read when a process starts, so it helps
// from the next run on (the harness also sets it when it creates a prefix). No-op outside Wine.
void preferUnmanagedWineWindows();

}  // namespace testing_support
