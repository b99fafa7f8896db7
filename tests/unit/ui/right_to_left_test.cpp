// The main window right to left: with the same texts every control sits at the mirror image of its
// left-to-right place (check box, agreement text, link, "Setup path", caption buttons); in Arabic the
// agreement line reads from the right and its link is clicked anywhere on the phrase; English stays
// left to right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_imp.h"
#include "config/language.h"
#include "model/downloader_model.h"
#include "resources/text_table.h"
#include "tests/support/drawing_surface.h"
#include "tests/support/layout_check.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/framework/controls.h"
#include "ui/framework/display_mode.h"
#include "ui/framework/layout_direction.h"
#include "ui/main_frame.h"
#include "ui/resource_skin_source.h"

namespace {

const wchar_t* const kPlaced[] = {L"acceptprotocolopt", L"LicenseAgreementText", L"protocollinkbtn",
                                  L"userdefinitionBtn", L"installnowbtn", L"titlename", L"joinfacebookBtn",
                                  L"minbtn", L"closebtn", L"logoControl9"};

class RightToLeft : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_test::setUp(rec)) << "skin archive missing: build the veltro_skin_archive target";
    fonts = testing_support::registerBuiltFontsInMemory();
  }
  void TearDown() override {
    closeFrame();
    ui_test::useLanguage(L"en_US");
    testing_support::removeMemoryFonts(fonts);
    ui_test::tearDown();
  }
  CMainFrame* openFrame() {
    DownloaderModel* model = DownloaderModel::instance();
    model->fontInfo = language::fontFor(ConfigImp::instance()->getLanguage());
    model->installPath = L"C:\\Veltro\\Veltro9\\";
    model->recommendedPath = model->installPath;
    ConfigImp::instance()->isPlayer9 = true;
    CMainFrame* frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    if (frame) {
      ShowWindow(frame->hwnd(), SW_SHOWNOACTIVATE);
      frame->paintManager().updateLayout();
    }
    return frame;
  }
  void closeFrame() {
    if (CMainFrame::current()) DestroyWindow(CMainFrame::current()->hwnd());
    testing_support::pumpFor(20);
    DownloaderModel::destroyInstance();
  }
  static RECT rectOf(CMainFrame* frame, const wchar_t* name) {
    fw::Control* c = frame->findControl(name);
    EXPECT_TRUE(c != nullptr) << name;
    return c ? c->rect() : RECT{0, 0, 0, 0};
  }
  static RECT client(CMainFrame* frame) {
    RECT r;
    GetClientRect(frame->hwnd(), &r);
    return r;
  }

  ui_test::Recorder rec;
  std::vector<HANDLE> fonts;
};

void click(HWND hwnd, POINT p) {
  LPARAM l = MAKELPARAM(p.x, p.y);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, l);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, l);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, l);
}

}  // namespace

TEST_F(RightToLeft, SameTextsMirroredPlaceEveryControlAtTheMirrorImage) {
  ui_test::useLanguage(L"en_US");
  CMainFrame* frame = openFrame();
  ASSERT_TRUE(frame != nullptr);
  EXPECT_FALSE(frame->paintManager().isRightToLeft());  // English stays left to right
  std::vector<RECT> leftToRight;
  for (const wchar_t* name : kPlaced) leftToRight.push_back(rectOf(frame, name));
  const RECT area = client(frame);
  closeFrame();

  fw::setRightToLeftMode(true);  // the English texts, mirrored
  frame = openFrame();
  ASSERT_TRUE(frame != nullptr);
  EXPECT_TRUE(frame->paintManager().isRightToLeft());
  for (size_t i = 0; i < leftToRight.size(); ++i) {
    const RECT expected = fw::mirrorRect(leftToRight[i], area);
    const RECT got = rectOf(frame, kPlaced[i]);
    EXPECT_TRUE(EqualRect(&expected, &got))
        << kPlaced[i] << ": " << got.left << ".." << got.right << ", expected " << expected.left << ".." << expected.right;
  }
  // Tab follows the reading direction: from the rightmost control of the agreement row leftwards.
  frame->paintManager().setFocus(frame->findControl(L"acceptprotocolopt"));
  frame->paintManager().moveFocus(true);
  EXPECT_EQ(frame->findControl(L"protocollinkbtn"), frame->paintManager().focused());
}

TEST_F(RightToLeft, ArabicAgreementLineReadsFromTheRightAndItsLinkIsOnePhrase) {
  ASSERT_FALSE(fonts.empty());
  ui_test::useLanguage(L"ar_IL");
  CMainFrame* frame = openFrame();
  ASSERT_TRUE(frame != nullptr);
  ASSERT_TRUE(frame->paintManager().isRightToLeft());
  const RECT area = client(frame);
  const RECT box = rectOf(frame, L"acceptprotocolopt");
  const RECT text = rectOf(frame, L"LicenseAgreementText");
  const RECT link = rectOf(frame, L"protocollinkbtn");
  const RECT setup = rectOf(frame, L"userdefinitionBtn");
  // Check box at the right, its text to its left, the link after the text (further left).
  EXPECT_GT(box.left, area.right * 3 / 4);
  EXPECT_LE(text.right, box.left);
  EXPECT_LE(link.right, text.left);
  EXPECT_LT(setup.right, area.right / 4);  // "Setup path" at the left
  // Caption buttons at the left in mirrored order, the title at the right.
  EXPECT_LT(rectOf(frame, L"closebtn").right, rectOf(frame, L"minbtn").left + 1);
  EXPECT_LT(rectOf(frame, L"minbtn").right, rectOf(frame, L"joinfacebookBtn").left + 1);
  EXPECT_GT(rectOf(frame, L"titlename").left, area.right / 2);
  // Every text fits where it is drawn (the link phrase included).
  for (const std::wstring& problem : testing_support::layoutProblems(frame->paintManager())) ADD_FAILURE() << problem;

  // The link's hit rectangle is the whole phrase: a click at either end of it opens the licence page.
  auto* linkButton = frame->find<fw::Button>(L"protocollinkbtn");
  ASSERT_TRUE(linkButton != nullptr);
  const RECT words = linkButton->textRect();
  const int middle = (words.top + words.bottom) / 2;
  for (POINT p : {POINT{words.left + 1, middle}, POINT{words.right - 2, middle}, POINT{(words.left + words.right) / 2, middle}}) {
    rec.urls.clear();
    click(frame->hwnd(), p);
    ASSERT_EQ(1u, rec.urls.size()) << p.x;
    EXPECT_EQ(ConfigImp::instance()->getLicenceUrl(), rec.urls[0]);
  }
  // The link's text: the protocol_accept_btn phrase, underlined, as one unit.
  EXPECT_EQ(L"<u>" + resources::textOrId(L"protocol_accept_btn") + L"</u>", linkButton->text());

  // The download bar fills from the right (and keeps the Arabic rules: 50 % is 31, no number).
  frame->selectPage(2);
  frame->onProgressDetail(50, 5000000, 10000000);
  auto* bar = frame->find<fw::Progress>(L"installprogressbar");
  ASSERT_TRUE(bar != nullptr);
  EXPECT_EQ(31, bar->value());
  EXPECT_EQ(resources::textOrId(L"Label_downloading") + L"(", frame->findControl(L"loadingprogresslabel")->text());
  frame->paintManager().updateLayout();
  testing_support::DrawingSurface surface(area.right, area.bottom);
  SendMessageW(frame->hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.dc()), PRF_CLIENT);
  const RECT r = bar->rect();
  const int y = (r.top + r.bottom) / 2;
  EXPECT_EQ(0x268FD6u, surface.at(r.right - 6, y)) << "the filled part is at the right";
  EXPECT_EQ(0xE3E6EBu, surface.at(r.left + 6, y)) << "the empty part is at the left";
}
