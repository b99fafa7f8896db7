// Loads the archives that the build made for the executable.
#include "tests/unit/uifw/uifw_test_support.h"

#include <windows.h>

#include "resources/archive_extract.h"
#include "resources/skin_files.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

namespace uifw_test {

// Missing or empty skin.7z gives false before extraction; each entry is stored under its archive
// path, and only an extraction result of 0 counts as success.
bool loadBuiltSkin() {
  std::string bytes = testing_support::readFileBytes(utility::ufile::moduleDir() + L"\\..\\skin\\skin.7z");
  if (bytes.empty()) return false;
  int result = resources::extractArchiveToMemory(
      bytes.data(), static_cast<unsigned>(bytes.size()), [](const std::wstring& path, const unsigned char* b, size_t n) {
        resources::storeSkinFile(path, std::string(reinterpret_cast<const char*>(b), n));
      });
  return result == 0;
}

bool registerBuiltFonts(const std::wstring& folder) {
  std::string bytes = testing_support::readFileBytes(utility::ufile::moduleDir() + L"\\..\\fonts\\fonts.7z");
  if (bytes.empty()) return false;
  if (resources::extractArchiveToFolder(bytes.data(), static_cast<unsigned>(bytes.size()), folder) != 0) return false;
  // The file name is appended with no separator, so `folder` must end in a backslash; FR_PRIVATE
  // keeps the font to this process, and a count above zero means it was added.
  return AddFontResourceExW((folder + L"NotoSans-Regular.otf").c_str(), FR_PRIVATE, nullptr) > 0;
}

}  // namespace uifw_test
