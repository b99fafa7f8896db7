/*
 * Table-driven checks of the text tests in utility::untrusted: each row pairs an input with the
 * answer expected from isSafeName, isWebAddress, the command-line token checks or isSingleLine. A
 * failing row prints its input through PrintToString, so control characters and embedded nulls
 * show in the message. The rows sit on the edges: lengths at and one past each limit, reserved
 * device names with and without an extension, and separators, quotes and line breaks placed inside
 * otherwise ordinary text.
 */
#include <gtest/gtest.h>

#include <string>

#include "utility/untrusted_text.h"

namespace {

using utility::untrusted::isSafeName;
using utility::untrusted::isWebAddress;

// Device names fail only as the whole stem, with or without an extension: CONSOLE, COM0 and COM10
// pass while CON, NUL.ico, nul .txt and COM1 fail; a trailing dot or space fails too.
TEST(UntrustedText, NamesThatCanBecomeOnePathComponent) {
  // 100 characters pass and 101 fail, so these rows put the name limit at 100.
  const std::wstring longest(100, L'a');
  const struct {
    std::wstring name;
    bool safe;
  } rows[] = {
      {L"My Game", true},
      {L"pkg.puzzle", true},
      {L"Jeu d'été 2", true},
      {L"CONSOLE", true},
      {L"COM0", true},
      {L"COM10", true},
      {L".hidden", true},
      {longest, true},
      {longest + L"a", false},
      {L"", false},
      {L"..\\x", false},
      {L"../x", false},
      {L"..", false},
      {L"a..b", false},
      {L"C:x", false},
      {L"a\\b", false},
      {L"a/b", false},
      {L"\\\\server\\share", false},
      {L"tab\there", false},
      {std::wstring(L"nul\0x", 5), false},
      {L"a*", false},
      {L"a?b", false},
      {L"a\"b", false},
      {L"a<b>", false},
      {L"a|b", false},
      {L"name.", false},
      {L"name ", false},
      {L"CON", false},
      {L"con", false},
      {L"NUL.ico", false},
      {L"nul .txt", false},
      {L"Aux", false},
      {L"PRN.lnk", false},
      {L"COM1", false},
      {L"lpt9.apk", false},
      {L"CONIN$", false},
  };
  // The row built with an explicit length of 5 keeps the characters after its null, so the check
  // must see the whole string rather than stop at the null.
  for (const auto& r : rows) EXPECT_EQ(r.safe, isSafeName(r.name)) << testing::PrintToString(r.name);
}

// Only http and https, in any case, followed by two slashes and a host pass; a space, quote,
// backslash or line break anywhere fails.
TEST(UntrustedText, OnlyWebAddresses) {
  const struct {
    const wchar_t* url;
    bool web;
  } rows[] = {
      {L"http://127.0.0.1:18080/x", true},
      {L"https://www.example.com/page?a=1&b=2#top", true},
      {L"HTTPS://Example.com", true},
      {L"http://example.com", true},
      {L"file:///C:/Windows/System32/calc.exe", false},
      {L"file://server/share/x.exe", false},
      {L"\\\\server\\share\\x.exe", false},
      {L"C:\\Windows\\System32\\calc.exe", false},
      {L"calc.exe", false},
      {L"javascript:alert(1)", false},
      {L"ftp://example.com/x", false},
      {L"mailto:a@example.com", false},
      {L"shell:startup", false},
      {L"ms-settings:", false},
      {L"http://", false},
      {L"http:///path", false},
      {L"http:example.com", false},
      {L" http://example.com", false},
      {L"http://example.com/a b", false},
      {L"http://example.com/\" --x", false},
      {L"http://example.com\\..\\x", false},
      {L"http://example.com/\r\nx", false},
      {L"", false},
  };
  for (const auto& r : rows) EXPECT_EQ(r.web, isWebAddress(r.url)) << testing::PrintToString(std::wstring(r.url));
}

}  // namespace

namespace {

// Values that stand unquoted in another program's command line, each from its fixed set.
TEST(UntrustedText, CommandLineValuesFromFixedSets) {
  using namespace utility::untrusted;
  // Each entry is empty or holds a space, quote, operator, path separator, line break or non-ASCII
  // character, and every one must fail all four checks.
  const std::wstring hostile[] = {L"",     L"1 2",  L"1\"2", L"-x=1", L"1&2", L"1|2",    L"1\r\n2",
                                  L"1\t2", L"1^2",  L"1%2",  L"1/2",  L"1\\2", L"\x0661", L"\xff11",
                                  L"1\x2028"};
  for (const std::wstring& text : hostile) {
    // Names the input in any failure of the four checks below.
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_FALSE(isOpenId(text));
    EXPECT_FALSE(isPlainToken(text));
    EXPECT_FALSE(isPackageName(text));
    EXPECT_FALSE(isLanguageToken(text));
  }
  EXPECT_TRUE(isOpenId(L"0123456789"));
  EXPECT_TRUE(isOpenId(L"2500abc"));
  // Exactly kMaxIdLength characters pass and one more fails; the same holds for kMaxNameLength
  // below.
  EXPECT_TRUE(isOpenId(std::wstring(kMaxIdLength, L'9')));
  EXPECT_FALSE(isOpenId(std::wstring(kMaxIdLength + 1, L'9')));
  EXPECT_TRUE(isPlainToken(L"g1_g2.X"));
  EXPECT_TRUE(isPlainToken(std::wstring(kMaxNameLength, L'g')));
  EXPECT_FALSE(isPlainToken(std::wstring(kMaxNameLength + 1, L'g')));
  // Two or three letters pass; four letters or a digit fail.
  EXPECT_TRUE(isLanguageToken(L"en"));
  EXPECT_TRUE(isLanguageToken(L"ens"));
  EXPECT_FALSE(isLanguageToken(L"engl"));
  EXPECT_FALSE(isLanguageToken(L"e1"));

  // Dotted parts of letters, digits and underscores pass; an empty part, a hyphen, a non-ASCII
  // letter or com1 fails.
  struct PackageCase {
    const wchar_t* package;
    bool ok;
  } packages[] = {
      {L"pkg.puzzle", true}, {L"com.Example_2.game", true}, {L"..", false},      {L"a b", false},
      {L"a\" --x \"", false}, {L"..\\evil", false},          {L"a/b", false},     {L"pkg\x00e9", false},
      {L"a..b", false},      {L"com1", false},              {L"pkg.", false},    {L"a-b", false},
  };
  for (const auto& c : packages) EXPECT_EQ(c.ok, isPackageName(c.package)) << c.package;

  // Non-ASCII letters, quotes and operators still count as one line.
  EXPECT_TRUE(isSingleLine(L"Caf\x00e9 \x6e38\x620f -x=1 & | \" ;"));
  // Tab, DEL and each break character fail wherever they stand.
  for (const wchar_t* broken : {L"a\rb", L"a\nb", L"a\tb", L"a\x0085" L"b", L"a\x2028" L"b", L"a\x2029" L"b", L"a\x7f"})
    EXPECT_FALSE(isSingleLine(broken)) << testing::PrintToString(std::wstring(broken));
}

}  // namespace
