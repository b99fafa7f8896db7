// Text table rules: header markers, column choice, cell limits, lookups and "@id" resolution.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "tests/support/host_links.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

using namespace resources;
using Table = std::map<std::wstring, std::wstring>;

namespace {
const std::string kHeader =
    "Code\tlanguage_code\tzh_CN\tzh_TW\ten_US\tko_KR\n"
    "Language\tlanguage_name\t\xE7\xAE\x80\xE4\xBD\x93\t\xE7\xB9\x81\xE9\xAB\x94\tEnglish\t\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\n";
const std::string kRows =
    "Label\tMsgBox_error\t\xE9\x94\x99\xE8\xAF\xAF\t\xE9\x8C\xAF\xE8\xAA\xA4\tError\t\xEC\x98\xA4\xEB\xA5\x98\n"
    "Label\tMsgBox_xp\tcn\\r\\nxp\ttw\tLine one\\r\\nLine two\tkr\n";

class TextTableTest : public ::testing::Test {
 protected:
  void SetUp() override { clearTextTable(); clearSkinFiles(); setUiLanguage(L"en_US"); }
  void TearDown() override { clearTextTable(); clearSkinFiles(); setUiLanguage(L"en_US"); }
};
}  // namespace

// The skin folder lies beside the executable, in the user's Downloads: a layout planted there names the
// files it wants drawn. The elevated process reads nothing outside that folder for it: no absolute
// name, no "..", no link or second name of a file elsewhere (which the window would then show, say a
// picture the user cannot open).
TEST_F(TextTableTest, SkinFolderNamesNoFileOutsideIt) {
  testing_support::TempDir outside, skin;
  ASSERT_TRUE(testing_support::writeFileBytes(outside.file(L"secret.png"), "secret"));
  ASSERT_TRUE(testing_support::writeFileBytes(skin.file(L"own.png"), "own"));
  setResourceFolder(skin.path());
  std::string bytes;
  EXPECT_TRUE(readSkinOverride(L"own.png", bytes));
  EXPECT_EQ("own", bytes);
  std::wstring upward = L"..";
  for (size_t i = 0; i < 12; ++i) upward += L"\\..";
  const std::wstring outsideBelowRoot = outside.file(L"secret.png").substr(3);  // without "C:\"
  const std::wstring names[] = {
      outside.file(L"secret.png"),                                                // absolute
      L"..\\" + outside.file(L"secret.png").substr(outside.path().rfind(L'\\', outside.path().size() - 2) + 1),
      upward + L"\\" + outsideBelowRoot,                                        // up to the root and down
      L"linked.png", L"linked\\secret.png", L"second-name.png",
  };
  testing_support::PlantedLink file(skin.file(L"linked.png"), outside.file(L"secret.png"), false);
  testing_support::PlantedLink folder(skin.file(L"linked"), outside.path(), true);
  ASSERT_TRUE(file.made());
  ASSERT_TRUE(folder.made());
  ASSERT_TRUE(CreateHardLinkW(skin.file(L"second-name.png").c_str(), outside.file(L"secret.png").c_str(), nullptr));
  for (const std::wstring& name : names) {
    bytes.clear();
    EXPECT_FALSE(readSkinOverride(name, bytes)) << name;
    EXPECT_EQ("", bytes) << name;
  }
  setResourceFolder(L"");
}

TEST_F(TextTableTest, ChoosesTheColumnOfTheLocale) {
  struct Case { const wchar_t* locale; const wchar_t* expected; };
  const Case cases[] = {
      {L"en_US", L"Error"}, {L"zh_TW", L"\x932F\x8AA4"}, {L"ko_KR", L"\xC624\xB958"},
      {L"hi_IN", L"\x9519\x8BEF"},  // not in the table: first language column (zh_CN)
      {L"language_code", L"MsgBox_error"},  // a header cell matches like any other: column 1 is the id
  };
  for (const Case& c : cases) {
    Table t;
    ASSERT_TRUE(parseTextTable(kHeader + kRows, c.locale, t));
    EXPECT_EQ(c.expected, t[L"MsgBox_error"]) << c.locale;
  }
}

TEST_F(TextTableTest, RejectsTablesWithoutBothMarkers) {
  const std::string cases[] = {
      "Code\tlanguage_codeX\tzh_CN\nLanguage\tlanguage_name\tx\n" + kRows,
      "Code\tlanguage_code\tzh_CN\nLanguage\tlanguage_nam\tx\n" + kRows,
      "Code\nLanguage\tlanguage_name\n" + kRows,
      "Code\tlanguage_code\tzh_CN\n",
      std::string(),
  };
  for (const std::string& data : cases) {
    Table t{{L"keep", L"me"}};
    EXPECT_FALSE(parseTextTable(data, L"en_US", t));
    EXPECT_EQ(1u, t.size());
  }
}

TEST_F(TextTableTest, RowRules) {
  std::string data = "\r\n\t" + kHeader + kRows +
                     "\r\r\n\tLabel\tshort\tonly three cells\n"          // too few cells for en_US: skipped
                     "Label\tMsgBox_error\ta\tb\tReplaced\tc\r"           // later row replaces, CR ends a row
                     "Label\tlong\tx\tx\t" + std::string(513, 'y') + "\tx\n"  // over 512 units: empty
                     "Label\tlimit\tx\tx\t" + std::string(512, 'z') + "\tx";   // no final newline
  Table t;
  ASSERT_TRUE(parseTextTable(data, L"en_US", t));
  EXPECT_EQ(L"Replaced", t[L"MsgBox_error"]);
  EXPECT_EQ(L"Line one\\r\\nLine two", t[L"MsgBox_xp"]);  // escapes stay as written
  EXPECT_EQ(0u, t.count(L"short"));
  EXPECT_EQ(L"", t[L"long"]);
  EXPECT_EQ(512u, t[L"limit"].size());
}

TEST_F(TextTableTest, LookupsAndResolution) {
  setText(L"MsgBox_error", L"Error");
  std::wstring out;
  EXPECT_TRUE(text(L"MsgBox_error", out));
  EXPECT_EQ(L"Error", out);
  EXPECT_FALSE(text(L"NoSuchId", out));
  EXPECT_EQ(L"NoSuchId", textOrId(L"NoSuchId"));
  EXPECT_TRUE(text(L"NoSuchId", out));  // stored as its own text
  EXPECT_EQ(L"NoSuchId", out);

  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"@MsgBox_error", L"Error"}, {L"@Missing", L"@Missing"}, {L"@", L"@"},
      {L"MsgBox_error", L"MsgBox_error"}, {L"", L""}, {L"@@MsgBox_error", L"@@MsgBox_error"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, resolveText(c.first)) << c.first;
}

TEST_F(TextTableTest, LoadsFromSkinAndIgnoresOversizedLocalFile) {
  storeSkinFile(L"table_test.tsv", kHeader + kRows);
  ASSERT_TRUE(loadTextTable(L"table_test.tsv"));
  std::wstring out;
  EXPECT_TRUE(text(L"MsgBox_error", out));
  EXPECT_EQ(L"Error", out);

  // A table next to the executable that is unusable (5 MiB, random bytes, no header markers) is
  // treated as absent: the skin's table is used, with one log line naming the file and the problem.
  std::wstring local = utility::ufile::moduleDir() + L"\\table_test.tsv";
  const struct { const char* what; std::string bytes; const wchar_t* problem; } unusable[] = {
      {"5 MiB", kHeader + kRows + std::string(5 * 1024 * 1024, '\n'), L"size 524"},
      {"random bytes", std::string("\x93\x01\xFF\tlanguage_cod\n\x00\x7F", 14), L"no language header"},
      {"no markers", "Code\tcode\ten_US\nLanguage\tname\tEnglish\nLabel\tMsgBox_error\tBad\n", L"no language header"},
  };
  for (const auto& c : unusable) {
    clearTextTable();
    ASSERT_TRUE(testing_support::writeFileBytes(local, c.bytes)) << c.what;
    testing_support::LogCapture log;
    EXPECT_TRUE(loadTextTable(L"table_test.tsv")) << c.what;
    EXPECT_TRUE(text(L"MsgBox_error", out)) << c.what;
    EXPECT_EQ(L"Error", out) << c.what;
    ASSERT_EQ(1u, log.lines().size()) << c.what;
    EXPECT_NE(std::wstring::npos, log.lines()[0].find(L"table_test.tsv ignored, the embedded table is used: ")) << c.what;
    EXPECT_NE(std::wstring::npos, log.lines()[0].find(c.problem)) << log.lines()[0];
  }
  // A small one next to the executable is used instead of the skin's.
  ASSERT_TRUE(testing_support::writeFileBytes(local, kHeader + "Label\tMsgBox_error\ta\tb\tLocal\tc\n"));
  EXPECT_TRUE(loadTextTable(L"table_test.tsv"));
  EXPECT_TRUE(text(L"MsgBox_error", out));
  EXPECT_EQ(L"Local", out);
  DeleteFileW(local.c_str());

  clearTextTable();
  storeSkinFile(L"tiny.tsv", "0123456789");  // 10 bytes or fewer: not a table
  EXPECT_FALSE(loadTextTable(L"tiny.tsv"));
}

TEST_F(TextTableTest, SkinFolderOverridesArchiveFiles) {
  testing_support::TempDir dir;
  storeSkinFile(L"common/x.xml", "archive");
  storeSkinFile(L"y.xml", "archive-y");
  CreateDirectoryW(dir.file(L"common").c_str(), nullptr);
  testing_support::writeFileBytes(dir.file(L"common\\x.xml"), "disk");
  std::string bytes;
  setResourceFolder(dir.path() + L"missing");
  EXPECT_TRUE(resourceFolder().empty());
  EXPECT_TRUE(readSkinFile(L"common\\x.xml", bytes));
  EXPECT_EQ("archive", bytes);  // backslashes match the archive's "/"
  setResourceFolder(dir.path());
  EXPECT_TRUE(readSkinFile(L"common\\x.xml", bytes));
  EXPECT_EQ("disk", bytes);
  EXPECT_TRUE(readSkinFile(L"y.xml", bytes));
  EXPECT_EQ("archive-y", bytes);
  EXPECT_FALSE(readSkinFile(dir.file(L"common\\x.xml"), bytes));  // an absolute path is no skin file
  EXPECT_FALSE(readSkinFile(L"nothing.xml", bytes));
  setResourceFolder(L"");
}
