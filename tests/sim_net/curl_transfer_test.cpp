// libcurl transfers against the vendor simulator: resume, a server that ignores the range, a dropped
// connection, error pages, redirect limits and the request headers.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/text.h"
#include "net/curl_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

// Each test starts from a reset simulator, so knobs and request logs of earlier tests never carry
// over, and gets its own TempDir; pathA gives the narrow path that VTCurlDownloader's file
// download takes.
class CurlTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
  }
  std::string pathA(const wchar_t* name) { return common::toAnsi(dir.file(name)); }
  TempDir dir;
};

// Collects every percent the downloader reports, under a lock for whichever thread invokes the
// callback; the lambda captures this, so the ProgressLog must outlive the download that holds it.
struct ProgressLog {
  std::mutex lock;
  std::vector<int> values;
  VTCurlDownloader::ProgressCallback callback() {
    return [this](int p) {
      std::lock_guard<std::mutex> g(lock);
      values.push_back(p);
    };
  }
};

// The first half (1,000,000 bytes) is already on disk, so the one request asks from byte 1000000,
// and percentages count the whole file: the first report is at least 50 and none reaches 100.
TEST_F(CurlTransfer, ResumesPartialFileWithRangeAndReportsWholeFilePercent) {
  const size_t size = 2000000;
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/resume.exe":{"size":2000000,"rate":800000}}})"));
  const std::string expected = simclient::content(size, 0);
  ASSERT_TRUE(writeFileBytes(dir.file(L"p.exe"), expected.substr(0, size / 2)));

  ProgressLog progress;
  VTCurlDownloader curl;
  ASSERT_TRUE(curl.downloadFile(pathA(L"p.exe"), simclient::urlA("/pkg/resume.exe"), progress.callback()));

  EXPECT_TRUE(readFileBytes(dir.file(L"p.exe")) == expected);
  auto reqs = simclient::requests("/pkg/resume.exe");
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ("bytes=1000000-", reqs[0].range);
  EXPECT_EQ("", reqs[0].userAgent);  // the file download sends no extra header
  ASSERT_FALSE(progress.values.empty());
  EXPECT_GE(progress.values.front(), 50);
  for (int p : progress.values) EXPECT_LT(p, 100);
}

// The 1000 'X' bytes must not stay in front: a full answer to a range request replaces the file
// from offset 0.
TEST_F(CurlTransfer, ServerIgnoringRangeRestartsTheFileInsteadOfAppending) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/norange.exe":{"size":300000,"range":"ignore"}}})"));
  ASSERT_TRUE(writeFileBytes(dir.file(L"p.exe"), std::string(1000, 'X')));
  VTCurlDownloader curl;
  ASSERT_TRUE(curl.downloadFile(pathA(L"p.exe"), simclient::urlA("/pkg/norange.exe"), nullptr));
  EXPECT_TRUE(readFileBytes(dir.file(L"p.exe")) == simclient::content(300000, 0));
}

// The drop applies to the first answer only ("times":1); the failed call must leave exactly the
// 400,000 bytes received, each equal to the document's.
TEST_F(CurlTransfer, DroppedConnectionFailsAndKeepsThePartForAResume) {
  ASSERT_TRUE(simclient::configure(
      R"({"paths":{"/pkg/drop.exe":{"size":1000000,"drop_after":400000,"times":1}}})"));
  const std::string expected = simclient::content(1000000, 0);
  VTCurlDownloader curl;
  EXPECT_FALSE(curl.downloadFile(pathA(L"p.exe"), simclient::urlA("/pkg/drop.exe"), nullptr));
  const std::string part = readFileBytes(dir.file(L"p.exe"));
  EXPECT_EQ(400000u, part.size());
  EXPECT_TRUE(part == expected.substr(0, part.size()));

  // The knob applied once: the next call resumes after the kept part.
  EXPECT_TRUE(curl.downloadFile(pathA(L"p.exe"), simclient::urlA("/pkg/drop.exe"), nullptr));
  EXPECT_TRUE(readFileBytes(dir.file(L"p.exe")) == expected);
  auto reqs = simclient::requests("/pkg/drop.exe");
  ASSERT_EQ(2u, reqs.size());
  EXPECT_EQ("bytes=400000-", reqs[1].range);
}

// The 404 leaves the existing file's content "partial" as it was, while the memory download
// returns true with the error page's body in out.
TEST_F(CurlTransfer, ErrorPageFailsTheFileDownloadButIsAnAnswerForMemory) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/missing.exe":{"status":404}}})"));
  ASSERT_TRUE(writeFileBytes(dir.file(L"p.exe"), "partial"));
  VTCurlDownloader curl;
  EXPECT_FALSE(curl.downloadFile(pathA(L"p.exe"), simclient::urlA("/pkg/missing.exe"), nullptr));
  EXPECT_EQ("partial", readFileBytes(dir.file(L"p.exe")));

  std::string out = "old";
  EXPECT_TRUE(curl.downloadMemory(simclient::urlA("/pkg/missing.exe"), out));
  EXPECT_NE(std::string::npos, out.find("404"));
}

// The memory download follows six redirects to the 5000-byte body; the file download fails on the
// same chain, so its redirect limit is lower than six.
TEST_F(CurlTransfer, SixRedirectsFailTheFileDownloadOnlyAndFailedMemoryKeepsOut) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/hops":{"redirects":6,"size":5000}}})"));
  VTCurlDownloader curl;
  std::string out;
  EXPECT_TRUE(curl.downloadMemory(simclient::urlA("/hops"), out));
  EXPECT_EQ(5000u, out.size());
  EXPECT_FALSE(curl.downloadFile(pathA(L"h.bin"), simclient::urlA("/hops"), nullptr));

  out = "unchanged";
  // Nothing listens on port 1: the failed call must not touch out.
  EXPECT_FALSE(curl.downloadMemory("http://127.0.0.1:1/nothing", out));
  EXPECT_EQ("unchanged", out);
}

// The body is UTF-8 already (event batches, GA4): its bytes go out as they are, not encoded twice.
TEST_F(CurlTransfer, PostSendsJsonHeadersCallerLinesAndTheUtf8BodyAsGiven) {
  VTCurlDownloader curl;
  std::string out;
  ASSERT_TRUE(curl.postRequest("[{\"e\":\"caf\xC3\xA9 \xE4\xB8\xAD\"}]", out, simclient::urlA("/collection/biz/upload"),
                               {"timestamp: 123", "signature: abc"}));
  EXPECT_NE(std::string::npos, out.find("\"code\":0"));
  auto reqs = simclient::requests("/collection/biz/upload");
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ("POST", reqs[0].method);
  EXPECT_EQ("application/json;charset=UTF-8", reqs[0].contentType);
  // Unlike the file download, which sends no user agent, the post sends this one.
  EXPECT_EQ("Mozilla/5.0", reqs[0].userAgent);
  EXPECT_EQ("[{\"e\":\"caf\xC3\xA9 \xE4\xB8\xAD\"}]", reqs[0].body);
}

}  // namespace

namespace {

// Without a Content-Length no percentage can be computed, so the callback is never called, yet all
// 1,500,000 bytes arrive.
TEST_F(CurlTransfer, NoContentLengthMeansNoProgressButAWholeFile) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/nolen.exe":{"size":1500000,"no_length":true,"rate":1000000}}})"));
  ProgressLog progress;
  VTCurlDownloader curl;
  ASSERT_TRUE(curl.downloadFile(pathA(L"n.exe"), simclient::urlA("/pkg/nolen.exe"), progress.callback()));
  EXPECT_TRUE(readFileBytes(dir.file(L"n.exe")) == simclient::content(1500000, 0));
  EXPECT_TRUE(progress.values.empty());
}

TEST_F(CurlTransfer, HttpsWithACertificateFromTheTrustedTestAuthorityIsAccepted) {
  const char* https = getenv("VELTRO_SIM_HTTPS_PORT");
  if (!https || atoi(https) <= 0) GTEST_SKIP() << "simulator without HTTPS";
  VTCurlDownloader curl;
  std::string out;
  // The certificate check passes only when the test authority is trusted; one logged request shows
  // the simulator answered it.
  ASSERT_TRUE(curl.downloadMemory(std::string("https://127.0.0.1:") + https + "/player_files/en/corvane", out));
  EXPECT_EQ('{', out.front());
  auto reqs = simclient::requests("/player_files/en/corvane");
  ASSERT_EQ(1u, reqs.size());
}

}  // namespace

namespace {

// The simulator answers requests in a proxy's form ("GET http://host/path"), so it can stand for the
// proxy itself: nothing listens on 127.0.0.2:9, and only the proxy reaches the simulator.
TEST_F(CurlTransfer, AProxyCarriesEveryOperation) {
  // The simulator's own address is set as proxy; the target host is one nothing answers on, so
  // each success proves the request went through the proxy.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(simclient::port());
  const std::string unreachable = "http://127.0.0.2:9";
  VTCurlDownloader curl;
  curl.setProxy(proxy);
  std::string out;
  ASSERT_TRUE(curl.downloadMemory(unreachable + "/player_files/en/corvane", out));
  EXPECT_EQ('{', out.front());
  ASSERT_TRUE(curl.postRequest("[]", out, unreachable + "/collection/biz/upload", {}));
  EXPECT_NE(std::string::npos, out.find("\"code\":0"));
  ASSERT_TRUE(curl.downloadFile(pathA(L"p.exe"), unreachable + "/pkg/p.exe", nullptr));
  // 12 MiB is the simulator's default package size when no knob is set for the path.
  EXPECT_EQ(12u * 1024 * 1024, readFileBytes(dir.file(L"p.exe")).size());
  EXPECT_EQ(1u, simclient::requests("/player_files/en/corvane").size());
  EXPECT_EQ(1u, simclient::requests("/collection/biz/upload").size());
  EXPECT_EQ(1u, simclient::requests("/pkg/p.exe").size());
}

// The environment belongs to the user, not to the elevated installer: a proxy named there is never used.
TEST_F(CurlTransfer, ProxyVariablesOfTheEnvironmentAreIgnored) {
  // Every spelling libcurl reads is pointed at port 1, where nothing listens: honoured, any of
  // them would make the download fail.
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
  for (const char* name : names) SetEnvironmentVariableA(name, "http://127.0.0.1:1");
  VTCurlDownloader curl;  // the user's settings: loopback goes direct
  std::string out;
  const bool ok = curl.downloadMemory(simclient::urlA("/player_files/en/corvane"), out);
  // The variables are cleared before the checks, so the rest of the process never sees them.
  for (const char* name : names) SetEnvironmentVariableA(name, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(1u, simclient::requests("/player_files/en/corvane").size());
}

// Each failure says in the log what failed, and through which proxy.
TEST_F(CurlTransfer, FailuresLogWhatFailedAndTheProxy) {
  // The /slow delay outlasts the downloader's time-out, so the second case ends in code 28 rather
  // than an answer.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/slow":{"delay":20}}})"));
  struct Case {
    const char* what;
    std::string url;
    std::string proxy;
    const wchar_t* expected;
  } cases[] = {
      {"refused", "http://127.0.0.1:1/x", "", L"curl download error Couldn't connect to server (code 7) http://127.0.0.1:1/x"},
      {"time-out", simclient::urlA("/slow"), "", L"curl download error Timeout was reached (code 28)"},
      {"proxy refused", simclient::urlA("/x"), "http://127.0.0.1:1",
       L"curl download error Couldn't connect to server (code 7) http://127.0.0.1:"},
  };
  // A fresh LogCapture and downloader per case, so neither log lines nor a proxy carry over into
  // the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::LogCapture log;
    VTCurlDownloader curl;
    if (!c.proxy.empty()) curl.setProxy(c.proxy);
    std::string out;
    EXPECT_FALSE(curl.downloadMemory(c.url, out));
    EXPECT_TRUE(log.contains(c.expected));
    // The proxy is named in the log exactly when one was set.
    EXPECT_EQ(!c.proxy.empty(), log.contains(L"through proxy http://127.0.0.1:1"));
    // Each message carries libcurl's own text, never a bare generic "Error".
    EXPECT_FALSE(log.contains(L"curl download error Error"));
  }
}

}  // namespace
