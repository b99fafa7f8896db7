// The main window and every box laid out at 96, 120, 144 and 192 DPI in English, Arabic and Farsi,
// with the shipped fonts: every text fits where it is drawn, no two controls of a container overlap,
// nothing sticks out, and at 144 DPI each window fits a 1366 x 768 work area. The DPI is given the
// way Windows gives it to a per-monitor aware program: WM_DPICHANGED (Wine reports one DPI to all).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config_imp.h"
#include "config/language.h"
#include "model/downloader_model.h"
#include "resources/text_table.h"
#include "tests/support/layout_check.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/display_mode.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/resource_skin_source.h"

namespace {

std::wstring T(const wchar_t* id) { return resources::textOrId(id); }

// What one window shows in one state, opened from the main window.
struct Scene {
  const wchar_t* name;
  std::function<fw::WindowBase*(CMainFrame*)> open;  // the window to check (the main window or a box)
};

fw::WindowBase* mainInState(CMainFrame* frame, const std::function<void(CMainFrame*)>& prepare) {
  prepare(frame);
  return frame;
}

std::vector<Scene> scenes() {
  return {
      {L"install page", [](CMainFrame* f) { return mainInState(f, [](CMainFrame*) {}); }},
      {L"custom path with error",
       [](CMainFrame* f) {
         return mainInState(f, [](CMainFrame* frame) {
           frame->showCustomPath(true);
           DownloaderModel::instance()->installPath = L"D:\\Em?u\\";
           frame->refreshInstallPage();
         });
       }},
      {L"download progress",
       [](CMainFrame* f) {
         return mainInState(f, [](CMainFrame* frame) {
           frame->selectPage(2);
           frame->onProgressDetail(37, 147849216, 398721024);
         });
       }},
      {L"installing",
       [](CMainFrame* f) {
         return mainInState(f, [](CMainFrame* frame) {
           frame->selectPage(2);
           frame->onProgressDetail(100, 398721024, 398721024);
           frame->onDownloadSucceeded();
         });
       }},
      {L"game page",
       [](CMainFrame* f) {
         return mainInState(f, [](CMainFrame* frame) {
           frame->selectPage(3);
           frame->currentGameName = L"Puzzle";
           frame->currentGameIndex = 1;
           frame->onHttpDownloadProgress(nullptr, 0, 921600, 2097152);
           testing_support::pumpFor(20);
         });
       }},
      {L"exit box", [](CMainFrame* f) -> fw::WindowBase* { return showExitConfirmation(f->hwnd()); }},
      {L"download error box",
       [](CMainFrame* f) -> fw::WindowBase* {
         f->showDownloadErrorBox();
         return f->downloadErrorBox;
       }},
      {L"install error box",
       [](CMainFrame* f) -> fw::WindowBase* {
         f->showInstallErrorBox();
         return f->installErrorBox;
       }},
      {L"message box with icon",
       [](CMainFrame* f) -> fw::WindowBase* {
         return msg::showNotice(f->hwnd(), 0, T(L"MSGBox_noice"), T(L"installing_exit_tip"),
                                msg::MessageButton{T(L"sure"), nullptr, true});
       }},
      {L"message box without icon",
       [](CMainFrame* f) -> fw::WindowBase* {
         return msg::showQuestion(f->hwnd(), T(L"path_noice"), T(L"change_path_tip"),
                                  msg::MessageButton{T(L"path_ok"), nullptr, true},
                                  msg::MessageButton{T(L"path_not"), nullptr, false});
       }},
      {L"slow download box",
       [](CMainFrame* f) -> fw::WindowBase* {
         return msg::showNoticeQuestion(f->hwnd(), T(L"MSGBox_noice"), T(L"download_slowtip"),
                                        msg::MessageButton{T(L"download_close"), nullptr, false},
                                        msg::MessageButton{T(L"downloadBybrowser"), nullptr, true});
       }},
  };
}

class LayoutDpi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_test::setUp(rec)) << "skin archive missing: build the veltro_skin_archive target";
    fonts = testing_support::registerBuiltFontsInMemory();
    ASSERT_FALSE(fonts.empty()) << "fonts archive missing";
  }
  void TearDown() override {
    closeAll();
    DownloaderModel::destroyInstance();
    ui_test::useLanguage(L"en_US");
    testing_support::removeMemoryFonts(fonts);
    ui_test::tearDown();
  }
  static void closeAll() {
    for (auto* box : msg::openMessageBoxes()) DestroyWindow(box->hwnd());
    if (DownloaderBox* exit = currentExitBox()) DestroyWindow(exit->hwnd());
    if (CMainFrame::current()) DestroyWindow(CMainFrame::current()->hwnd());
    testing_support::pumpFor(20);
  }
  // A main window at `dpi`, as Windows would set it when the window reaches a monitor of that scale.
  static CMainFrame* mainWindowAt(int dpi) {
    // Each main window destroys the model when it goes: the next one starts from a fresh model.
    DownloaderModel* model = DownloaderModel::instance();
    model->fontInfo = language::fontFor(ConfigImp::instance()->getLanguage());
    model->installPath = L"C:\\Veltro\\Veltro9\\";
    model->recommendedPath = model->installPath;
    CMainFrame* frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    if (!frame) return nullptr;
    RECT at;
    GetWindowRect(frame->hwnd(), &at);
    RECT suggested = {at.left, at.top, at.left + MulDiv(640, dpi, 96), at.top + MulDiv(400, dpi, 96)};
    SendMessageW(frame->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ShowWindow(frame->hwnd(), SW_SHOWNOACTIVATE);
    return frame;
  }

  ui_test::Recorder rec;
  std::vector<HANDLE> fonts;
};

}  // namespace

TEST_F(LayoutDpi, EveryWindowFitsItsTextsWithoutOverlapsAtEachDpi) {
  const wchar_t* const locales[] = {L"en_US", L"ar_IL", L"fa_IR"};
  const int dpis[] = {96, 120, 144, 192};
  for (const wchar_t* locale : locales) {
    ui_test::useLanguage(locale);
    for (int dpi : dpis) {
      for (const Scene& scene : scenes()) {
        CMainFrame* frame = mainWindowAt(dpi);
        ASSERT_TRUE(frame != nullptr);
        fw::WindowBase* window = scene.open(frame);
        ASSERT_TRUE(window != nullptr) << scene.name;
        const std::wstring where = std::wstring(locale) + L" " + std::to_wstring(dpi) + L" DPI, " + scene.name;
        EXPECT_EQ(dpi, window->paintManager().dpi()) << where;
        EXPECT_EQ(language::isRightToLeft(locale), window->paintManager().isRightToLeft()) << where;
        for (const std::wstring& problem : testing_support::layoutProblems(window->paintManager())) {
          ADD_FAILURE() << where << ": " << problem;
        }
        if (dpi == 144) {
          RECT r;
          GetWindowRect(window->hwnd(), &r);
          EXPECT_LE(r.right - r.left, 1366) << where;
          EXPECT_LE(r.bottom - r.top, 768) << where;
        }
        closeAll();
      }
    }
  }
}
