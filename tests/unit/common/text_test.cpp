#include <gtest/gtest.h>

#include "common/text.h"

TEST(Text, RoundTripsUtf8AndRejectsInvalidInput) {
  std::wstring s = L"Veltro \u4e2d\u6587 \u00e9";
  EXPECT_EQ(common::fromUtf8(common::toUtf8(s)), s);
  EXPECT_EQ(common::toUtf8(L""), "");
  EXPECT_EQ(common::fromUtf8("\xff\xfe\x80"), L"");
  EXPECT_EQ(common::fromAnsi(common::toAnsi(L"plain ascii")), L"plain ascii");
}
