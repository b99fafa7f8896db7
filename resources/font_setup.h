// Start-up fonts: one font of the embedded fonts archive registered privately for this process,
// straight from the decompressed archive in memory. UI thread (start-up and teardown).
#pragma once
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace resources {

// Decodes `fileName` from "ZIPRES"/`resourceId` of `instance` and registers it with
// AddFontMemResourceEx; logs "load Noto Sans fonts ret:%d  error:%d" under "DownloadImpl::entrance"
// with the number of fonts added. Nothing is written to disk and no file of the user's is read. The
// registration is removed when the returned owner goes (empty when nothing was registered: no
// resource, no such file, an empty `fileName`, or a refused font).
common::ScopedFontResource registerArchivedFont(HINSTANCE instance, int resourceId, const std::wstring& fileName);
// The same for a fonts archive already in memory (`archive` may be null: nothing to register).
common::ScopedFontResource registerFontFromArchive(const void* archive, unsigned size, const std::wstring& fileName);

// Face name inside a shipped font file ("NotoSans-Regular.otf" -> "Veltro Sans CJK"); empty when unknown.
// The shipped families have names of their own, so a system font of the same name never interferes.
std::wstring fontFaceForFile(const std::wstring& fileName);

}  // namespace resources
