// VTReporter with a recording transport: batching, headers, retry, edition-4 drop and the last upload.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <ctime>

#include "recording_transport.h"
#include "common/md5.h"
#include "report/event_batch.h"
#include "report/report_settings.h"
#include "report/vt_reporter.h"

namespace {

// Signature prefix put into the settings by useEdition4 and used again when the expected digest is
// rebuilt, so both places must use this one constant.
const char kPrefix[] = "qwertyui*";

// Each test gets a fresh RecordingTransport and settings that point at a local collection URL;
// TearDown restores the defaults so no test passes its settings on to the next.
class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override { useEdition4(false); }
  void TearDown() override { report::resetReportSettings(); }
  // Replaces the process-wide report settings; isEdition4 is a callable, so the flag is captured
  // by value and the reporter reads it each time it asks.
  void useEdition4(bool edition4) {
    report::ReportSettings settings = report::defaultReportSettings();
    settings.collectionUrl = "http://127.0.0.1:9/collection/biz/upload";
    settings.signaturePrefix = kPrefix;
    settings.isEdition4 = [edition4] { return edition4; };
    report::setReportSettings(settings);
  }
  // Returns the rest of the first header line that starts with name, e.g. "timestamp: 12345" with
  // name "timestamp: " gives "12345"; "<missing>" makes a failed lookup show up in the assertion
  // text instead of matching an empty value.
  std::string header(const report_test::Post& post, const std::string& name) {
    for (const std::string& line : post.headers) {
      if (line.compare(0, name.size(), name) == 0) return line.substr(name.size());
    }
    return "<missing>";
  }
  report_test::RecordingTransport transport;
};

TEST_F(ReporterTest, TwoEventsInOneSecondKeepOrderWithDistinctIdsAndSignedHeaders) {
  VTReporter reporter;
  reporter.setTransport(transport.function());
  reporter.init(L"1234", L"PCID-0123456789", L"en");
  // Wall-clock seconds taken before the events and after the post bound the stamps: the header
  // stamp must lie in [before*1000, after*1000+999], while the event stamps are whole seconds and
  // so cannot go past after*1000.
  int64_t before = static_cast<int64_t>(_time64(nullptr));
  reporter.addEvent(L"download_success");
  reporter.addEvent(L"download_duration");
  // wake makes the worker upload now; waitFor then polls the transport for up to 5 seconds.
  reporter.wake();
  ASSERT_TRUE(transport.waitFor(1, 5000));
  int64_t after = static_cast<int64_t>(_time64(nullptr));
  reporter.shutdown();

  std::vector<report_test::Post> posts = transport.snapshot();
  ASSERT_EQ(1u, posts.size());
  const report_test::Post& post = posts[0];
  EXPECT_EQ("http://127.0.0.1:9/collection/biz/upload", post.url);
  ASSERT_EQ(2u, post.headers.size());
  EXPECT_EQ(0u, post.headers[0].find("timestamp: "));
  EXPECT_EQ(0u, post.headers[1].find("signature: "));

  std::string stampText = header(post, "timestamp: ");
  int64_t stamp = std::stoll(stampText);
  EXPECT_GE(stamp, before * 1000);
  EXPECT_LE(stamp, after * 1000 + 999);
  // The expected signature is the MD5 hex of prefix, "timestamp=", the header's stamp text and
  // "2048"; only its last 8 of 32 characters, from index 24, are sent.
  std::string digest = common::md5Hex(std::string(kPrefix) + "timestamp=" + stampText + "2048");
  EXPECT_EQ(digest.substr(24), header(post, "signature: "));

  rapidjson::Document doc;
  doc.Parse(post.body.c_str());
  ASSERT_TRUE(doc.IsArray());
  ASSERT_EQ(2u, doc.Size());
  EXPECT_STREQ("download_success", doc[0]["eventKey"].GetString());
  EXPECT_STREQ("download_duration", doc[1]["eventKey"].GetString());
  std::string id0 = doc[0]["eventId"].GetString(), id1 = doc[1]["eventId"].GetString();
  EXPECT_NE(id0, id1);
  // Ids are 36 characters with '_' at index 8, and two ids made in the same second must still
  // differ.
  EXPECT_EQ(36u, id0.size());
  EXPECT_EQ('_', id0[8]);
  for (rapidjson::SizeType i = 0; i < 2; ++i) {
    int64_t t = doc[i]["timestamp"].GetInt64();
    EXPECT_EQ(0, t % 1000);
    EXPECT_GE(t, before * 1000);
    EXPECT_LE(t, after * 1000);
    EXPECT_STREQ("PCID-0123456789", doc[i]["properties"]["device_id"].GetString());
  }
  // The body is compact JSON with no space anywhere, since none of these keys and values holds
  // one.
  EXPECT_EQ(std::string::npos, post.body.find(' '));
}

TEST_F(ReporterTest, FailedPostIsRetriedOnceThenTheBatchIsDropped) {
  // Both posts fail: the reporter makes exactly two attempts with the same body and headers, then
  // drops the batch and logs "no body" when it finds nothing left to send.
  transport.results = {false, false};
  report_test::LogCapture log;
  VTReporter reporter;
  reporter.setTransport(transport.function());
  reporter.init(L"1", L"dev", L"en");
  reporter.addEvent(L"install_success");
  reporter.wake();
  ASSERT_TRUE(transport.waitFor(2, 5000));
  reporter.wake();  // the lost batch is not queued again
  // Gives the worker time to act on the second wake before the posts are counted.
  Sleep(300);
  reporter.shutdown();
  std::vector<report_test::Post> posts = transport.snapshot();
  ASSERT_EQ(2u, posts.size());
  EXPECT_EQ(posts[0].body, posts[1].body);
  EXPECT_EQ(posts[0].headers, posts[1].headers);
  EXPECT_TRUE(log.contains(L"no body"));
}

TEST_F(ReporterTest, SecondAttemptSucceedsAfterOneFailure) {
  transport.results = {false, true};
  VTReporter reporter;
  reporter.setTransport(transport.function());
  reporter.init(L"1", L"dev", L"en");
  reporter.addEvent(L"download_fail");
  reporter.wake();
  ASSERT_TRUE(transport.waitFor(2, 5000));
  reporter.shutdown();
  EXPECT_EQ(2u, transport.count());
}

TEST_F(ReporterTest, Edition4DropsEveryEventAndPostsNothing) {
  // Edition 4 is set before the reporter is made; addEvent then drops the event at once, so the
  // queue stays empty and the worker finds no body.
  useEdition4(true);
  report_test::LogCapture log;
  VTReporter reporter;
  reporter.setTransport(transport.function());
  reporter.init(L"1", L"dev", L"en");
  reporter.addEvent(L"cancel_download");
  EXPECT_EQ(0u, reporter.queuedEvents());
  EXPECT_TRUE(log.contains(L"player 4 32. not report!"));
  reporter.wake();
  DWORD start = GetTickCount();
  while (!log.contains(L"no body") && GetTickCount() - start < 5000) Sleep(5);
  reporter.shutdown();
  EXPECT_TRUE(log.contains(L"no body"));
  EXPECT_EQ(0u, transport.count());
}

TEST_F(ReporterTest, ShutdownUploadsWhatIsQueuedAndEventsBeforeInitAreKept) {
  VTReporter reporter;
  reporter.setTransport(transport.function());
  reporter.addEvent(L"run_downloader");  // before init: kept for the first upload
  reporter.init(L"1", L"dev", L"en");
  reporter.addEvent(L"jump_to_web");
  // There is no wake: shutdown alone must send one post that holds the event from before init and
  // the one from after, and must leave the queue empty.
  reporter.shutdown();
  std::vector<report_test::Post> posts = transport.snapshot();
  ASSERT_EQ(1u, posts.size());
  EXPECT_NE(std::string::npos, posts[0].body.find("run_downloader"));
  EXPECT_NE(std::string::npos, posts[0].body.find("jump_to_web"));
  EXPECT_EQ(0u, reporter.queuedEvents());
}

}  // namespace
