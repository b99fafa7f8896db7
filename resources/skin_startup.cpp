// Skin start-up sequence.
#include "resources/skin_startup.h"

#include "resources/skin_files.h"
#include "resources/text_table.h"

namespace resources {

int prepareSkin(HINSTANCE instance, const std::wstring& locale, int skinId, const std::wstring& tableName) {
  // This is set first because loadSkinArchive looks the archive up through resourceInstance().
  setResourceInstance(instance);
  setUiLanguage(locale.empty() ? L"en_US" : locale);
  wchar_t path[MAX_PATH * 2] = {};
  // n is the number of characters written (0 on failure), so a failed call leaves no folder and
  // clears the override setting; e.g. "D:\app\setup.exe" gives "D:\app\skin".
  DWORD n = GetModuleFileNameW(instance, path, MAX_PATH * 2);
  std::wstring folder(path, n);
  size_t slash = folder.find_last_of(L'\\');
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
  setResourceFolder(folder.empty() ? std::wstring() : folder + L"skin");
  return loadSkinArchive(skinId, tableName);
}

}  // namespace resources
