// One downloader per session: the first copy takes the mutex, a second copy in another process finds
// it and posts 11123 to the first copy's IPC window.
#include <gtest/gtest.h>

#include "model/downloader_model.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/process.h"
#include "utility/window_ipc.h"

namespace {

const wchar_t kChildVariable[] = L"VELTRO_SINGLE_INSTANCE_CHILD";

struct Recorder : utility::IWindowIPCHandle {
  LRESULT onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == utility::kIpcShowMainWindow && wParam == 0 && lParam == 0) ++shows;
    return 0;
  }
  int shows = 0;
};

}  // namespace

// Runs only inside the second process started by the test below.
TEST(SingleInstanceChild, SecondCopyFindsTheFirst) {
  if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0)
    GTEST_SKIP() << "runs as the second process only";
  install_test::LogCapture log;
  EXPECT_TRUE(DownloaderModel::instance()->popupExistPwnd());
  EXPECT_EQ(nullptr, DownloaderModel::instance()->instanceMutex);
  EXPECT_TRUE(log.contains(L"DownloaderModel::popupExistPwnd|wnd exist"));
}

TEST(SingleInstance, SecondProcessPostsShowToTheFirst) {
  DownloaderModel* model = DownloaderModel::instance();
  install_test::LogCapture log;
  ASSERT_FALSE(model->popupExistPwnd());
  ASSERT_NE(nullptr, model->instanceMutex);
  EXPECT_TRUE(log.contains(L"DownloaderModel::popupExistPwnd|wnd not exist"));

  Recorder recorder;
  utility::WindowIPC ipc;
  ASSERT_TRUE(ipc.create(utility::kWindowIpcClassName, &recorder));

  wchar_t self[MAX_PATH] = {0};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  utility::process::LaunchResult child;
  {
    install_test::ScopedEnv marker(kChildVariable, L"1");
    child = utility::process::launchAndWait(self, L"--gtest_filter=SingleInstanceChild.*", false, 60000);
  }
  EXPECT_EQ(utility::process::LaunchOutcome::Exited, child.outcome);
  EXPECT_EQ(0u, child.exitCode);
  EXPECT_TRUE(testing_support::pumpUntil([&] { return recorder.shows == 1; }, 10000));

  // Once the first copy lets go of the mutex, a new start is the first copy again.
  CloseHandle(model->instanceMutex);
  model->instanceMutex = nullptr;
  EXPECT_FALSE(model->popupExistPwnd());
  CloseHandle(model->instanceMutex);
  model->instanceMutex = nullptr;
}
