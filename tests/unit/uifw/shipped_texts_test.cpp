// The texts shipped in the built skin: the ids the windows use as button labels, and the package check's
// status, have a text in every language of the table and in every string bundle (a missing id shows as
// the id itself).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/text.h"
#include "resources/skin_files.h"
#include "resources/string_bundle.h"
#include "resources/text_table.h"
#include "tests/support/skinned_windows.h"

namespace {

const wchar_t* const kLocales[] = {L"zh_CN", L"zh_TW", L"en_US", L"ko_KR", L"vi_VN", L"th_TH", L"in_ID",
                                   L"ja_JP", L"ru_RU", L"pt_PT", L"es_ES", L"ar_IL", L"tr_TR", L"fr_FR",
                                   L"de_DE", L"it_IT", L"fa_IR", L"ms_MY", L"uk_UA"};
const wchar_t* const kBundles[] = {L"ar", L"cn", L"de", L"en", L"es", L"fa", L"fr", L"id",
                                   L"jp", L"kr", L"pt", L"ru", L"th", L"tr", L"tw", L"vn"};
// Button labels of the boxes ("confirm" labels the install-refusal notices), and the status shown
// while the downloaded package is checked.
const wchar_t* const kButtonIds[] = {L"confirm", L"sure", L"cancel", L"Label_verifying_package"};

}  // namespace

TEST(ShippedTexts, ButtonLabelsAndTheCheckStatusExistInEveryLanguageAndBundle) {
  ASSERT_TRUE(testing_support::loadBuiltSkin());
  std::string table;
  ASSERT_TRUE(resources::readSkinFile(L"multi_language.tsv", table));
  for (const wchar_t* locale : kLocales) {
    std::map<std::wstring, std::wstring> texts;
    ASSERT_TRUE(resources::parseTextTable(table, locale, texts)) << locale;
    for (const wchar_t* id : kButtonIds) {
      auto it = texts.find(id);
      EXPECT_TRUE(it != texts.end() && !it->second.empty() && it->second != id) << locale << " " << id;
    }
  }
  for (const wchar_t* code : kBundles) {
    std::string bytes;
    ASSERT_TRUE(resources::readSkinFile(std::wstring(L"language/downloader_") + code + L".xml", bytes)) << code;
    std::map<std::wstring, std::wstring> strings;
    ASSERT_TRUE(resources::loadLanguageBundle(common::fromUtf8(bytes), strings)) << code;
    for (const wchar_t* id : kButtonIds) {
      auto it = strings.find(id);
      EXPECT_TRUE(it != strings.end() && !it->second.empty() && it->second != id) << code << " " << id;
    }
  }
  resources::clearSkinFiles();
}

// The download-error box's English text once read "Sever connection ..."; table and bundle agree.
TEST(ShippedTexts, EnglishDownloadErrorTextIsSpelledRight) {
  ASSERT_TRUE(testing_support::loadBuiltSkin());
  const std::wstring expected = L"Server connection timed out, download is interrupted";
  std::string table;
  ASSERT_TRUE(resources::readSkinFile(L"multi_language.tsv", table));
  std::map<std::wstring, std::wstring> english;
  ASSERT_TRUE(resources::parseTextTable(table, L"en_US", english));
  EXPECT_EQ(expected, english[L"downloading_error_tip"]);
  std::string bytes;
  ASSERT_TRUE(resources::readSkinFile(L"language/downloader_en.xml", bytes));
  std::map<std::wstring, std::wstring> bundle;
  ASSERT_TRUE(resources::loadLanguageBundle(common::fromUtf8(bytes), bundle));
  EXPECT_EQ(expected, bundle[L"downloading_error_tip"]);
  resources::clearSkinFiles();
}
