#include <gtest/gtest.h>

#include <string>

#include "utility/untrusted_text.h"

namespace {

using utility::untrusted::isSafeName;
using utility::untrusted::isWebAddress;

TEST(UntrustedText, NamesThatCanBecomeOnePathComponent) {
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
  for (const auto& r : rows) EXPECT_EQ(r.safe, isSafeName(r.name)) << testing::PrintToString(r.name);
}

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
