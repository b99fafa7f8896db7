// Start-up with the embedded resources of this test executable: "ZIPRES" 129 is a small skin,
// "ZIPRES" 130 the real fonts archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <map>

#include "common/log.h"
#include "common/md5.h"
#include "resources/archive_extract.h"
#include "common/text.h"
#include "resources/font_setup.h"
#include "resources/skin_files.h"
#include "resources/skin_startup.h"
#include "resources/string_bundle.h"
#include "resources/text_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"
#include "shipped_fonts.h"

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

namespace {

const FILETIME kLongAgo = {0x2a5f8000u, 0x01c0f2a1u};  // early 2001

void ageFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &kLongAgo));
  CloseHandle(file);
}

bool writtenSinceAged(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return true;
  return CompareFileTime(&data.ftLastWriteTime, &kLongAgo) != 0;
}

bool logSays(const LogCapture& log, const std::wstring& text) {
  for (const std::wstring& line : log.lines()) {
    if (line.find(text) != std::wstring::npos) return true;
  }
  return false;
}

}  // namespace

// The digests built with the archive describe exactly the files in the embedded archive: a stale or
// partial list would keep fonts that are not the shipped ones, or leave some never unpacked.
TEST(StartUp, ShippedFontDigestsDescribeTheEmbeddedArchive) {
  const void* data = nullptr;
  unsigned size = 0;
  ASSERT_TRUE(loadResourceBytes(GetModuleHandleW(nullptr), 130, L"ZIPRES", &data, &size));
  std::map<std::wstring, std::pair<size_t, std::string>> archived;
  ASSERT_EQ(0, extractArchiveToMemory(data, size, [&](const std::wstring& name, const unsigned char* bytes, size_t length) {
    archived[name] = {length, common::md5Hex(bytes, length)};
  }));
  std::map<std::wstring, std::pair<size_t, std::string>> listed;
  for (const ShippedFile& f : fonts_archive::kFiles) listed[f.name] = {f.size, f.md5};
  EXPECT_EQ(archived, listed);
}

TEST(StartUp, FontsOfAnEarlierStartAreKeptOnlyWhenTheyMatchTheArchive) {
  testing_support::TempDir dir;
  const std::wstring folder = dir.path() + L"fonts\\";
  const ShippedFiles shipped = shippedFiles(fonts_archive::kFiles);
  const std::wstring registered = L"Roboto-Regular.otf";
  {
    LogCapture log;
    EXPECT_GT(unpackFontsAndRegister(GetModuleHandleW(nullptr), 130, folder, registered, shipped), 0);
    EXPECT_FALSE(logSays(log, L"kept"));
  }
  unregisterFont(folder, registered);
  for (const ShippedFile& f : fonts_archive::kFiles) ageFile(folder + f.name);

  // A second start finds the same bytes and writes nothing.
  {
    LogCapture log;
    EXPECT_GT(unpackFontsAndRegister(GetModuleHandleW(nullptr), 130, folder, registered, shipped), 0);
    EXPECT_TRUE(logSays(log, L"fonts on disk match the archive, kept"));
  }
  unregisterFont(folder, registered);
  for (const ShippedFile& f : fonts_archive::kFiles) EXPECT_FALSE(writtenSinceAged(folder + f.name)) << f.name;

  // One byte changed in the registered font (same size): the archive is unpacked over it.
  std::string bytes = testing_support::readFileBytes(folder + registered);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] ^= 0x5a;
  ASSERT_TRUE(testing_support::writeFileBytes(folder + registered, bytes));
  {
    LogCapture log;
    EXPECT_GT(unpackFontsAndRegister(GetModuleHandleW(nullptr), 130, folder, registered, shipped), 0);
    EXPECT_FALSE(logSays(log, L"kept"));
  }
  unregisterFont(folder, registered);
  EXPECT_TRUE(folderHoldsShippedFiles(folder, shipped));
  EXPECT_TRUE(writtenSinceAged(folder + L"NanumGothic.otf"));
}
