// Private registration of one font of the embedded fonts archive, from memory.
#include "resources/font_setup.h"

#include "common/log.h"
#include "resources/archive_extract.h"
#include "resources/skin_files.h"

namespace resources {

// Earlier versions unpacked the archive into the user's data folder and registered the file by its
// path: the user could swap the file between the check and the load. The font now never leaves the
// process; GDI keeps its own copy of the bytes, so the decoded block is freed at once. Only the
// archive block that holds the font is decoded.
common::ScopedFontResource registerFontFromArchive(const void* archive, unsigned size, const std::wstring& fileName) {
  common::ScopedFontResource font;
  DWORD added = 0;
  SetLastError(ERROR_FILE_NOT_FOUND);
  if (archive && size != 0 && !fileName.empty()) {
    const int result = extractFileToMemory(archive, size, fileName, [&](const std::wstring&, const unsigned char* bytes,
                                                                        size_t length) {
      SetLastError(0);
      font.reset(AddFontMemResourceEx(const_cast<unsigned char*>(bytes), static_cast<DWORD>(length), nullptr, &added));
      if (!font) added = 0;
    });
    const DWORD error = GetLastError();
    if (result != 0) VLOG("resources::registerFontFromArchive", L"fonts archive error %d", result);
    SetLastError(error);
  }
  const DWORD error = GetLastError();
  VLOG("DownloadImpl::entrance", L"load Noto Sans fonts ret:%d  error:%d", static_cast<int>(added),
       static_cast<int>(error));
  return font;
}

common::ScopedFontResource registerArchivedFont(HINSTANCE instance, int resourceId, const std::wstring& fileName) {
  const void* data = nullptr;
  unsigned size = 0;
  if (!loadResourceBytes(instance, resourceId, L"ZIPRES", &data, &size)) data = nullptr;
  return registerFontFromArchive(data, size, fileName);
}

std::wstring fontFaceForFile(const std::wstring& fileName) {
  static const struct { const wchar_t* file; const wchar_t* face; } kFaces[] = {
      {L"NotoSans-Regular.otf", L"Veltro Sans CJK"},   {L"Roboto-Regular.otf", L"Veltro Sans"},
      {L"NanumGothic.otf", L"Veltro Sans KR"},          {L"ShentoxTRIAL-Rg.otf", L"Veltro Display"},
      {L"ShentoxTRIAL-Md.otf", L"Veltro Display Medium"}, {L"ShentoxTRIAL-SmBd.otf", L"Veltro Display SemiBold"},
      {L"ShentoxTRIAL-Th.otf", L"Veltro Display Thin"},
  };
  for (const auto& f : kFaces) {
    if (fileName == f.file) return f.face;
  }
  return std::wstring();
}

}  // namespace resources
