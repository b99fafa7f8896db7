#include <gtest/gtest.h>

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
