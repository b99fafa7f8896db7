// Not a check: walks the windows through their states and, at each one, waits for tests/ui/screens.sh
// to photograph the display. Runs only when asked for (--gtest_also_run_disabled_tests) with
// VELTRO_SCREENS_DIR set to the exchange folder (a Unix path; the script creates it) and
// VELTRO_SCREENS_LOCALE to the language of the texts (default "en_US"), with the one shipped font the
// installer registers for that language, registered as the installer registers it. The DPI is the one
// Wine reports (the prefix's LogPixels).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/config_imp.h"
#include "config/language.h"
#include "model/downloader_model.h"
#include "resources/text_table.h"
#include "tests/support/skinned_windows.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/controls.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/resource_skin_source.h"

namespace {

std::wstring exchangeFolder() {
  const char* dir = std::getenv("VELTRO_SCREENS_DIR");
  if (!dir || !*dir) return std::wstring();
  std::wstring w = L"Z:";
  for (const char* p = dir; *p; ++p) w += (*p == '/') ? L'\\' : static_cast<wchar_t>(*p);
  return w + L"\\";
}

// Announces state `name` and pumps messages until the script has taken its picture (at most 10 s).
void shoot(const std::wstring& folder, int index, const std::wstring& name) {
  testing_support::pumpFor(250);
  std::wstring base = folder + std::to_wstring(index) + L"_" + name;
  testing_support::writeFileBytes(base + L".ready", "");
  testing_support::pumpUntil([&] { return GetFileAttributesW((base + L".done").c_str()) != INVALID_FILE_ATTRIBUTES; },
                             10000);
}

void key(HWND target, WPARAM vk) {
  PostMessageW(target, WM_KEYDOWN, vk, 0);
  testing_support::pumpFor(30);
}

TEST(Screens, DISABLED_WalkForScreenshots) {
  std::wstring folder = exchangeFolder();
  if (folder.empty()) GTEST_SKIP() << "VELTRO_SCREENS_DIR not set";
  ui_test::Recorder rec;
  ASSERT_TRUE(ui_test::setUp(rec));
  const char* localeText = std::getenv("VELTRO_SCREENS_LOCALE");
  std::wstring locale = L"en_US";
  if (localeText && *localeText) locale.assign(localeText, localeText + std::strlen(localeText));
  ui_test::useLanguage(locale);
  DownloaderModel* model = DownloaderModel::instance();
  model->fontInfo = language::fontFor(language::codeOf(locale));
  // Only the font the installer registers for this language: a character it lacks shows as it would.
  common::ScopedFontResource font = testing_support::registerBuiltFont(model->fontInfo.fileName);
  model->installPath = L"C:\\Veltro\\Veltro9\\";
  model->recommendedPath = L"C:\\Veltro\\Veltro9\\";
  model->recommendedPathOnSsd = true;
  auto* frame = new CMainFrame;
  HWND hwnd = frame->createWindow(nullptr, CMainFrame::mainWindowStyle(true));
  ASSERT_TRUE(hwnd != nullptr);
  frame->centerWindow();
  ShowWindow(hwnd, SW_SHOW);
  int n = 1;
  shoot(folder, n++, L"install_page");

  frame->paintManager().sendNotify(frame->findControl(L"userdefinitionBtn"), L"click");
  key(hwnd, VK_TAB);
  key(hwnd, VK_TAB);
  key(hwnd, VK_TAB);
  shoot(folder, n++, L"custom_path_focus");

  frame->changePathClac(L"D:\\", true);
  shoot(folder, n++, L"ssd_advice_box");
  for (auto* box : msg::openMessageBoxes()) PostMessageW(box->hwnd(), WM_CLOSE, 0, 0);
  testing_support::pumpFor(100);

  model->installPath = L"D:\\Em?u\\";
  frame->refreshInstallPage();
  shoot(folder, n++, L"invalid_path");
  model->installPath = L"C:\\Veltro\\Veltro9\\";
  frame->refreshInstallPage();

  key(hwnd, VK_ESCAPE);
  shoot(folder, n++, L"exit_confirmation");
  if (DownloaderBox* box = currentExitBox()) key(box->hwnd(), VK_RETURN);
  testing_support::pumpFor(100);

  frame->paintManager().setFocus(nullptr);
  key(hwnd, VK_RETURN);
  model->onProgressDetail(37, 147849216, 398721024);
  shoot(folder, n++, L"progress_wininet");

  key(hwnd, VK_ESCAPE);
  shoot(folder, n++, L"slow_download_box");
  for (auto* box : msg::openMessageBoxes()) key(box->hwnd(), VK_ESCAPE);

  model->onDownloadFailed(20971520);
  shoot(folder, n++, L"download_error_box");
  if (frame->downloadErrorBox) key(frame->downloadErrorBox->hwnd(), VK_ESCAPE);

  model->onProgressDetail(100, 398721024, 398721024);
  model->onCheckingPackage();
  shoot(folder, n++, L"checking_package");

  model->onDownloadSucceeded();
  testing_support::pumpFor(3200);  // two ticks of the simulated installation: 64, 66
  shoot(folder, n++, L"installing");

  model->onInstallFinished(false);
  shoot(folder, n++, L"install_error_box");
  if (frame->installErrorBox) key(frame->installErrorBox->hwnd(), VK_ESCAPE);

  frame->selectPage(3);
  frame->currentGameName = L"Puzzle";
  frame->currentGameIndex = 1;
  frame->onHttpDownloadProgress(nullptr, 0, 921600, 2097152);
  shoot(folder, n++, L"game_page");

  rec.emulatorStarts = false;  // the emulator could not be started as the desktop user
  model->gameList.clear();
  model->onInstallFinished(true);
  shoot(folder, n++, L"start_from_shortcut");

  DestroyWindow(hwnd);
  testing_support::pumpFor(50);
  DownloaderModel::destroyInstance();
  ui_test::useLanguage(L"en_US");
  ui_test::tearDown();
}

}  // namespace
