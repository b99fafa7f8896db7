// The main window with a broken "skin\mainframe.xml" beside the executable: the three inputs that
// used to crash the installer (cut mid-tag, random bytes, an empty Window) give the normal window
// built from the embedded skin, with one log line naming the file.
#include <gtest/gtest.h>

#include <string>

#include "model/downloader_model.h"
#include "resources/skin_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/main_frame.h"

TEST(MainFrameSkin, BrokenMainLayoutBesideTheExecutableGivesTheEmbeddedWindow) {
  ui_test::Recorder rec;
  ASSERT_TRUE(ui_test::setUp(rec));
  std::string shipped;
  ASSERT_TRUE(resources::readEmbeddedSkinFile(L"mainframe.xml", shipped));
  std::string noise(3000, '\0');
  unsigned seed = 11;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  const struct { const char* what; std::string bytes; } cases[] = {
      {"cut mid-tag", shipped.substr(0, shipped.find("<Button") + 10)},
      {"random bytes", noise},
      {"empty Window", "<Window/>"},
  };
  testing_support::TempDir skin;
  resources::setResourceFolder(skin.path());
  for (const auto& c : cases) {
    ASSERT_TRUE(testing_support::writeFileBytes(skin.file(L"mainframe.xml"), c.bytes)) << c.what;
    testing_support::LogCapture log;
    CMainFrame* frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    ASSERT_NE(nullptr, frame) << c.what;
    EXPECT_EQ(frame, CMainFrame::current()) << c.what;
    EXPECT_NE(nullptr, frame->findControl(L"installnowbtn")) << c.what;
    EXPECT_NE(nullptr, frame->findControl(L"pathedit")) << c.what;
    EXPECT_EQ(1u, log.countOf(L"skin file mainframe.xml ignored, the embedded copy is used")) << c.what;
    DestroyWindow(frame->hwnd());  // the frame deletes itself
    testing_support::pumpFor(20);
    EXPECT_EQ(nullptr, CMainFrame::current()) << c.what;
  }
  resources::setResourceFolder(L"");
  DownloaderModel::destroyInstance();
  ui_test::tearDown();
}
