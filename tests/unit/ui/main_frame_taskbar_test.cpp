// The main window drives its taskbar button (a recording one) through a download that waits, runs,
// fails with and without a partial file, has its package checked, and an installation that fails.
#include <gtest/gtest.h>

#include "model/downloader_model.h"
#include "tests/support/test_support.h"
#include "tests/unit/ui/recording_taskbar.h"
#include "tests/unit/ui/ui_test_env.h"
#include "ui/fixed_boxes.h"
#include "ui/framework/controls.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/taskbar_progress.h"

namespace {

using Calls = std::vector<std::string>;
using testing_support::pumpFor;
using testing_support::pumpUntil;

class MainFrameTaskbar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_test::setUp(rec)) << "skin archive missing: build the veltro_skin_archive target";
    ui_test::TaskbarRecord* record = &taskbar;
    ui::setTaskbarButtonFactory([record](HWND) {
      return std::unique_ptr<fw::ITaskbarButton>(new ui_test::RecordingTaskbarButton(record));
    });
    model = DownloaderModel::instance();
    model->installPath = L"C:\\Veltro\\Veltro9\\";
    model->recommendedPath = model->installPath;
    frame = CMainFrame::createMain(GetModuleHandleW(nullptr), true);
    ASSERT_TRUE(frame != nullptr);
    hwnd = frame->hwnd();
    ShowWindow(hwnd, SW_SHOW);
    pumpFor(30);
  }
  void TearDown() override {
    if (CMainFrame::current()) DestroyWindow(CMainFrame::current()->hwnd());
    for (auto* box : msg::openMessageBoxes()) DestroyWindow(box->hwnd());
    pumpFor(20);
    ui::setTaskbarButtonFactory(nullptr);
    DownloaderModel::destroyInstance();
    ui_test::tearDown();
  }

  ui_test::Recorder rec;
  ui_test::TaskbarRecord taskbar;
  DownloaderModel* model = nullptr;
  CMainFrame* frame = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(MainFrameTaskbar, ButtonFollowsTheDownloadTheErrorBoxesAndFlashesWhenBehind) {
  EXPECT_TRUE(taskbar.take().empty());  // no button yet: nothing is sent
  SendMessageW(hwnd, fw::taskbarButtonCreatedMessage(), 0, 0);
  EXPECT_EQ(Calls({"created"}), taskbar.take());

  PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);  // install: the package address is awaited
  EXPECT_TRUE(pumpUntil([&] { return !rec.downloads.empty(); }, 1000));
  EXPECT_EQ(Calls({"state:indeterminate"}), taskbar.take());

  model->onProgressDetail(0, 500, 1000000);
  EXPECT_EQ(Calls({"state:normal", "value:3/100"}), taskbar.take());
  model->onProgressDetail(-1, 0, 0);
  EXPECT_EQ(Calls({"state:indeterminate"}), taskbar.take());
  model->onProgressPercent(50);
  EXPECT_EQ(31, frame->find<fw::Progress>(L"installprogressbar")->value());
  EXPECT_EQ(Calls({"state:normal", "value:31/100"}), taskbar.take());

  // A failed download with a partial file while another program is in front: paused, flashing.
  taskbar.inFront = false;
  model->onDownloadFailed(20971520);
  ASSERT_TRUE(frame->downloadErrorBox != nullptr);
  EXPECT_EQ(Calls({"state:paused", "flash"}), taskbar.take());
  fw::WindowBase* box = frame->downloadErrorBox;
  box->paintManager().sendNotify(box->findControl(L"btnLeft"), L"click");  // retry
  EXPECT_TRUE(pumpUntil([&] { return frame->downloadErrorBox == nullptr; }, 1000));
  EXPECT_EQ(Calls({"state:normal"}), taskbar.take());

  // The whole package is there and its signature is checked: the status says so, the taskbar shows
  // work without an end instead of a finished download, and the bar stays where the download left it.
  model->onProgressDetail(100, 1000000, 1000000);
  EXPECT_EQ(Calls({"value:63/100"}), taskbar.take());
  model->onCheckingPackage();
  EXPECT_EQ(L"Verifying the installation package, please wait",
            frame->findControl(L"loadingprogresslabel")->text());
  EXPECT_FALSE(frame->findControl(L"downloadProgressLabel")->isVisible());  // its room goes to the status
  EXPECT_EQ(63, frame->find<fw::Progress>(L"installprogressbar")->value());
  EXPECT_EQ(Calls({"state:indeterminate"}), taskbar.take());

  // Installing: the bar's value; a failed installation turns the button red, no flash in front.
  model->onDownloadSucceeded();
  EXPECT_EQ(L"Installing, please wait", frame->findControl(L"loadingprogresslabel")->text());
  taskbar.inFront = true;
  model->onInstallFinished(false);
  ASSERT_TRUE(frame->installErrorBox != nullptr);
  // The install failed before the first simulated step: the error state shows the bar where it is.
  EXPECT_EQ(Calls({"state:error", "value:63/100"}), taskbar.take());

  // A download failure without a partial file while behind: the Yes/No box flashes the button.
  taskbar.inFront = false;
  model->onDownloadFailed(0);
  EXPECT_EQ(1u, msg::openMessageBoxes().size());
  EXPECT_EQ(Calls({"flash"}), taskbar.take());
}

}  // namespace
