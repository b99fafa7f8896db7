// Window life steps, default notifications and their overrides, timers and tooltips.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "resources/skin_files.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "ui/framework/controls.h"
#include "ui/framework/window_base.h"

namespace {

// Records its life steps in order; the close and destroy handlers leave handled false, so the
// framework's default still runs after each record.
class StepWindow : public fw::WindowBase {
 public:
  std::vector<std::wstring> steps;
  int timerTicks = 0;

 protected:
  const wchar_t* windowClassName() const override { return L"uifw_step_window"; }
  UINT classStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
  std::wstring skinFile() const override { return L"downloaderbox.xml"; }
  void initWindow() override { steps.push_back(L"init"); }
  // Only timer 800 is taken; it is killed on its first tick, so timerTicks counts one tick and
  // every other message passes with handled untouched.
  LRESULT handleMessage(UINT msg, WPARAM w, LPARAM, bool& handled) override {
    if (msg == WM_TIMER && w == 800) {
      ++timerTicks;
      KillTimer(hwnd(), 800);
      handled = true;
    }
    return 0;
  }
  LRESULT onClose(WPARAM, LPARAM, bool& handled) override {
    steps.push_back(L"close");
    handled = false;
    return 0;
  }
  LRESULT onDestroy(WPARAM, LPARAM, bool& handled) override {
    steps.push_back(L"destroy");
    handled = false;
    return 0;
  }
  void onFinalMessage(HWND) override { steps.push_back(L"final"); }
};

void click(HWND hwnd, fw::Control* c) {
  const RECT& r = c->rect();
  LPARAM l = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, l);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, l);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, l);
}

}  // namespace

TEST(WindowDefaults, StepsBindingsAndDefaults) {
  ASSERT_TRUE(testing_support::loadBuiltSkin());
  StepWindow w;
  HWND hwnd = w.create(nullptr, L"", 0x80000000 /* WS_POPUP */, 0);
  ASSERT_NE(nullptr, hwnd);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  // create() registered the class with classStyle(), so the registered style must be exactly
  // CS_HREDRAW | CS_VREDRAW.
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"uifw_step_window", &wc));
  EXPECT_EQ(static_cast<UINT>(CS_HREDRAW | CS_VREDRAW), wc.style);
  w.showWindow(true, true);
  testing_support::pumpFor(100);

  // Plain window timers reach the window's own handler.
  SetTimer(hwnd, 800, 10, nullptr);
  // Waits up to 2000 ms for the 10 ms timer to reach handleMessage.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return w.timerTicks > 0; }, 2000));

  // A tooltip appears for a control that has one.
  fw::Control* close = w.findControl(L"closebtn");
  ASSERT_NE(nullptr, close);
  // The tooltip is an "@" text id; the mouse move two pixels below the button's top must leave a
  // tooltips window behind.
  close->setAttribute(L"tooltip", L"@download_close");
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM((close->rect().left + close->rect().right) / 2, close->rect().top + 2));
  EXPECT_NE(nullptr, FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr));

  // A bound "click" on "closebtn" replaces the default closing.
  int bound = 0;
  // With a handler bound to this control the click is consumed, so the window must still exist
  // afterwards.
  w.bind(L"click", L"closebtn", [&](fw::Notify&) { ++bound; });
  click(hwnd, close);
  testing_support::pumpFor(100);
  EXPECT_EQ(1, bound);
  EXPECT_TRUE(IsWindow(hwnd));

  // Unbound: the framework's default closes the window, through WM_CLOSE and WM_DESTROY.
  StepWindow other;
  HWND second = other.create(nullptr, L"", 0x80000000, 0);
  ASSERT_NE(nullptr, second);
  other.showWindow(true, false);
  testing_support::pumpFor(100);
  click(second, other.findControl(L"closebtn"));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !IsWindow(second); }, 3000));
  // The default close goes through onClose and onDestroy before the final message, in this order.
  const std::vector<std::wstring> expected = {L"init", L"close", L"destroy", L"final"};
  EXPECT_EQ(expected, other.steps);

  // w lives on the stack and its onFinalMessage does not delete it, so it is destroyed directly
  // and "final" must be its last step.
  DestroyWindow(hwnd);
  EXPECT_EQ(L"final", w.steps.back());
  resources::clearSkinFiles();
}
