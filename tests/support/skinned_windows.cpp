/*
 * Prepares UI tests from the build's own outputs. builtArchivePath finds the archives one folder
 * above the test executable. loadBuiltSkin unpacks the skin into the in-memory skin file store and
 * reloads the text table. The font helpers register fonts from memory. preferUnmanagedWineWindows
 * fills in Wine's X11 "Managed" setting when it is unset.
 */
#include "tests/support/skinned_windows.h"

#include <windows.h>

#include <string>

#include "resources/archive_extract.h"
#include "resources/font_setup.h"
#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace testing_support {
namespace {
// <build>\<folder>\<file>: the test runs from <build>\tests.
std::wstring builtArchivePath(const wchar_t* folderAndFile) {
  std::wstring dir = utility::ufile::moduleDir();  // <build>\tests\ .
  // moduleDir ends in "\": dropping that and cutting at the last "\" turns "C:\b\tests\" into
  // "C:\b", so "skin\skin.7z" gives "C:\b\skin\skin.7z".
  dir.pop_back();
  return dir.substr(0, dir.find_last_of(L'\\')) + L"\\" + folderAndFile;
}
}  // namespace

bool loadBuiltSkin() {
  std::string archive = readFileBytes(builtArchivePath(L"skin\\skin.7z"));
  if (archive.empty()) return false;
  // Cleared first so that no file of an earlier load outlives this one; when extraction fails, the
  // files already stored stay.
  resources::clearSkinFiles();
  int code = resources::extractArchiveToMemory(
      archive.data(), static_cast<unsigned>(archive.size()),
      [](const std::wstring& path, const unsigned char* bytes, size_t length) {
        resources::storeSkinFile(path, std::string(reinterpret_cast<const char*>(bytes), length));
      });
  if (code != 0) return false;
  // The language is set before the table is reloaded, and the load's result is not checked, so
  // true only means that the archive unpacked.
  resources::setUiLanguage(L"en_US");
  resources::clearTextTable();
  resources::loadTextTable(L"multi_language.tsv");
  return true;
}

common::ScopedFontResource registerBuiltFont(const std::wstring& fileName) {
  const std::string bytes = readFileBytes(builtArchivePath(L"fonts\\fonts.7z"));
  if (bytes.empty()) return common::ScopedFontResource();
  return resources::registerFontFromArchive(bytes.data(), static_cast<unsigned>(bytes.size()), fileName);
}

std::vector<HANDLE> registerBuiltFontsInMemory() {
  std::vector<HANDLE> fonts;
  std::string bytes = readFileBytes(builtArchivePath(L"fonts\\fonts.7z"));
  if (bytes.empty()) return fonts;
  // The extraction's result is ignored. Every entry handed over is offered to AddFontMemResourceEx
  // and refused ones are skipped, so a partly unpacked archive still yields the fonts added so
  // far.
  resources::extractArchiveToMemory(bytes.data(), static_cast<unsigned>(bytes.size()),
                                    [&fonts](const std::wstring&, const unsigned char* data, size_t length) {
                                      DWORD added = 0;
                                      HANDLE font = AddFontMemResourceEx(const_cast<unsigned char*>(data),
                                                                         static_cast<DWORD>(length), nullptr, &added);
                                      if (font) fonts.push_back(font);
                                    });
  return fonts;
}

void removeMemoryFonts(const std::vector<HANDLE>& fonts) {
  for (HANDLE font : fonts) RemoveFontMemResourceEx(font);
}

void preferUnmanagedWineWindows() {
  // Wine is recognised by ntdll exporting wine_get_version.
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  wchar_t value[8] = {};
  DWORD size = sizeof(value);
  // Written only when the query fails, as it does when the value is absent, so a value already set
  // is kept; the size counts "N" and its terminator.
  if (RegQueryValueExW(key, L"Managed", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t));
  RegCloseKey(key);
}

}  // namespace testing_support
