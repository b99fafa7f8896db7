// Test helpers for the framework: the built skin and fonts archives loaded into the process.
#pragma once
#include <string>

namespace uifw_test {
// Loads ..\skin\skin.7z (next to the tests folder) into the skin file table; true on success.
bool loadBuiltSkin();
// Unpacks ..\fonts\fonts.7z into `folder` and registers NotoSans-Regular.otf privately.
bool registerBuiltFonts(const std::wstring& folder);
}  // namespace uifw_test
