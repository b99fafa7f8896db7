// "data.ini" edited as text, as the profile API would edit it, so that it can be written through a
// checked handle: replace in place, add to the section, add the section.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "model/profile_text.h"
#include "tests/support/test_support.h"

using Values = std::vector<std::pair<std::string, std::string>>;

// Each case is compared byte for byte with the output of setValues. The key is matched without
// regard to case: "Title" is replaced. The new line takes the spelling that was passed in
// ("RunApp") and has no blanks around '='. Other lines keep their own line ends. A new key goes
// after the section's last non-blank line. A missing section is appended with CRLF line ends,
// after a line end is added to an unterminated last line. CR and LF in a value are dropped.
TEST(ProfileText, ValuesReplacedAddedAndSectionAppended) {
  struct Case {
    const char* what;
    const char* before;
    Values values;
    const char* after;
  } cases[] = {
      {"empty file", "", {{"adshow", "0"}, {"title", "Emu"}}, "[setting]\r\nadshow=0\r\ntitle=Emu\r\n"},
      {"replaced in place, other lines kept byte for byte",
       "; comment\r\n[setting]\r\nTitle = Old\r\nx=1\n[other]\ntitle=keep\n",
       {{"title", "New"}},
       "; comment\r\n[setting]\r\ntitle=New\r\nx=1\n[other]\ntitle=keep\n"},
      {"section matched without regard to case and blanks", "[ SETTING ]\nrunapp=a\n", {{"RunApp", "b"}},
       "[ SETTING ]\nRunApp=b\n"},
      {"new key after the section's last line, before its blank lines", "[setting]\r\na=1\r\n\r\n[next]\r\nb=2\r\n",
       {{"c", "3"}}, "[setting]\r\na=1\r\nc=3\r\n\r\n[next]\r\nb=2\r\n"},
      {"section appended after a last line without its end", "[other]\r\nz=9", {{"a", "1"}},
       "[other]\r\nz=9\r\n[setting]\r\na=1\r\n"},
      {"header as the last line without its end", "[setting]", {{"a", "1"}}, "[setting]\r\na=1\r\n"},
      {"the same key in another section or a comment is not it", "[other]\r\na=1\r\n[setting]\r\n;a=2\r\n",
       {{"a", "3"}}, "[other]\r\na=1\r\n[setting]\r\n;a=2\r\na=3\r\n"},
      {"line breaks in server text never start a line", "", {{"title", "Emu\r\n[evil]\r\nx=1"}},
       "[setting]\r\ntitle=Emu[evil]x=1\r\n"},
  };
  // Several values are applied in the order given. In the empty-file case adshow comes before
  // title.
  for (const Case& c : cases)
    EXPECT_EQ(c.after, profiletext::setValues(c.before, "setting", c.values)) << c.what;
}

// The profile API reads what was written.
TEST(ProfileText, ProfileApiReadsTheEditedText) {
  testing_support::TempDir dir;
  const std::wstring ansi = dir.file(L"ansi.ini");
  // The edited bytes are written unchanged, with no conversion, so the profile API reads exactly
  // the text that setValues produced.
  ASSERT_TRUE(testing_support::writeFileBytes(
      ansi, profiletext::setValues("[setting]\r\nadshow=1\r\n", "setting",
                                   Values{{"adshow", "0"}, {"title", "Caf\xE9"}})));
  wchar_t value[64] = {};
  // The same buffer is reused for the second read. That read overwrites it.
  GetPrivateProfileStringW(L"setting", L"adshow", L"", value, 64, ansi.c_str());
  EXPECT_STREQ(L"0", value);
  GetPrivateProfileStringW(L"setting", L"title", L"", value, 64, ansi.c_str());
  EXPECT_STREQ(L"Caf\u00e9", value);  // the test prefix's ANSI code page is 1252
}
