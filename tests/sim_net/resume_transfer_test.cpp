// Continuing a partial package with "Range" and "If-Range" on both HTTP paths (WinINet, libcurl):
// the server's validators are captured, a changed document or a range from the wrong start restarts
// the file, never appends to it.
#include <gtest/gtest.h>

#include "common/text.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/test_support.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

// kSize matches the "size" knob of every configuration below. kPartial is the length of the
// partial file, so every resumed request must carry "bytes=250000-".
const size_t kSize = 600000;
const size_t kPartial = 250000;

struct Outcome {
  bool ok = false;
  // Stays -1 when neither path reported a start, e.g. WinINet refusing a range from the wrong
  // start.
  int64_t resumedFrom = -1;  // -1: no answer accepted
  int64_t total = 0;
  std::string etag, lastModified;
};

// WinINet's sink copies the start report into the shared Outcome. Progress calls return true on
// each call.
struct StartRecorder : utility::CHttpDownloader::IHttpDownloadSink {
  Outcome* out;
  explicit StartRecorder(Outcome* o) : out(o) {}
  bool onHttpDownloadProgress(const char*, unsigned, int64_t, int64_t) override { return true; }
  void onHttpDownloadStarted(int64_t resumedFrom, int64_t total, const net::ResponseValidators& a) override {
    out->resumedFrom = resumedFrom;
    out->total = total;
    out->etag = a.etag;
    out->lastModified = a.lastModified;
  }
};

// Runs one attempt on the chosen path with the same If-Range value. WinINet gets it widened from
// UTF-8. libcurl reports through a lambda and gets no progress sink.
Outcome download(bool wininet, const std::string& path, const std::wstring& file, const std::string& ifRange) {
  Outcome out;
  if (wininet) {
    utility::CHttpDownloader http;
    StartRecorder recorder(&out);
    http.setIfRange(common::fromUtf8(ifRange));
    out.ok = http.download2file(simclient::url(path), file, &recorder, true);
  } else {
    VTCurlDownloader curl;
    curl.setIfRange(ifRange);
    curl.setOnStarted([&out](int64_t resumedFrom, int64_t total, const net::ResponseValidators& a) {
      out.resumedFrom = resumedFrom;
      out.total = total;
      out.etag = a.etag;
      out.lastModified = a.lastModified;
    });
    out.ok = curl.downloadFile(common::toAnsi(file), common::toAnsi(simclient::url(path)), nullptr);
  }
  return out;
}

// The parameter true selects WinINet and false selects libcurl. SetUp skips without a simulator
// and clears knobs and the request log before each test.
class ResumeTransfer : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
  }
  TempDir dir;
};

// The validators of a first, whole download are what a later run sends back.
TEST_P(ResumeTransfer, ValidatorsOfTheAnswerAreCaptured) {
  // No date knob is set, yet the expected Last-Modified is the same date the "same date, no ETag"
  // case sends back as If-Range.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/r.exe":{"size":600000,"etag":"\"v1\""}}})"));
  Outcome out = download(GetParam(), "/pkg/r.exe", dir.file(L"r.tmp"), "");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(0, out.resumedFrom);
  EXPECT_EQ(static_cast<int64_t>(kSize), out.total);
  EXPECT_EQ("\"v1\"", out.etag);
  EXPECT_EQ("Sat, 12 Dec 2026 10:00:00 GMT", out.lastModified);
  // An empty If-Range sends no Range, so the first request asks for the whole file.
  EXPECT_TRUE(simclient::requests("/pkg/r.exe").at(0).range.empty());
}

TEST_P(ResumeTransfer, PartialFileIsContinuedOnlyWhileTheDocumentIsUnchanged) {
  const bool wininet = GetParam();
  const std::string expected = simclient::content(kSize, 0);
  struct Case {
    const char* what;
    const char* knobs;
    std::string partial;
    const char* ifRange;
    bool ok;                // this attempt's result
    int64_t resumedFrom;    // what the answer continued
    bool wholeFileAfter;    // else the file was emptied for a start from zero
  } cases[] = {
      {"same ETag: the rest only", R"({"size":600000,"etag":"\"v1\""})", expected.substr(0, kPartial), "\"v1\"",
       true, static_cast<int64_t>(kPartial), true},
      {"same date, no ETag", R"({"size":600000,"etag":"none"})", expected.substr(0, kPartial),
       "Sat, 12 Dec 2026 10:00:00 GMT", true, static_cast<int64_t>(kPartial), true},
      {"changed ETag: whole file from zero", R"({"size":600000,"etag":"\"v2\""})",
       simclient::content(kPartial, 7), "\"v1\"", true, 0, true},
      // WinINet ends the attempt with an emptied file (the next attempt starts from zero); libcurl
      // starts again within the same call.
      {"range from the wrong start", R"({"size":600000,"etag":"\"v1\"","range_start_shift":1000})",
       expected.substr(0, kPartial), "\"v1\"", !wininet, wininet ? -1 : 0, !wininet},
  };
  // The reset comes before each configure, so reqs[0] is this case's first request and no knobs
  // carry over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(simclient::reset());
    ASSERT_TRUE(simclient::configure(std::string(R"({"paths":{"/pkg/r.exe":)") + c.knobs + "}}"));
    const std::wstring file = dir.file(L"r.tmp");
    // In the changed-ETag case the partial file holds seed-7 bytes that differ from the expected
    // content. Appending the rest to it would fail the comparison, so only a restart from zero
    // passes.
    ASSERT_TRUE(writeFileBytes(file, c.partial));
    Outcome out = download(wininet, "/pkg/r.exe", file, c.ifRange);
    EXPECT_EQ(c.ok, out.ok);
    EXPECT_EQ(c.resumedFrom, out.resumedFrom);
    const std::string after = readFileBytes(file);
    if (c.wholeFileAfter)
      EXPECT_TRUE(after == expected) << "file of " << after.size() << " bytes";
    else
      EXPECT_TRUE(after.empty()) << "file of " << after.size() << " bytes";
    auto reqs = simclient::requests("/pkg/r.exe");
    ASSERT_FALSE(reqs.empty());
    // Only the first request is checked: the Range always starts at the partial file's length.
    // libcurl's restart in the wrong-start case is a later request.
    EXPECT_EQ("bytes=250000-", reqs[0].range);
    EXPECT_EQ(c.ifRange, reqs[0].ifRange);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ResumeTransfer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WinINet" : "libcurl"; });

}  // namespace
