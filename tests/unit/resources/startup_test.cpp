// Start-up with the embedded resources of this test executable: "ZIPRES" 129 is a small skin,
// "ZIPRES" 130 the real fonts archive.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <map>
#include <string>

#include "common/handles.h"
#include "common/text.h"
#include "resources/font_setup.h"
#include "resources/skin_files.h"
#include "resources/skin_startup.h"
#include "resources/string_bundle.h"
#include "resources/text_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

using namespace resources;

using testing_support::LogCapture;

TEST(StartUp, SkinArchiveFillsTheTablesForTheLanguage) {
  clearSkinFiles();
  clearTextTable();
  ASSERT_EQ(0, prepareSkin(GetModuleHandleW(nullptr), L"en_US"));
  EXPECT_EQ(2u, skinFileCount());
  std::wstring out;
  EXPECT_TRUE(text(L"MsgBox_error", out));
  EXPECT_EQ(L"Error", out);

  // The bundle of the language selection comes from the same table.
  std::string bundle;
  ASSERT_TRUE(readSkinFile(L"language\\downloader_en.xml", bundle));
  std::map<std::wstring, std::wstring> strings;
  EXPECT_TRUE(loadLanguageBundle(common::fromUtf8(bundle), strings));
  EXPECT_EQ(L"Sure", strings[L"sure"]);

  // An empty locale means English; an unknown one the first language column.
  clearTextTable();
  prepareSkin(GetModuleHandleW(nullptr), L"");
  EXPECT_EQ(L"en_US", uiLanguage());
  clearTextTable();
  prepareSkin(GetModuleHandleW(nullptr), L"hi_IN");
  EXPECT_TRUE(text(L"MsgBox_error", out));
  EXPECT_EQ(L"cn-error", out);

  // A missing resource loads nothing and is not an error.
  clearSkinFiles();
  clearTextTable();
  EXPECT_EQ(0, loadSkinArchive(777, L"multi_language.tsv"));
  EXPECT_EQ(0u, skinFileCount());
  EXPECT_EQ(L"MsgBox_error", textOrId(L"MsgBox_error"));
  clearTextTable();
  setUiLanguage(L"en_US");
}

namespace {

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool faceAvailable(const wchar_t* face) {
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

}  // namespace

// The font comes from the archive in memory: usable by its face name once registered, and no font
// file is written (earlier versions unpacked into the user's "fonts" folder). Wine's
// RemoveFontMemResourceEx does nothing, so the removal with the owner cannot be seen here.
TEST(StartUp, OneFontIsRegisteredFromMemoryWithoutAFile) {
  const std::wstring oldFolder = utility::ufile::appDataDir() + L"\\vtdownloader_en\\fonts";
  const bool hadOldFolder = utility::ufile::fileExists(oldFolder);
  ASSERT_FALSE(faceAvailable(L"Veltro Sans CJK"));
  {
    LogCapture log;
    common::ScopedFontResource font = registerArchivedFont(GetModuleHandleW(nullptr), 130, L"NotoSans-Regular.otf");
    ASSERT_TRUE(font);
    ASSERT_FALSE(log.lines().empty());
    // Wine counts a vertical "@" face beside a CJK one.
    EXPECT_TRUE(log.lines().back() == L"load Noto Sans fonts ret:1  error:0" ||
                log.lines().back() == L"load Noto Sans fonts ret:2  error:0")
        << log.lines().back();
    EXPECT_TRUE(faceAvailable(L"Veltro Sans CJK"));
    EXPECT_FALSE(faceAvailable(L"Veltro Sans"));  // only the one font is registered
  }
  if (!hadOldFolder) {
    EXPECT_FALSE(utility::ufile::fileExists(oldFolder));
  }

  // A language without a font file (Thai), a name the archive lacks, a missing resource: nothing is
  // registered and the line says 0.
  for (const wchar_t* name : {L"", L"Missing.otf"}) {
    LogCapture log;
    EXPECT_FALSE(registerArchivedFont(GetModuleHandleW(nullptr), 130, name)) << name;
    EXPECT_EQ(0u, log.lines().back().find(L"load Noto Sans fonts ret:0  error:")) << name;
  }
  LogCapture log;
  EXPECT_FALSE(registerArchivedFont(GetModuleHandleW(nullptr), 777, L"NotoSans-Regular.otf"));
  EXPECT_EQ(0u, log.lines().back().find(L"load Noto Sans fonts ret:0  error:"));

  EXPECT_EQ(L"Veltro Sans CJK", fontFaceForFile(L"NotoSans-Regular.otf"));
  EXPECT_EQ(L"Veltro Sans", fontFaceForFile(L"Roboto-Regular.otf"));
  EXPECT_EQ(L"", fontFaceForFile(L""));
}
