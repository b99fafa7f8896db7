#include <windows.h>

#include <thread>

#include "model/event_sink.h"
#include "model_fixture.h"
#include "tests/support/test_support.h"

namespace {

using model_test::ModelTest;

TEST_F(ModelTest, InstanceIsSharedAndRecreatedWithInitialValues) {
  DownloaderModel* first = DownloaderModel::instance();
  EXPECT_EQ(first, DownloaderModel::instance());
  first->openId = L"777";
  first->showAd = false;
  first->rootEnabled = 1;
  DownloaderModel::destroyInstance();

  DownloaderModel* m = DownloaderModel::instance();
  EXPECT_EQ(m->openId, L"100");
  EXPECT_EQ(m->downloadErrorStage, 9999);
  EXPECT_EQ(m->downloadErrorCode, 0);
  EXPECT_EQ(m->rootEnabled, -1);
  EXPECT_TRUE(m->showAd);
  EXPECT_TRUE(m->runAppStore);
  EXPECT_FALSE(m->cleanModel);
  EXPECT_FALSE(m->playerExists);
  EXPECT_FALSE(m->downloadStarted);
  EXPECT_FALSE(m->playerUrlReady);
  EXPECT_FALSE(m->recommendedPathOnSsd);
  EXPECT_FALSE(m->instanceLock.held());
  EXPECT_EQ(m->hInstance, nullptr);
  EXPECT_EQ(m->downloadPercent, 0);
  EXPECT_EQ(m->downloadStartTick, 0u);
  EXPECT_EQ(m->installStartTick.load(), 0u);
  EXPECT_TRUE(m->gameList.empty());
  EXPECT_TRUE(m->strings.empty());
  EXPECT_TRUE(m->installPath.empty());
  EXPECT_FALSE(m->onDownloadSucceeded);
  EXPECT_FALSE(m->startWaitTimer.running());
  EXPECT_FALSE(m->urlThread.isRunning());
}

TEST_F(ModelTest, CloseWithoutWorkersReturnsAtOnce) {
  DownloaderModel* m = DownloaderModel::instance();
  DWORD start = GetTickCount();
  m->close();
  EXPECT_LT(GetTickCount() - start, 500u);
  EXPECT_TRUE(m->isClosed());
}

TEST_F(ModelTest, CloseReleasesMutexStopsWorkersAndDropsQueuedWork) {
  DownloaderModel* m = DownloaderModel::instance();
  ASSERT_EQ(m->instanceLock.claim(L"veltro-model-test-mutex"), utility::InstanceLock::Claim::kTaken);
  ASSERT_TRUE(m->instanceLock.held());
  // A worker that ends when asked to.
  m->urlThread.start([](const utility::StopToken& stop) {
    while (!stop.stopRequested()) Sleep(5);
  });
  int ran = 0;
  UiDispatcher::instance().post(m->ownerKey(), [&ran] { ++ran; });
  DWORD start = GetTickCount();
  m->close();
  EXPECT_LT(GetTickCount() - start, 1000u);
  EXPECT_FALSE(m->instanceLock.held());
  EXPECT_FALSE(m->urlThread.isRunning());
  EXPECT_TRUE(m->analytics.isDisabled());
  testing_support::pumpFor(100);
  EXPECT_EQ(ran, 0);  // queued for the closed model: discarded
}

TEST_F(ModelTest, ANewModelAfterShutdownGetsItsOwnPosts) {
  DownloaderModel* old = DownloaderModel::instance();
  const UiDispatcher::OwnerKey oldKey = old->ownerKey();
  DownloaderModel::destroyInstance();
  DownloaderModel* m = DownloaderModel::instance();
  EXPECT_NE(m->ownerKey(), oldKey);
  int ran = 0;
  UiDispatcher::instance().post(m->ownerKey(), [&ran] { ++ran; });
  EXPECT_TRUE(testing_support::pumpUntil([&ran] { return ran == 1; }, 1000));
}

TEST_F(ModelTest, LanguageAccessors) {
  DownloaderModel* m = DownloaderModel::instance();
  m->setLanguage(L"ko_KR");
  EXPECT_EQ(m->getLanguageLocale(), L"ko_KR");
  EXPECT_EQ(m->getLanguageCode(), L"kr");
  m->setLanguage(L"en_GB");
  EXPECT_EQ(m->getLanguageCode(), L"en");
  m->fontInfo.fileName = L"Roboto-Regular.otf";
  EXPECT_EQ(m->getFontFileName(), L"Roboto-Regular.otf");
}

// A worker that reaches for the model when there is none (the run is ending and the model is gone)
// must not make one: nobody would close it, and its workers would outlive the run. The event sink,
// which workers use for GA4, drops the event instead.
TEST_F(ModelTest, AWorkerRaisingAnEventAfterTheModelIsGoneMakesNoModel) {
  DownloaderModel::destroyInstance();
  ASSERT_EQ(nullptr, DownloaderModel::existing());
  std::thread([] {
    eventSink().trackEvent(L"download_installPlayerNotExit", L"100_1");
    eventSink().trackEventNow(L"userCancel", L"100");
  }).join();
  EXPECT_EQ(nullptr, DownloaderModel::existing());
  bool dropped = false;
  for (const auto& line : model_test::capturedLines())
    dropped = dropped || line.text == L"no model: GA4 event download_installPlayerNotExit dropped";
  EXPECT_TRUE(dropped);
}

// Closing stops the install task with the other workers: a task still in its work sees the stop and
// is joined, never terminated, and the model is deleted only once nothing of it runs.
TEST_F(ModelTest, CloseStopsAndJoinsTheInstallTask) {
  DownloaderModel* m = DownloaderModel::instance();
  std::atomic<bool> running{false};
  ASSERT_TRUE(m->installThread.start([&running](const utility::StopToken& stop) {
    running = true;
    while (!stop.stopRequested()) Sleep(5);
  }));
  while (!running) Sleep(5);
  const DWORD start = GetTickCount();
  m->close();
  EXPECT_LT(GetTickCount() - start, 1000u);
  EXPECT_FALSE(m->installThread.isRunning());
  EXPECT_FALSE(m->workersLeft());
}

// The model is made on the UI thread only (checked in test builds): a worker that would make it
// ends the process with a line that names the call.
TEST(ModelDeathTest, NoWorkerMakesTheModel) {
  UiDispatcher::instance();  // this thread becomes the UI thread
  DownloaderModel::destroyInstance();
  EXPECT_DEATH(std::thread([] { DownloaderModel::instance(); }).join(),
               "DownloaderModel::instance called on thread \\d+, not on the UI thread \\d+");
}

}  // namespace
