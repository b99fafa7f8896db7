// The pure rules behind high DPI and right-to-left windows: which DPI a window gets, which copy of an
// image serves a DPI, how pixels are resampled and mirrored, how a rectangle is mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/framework/dpi.h"
#include "ui/framework/image_pixels.h"
#include "ui/framework/image_scales.h"
#include "ui/framework/layout_direction.h"

namespace {

UINT WINAPI answers144(HWND) { return 144; }
UINT WINAPI answersZero(HWND) { return 0; }  // what GetDpiForWindow says of a handle that is no window
UINT WINAPI answersHuge(HWND) { return 2000; }

}  // namespace

TEST(DpiRules, WindowDpiComesFromTheWindowWhereTheSystemCanSayIt) {
  HWND someWindow = reinterpret_cast<HWND>(0x1234);
  struct Case {
    fw::GetDpiForWindowFunction function;
    HWND hwnd;
    int systemDpi;
    int expected;
  } cases[] = {
      {answers144, someWindow, 96, 144},   // per-monitor: the window's monitor, not the system DPI
      {nullptr, someWindow, 120, 120},     // before Windows 10 1607: the system DPI
      {answersZero, someWindow, 192, 192}, // no answer: the system DPI
      {answers144, nullptr, 120, 120},     // no window yet
      {answersHuge, someWindow, 96, 480},  // bounded
      {nullptr, someWindow, 72, 96},       // never below 96
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, fw::chooseWindowDpi(c.function, c.hwnd, c.systemDpi)) << c.systemDpi << " " << c.expected;
  }
  EXPECT_EQ(192, fw::dpiOfDpiChanged(MAKEWPARAM(192, 192)));
  EXPECT_EQ(96, fw::dpiOfDpiChanged(0));
}

TEST(DpiRules, NearestImageCopyAtOrAboveTheScaleComesFirst) {
  struct Case {
    int dpi;
    int order[3];
  } cases[] = {
      {96, {100, 150, 200}},  {110, {150, 200, 100}}, {120, {150, 200, 100}}, {144, {150, 200, 100}},
      {168, {200, 150, 100}}, {192, {200, 150, 100}}, {240, {200, 150, 100}}, {72, {100, 150, 200}},
  };
  for (const Case& c : cases) {
    fw::ImageScaleOrder order = fw::imageScaleOrder(c.dpi);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.order[i], order.scales[i]) << c.dpi << " #" << i;
  }
  EXPECT_EQ(L"common/close.png", fw::imageVariantName(L"common/close.png", 100));
  EXPECT_EQ(L"common/close@1.5x.png", fw::imageVariantName(L"common/close.png", 150));
  EXPECT_EQ(L"common\\close@2x.png", fw::imageVariantName(L"common\\close.png", 200));
  EXPECT_EQ(L"v1.0/logo@2x", fw::imageVariantName(L"v1.0/logo", 200));  // a dot of a folder is no extension
  // Sizes at a DPI: a 1.5x copy of 30 pixels is 25 at 120 DPI, 40 at 192, and never 0.
  EXPECT_EQ(25, fw::pixelsAtDpi(30, 150, 120));
  EXPECT_EQ(40, fw::pixelsAtDpi(30, 150, 192));
  EXPECT_EQ(20, fw::pixelsAtDpi(20, 100, 96));
  EXPECT_EQ(1, fw::pixelsAtDpi(1, 200, 96));
}

TEST(DpiRules, ResamplingAveragesAreasAndKeepsStripCellsApart) {
  const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, clear = 0;
  // Two cells of a state strip, 6 pixels each (the 1.5x copy of 4-pixel cells), made 5 pixels each
  // for 120 DPI: the cell edge lands on a whole pixel, so no pixel mixes the two states.
  std::vector<uint32_t> strip(12, red);
  std::fill(strip.begin() + 6, strip.end(), blue);
  std::vector<uint32_t> narrow = fw::resamplePixels(strip, 12, 1, 10, 1);
  std::vector<uint32_t> expected(10, red);
  std::fill(expected.begin() + 5, expected.end(), blue);
  EXPECT_EQ(expected, narrow);
  // Down by two: each pixel is the mean of four (premultiplied, so clear pixels thin the colour).
  std::vector<uint32_t> square = {red, clear, clear, clear};
  std::vector<uint32_t> one = fw::resamplePixels(square, 2, 2, 1, 1);
  ASSERT_EQ(1u, one.size());
  EXPECT_EQ(0x40400000u, one[0]);
  // Up by two: every source pixel becomes a 2x2 block of itself.
  std::vector<uint32_t> big = fw::resamplePixels({red, blue}, 2, 1, 4, 2);
  EXPECT_EQ((std::vector<uint32_t>{red, red, blue, blue, red, red, blue, blue}), big);
  EXPECT_TRUE(fw::resamplePixels({red}, 1, 1, 0, 1).empty());
  EXPECT_TRUE(fw::resamplePixels({red}, 2, 2, 1, 1).empty());  // fewer pixels than the size says

  EXPECT_EQ((std::vector<uint32_t>{blue, red, clear, red, clear, blue}),
            fw::mirrorPixels({clear, red, blue, blue, clear, red}, 3, 2));
}

TEST(DpiRules, RightToLeftMirrorsRectanglesInsetsAndAlignment) {
  const RECT parent = {100, 0, 500, 50};
  const RECT left = {110, 5, 150, 45};
  RECT m = fw::mirrorRect(left, parent);
  EXPECT_EQ(450, m.left);
  EXPECT_EQ(490, m.right);
  EXPECT_EQ(5, m.top);
  EXPECT_EQ(45, m.bottom);
  RECT back = fw::mirrorRect(m, parent);
  EXPECT_EQ(left.left, back.left);
  EXPECT_EQ(left.right, back.right);
  RECT insets = fw::swapLeftRight(RECT{16, 1, 4, 2});
  EXPECT_EQ(4, insets.left);
  EXPECT_EQ(16, insets.right);
  EXPECT_EQ(1, insets.top);
  EXPECT_EQ(2, insets.bottom);
  EXPECT_EQ(static_cast<UINT>(DT_RIGHT), fw::mirrorAlign(DT_LEFT));
  EXPECT_EQ(static_cast<UINT>(DT_LEFT | DT_VCENTER), fw::mirrorAlign(DT_RIGHT | DT_VCENTER));
  EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_BOTTOM), fw::mirrorAlign(DT_CENTER | DT_BOTTOM));
}
