#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>

#include "common/text.h"

TEST(Text, RoundTripsUtf8AndRejectsInvalidInput) {
  std::wstring s = L"Veltro \u4e2d\u6587 \u00e9";
  EXPECT_EQ(common::fromUtf8(common::toUtf8(s)), s);
  EXPECT_EQ(common::toUtf8(L""), "");
  EXPECT_EQ(common::fromUtf8("\xff\xfe\x80"), L"");
  EXPECT_EQ(common::fromAnsi(common::toAnsi(L"plain ascii")), L"plain ascii");
}

// A value of the user's (the PC identifier from their registry) goes into a request's address: every
// byte but the unreserved ones is encoded, so it can neither end the value nor add a parameter.
TEST(Text, PercentEncodingLeavesOnlyTheUnreservedCharacters) {
  struct Case {
    const wchar_t* value;
    const wchar_t* encoded;
  } cases[] = {
      {L"3-0123456789abcdef_ABC.~", L"3-0123456789abcdef_ABC.~"},
      {L"a b&m=2#x?y/z\\%", L"a%20b%26m%3D2%23x%3Fy%2Fz%5C%25"},
      {L"cmd.exe /c \"calc\"\r\n", L"cmd.exe%20%2Fc%20%22calc%22%0D%0A"},
      {L"\u00e9\u4e2d", L"%C3%A9%E4%B8%AD"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.encoded, common::percentEncode(c.value)) << c.encoded;
}

// The product writes its numbers without the C runtime's printf: the same text as std::to_wstring and
// swprintf, for the extremes of each type the callers pass.
TEST(Text, NumbersAreWrittenAsToWstringAndPrintfWriteThem) {
  const long long signedValues[] = {0, 7, -7, 1000000, INT_MIN, INT_MAX, LLONG_MIN, LLONG_MAX};
  for (long long v : signedValues) EXPECT_EQ(std::to_wstring(v), common::decimal(v));
  const unsigned long long unsignedValues[] = {0, 42, UINT_MAX, ULLONG_MAX};
  for (unsigned long long v : unsignedValues) EXPECT_EQ(std::to_wstring(v), common::decimal(v));
  EXPECT_EQ(L"-5", common::decimal(-5));
  EXPECT_EQ(L"4294967295", common::decimal(static_cast<unsigned long>(0xFFFFFFFFul)));  // a DWORD

  struct Case {
    unsigned long long value;
    int width;
    bool upperCase;
    const wchar_t* format;
  } cases[] = {
      {0, 0, true, L"%0llX"},           {0, 6, true, L"%06llX"},      {0xABCDEF, 6, true, L"%06llX"},
      {0x1000000, 6, true, L"%06llX"},  {0xc0000005, 8, false, L"%08llx"}, {0x5, 8, false, L"%08llx"},
      {ULLONG_MAX, 4, false, L"%04llx"}, {0x2a, 2, true, L"%02llX"},
  };
  for (const Case& c : cases) {
    wchar_t expected[32];
    swprintf(expected, 32, c.format, c.value);
    EXPECT_EQ(std::wstring(expected), common::hex(c.value, c.width, c.upperCase)) << expected;
  }
}
