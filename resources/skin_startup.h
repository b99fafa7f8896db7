// Start-up preparation of the skin for the windows: module, UI language, the "skin" override folder
// next to the executable, then the embedded skin archive and the multi-language table. UI thread.
#pragma once
#include <windows.h>

#include <string>

namespace resources {

// Gives the framework `instance`; sets the UI language to `locale` ("en_US" when empty); sets the
// resource folder to the instance's folder + "skin" (ignored when missing); loads "ZIPRES"/`skinId`
// and `tableName`. Returns the extraction code (0 also when the resource is missing).
int prepareSkin(HINSTANCE instance, const std::wstring& locale, int skinId = 129,
                const std::wstring& tableName = L"multi_language.tsv");

}  // namespace resources
