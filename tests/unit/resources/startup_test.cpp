// Start-up with the embedded resources of this test executable: "ZIPRES" 129 is a small skin,
// "ZIPRES" 130 the real fonts archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log.h"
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

TEST(StartUp, FontsAreUnpackedAndOneIsRegistered) {
  testing_support::TempDir dir;
  std::wstring folder = dir.path() + L"fonts\\";
  {
    LogCapture log;
    int added = unpackFontsAndRegister(GetModuleHandleW(nullptr), 130, folder, L"NotoSans-Regular.otf");
    EXPECT_GT(added, 0);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(0u, log.lines().back().find(L"load Noto Sans fonts ret:" + std::to_wstring(added) + L"  error:"));
  }
  for (const wchar_t* name : {L"NanumGothic.otf", L"ShentoxTRIAL-Md.otf", L"ShentoxTRIAL-Rg.otf",
                              L"ShentoxTRIAL-SmBd.otf", L"ShentoxTRIAL-Th.otf", L"NotoSans-Regular.otf",
                              L"Roboto-Regular.otf"}) {
    EXPECT_TRUE(utility::ufile::fileExists(folder + name)) << name;
  }
  unregisterFont(folder, L"NotoSans-Regular.otf");
  {
    // A language without a font file (Thai) registers the folder itself: the call fails with 0.
    LogCapture log;
    EXPECT_EQ(0, unpackFontsAndRegister(GetModuleHandleW(nullptr), 130, folder, L""));
    EXPECT_EQ(0u, log.lines().back().find(L"load Noto Sans fonts ret:0  error:"));
  }
  EXPECT_EQ(L"Veltro Sans CJK", fontFaceForFile(L"NotoSans-Regular.otf"));
  EXPECT_EQ(L"Veltro Sans", fontFaceForFile(L"Roboto-Regular.otf"));
  EXPECT_EQ(L"", fontFaceForFile(L""));
}
