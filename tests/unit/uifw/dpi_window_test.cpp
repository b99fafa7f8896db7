// WM_DPICHANGED sent to a live window (Wine never sends it: every monitor has the one system DPI):
// the window takes the suggested rectangle, lays its controls out for the new DPI with fonts of the
// new size, and the box it owns follows.
#include <gtest/gtest.h>

#include <string>

#include "resources/skin_files.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/framework/window_base.h"

namespace {

class LayoutWindow : public fw::WindowBase {
 public:
  LayoutWindow(const wchar_t* className, std::wstring file) : className_(className), file_(std::move(file)) {}

 protected:
  const wchar_t* windowClassName() const override { return className_; }
  std::wstring skinFile() const override { return file_; }

 private:
  const wchar_t* className_;
  std::wstring file_;
};

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

int fontHeight(HFONT font) {
  LOGFONTW lf = {};
  GetObjectW(font, sizeof(lf), &lf);
  return lf.lfHeight;
}

}  // namespace

TEST(DpiWindow, DpiChangeTakesTheSuggestedRectangleAndScalesControlsFontsAndBoxes) {
  ASSERT_TRUE(testing_support::loadBuiltSkin());
  LayoutWindow main(L"uifw_dpi_main", L"mainframe.xml");
  HWND hwnd = main.create(nullptr, L"dpi", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
  ASSERT_NE(nullptr, hwnd);
  fw::PaintManager& pm = main.paintManager();
  ASSERT_EQ(96, pm.dpi()) << "the test prefix runs at 96 DPI";
  SetWindowPos(hwnd, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  main.showWindow(true, false);
  LayoutWindow box(L"uifw_dpi_box", L"downloaderbox.xml");
  ASSERT_NE(nullptr, box.create(hwnd, nullptr, WS_POPUP, 0));
  box.centerWindow();
  box.showWindow(true, false);
  pm.updateLayout();
  box.paintManager().updateLayout();
  auto* install = main.find<fw::Button>(L"installnowbtn");
  auto* path = main.find<fw::Edit>(L"pathedit");
  ASSERT_TRUE(install && path);
  const RECT installBefore = install->rect();
  const RECT boxBefore = box.find<fw::Button>(L"btnRight")->rect();
  EXPECT_EQ(240, width(installBefore));
  EXPECT_EQ(-12, fontHeight(pm.font(-1)));

  RECT suggested = {100, 50, 100 + 1280, 50 + 800};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  testing_support::pumpFor(50);

  RECT now;
  GetWindowRect(hwnd, &now);
  EXPECT_EQ(suggested.left, now.left);
  EXPECT_EQ(suggested.top, now.top);
  EXPECT_EQ(1280, width(now));
  EXPECT_EQ(800, height(now));
  EXPECT_EQ(192, pm.dpi());
  // Every layout unit doubles: the install button, its place, the fonts, the edit's font.
  EXPECT_EQ(2 * width(installBefore), width(install->rect()));
  EXPECT_EQ(2 * height(installBefore), height(install->rect()));
  EXPECT_EQ(2 * installBefore.left, install->rect().left);
  EXPECT_EQ(-24, fontHeight(pm.font(-1)));
  EXPECT_EQ(-28, fontHeight(pm.font(1)));
  ASSERT_NE(nullptr, path->editWindow());
  EXPECT_EQ(pm.font(1), reinterpret_cast<HFONT>(SendMessageW(path->editWindow(), WM_GETFONT, 0, 0)));
  // The round-cornered region is the new size; the caption (40 units high) drags at 70 pixels down.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(hwnd, region));
  RECT regionBox;
  GetRgnBox(region, &regionBox);
  DeleteObject(region);
  EXPECT_GE(width(regionBox), 1280);
  EXPECT_GE(height(regionBox), 800);
  EXPECT_EQ(HTCAPTION, SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(now.left + 300, now.top + 70)));
  EXPECT_NE(HTCAPTION, SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(now.left + 300, now.top + 90)));
  // The box follows its owner: laid out at 192 DPI and centred over the owner's new rectangle.
  EXPECT_EQ(192, box.paintManager().dpi());
  RECT boxNow;
  GetWindowRect(box.hwnd(), &boxNow);
  EXPECT_EQ(2 * 436, width(boxNow));
  EXPECT_EQ(2 * 236, height(boxNow));
  EXPECT_NEAR((now.left + now.right) / 2, (boxNow.left + boxNow.right) / 2, 1);
  EXPECT_NEAR((now.top + now.bottom) / 2, (boxNow.top + boxNow.bottom) / 2, 1);
  EXPECT_EQ(2 * width(boxBefore), width(box.find<fw::Button>(L"btnRight")->rect()));

  // The same DPI again (the box moved onto the owner's monitor) changes nothing.
  RECT other = {0, 0, 10, 10};
  SendMessageW(box.hwnd(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&other));
  RECT boxAgain;
  GetWindowRect(box.hwnd(), &boxAgain);
  EXPECT_EQ(boxNow.left, boxAgain.left);
  EXPECT_EQ(width(boxNow), width(boxAgain));

  DestroyWindow(box.hwnd());
  DestroyWindow(hwnd);
  testing_support::pumpFor(20);
  resources::clearSkinFiles();
}
