/*
 * Tests the language tables. They cover code and locale in both directions, the mapping from
 * Windows language ids to locales, the font for each code, and the right-to-left check. Lookups
 * are exact and case-sensitive, and unknown input falls back to en and en_US.
 */
#include <gtest/gtest.h>

#include "config/language.h"

namespace {

TEST(Language, CodesAndLocales) {
  const std::pair<const wchar_t*, const wchar_t*> table[] = {
      {L"tw", L"zh_TW"}, {L"kr", L"ko_KR"}, {L"vn", L"vi_VN"}, {L"th", L"th_TH"}, {L"ru", L"ru_RU"},
      {L"pt", L"pt_PT"}, {L"tr", L"tr_TR"}, {L"es", L"es_ES"}, {L"ar", L"ar_IL"}, {L"jp", L"ja_JP"},
      {L"fa", L"fa_IR"}, {L"in", L"hi_IN"}, {L"de", L"de_DE"}, {L"fr", L"fr_FR"}, {L"id", L"in_ID"},
      {L"cn", L"zh_CN"}, {L"it", L"it_IT"}, {L"en", L"en_US"}, {L"my", L"ms_MY"}, {L"ua", L"uk_UA"},
  };
  // Every row must map both ways, so the table is one-to-one. Note that "id" maps to "in_ID" and
  // "in" maps to "hi_IN".
  for (const auto& row : table) {
    EXPECT_EQ(language::localeOf(row.first), row.second);
    EXPECT_EQ(language::codeOf(row.second), row.first);
  }
  EXPECT_EQ(language::localeOf(L"xx"), L"en_US");
  EXPECT_EQ(language::localeOf(L"br"), L"en_US");
  EXPECT_EQ(language::localeOf(L"KR"), L"en_US");
  EXPECT_EQ(language::localeOf(L""), L"en_US");
  // A locale missing from the table, or one in another case, falls back to "en". No near match is
  // tried.
  EXPECT_EQ(language::codeOf(L"en_GB"), L"en");
  EXPECT_EQ(language::codeOf(L""), L"en");
  EXPECT_EQ(language::codeOf(L"zh_tw"), L"en");
}

TEST(Language, SystemLanguageIds) {
  // Every id here whose low byte is 0x04 maps to zh_TW, whatever its upper bits. Ids missing from
  // the table, and 0, fall back to en_US.
  const std::pair<LANGID, const wchar_t*> rows[] = {
      {0x0412, L"ko_KR"}, {0x0404, L"zh_TW"}, {0x0804, L"zh_TW"}, {0x0C04, L"zh_TW"}, {0x1004, L"zh_TW"},
      {0x1404, L"zh_TW"}, {0x7C04, L"zh_TW"}, {0x0439, L"hi_IN"}, {0x041D, L"en_US"} /* Swedish */,
      {0x0409, L"en_US"}, {0x0809, L"en_US"}, {0x0401, L"ar_IL"}, {0x0421, L"in_ID"}, {0x043E, L"ms_MY"},
      {0x0422, L"uk_UA"}, {0x0429, L"fa_IR"}, {0x042A, L"vi_VN"}, {0x041F, L"tr_TR"}, {0x0000, L"en_US"},
  };
  for (const auto& r : rows) EXPECT_EQ(language::localeOfLanguageId(r.first), r.second) << std::hex << r.first;
  // Only checks that the host's locale yields something non-empty, whatever that locale is.
  EXPECT_FALSE(language::systemLocale().empty());
  // 0x0439 maps to hi_IN, which maps back to the code "in", not "hi".
  EXPECT_EQ(language::codeOf(language::localeOfLanguageId(0x0439)), L"in");
}

TEST(Language, FontRows) {
  const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> rows[] = {
      {L"tw", L"tw", L"NotoSans-Regular.otf"}, {L"kr", L"kr", L"NotoSans-Regular.otf"},
      {L"jp", L"jp", L"NotoSans-Regular.otf"}, {L"vn", L"vn", L"Roboto-Regular.otf"},
      {L"th", L"th", L""},                     {L"br", L"pt", L"Roboto-Regular.otf"},
      {L"pt", L"pt", L"Roboto-Regular.otf"},   {L"id", L"id", L"Roboto-Regular.otf"},
      {L"cn", L"en", L"NotoSans-Regular.otf"}, {L"in", L"en", L"NotoSans-Regular.otf"},
      {L"tr", L"en", L"Roboto-Regular.otf"},
      {L"fa", L"en", L"Roboto-Regular.otf"},   {L"", L"en", L"Roboto-Regular.otf"},
  };
  // The font code can differ from the input: "br" gives pt, and cn, in, tr, fa and empty give en.
  // th has no font file at all.
  for (const auto& r : rows) {
    FontInfo f = language::fontFor(std::get<0>(r));
    EXPECT_EQ(f.code, std::get<1>(r));
    EXPECT_EQ(f.fileName, std::get<2>(r));
  }
}

}  // namespace

TEST(Language, RightToLeftForArabicAndFarsiOnly) {
  // Matching is case-sensitive, and "far_IR" is refused although it begins with "fa". The rows do
  // not reduce the rule to a plain prefix test.
  for (const wchar_t* locale : {L"ar_IL", L"fa_IR", L"ar"}) EXPECT_TRUE(language::isRightToLeft(locale)) << locale;
  // Every other locale of the table, the "ens" file-name case and odd input stay left to right.
  for (const wchar_t* locale : {L"en_US", L"zh_CN", L"zh_TW", L"ko_KR", L"ja_JP", L"th_TH", L"ru_RU", L"tr_TR",
                                L"hi_IN", L"uk_UA", L"in_ID", L"", L"AR_IL", L"far_IR", L"ens"}) {
    EXPECT_FALSE(language::isRightToLeft(locale)) << locale;
  }
}
