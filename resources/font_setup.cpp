// Fonts archive unpacking and private registration.
#include "resources/font_setup.h"

#include "common/log.h"
#include "resources/archive_extract.h"
#include "resources/skin_files.h"

namespace resources {
namespace {
std::wstring withSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}
}  // namespace

int unpackFontsAndRegister(HINSTANCE instance, int resourceId, const std::wstring& fontsFolder,
                           const std::wstring& fileName, const ShippedFiles& shipped) {
  std::wstring folder = withSlash(fontsFolder);
  CreateDirectoryW(folder.c_str(), nullptr);
  const void* data = nullptr;
  unsigned size = 0;
  if (loadResourceBytes(instance, resourceId, L"ZIPRES", &data, &size)) {
    // Unpacking (LZMA decoding and seven file writes) takes about a tenth of the time to the first
    // window; reading and hashing the files of the last start takes a small part of that. The folder
    // is the user's: only the archive's exact bytes (size and MD5) count as kept, anything else put
    // there is unpacked over as on a first start.
    if (folderHoldsShippedFiles(folder, shipped)) {
      VLOG("resources::unpackFontsAndRegister", L"fonts on disk match the archive, kept");
    } else {
      int result = extractArchiveToFolder(data, size, folder);
      if (result != 0) VLOG("resources::unpackFontsAndRegister", L"fonts archive error %d", result);
    }
  }
  std::wstring path = folder + fileName;
  SetLastError(0);
  int added = AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
  VLOG("DownloadImpl::entrance", L"load Noto Sans fonts ret:%d  error:%d", added, static_cast<int>(GetLastError()));
  return added;
}

void unregisterFont(const std::wstring& fontsFolder, const std::wstring& fileName) {
  std::wstring path = withSlash(fontsFolder) + fileName;
  RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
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
