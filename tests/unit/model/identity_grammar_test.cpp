/*
 * Checks the identity grammar one row at a time. stemOf cuts a downloaded path down to its file
 * stem. parseStem splits that stem at underscores into a type (read back through editionOfType), a
 * language, an optional package, an open id and a google id. isAdvertisingOpenId judges an open id
 * by its leading number, and parseCommandLine turns a bar-separated key=value line into a map.
 * Each row names every expected field, so any change to the grammar fails a row, and SCOPED_TRACE
 * names that row.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/identity.h"

namespace {

// One row of the file-name table: the path given to stemOf and every field parseStem should
// produce. The edition is compared through editionOfType, and every string field is compared
// exactly, so an expected empty string means the field must stay empty.
struct NameCase {
  const wchar_t* path;
  bool present;
  int edition;  // 0: unchanged
  const wchar_t* language;
  const wchar_t* package;
  const wchar_t* openId;
  const wchar_t* googleId;
};

TEST(IdentityGrammar, FileNames) {
  // Worked row: "veltro9_ens_com.example.game_8812_g1_g2_x" splits into veltro9 | ens |
  // com.example.game | 8812 | g1 | g2 | x. The last token is dropped, and the tokens between the
  // open id and it are joined again with "_" into the google id "g1_g2". The rows with "abc" and
  // "com.pkg" expect only the dotted token to become a package.
  const NameCase cases[] = {
      {L"C:\\dl\\setup.exe", false, 0, L"", L"", L"", L""},
      {L"C:\\dl\\veltro4_en_1234_x.exe", true, 4, L"en", L"", L"1234", L""},
      {L"C:\\dl\\veltro9_ens_1234_x.exe", true, 9, L"ens", L"", L"1234", L""},
      {L"C:\\dl\\veltro9_english_1234_x.exe", true, 9, L"english", L"", L"1234", L""},
      {L"C:\\dl\\VELTRO64_en_1_x.exe", true, 64, L"en", L"", L"1", L""},
      {L"C:\\dl\\veltro9_en_com.pkg_55_x.exe", true, 9, L"en", L"com.pkg", L"55", L""},
      {L"C:\\dl\\veltro9_en_abc_55_x.exe", true, 9, L"en", L"abc", L"55", L""},
      {L"C:\\dl\\veltro64_kr_1234_7001_abc.exe", true, 64, L"kr", L"", L"1234", L"7001"},
      {L"C:\\dl\\veltro9_ens_com.example.game_8812_g1_g2_x.exe", true, 9, L"ens", L"com.example.game", L"8812",
       L"g1_g2"},
      {L"C:/dl/veltro3_ru_77_x.exe", true, 3, L"ru", L"", L"77", L""},
      {L"C:\\dl\\ veltro4 _ en _ 12 _x.exe", true, 4, L"en", L"", L"12", L""},
      {L"C:\\dl\\veltro9_en__x.exe", true, 9, L"en", L"", L"", L""},        // empty open id token
      {L"C:\\dl\\veltro9_en__5_6_x.exe", true, 9, L"en", L"", L"", L"5_6"},  // empty token 2 counts as digits
      {L"C:\\dl\\other_en_12_x.exe", true, 0, L"en", L"", L"12", L""},
      {L"C:\\dl\\veltro9_en_12_x", true, 9, L"en", L"", L"12", L""},      // no extension: whole name
      {L"C:\\dl\\veltro9_en_12_x.tar.exe", true, 9, L"en", L"", L"12", L""},
      {L"C:\\dl\\____.exe", true, 0, L"", L"", L"", L""},                   // only separators
      {L"C:\\dl\\_.exe", false, 0, L"", L"", L"", L""},
      {L"veltro9_en_12_x.exe", false, 0, L"", L"", L"", L""},               // no folder: no stem
      {L"C:\\dl\\", false, 0, L"", L"", L"", L""},
      {L"", false, 0, L"", L"", L"", L""},
      {L"C:\\dl\\veltro9_tw_\u6e2c\u8a66\u904a\u6232\u5305\u540d_300_x.exe", true, 9, L"tw",
       L"\u6e2c\u8a66\u904a\u6232\u5305\u540d", L"300", L""},
  };
  // Each path goes through stemOf and then parseStem. A row therefore also fails when stemOf cuts
  // the wrong part, for example a name without a folder or a name with two extensions.
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    const identity::FileIdentity id = identity::parseStem(identity::stemOf(c.path));
    EXPECT_EQ(id.present, c.present);
    EXPECT_EQ(identity::editionOfType(id.type), c.edition);
    EXPECT_EQ(id.language, c.language);
    EXPECT_EQ(id.package, c.package);
    EXPECT_EQ(id.openId, c.openId);
    EXPECT_EQ(id.googleId, c.googleId);
  }
}

// A stem with no underscore, even a 300-character one, gives no identity. Blanks alone don't
// either, although spaces around tokens are trimmed in the file-name table.
TEST(IdentityGrammar, LongAndManyTokenNames) {
  std::wstring stem(300, L'a');
  EXPECT_FALSE(identity::parseStem(stem).present);
  std::wstring many = L"veltro9_en_1";
  for (int i = 0; i < 300; ++i) many += L"_g";
  const identity::FileIdentity id = identity::parseStem(many + L"_x");
  EXPECT_EQ(id.openId, L"1");
  // The stem is "veltro9_en_1" followed by 300 "_g" and then "_x". After the last token is
  // dropped, 300 "g" tokens joined by 299 underscores give 300 + 299 = 599 characters, that is 300
  // * 2 - 1.
  EXPECT_EQ(id.googleId.size(), 300u * 2 - 1);
  std::wstring blanks(300, L' ');
  EXPECT_FALSE(identity::parseStem(blanks).present);
}

// The rows expect true only when the open id starts with a digit and its leading number lies
// strictly between 2000 and 3000: 2001 and 2999 pass, 2000 and 3000 do not. A leading space, a
// sign or a letter gives false, and so does a 23-digit number that does not fit an integer.
TEST(IdentityGrammar, AdvertisingRange) {
  const std::pair<const wchar_t*, bool> rows[] = {
      {L"2500", true},  {L"3000", false}, {L"2000", false}, {L"2500abc", true}, {L"2001", true},
      {L"2999", true},  {L"100", false},  {L"", false},     {L"abc2500", false}, {L" 2500", false},
      {L"25000000000000000000000", false}, {L"-2500", false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(identity::isAdvertisingOpenId(r.first), r.second) << testing::PrintToString(std::wstring(r.first));
}

TEST(IdentityGrammar, CommandLines) {
  // The outer quotes are removed, pairs are split at "|", and the key is lowercased and trimmed
  // ("NAME" becomes "name"). The value is trimmed too: " Game" becomes "Game".
  auto e = identity::parseCommandLine(L"\"apkurl=u|NAME= Game\"");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[L"apkurl"], L"u");
  EXPECT_EQ(e[L"name"], L"Game");

  e = identity::parseCommandLine(L"name=Some Game|package=com.example.game|apkurl=http://127.0.0.1/g.apk");
  EXPECT_EQ(e[L"package"], L"com.example.game");
  EXPECT_EQ(e[L"apkurl"], L"http://127.0.0.1/g.apk");

  // Segments with no "=" ("x" and the blanks) and the one with an empty key are skipped. That
  // leaves name, key and k, three entries in all.
  e = identity::parseCommandLine(L"name=a|name=b|x|=v|  |key=|k=v=w");
  EXPECT_EQ(e[L"name"], L"b");       // a later key replaces an earlier one
  EXPECT_EQ(e.count(L""), 0u);       // empty key skipped
  EXPECT_EQ(e[L"key"], L"");         // key without value
  EXPECT_EQ(e[L"k"], L"v=w");        // split at the first "="
  EXPECT_EQ(e.size(), 3u);

  // Unbalanced quotes: only one leading and one trailing quote are removed.
  e = identity::parseCommandLine(L"\"apkurl=u");
  EXPECT_EQ(e[L"apkurl"], L"u");
  e = identity::parseCommandLine(L"apkurl=\"u\"\"");
  EXPECT_EQ(e[L"apkurl"], L"\"u\"");
  e = identity::parseCommandLine(L"\"a=b\"");  // five characters: left alone
  EXPECT_EQ(e[L"\"a"], L"b\"");
  EXPECT_TRUE(identity::parseCommandLine(L"").empty());
  EXPECT_TRUE(identity::parseCommandLine(L"\"").empty());
  EXPECT_TRUE(identity::parseCommandLine(L"\"\"\"\"\"\"\"").empty());

  // Empty segments cost nothing: 5000 bars give an empty map, and a single pair buried between two
  // such runs is still found.
  std::wstring bars(5000, L'|');
  EXPECT_TRUE(identity::parseCommandLine(bars).empty());
  e = identity::parseCommandLine(bars + L"apkurl=z" + bars);
  EXPECT_EQ(e[L"apkurl"], L"z");
}

}  // namespace
