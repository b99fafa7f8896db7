// GA4 sender: request body and URL, the 100-job cap, the disabled flag, the synchronous path.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "recording_transport.h"
#include "report/ga4_request.h"
#include "report/google_analytics.h"
#include "report/report_settings.h"

namespace {

TEST(Ga4Request, BodyAndUrl) {
  EXPECT_EQ(
      "{\"client_id\":\"2-abc\",\"events\":[{\"name\":\"download_run\",\"params\":{\"event_category\":\"8.28\","
      "\"event_label\":\"1234_1\"}}]}",
      report::buildGa4Body("2-abc", L"download_run", L"1234_1"));
  // Text outside ASCII is sent as UTF-8, whatever the system's code page.
  EXPECT_NE(std::string::npos, report::buildGa4Body("2-abc", L"e", L"caf\xE9 \x4E2D").find("\"caf\xC3\xA9 \xE4\xB8\xAD\""));
  EXPECT_EQ("https://h/mp/collect?measurement_id=G-ABCDEFGHIJ&api_secret=abcdefghijklmnopqrstuv",
            report::buildGa4Url("https://h/mp/collect", L"G-ABCDEFGHIJ", L"abcdefghijklmnopqrstuv"));
}

report::PcidSources fixedSources() {
  report::PcidSources s;
  s.readRegistry = [] { return std::wstring(L"PC-IDENTIFIER-1"); };
  s.readDataFile = [] { return std::string(); };
  s.listAdapters = [] { return std::vector<report::AdapterAddress>(); };
  s.saveRegistry = [](const std::wstring&, DWORD&) { return true; };
  return s;
}

class Ga4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    report::ReportSettings settings = report::defaultReportSettings();
    settings.ga4Url = "http://127.0.0.1:9/mp/collect";
    report::setReportSettings(settings);
    ga.setPcidSources(fixedSources());
    ga.setMeasurementId(L"G-ABCDEFGHIJ");
    ga.setApiSecret(L"abcdefghijklmnopqrstuv");
    ga.setTransport(transport.function());
  }
  void TearDown() override { report::resetReportSettings(); }
  report_test::RecordingTransport transport;
  vbox::GoogleAnalytics ga;
};

TEST_F(Ga4Test, QueuedEventIsPostedWithTheIdentifierAndNoHeaders) {
  ga.trackEvent(L"download_run", L"1234");
  ASSERT_TRUE(transport.waitFor(1, 5000));
  std::vector<report_test::Post> posts = transport.snapshot();
  EXPECT_EQ("http://127.0.0.1:9/mp/collect?measurement_id=G-ABCDEFGHIJ&api_secret=abcdefghijklmnopqrstuv",
            posts[0].url);
  EXPECT_EQ(report::buildGa4Body("PC-IDENTIFIER-1", L"download_run", L"1234"), posts[0].body);
  EXPECT_TRUE(posts[0].headers.empty());
}

TEST_F(Ga4Test, HundredAndFirstPendingJobIsDropped) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> entered{0};
  transport.onPost = [&] {
    ++entered;
    WaitForSingleObject(release, 10000);
  };
  ga.trackEvent(L"e", L"first");
  ASSERT_TRUE(transport.waitFor(1, 5000));  // the worker holds "first" and is blocked in the post
  for (int i = 0; i < 100; ++i) ga.trackEvent(L"e", L"q" + std::to_wstring(i));
  EXPECT_EQ(100u, ga.pendingJobs());
  ga.trackEvent(L"e", L"dropped");
  EXPECT_EQ(100u, ga.pendingJobs());
  SetEvent(release);
  ASSERT_TRUE(transport.waitFor(101, 10000));
  Sleep(100);
  std::vector<report_test::Post> posts = transport.snapshot();
  ASSERT_EQ(101u, posts.size());
  // Oldest first, and the dropped one never sent.
  EXPECT_NE(std::string::npos, posts[1].body.find("\"q0\""));
  EXPECT_NE(std::string::npos, posts[100].body.find("\"q99\""));
  for (const auto& p : posts) EXPECT_EQ(std::string::npos, p.body.find("dropped"));
  CloseHandle(release);
}

TEST_F(Ga4Test, TrackEventNowPostsOnTheCallingThread) {
  DWORD caller = GetCurrentThreadId();
  DWORD postThread = 0;
  transport.onPost = [&] { postThread = GetCurrentThreadId(); };
  ga.getPCID();
  ga.trackEventNow(L"userCancel", L"1234");
  ASSERT_EQ(1u, transport.count());
  EXPECT_EQ(caller, postThread);
  EXPECT_EQ(report::buildGa4Body("PC-IDENTIFIER-1", L"userCancel", L"1234"), transport.snapshot()[0].body);
}

TEST_F(Ga4Test, NothingIsSentOnceDisabled) {
  ga.setDisabled(true);
  ga.trackEvent(L"download_run", L"1234");
  ga.trackEventNow(L"userCancel", L"1234");
  EXPECT_EQ(0u, ga.pendingJobs());
  Sleep(200);
  EXPECT_EQ(0u, transport.count());
}

// Events queued just before the end (the old-system notice, a cancel) still go out when the object is
// destroyed, oldest first, also after the model has stopped accepting new ones.
TEST(Ga4Lifetime, QueuedEventsAreSentWhenDestroyed) {
  report_test::RecordingTransport transport;
  transport.onPost = [] { Sleep(50); };
  {
    vbox::GoogleAnalytics ga;
    ga.setPcidSources(fixedSources());
    ga.setTransport(transport.function());
    for (int i = 0; i < 3; ++i) ga.trackEvent(L"e", L"late" + std::to_wstring(i));
    ga.setDisabled(true);
  }
  std::vector<report_test::Post> posts = transport.snapshot();
  ASSERT_EQ(3u, posts.size());
  EXPECT_NE(std::string::npos, posts[2].body.find("\"late2\""));
}

// A server that never answers holds the end of the process for the bound only: the send is then asked
// to stop and the worker joined (never terminated), without sending the rest.
TEST(Ga4Lifetime, SendingAtDestructionIsBounded) {
  report_test::LogCapture log;
  report_test::RecordingTransport transport;
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  transport.onPost = [&] { report_test::holdLikeASilentServer(release, 20000); };
  std::atomic<bool> destroyed{false};
  std::thread owner([&] {
    {
      vbox::GoogleAnalytics ga;
      ga.setPcidSources(fixedSources());
      ga.setTransport(transport.function());
      ga.trackEvent(L"e", L"1");
      ga.trackEvent(L"e", L"2");
    }
    destroyed = true;
  });
  DWORD start = GetTickCount();
  while (!destroyed && GetTickCount() - start < 10000) Sleep(20);
  EXPECT_TRUE(destroyed.load()) << "destruction waited for a post that never ends";
  SetEvent(release);
  owner.join();
  Sleep(200);  // a worker that had outlived the object would send the rest now
  EXPECT_EQ(1u, transport.count());
  EXPECT_FALSE(log.contains(L"terminated"));
  CloseHandle(release);
}

TEST(Ga4Lifetime, DestroyedWhileSendingDoesNotWaitForTheSend) {
  report_test::LogCapture log;
  report_test::RecordingTransport transport;
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  transport.onPost = [&] { report_test::holdLikeASilentServer(release, 10000); };
  {
    vbox::GoogleAnalytics ga;
    ga.setPcidSources(fixedSources());
    ga.setTransport(transport.function());
    ga.trackEvent(L"e", L"1");
    ASSERT_TRUE(transport.waitFor(1, 5000));
    // Leaving the scope destroys the object while the post is blocked.
  }
  // The post was asked to stop and the worker joined: nothing is left running to release.
  EXPECT_FALSE(log.contains(L"terminated"));
  SetEvent(release);
  Sleep(200);
  EXPECT_EQ(1u, transport.count());
  CloseHandle(release);
}

}  // namespace
