// The window region: a window owns the region it accepts; one it refuses must not be left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "ui/framework/window_region.h"

TEST(WindowRegion, ARefusedRegionIsDeletedAndAnAcceptedOneBelongsToTheWindow) {
  // No window takes it: the region is deleted rather than leaked.
  HRGN refused = CreateRectRgn(0, 0, 10, 10);
  ASSERT_NE(refused, nullptr);
  EXPECT_FALSE(fw::giveWindowRegion(nullptr, refused));
  EXPECT_EQ(0u, GetObjectType(refused));

  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(fw::roundWindowCorners(window, 12, 12));
  // The window holds a region of its own size; a corner pixel is outside it.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(ERROR, GetWindowRgn(window, copy));
  RECT box = {};
  GetRgnBox(copy, &box);
  EXPECT_EQ(200, box.right - box.left);
  EXPECT_EQ(100, box.bottom - box.top);
  EXPECT_FALSE(PtInRegion(copy, 0, 0));
  EXPECT_TRUE(PtInRegion(copy, 100, 50));
  DeleteObject(copy);
  DestroyWindow(window);
}
