// One downloader per session: the first copy takes the lock, a second copy in another process finds it
// and posts 11123 to the first copy's IPC window; a second copy that finds the lock taken but no window
// yet (the first still starting, or ending) waits for one or for the lock; a program of the user that
// made objects of the lock's and the window's names first neither stops the installer nor receives the
// second copy's message.
#include <gtest/gtest.h>

#include <string>

#include "model/downloader_model.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "utility/process.h"
#include "utility/window_ipc.h"

namespace {

const wchar_t kChildVariable[] = L"VELTRO_SINGLE_INSTANCE_CHILD";
const wchar_t kSquatterReady[] = L"veltro-test-squatter-ready";
const wchar_t kSquatterQuit[] = L"veltro-test-squatter-quit";

struct Recorder : utility::IWindowIPCHandle {
  explicit Recorder(LRESULT answer = 0) : answer(answer) {}
  LRESULT onHandleWindowIPC(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == utility::kIpcShowMainWindow && wParam == 0 && lParam == 0) ++shows;
    return answer;
  }
  LRESULT answer;  // to the request to show (0: as a copy of an earlier version answers)
  int shows = 0;
};

bool isChild() { return GetEnvironmentVariableW(kChildVariable, nullptr, 0) != 0; }

// Starts this test program as another process running the tests `filter` names, with the child marker
// set; the process handle, or null.
HANDLE startChild(const wchar_t* filter) {
  wchar_t self[MAX_PATH] = {0};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter;
  install_test::ScopedEnv marker(kChildVariable, L"1");
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Pumps this thread's messages until `child` has ended; its exit code, or -1 after the time-out.
long waitForChild(HANDLE child, unsigned timeoutMs) {
  const bool ended = testing_support::pumpUntil([child] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; },
                                                timeoutMs);
  DWORD code = 0;
  GetExitCodeProcess(child, &code);
  CloseHandle(child);
  return ended ? static_cast<long>(code) : -1;
}

}  // namespace

// Run only inside the processes the tests below start. A later copy that finds the first one:
TEST(SingleInstanceChild, SecondCopyFindsTheFirst) {
  if (!isChild()) GTEST_SKIP() << "runs as a child process only";
  install_test::LogCapture log;
  EXPECT_TRUE(DownloaderModel::instance()->popupExistPwnd());
  EXPECT_FALSE(DownloaderModel::instance()->instanceLock.held());
  EXPECT_TRUE(log.contains(L"DownloaderModel::popupExistPwnd|wnd exist"));
}

// A later copy that becomes the first once the running one has let go of the lock:
TEST(SingleInstanceChild, SecondCopyBecomesTheFirst) {
  if (!isChild()) GTEST_SKIP() << "runs as a child process only";
  install_test::LogCapture log;
  EXPECT_FALSE(DownloaderModel::instance()->popupExistPwnd());
  EXPECT_TRUE(DownloaderModel::instance()->instanceLock.held());
  EXPECT_TRUE(log.contains(L"DownloaderModel::popupExistPwnd|wnd not exist"));
}

// A program of the user, unelevated: a plain mutex of the lock's name and a window of the IPC class,
// made before the installer starts. Its exit code is the number of 11123 messages it received.
TEST(SingleInstanceChild, SquatterHoldsTheNames) {
  if (!isChild()) GTEST_SKIP() << "runs as a child process only";
  HANDLE mutex = CreateMutexW(nullptr, FALSE, utility::kWindowIpcClassName);
  ASSERT_NE(mutex, nullptr);
  Recorder recorder;
  utility::WindowIPC window;
  ASSERT_TRUE(window.create(utility::kWindowIpcClassName, &recorder));
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, kSquatterReady);
  HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, kSquatterQuit);
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(quit, nullptr);
  SetEvent(ready);
  testing_support::pumpUntil([quit] { return WaitForSingleObject(quit, 0) == WAIT_OBJECT_0; }, 120000);
  CloseHandle(ready);
  CloseHandle(quit);
  CloseHandle(mutex);
  window.destroy();
  ExitProcess(static_cast<UINT>(recorder.shows));
}

TEST(SingleInstance, SecondProcessPostsShowToTheFirst) {
  DownloaderModel* model = DownloaderModel::instance();
  install_test::LogCapture log;
  ASSERT_FALSE(model->popupExistPwnd());
  ASSERT_TRUE(model->instanceLock.held());
  EXPECT_TRUE(log.contains(L"DownloaderModel::popupExistPwnd|wnd not exist"));

  Recorder recorder;
  utility::WindowIPC ipc;
  ASSERT_TRUE(ipc.create(utility::kWindowIpcClassName, &recorder));
  EXPECT_EQ(0, waitForChild(startChild(L"SingleInstanceChild.SecondCopyFindsTheFirst"), 60000));
  EXPECT_TRUE(testing_support::pumpUntil([&] { return recorder.shows == 1; }, 10000));

  // Once the first copy lets go of the lock, a new start is the first copy again.
  model->releaseInstanceMutex();
  EXPECT_FALSE(model->popupExistPwnd());
  model->releaseInstanceMutex();
}

// The lock is taken but the first copy shows no IPC window: it is still starting (the window comes
// after its main window) or ending (its shutdown gives up the window, then the lock). The second copy
// waits, and ends with a window in front either way.
TEST(SingleInstance, ASecondStartWaitsForTheFirstsWindowOrItsEnd) {
  DownloaderModel* model = DownloaderModel::instance();
  {
    SCOPED_TRACE("the first copy is still starting");
    ASSERT_FALSE(model->popupExistPwnd());
    HANDLE child = startChild(L"SingleInstanceChild.SecondCopyFindsTheFirst");
    ASSERT_NE(child, nullptr);
    testing_support::pumpFor(1500);
    Recorder recorder;
    utility::WindowIPC ipc;
    ASSERT_TRUE(ipc.create(utility::kWindowIpcClassName, &recorder));
    EXPECT_EQ(0, waitForChild(child, 60000));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return recorder.shows == 1; }, 10000));
    model->releaseInstanceMutex();
  }
  {
    SCOPED_TRACE("the first copy is ending");
    ASSERT_FALSE(model->popupExistPwnd());
    HANDLE child = startChild(L"SingleInstanceChild.SecondCopyBecomesTheFirst");
    ASSERT_NE(child, nullptr);
    testing_support::pumpFor(1500);
    model->releaseInstanceMutex();
    EXPECT_EQ(0, waitForChild(child, 60000));
  }
  {
    // Its run has ended (window hidden, quit posted) while its IPC window still answers: showing the
    // window now would only flash it, so it answers that it ends, and the second copy waits for the lock.
    SCOPED_TRACE("the first copy's run has just ended");
    ASSERT_FALSE(model->popupExistPwnd());
    Recorder ending(utility::kIpcAnswerEnding);
    utility::WindowIPC ipc;
    ASSERT_TRUE(ipc.create(utility::kWindowIpcClassName, &ending));
    HANDLE child = startChild(L"SingleInstanceChild.SecondCopyBecomesTheFirst");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return ending.shows >= 1; }, 30000));
    testing_support::pumpFor(500);
    ipc.destroy();
    model->releaseInstanceMutex();
    EXPECT_EQ(0, waitForChild(child, 60000)) << "the second copy ended on the word of a run that was ending";
  }
}

// A program of the user took the lock's name and made a window of the IPC class before the installer
// started: the installer starts all the same, and a second start raises it, not the other program.
TEST(SingleInstance, ObjectsAProgramOfTheUserMadeFirstAreIgnored) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, kSquatterReady);
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, kSquatterQuit);
  HANDLE squatter = startChild(L"SingleInstanceChild.SquatterHoldsTheNames");
  ASSERT_NE(squatter, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);

  DownloaderModel* model = DownloaderModel::instance();
  install_test::LogCapture log;
  EXPECT_FALSE(model->popupExistPwnd());
  EXPECT_TRUE(model->instanceLock.held());
  EXPECT_TRUE(log.contains(L"DownloaderModel::popupExistPwnd|wnd not exist"));
  EXPECT_TRUE(log.contains(L"single-instance mutex held by a program that is not elevated: ignored"));

  Recorder recorder;
  utility::WindowIPC ipc;
  ASSERT_TRUE(ipc.create(utility::kWindowIpcClassName, &recorder));
  EXPECT_EQ(0, waitForChild(startChild(L"SingleInstanceChild.SecondCopyFindsTheFirst"), 60000));
  EXPECT_TRUE(testing_support::pumpUntil([&] { return recorder.shows == 1; }, 10000));

  SetEvent(quit);
  EXPECT_EQ(0, waitForChild(squatter, 60000)) << "the other program received the second start's message";
  model->releaseInstanceMutex();
  CloseHandle(ready);
  CloseHandle(quit);
}
