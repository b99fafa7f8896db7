// Start-up fonts: unpack the embedded fonts archive into the fonts folder and register one font
// privately for this process. UI thread (start-up and teardown).
#pragma once
#include <windows.h>

#include <string>

#include "resources/shipped_files.h"

namespace resources {

// Unpacks "ZIPRES"/`resourceId` of `instance` into `fontsFolder` (created when missing; a missing or
// empty resource is skipped), then AddFontResourceExW(fontsFolder + fileName, FR_PRIVATE) and logs the
// result under "DownloadImpl::entrance". Returns the number of fonts added (0 on failure).
// `shipped` lists the archive's files (name, size, MD5): when the folder already holds exactly
// those bytes from an earlier start, they are kept rather than unpacked again. Anything else there (a
// changed, truncated or missing file) makes the whole archive unpack as before.
int unpackFontsAndRegister(HINSTANCE instance, int resourceId, const std::wstring& fontsFolder,
                           const std::wstring& fileName, const ShippedFiles& shipped = ShippedFiles());

// Removes the private registration made above (same folder and file name).
void unregisterFont(const std::wstring& fontsFolder, const std::wstring& fileName);

// Face name inside a shipped font file ("NotoSans-Regular.otf" -> "Veltro Sans CJK"); empty when unknown.
// The shipped families have names of their own, so a system font of the same name never interferes.
std::wstring fontFaceForFile(const std::wstring& fileName);

}  // namespace resources
