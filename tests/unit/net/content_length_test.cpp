// The Content-Length text parsed into 64 bits.
#include <gtest/gtest.h>

#include "net/content_length.h"

TEST(ContentLength, SixtyFourBitsAndUnknownForAnythingElse) {
  struct Case {
    const wchar_t* text;
    int64_t length;
  };
  const Case cases[] = {
      {L"0", 0},
      {L"12582912", 12582912},
      {L"4294967295", 4294967295LL},
      {L"4294979641", 4294979641LL},  // over 4 GiB: lost by a 32-bit query
      {L" 3221225472 ", 3221225472LL},
      {L"9223372036854775807", INT64_MAX},
      {L"9223372036854775808", -1},  // overflow
      {L"", -1},
      {L"  ", -1},
      {L"-5", -1},
      {L"+5", -1},
      {L"12a", -1},
      {L"1 2", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.length, utility::parseContentLength(c.text)) << c.text;
}
