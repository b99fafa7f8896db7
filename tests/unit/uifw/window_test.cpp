// A framework window under Wine/Xvfb: built from the shipped main layout, driven by mouse and
// keyboard messages, with CJK texts drawn in the registered font.
// Set VELTRO_UIFW_HOLD_MS to keep the windows on screen for a screenshot (tools/skin_screenshot.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/handles.h"
#include "resources/skin_files.h"
#include "resources/text_table.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "ui/framework/container.h"
#include "ui/framework/controls.h"
#include "ui/framework/edit_control.h"
#include "ui/framework/window_base.h"

namespace {

class TestWindow : public fw::WindowBase {
 public:
  explicit TestWindow(std::wstring file) : file_(std::move(file)) {}
  bool initialised = false;
  bool finalMessage = false;

 protected:
  const wchar_t* windowClassName() const override { return L"uifw_test_window"; }
  std::wstring skinFile() const override { return file_; }
  void initWindow() override { initialised = true; }
  void onFinalMessage(HWND) override { finalMessage = true; }

 private:
  std::wstring file_;
};

POINT centreOf(fw::Control* c) {
  const RECT& r = c->rect();
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void click(HWND hwnd, fw::Control* c) {
  POINT p = centreOf(c);
  LPARAM l = MAKELPARAM(p.x, p.y);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, l);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, l);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, l);
}

bool key(HWND hwnd, WPARAM vk) {
  MSG msg = {hwnd, WM_KEYDOWN, vk, 0, 0, {0, 0}};
  return fw::WindowBase::preTranslateMessage(&msg);
}

unsigned holdMs() {
  const char* v = std::getenv("VELTRO_UIFW_HOLD_MS");
  return v ? static_cast<unsigned>(std::atoi(v)) : 0;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::loadBuiltSkin());
    cjkFont_ = testing_support::registerBuiltFont(L"NotoSans-Regular.otf");
    latinArabicFont_ = testing_support::registerBuiltFont(L"Roboto-Regular.otf");
    resources::setUiLanguage(L"ja_JP");
    ASSERT_TRUE(resources::loadTextTable(L"multi_language.tsv"));
  }
  void TearDown() override {
    cjkFont_.reset();
    latinArabicFont_.reset();
    resources::clearTextTable();
    resources::clearSkinFiles();
    resources::setUiLanguage(L"en_US");
  }
  common::ScopedFontResource cjkFont_, latinArabicFont_;
};

}  // namespace

// Every character of `samples` has a glyph of its own in the face `face`, which is the face selected.
void expectGlyphs(const wchar_t* face, const std::vector<std::wstring>& samples) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t selected[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, selected);
  EXPECT_STREQ(face, selected);
  for (const std::wstring& s : samples) {
    std::vector<WORD> glyphs(s.size());
    ASSERT_NE(GDI_ERROR, GetGlyphIndicesW(dc, s.c_str(), static_cast<int>(s.size()), glyphs.data(),
                                          GGI_MARK_NONEXISTING_GLYPHS));
    for (size_t i = 0; i < s.size(); ++i) EXPECT_NE(0xFFFF, glyphs[i]) << "missing glyph U+" << std::hex << s[i];
  }
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

// The fonts are registered from memory, as the installer does at start-up.
TEST_F(WindowTest, CjkAndArabicTextsHaveRealGlyphsInTheShippedFonts) {
  ASSERT_TRUE(cjkFont_);
  ASSERT_TRUE(latinArabicFont_);
  expectGlyphs(L"Veltro Sans CJK", {resources::textOrId(L"Title_wndTitle"),  // Japanese (UI language)
                                    L"\xC124\xCE58 \xC644\xB8CC",              // Korean: 설치 완료
                                    L"\x5B89\x88DD\x5B8C\x6210",               // Traditional Chinese: 安裝完成
                                    L"\x4E0B\x8F7D\x5931\x8D25"});             // Simplified Chinese: 下载失败
  resources::setUiLanguage(L"ar_IL");
  ASSERT_TRUE(resources::loadTextTable(L"multi_language.tsv"));
  const std::wstring arabic = resources::textOrId(L"Button_install_now");
  ASSERT_NE(std::wstring::npos, arabic.find_first_of(L"\x0627\x0644\x062A\x062B\x0628")) << "not an Arabic text";
  expectGlyphs(L"Veltro Sans", {arabic, resources::textOrId(L"MsgBox_exit"), L"Install"});
}

TEST_F(WindowTest, MainLayoutWindowReactsToMouseAndKeyboard) {
  auto* window = new TestWindow(L"mainframe.xml");
  HWND hwnd = window->create(nullptr, L"uifw test", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
  ASSERT_NE(nullptr, hwnd);
  EXPECT_TRUE(window->initialised);
  window->centerWindow();
  window->showWindow(true, true);
  RECT client;
  GetClientRect(hwnd, &client);
  int dpi = window->paintManager().dpi();
  EXPECT_EQ(MulDiv(640, dpi, 96), client.right);
  EXPECT_EQ(MulDiv(400, dpi, 96), client.bottom);
  testing_support::pumpFor(200);

  // Texts of the layout are drawn from the table: "@Button_install_fast" in Japanese.
  auto* install = window->find<fw::Button>(L"installnowbtn");
  ASSERT_NE(nullptr, install);
  EXPECT_EQ(resources::textOrId(L"Button_install_fast"), install->displayText());
  EXPECT_GT(install->rect().right - install->rect().left, 200);

  int clicks = 0;
  window->bind(L"click", L"installnowbtn", [&](fw::Notify& n) {
    ++clicks;
    EXPECT_EQ(install, n.sender);
  });
  click(hwnd, install);
  EXPECT_EQ(1, clicks);
  install->setEnabled(false);
  click(hwnd, install);
  EXPECT_EQ(1, clicks);  // disabled: no notification
  install->setEnabled(true);

  auto* accept = window->find<fw::Option>(L"acceptprotocolopt");
  ASSERT_NE(nullptr, accept);
  int changes = 0;
  window->bind(L"selectchanged", L"acceptprotocolopt", [&](fw::Notify&) { ++changes; });
  click(hwnd, accept);
  EXPECT_FALSE(accept->isSelected());
  EXPECT_EQ(1, changes);

  // Custom path controls: the edit is a real child window that follows visibility.
  auto* edit = window->find<fw::Edit>(L"pathedit");
  ASSERT_NE(nullptr, edit);
  window->findControl(L"userdefinitionsui")->setVisible(true);
  edit->setText(L"D:\\Veltro\\Veltro9\\");
  testing_support::pumpFor(100);
  EXPECT_TRUE(IsWindowVisible(edit->editWindow()));
  EXPECT_EQ(L"D:\\Veltro\\Veltro9\\", edit->text());

  // Keyboard: Tab walks the focusable controls, Space activates the focused one.
  EXPECT_TRUE(key(hwnd, VK_TAB));
  fw::Control* first = window->paintManager().focused();
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(key(hwnd, VK_TAB));
  EXPECT_NE(first, window->paintManager().focused());
  while (window->paintManager().focused() != install) ASSERT_TRUE(key(hwnd, VK_TAB));
  EXPECT_TRUE(key(hwnd, VK_SPACE));
  EXPECT_EQ(2, clicks);

  // Killing the edit's focus notifies "killfocus".
  int killed = 0;
  window->bind(L"killfocus", L"pathedit", [&](fw::Notify&) { ++killed; });
  SetFocus(edit->editWindow());
  SetFocus(hwnd);
  EXPECT_EQ(1, killed);

  // Tab pages: only the selected page is laid out and focusable.
  auto* tab = window->find<fw::TabLayout>(L"maintab");
  ASSERT_TRUE(tab->selectItem(2));
  testing_support::pumpFor(100);
  EXPECT_FALSE(IsWindowVisible(edit->editWindow()));
  EXPECT_FALSE(install->isReallyVisible());
  auto* bar = window->find<fw::Progress>(L"installprogressbar");
  bar->setValue(150);
  EXPECT_EQ(100, bar->value());
  bar->setValue(37);
  ASSERT_TRUE(tab->selectItem(0));

  // A handler may remove its own sender: deletion waits for the end of the message.
  auto* row = dynamic_cast<fw::Container*>(window->findControl(L"userdefinitionLayout"));
  ASSERT_NE(nullptr, row);
  int before = row->count();
  window->bind(L"click", L"userdefinitionBtn", [&](fw::Notify& n) {
    row->remove(n.sender);
    EXPECT_FALSE(n.sender->name().empty());  // still alive here
  });
  testing_support::pumpFor(50);
  click(hwnd, window->findControl(L"userdefinitionBtn"));
  testing_support::pumpFor(50);
  EXPECT_EQ(before - 1, row->count());
  EXPECT_EQ(nullptr, window->findControl(L"userdefinitionBtn"));

  if (unsigned hold = holdMs()) testing_support::pumpFor(hold);

  // Esc is a click on "closebtn"; unbound, the framework closes the window.
  EXPECT_TRUE(key(hwnd, VK_ESCAPE));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return window->finalMessage; }, 3000));
  EXPECT_FALSE(IsWindow(hwnd));
  delete window;
}

TEST_F(WindowTest, MessageBoxLayoutTakesButtonsBetweenItsSpacers) {
  TestWindow box(L"common/xml_messagebox.xml");
  HWND hwnd = box.create(nullptr, L"", WS_POPUP | WS_BORDER | WS_SYSMENU, WS_EX_TOOLWINDOW);
  ASSERT_NE(nullptr, hwnd);
  box.find<fw::Label>(L"titlelabel")->setText(L"@MSGBox_noice");
  fw::Control* text = box.findControl(L"descriptlabel");
  text->setAttribute(L"align", L"center");
  text->setAttribute(L"multiline", L"true");
  text->setText(L"\xC124\xCE58\xB97C \xC911\xB2E8\xD558\xC2DC\xACA0\xC2B5\xB2C8\xAE4C? / \x78BA\x5B9A\x8981\x505C\x6B62\x5B89\x88DD\x55CE\xFF1F");
  auto* bar = dynamic_cast<fw::Container*>(box.findControl(L"bottombar"));
  ASSERT_NE(nullptr, bar);
  for (const wchar_t* label : {L"@cancel", L"@sure"}) {
    auto* b = new fw::Button;
    b->setText(label);
    b->setAttribute(L"height", L"30");
    b->setAttribute(L"minwidth", L"90");
    b->setAttribute(L"textpadding", L"20,0,20,0");
    b->setAttribute(L"padding", L"10,0,10,0");
    b->setAttribute(L"normalimage", L"file='common\\btn_bg.png' source='0,0,20,28' corner='6,6,6,6'");
    bar->addAt(b, bar->count() - 1);
  }
  EXPECT_EQ(4, bar->count());
  box.centerWindow();
  SetWindowPos(hwnd, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
  box.showWindow(true, false);
  testing_support::pumpFor(200);
  fw::Control* left = bar->childAt(1);
  fw::Control* right = bar->childAt(2);
  EXPECT_LT(left->rect().right, right->rect().left);  // call order, left to right
  EXPECT_GE(left->rect().right - left->rect().left, 90);
  if (unsigned hold = holdMs()) testing_support::pumpFor(hold);
  DestroyWindow(hwnd);
  EXPECT_TRUE(box.initialised);
}

TEST_F(WindowTest, PaintsTheLayoutIntoTheClientArea) {
  TestWindow window(L"mainframe.xml");
  HWND hwnd = window.create(nullptr, L"", WS_POPUP | WS_CLIPCHILDREN, 0);
  ASSERT_NE(nullptr, hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = client.right;
  bi.bmiHeader.biHeight = -client.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, dib);
  SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  auto pixel = [&](int x, int y) { return static_cast<const DWORD*>(bits)[y * client.right + x] & 0xFFFFFF; };

  // The install button is drawn from its nine-grid image: the accent colour in its middle.
  fw::Control* install = window.findControl(L"installnowbtn");
  const RECT& b = install->rect();
  EXPECT_EQ(0xFFC83Du, pixel(b.left + 8, b.top + 6));
  // The Japanese title is drawn: dark text pixels inside its row, on the light background.
  fw::Control* title = window.findControl(L"logoControl");
  int dark = 0;
  for (int y = title->rect().bottom + 10; y < title->rect().bottom + 50; ++y) {
    for (int x = 0; x < client.right; ++x) {
      DWORD p = pixel(x, y);
      if ((p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60) ++dark;
    }
  }
  EXPECT_GT(dark, 200);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  DestroyWindow(hwnd);
}

namespace {
// Counts the teardown hooks; deletes itself in its final message, as the installer's windows do.
class SelfDeletingWindow : public fw::WindowBase {
 public:
  explicit SelfDeletingWindow(int* hooks) : hooks_(hooks) {}

 protected:
  const wchar_t* windowClassName() const override { return L"uifw_self_deleting_window"; }
  std::wstring skinFile() const override { return L"no_such_layout.xml"; }
  LRESULT onDestroy(WPARAM, LPARAM, bool& handled) override {
    ++*hooks_;
    handled = false;
    return 0;
  }
  void onFinalMessage(HWND) override {
    ++*hooks_;
    delete this;
  }

 private:
  int* hooks_;
};
}  // namespace

// A window whose layout cannot be built is refused in WM_CREATE. The refused window never lived: its
// teardown hooks do not run, and the object is not deleted under create(); the caller still owns it.
TEST_F(WindowTest, RefusedCreationLeavesTheObjectToItsCreator) {
  int hooks = 0;
  auto* window = new SelfDeletingWindow(&hooks);
  EXPECT_EQ(nullptr, window->create(nullptr, L"uifw test", WS_POPUP, 0));
  EXPECT_EQ(0, hooks);
  EXPECT_EQ(nullptr, window->hwnd());
  delete window;
}
