// A download in pieces against the simulator, on both transports: several connections when each is
// limited, the bytes and their hash right whatever order the pieces came in; a server that ignores
// ranges on a later piece, changes its validator or cuts a piece short ends the parallel mode (one
// connection goes on), a stalled connection is given up and its piece taken by another; a restart
// keeps pieces finished out of order; a stop at any moment ends every connection at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "common/md5.h"
#include "net/piece_download.h"
#include "net/rate_share.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/test_support.h"
#include "utility/runable_thread.h"

using testing_support::readFileBytes;
using testing_support::TempDir;

namespace {

const int64_t kPiece = 256 * 1024;
const size_t kSize = 8 * 1048576;
const char kPath[] = "/pkg/pieces.exe";

// The file with its hash (MD5), shown the bytes in order.
struct HashedFile : net::HandlePieceFile {
  explicit HashedFile(HANDLE file) : HandlePieceFile(file) {}
  common::Md5 md5;
  int64_t hashed = 0;
  int starts = 0;
  bool hashes() const override { return true; }
  bool hashFrom(int64_t kept) override {
    md5 = common::Md5();
    hashed = 0;
    ++starts;
    std::string buffer(65536, '\0');
    while (hashed < kept) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(kept - hashed, 65536));
      if (!readAt(hashed, &buffer[0], n)) return false;
      md5.update(buffer.data(), n);
      hashed += static_cast<int64_t>(n);
    }
    return true;
  }
  bool hashNext(const char* data, size_t n) override {
    md5.update(data, n);
    hashed += static_cast<int64_t>(n);
    return true;
  }
};

struct Recorder : net::IPieceDownloadObserver {
  int started = 0;
  int64_t resumedFrom = -1;
  int64_t progress = -1;
  bool monotone = true;
  std::vector<net::ByteRange> written;
  void onStarted(int64_t from, const std::vector<net::ByteRange>&, int64_t, const net::ResponseValidators&) override {
    ++started;
    resumedFrom = from;
  }
  void onWritten(const std::vector<net::ByteRange>& ranges, bool) override { written = ranges; }
  void onProgress(int64_t bytes, int64_t) override {
    if (bytes < progress) monotone = false;
    progress = bytes;
  }
};

struct PieceRun {
  net::PieceDownloadResult result;
  std::string md5;  // of what the file's hash was shown
  int hashStarts = 0;
  Recorder seen;
  std::string file;
};

class OpenFile {
 public:
  explicit OpenFile(const std::wstring& path)
      : h_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OpenFile() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

net::PieceDownloadRequest requestFor(bool wininet) {
  net::PieceDownloadRequest r;
  r.transport = wininet ? net::Transport::kWinInet : net::Transport::kLibcurl;
  r.url = simclient::url(kPath);
  r.pieceSize = kPiece;
  if (!wininet) r.rateCap = 20971520;
  return r;
}

void download(const net::PieceDownloadRequest& request, const std::wstring& path, PieceRun& run) {
  {
    OpenFile file(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file.get());
    HashedFile hashed(file.get());
    run.result = net::downloadInPieces(request, hashed, &run.seen);
    run.md5 = hashed.md5.hexDigest();
    run.hashStarts = hashed.starts;
  }
  run.file = readFileBytes(path);
}

bool configure(const std::string& knobs) {
  return simclient::reset() && simclient::configure(std::string(R"({"paths":{")") + kPath + R"(":)" + knobs + "}}");
}

class PieceDownload : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
  }
  TempDir dir;
};

// Each connection limited to 1 MiB/s: connections are added while the total grows; the file and the
// hash are the document's, progress never goes back, and every piece request starts a piece.
TEST_P(PieceDownload, PerConnectionLimitBringsMoreConnectionsAndTheBytesAndHashAreRight) {
  ASSERT_TRUE(configure(R"({"size":8388608,"rate":1048576})"));
  const std::string expected = simclient::content(kSize, 0);
  PieceRun run;
  download(requestFor(GetParam()), dir.file(L"p.bin"), run);
  EXPECT_TRUE(run.result.ok);
  EXPECT_FALSE(run.result.fellBack);
  EXPECT_GE(run.result.mostConnections, 2);
  std::printf("[ figure ] %d connections at most\n", run.result.mostConnections);
  EXPECT_TRUE(run.file == expected) << "file of " << run.file.size() << " bytes";
  EXPECT_EQ(common::md5Hex(expected), run.md5);
  EXPECT_EQ(1, run.hashStarts);
  EXPECT_TRUE(run.seen.monotone);
  EXPECT_EQ(static_cast<int64_t>(kSize), run.seen.progress);
  EXPECT_EQ(1, run.seen.started);
  const std::vector<net::ByteRange> whole = {{0, static_cast<int64_t>(kSize)}};
  EXPECT_EQ(whole, run.result.written);
  const auto requests = simclient::requests(kPath);
  ASSERT_GE(requests.size(), 2u);
  EXPECT_TRUE(requests[0].range.empty());
  for (size_t i = 1; i < requests.size(); ++i) {
    const long long from = std::stoll(requests[i].range.substr(6));
    EXPECT_EQ(0, from % kPiece) << requests[i].range;
    EXPECT_FALSE(requests[i].ifRange.empty());
  }
}

// A fault on the second request (the first piece of the second connection) ends the parallel mode:
// one connection goes on from the contiguous point and the download still brings the document.
TEST_P(PieceDownload, AnAnswerThatBreaksTheRulesEndsTheParallelModeNotTheDownload) {
  const struct {
    const char* what;
    const char* fault;
  } cases[] = {
      {"a later piece answered whole (ranges ignored)", R"({"range":"ignore"})"},
      {"a later piece of a changed document", R"({"if_range":"ignore","etag":"\"another\""})"},
      {"a piece cut short", R"({"drop_after":100000})"},
  };
  const std::string expected = simclient::content(kSize / 2, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(configure(std::string(R"({"size":4194304,"rate":1048576,"sequence":[{},)") + c.fault + "]}"));
    PieceRun run;
    download(requestFor(GetParam()), dir.file(L"p.bin"), run);
    EXPECT_TRUE(run.result.ok);
    EXPECT_TRUE(run.result.fellBack);
    EXPECT_TRUE(run.file == expected) << "file of " << run.file.size() << " bytes";
    EXPECT_EQ(common::md5Hex(expected), run.md5);
    EXPECT_TRUE(run.seen.monotone);
    // After the fault: one request from the contiguous point, with the document's validator.
    const auto requests = simclient::requests(kPath);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_FALSE(requests.back().range.empty());
    EXPECT_FALSE(requests.back().ifRange.empty());
  }
}

// A server's claimed length sizes nothing: an answer that says an exabyte follows (and then sends 4 MiB
// and hangs up) is fetched as one stream and fails, on either transport. The table of pieces for that
// claim would have needed terabytes; on libcurl its failed allocation unwound through libcurl's C
// frames and ended the process.
TEST_P(PieceDownload, AClaimedLengthBeyondAnyPackageSizesNothing) {
  ASSERT_TRUE(configure(R"({"size":4194304,"claimed_length":1000000000000000000})"));
  PieceRun run;
  download(requestFor(GetParam()), dir.file(L"p.bin"), run);
  EXPECT_FALSE(run.result.ok);
  EXPECT_FALSE(run.result.stopped);
  EXPECT_EQ(1000000000000000000LL, run.result.total);
  EXPECT_LE(run.file.size(), 4194304u);
  EXPECT_TRUE(run.file == simclient::content(run.file.size(), 0)) << "file of " << run.file.size() << " bytes";
  EXPECT_EQ(1u, simclient::requests(kPath).size());
}

// Every connection of a download in pieces is verified: over TLS with the test authority's certificate
// the pieces come over several libcurl connections, and over one WinINet connection (WinINet may report
// one certificate for all of a server's connections); with a certificate for another name nothing is
// kept. A server of its own: WinINet believes only the first answer of a server it met before.
TEST_P(PieceDownload, EveryConnectionOverTlsIsVerified) {
  const int good = simclient::newHttpsPort("good");
  const int wrongName = simclient::httpsPort("wrong_name");
  if (good <= 0 || wrongName <= 0) GTEST_SKIP() << "simulator without the test certificate authority's ports";
  ASSERT_TRUE(configure(R"({"size":8388608,"rate":1048576})"));
  net::PieceDownloadRequest request = requestFor(GetParam());
  request.url = L"https://127.0.0.1:" + std::to_wstring(good) + L"/pkg/pieces.exe";
  PieceRun run;
  download(request, dir.file(L"tls.bin"), run);
  EXPECT_TRUE(run.result.ok);
  if (GetParam())
    EXPECT_EQ(1, run.result.mostConnections);
  else
    EXPECT_GE(run.result.mostConnections, 2);
  EXPECT_TRUE(run.file == simclient::content(kSize, 0)) << "file of " << run.file.size() << " bytes";
  ASSERT_TRUE(configure(R"({"size":8388608})"));
  request.url = L"https://127.0.0.1:" + std::to_wstring(wrongName) + L"/pkg/pieces.exe";
  PieceRun refused;
  download(request, dir.file(L"refused.bin"), refused);
  EXPECT_FALSE(refused.result.ok);
  EXPECT_TRUE(refused.file.empty()) << refused.file.size() << " bytes kept";
  EXPECT_TRUE(simclient::requests(kPath).empty()) << "a request went out on a refused connection";
  if (!GetParam()) return;
  // WinINet over TLS is one connection, not a parallel mode of one: an answer cut short is a lost
  // connection, not a broken rule that starts the download again from its contiguous point.
  const int another = simclient::newHttpsPort("good");
  ASSERT_GT(another, 0);
  ASSERT_TRUE(configure(R"({"size":8388608,"drop_after":100000})"));
  request.url = L"https://127.0.0.1:" + std::to_wstring(another) + L"/pkg/pieces.exe";
  PieceRun cut;
  download(request, dir.file(L"cut.bin"), cut);
  EXPECT_FALSE(cut.result.fellBack);
  EXPECT_EQ(1, cut.result.mostConnections);
  EXPECT_TRUE(cut.file == simclient::content(cut.file.size(), 0)) << "file of " << cut.file.size() << " bytes";
}

// A restart with pieces finished out of order: the first request starts where the contiguous part
// ends, pieces already there are never asked for again, and the hash covers them all.
TEST_P(PieceDownload, ARestartKeepsPiecesFinishedOutOfOrder) {
  ASSERT_TRUE(configure(R"({"size":8388608,"etag":"\"v1\""})"));
  const std::string expected = simclient::content(kSize, 0);
  const int64_t mib = 1048576;
  // What an earlier run left: the first MiB and MiB 3 to 5; between them nothing of the document.
  std::string left = expected.substr(0, 5 * mib);
  std::fill(left.begin() + mib, left.begin() + 3 * mib, '\0');
  ASSERT_TRUE(testing_support::writeFileBytes(dir.file(L"p.bin"), left));
  net::PieceDownloadRequest request = requestFor(GetParam());
  request.written = {{0, mib}, {3 * mib, 5 * mib}};
  request.ifRange = "\"v1\"";
  PieceRun run;
  download(request, dir.file(L"p.bin"), run);
  EXPECT_TRUE(run.result.ok);
  EXPECT_TRUE(run.file == expected) << "file of " << run.file.size() << " bytes";
  EXPECT_EQ(common::md5Hex(expected), run.md5);
  EXPECT_EQ(mib, run.seen.resumedFrom);
  const auto requests = simclient::requests(kPath);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("bytes=1048576-", requests[0].range);
  EXPECT_EQ("\"v1\"", requests[0].ifRange);
  for (const auto& r : requests) {
    const long long from = std::stoll(r.range.substr(6));
    EXPECT_FALSE(from >= 3 * mib && from < 5 * mib) << "a kept piece asked again: " << r.range;
  }
}

// A connection that goes silent is given up as a single download's would be (after the receive
// time-out); its piece is taken by another connection and the download completes.
TEST_P(PieceDownload, AStalledConnectionIsGivenUpAndItsPieceTakenByAnother) {
  ASSERT_TRUE(configure(R"({"size":8388608,"rate":1048576,"sequence":[{},{"stall_after":100000,"stall_hold":60}]})"));
  const std::string expected = simclient::content(kSize, 0);
  PieceRun run;
  const DWORD begin = GetTickCount();
  download(requestFor(GetParam()), dir.file(L"p.bin"), run);
  std::printf("[ figure ] download with a stalled connection: %lu ms\n", GetTickCount() - begin);
  EXPECT_TRUE(run.result.ok);
  EXPECT_FALSE(run.result.fellBack);
  EXPECT_TRUE(run.file == expected) << "file of " << run.file.size() << " bytes";
  EXPECT_EQ(common::md5Hex(expected), run.md5);
  const auto requests = simclient::requests(kPath);
  ASSERT_GE(requests.size(), 3u);
  // The stalled piece was asked for again, from where its written bytes stopped (at most the 100000
  // sent before the silence: a transport may drop what it had not handed on yet).
  const long long stalledFrom = std::stoll(requests[1].range.substr(6));
  bool retaken = false;
  for (size_t i = 2; i < requests.size(); ++i) {
    const long long from = std::stoll(requests[i].range.substr(6));
    retaken = retaken || (from >= stalledFrom && from <= stalledFrom + 100000);
  }
  EXPECT_TRUE(retaken);
}

// A stop request of the worker running the download ends every connection at any moment: while the
// first answer is awaited, while a connection is being added, while pieces flow, while one is stalled,
// while the last piece is awaited.
TEST_P(PieceDownload, AStopEndsEveryConnectionAtAnyMoment) {
  const struct {
    const char* what;
    const char* knobs;
    size_t requestsBeforeStop;
  } cases[] = {
      {"first answer awaited", R"({"size":8388608,"delay":20})", 1},
      {"a connection being added", R"({"size":8388608,"rate":1048576,"sequence":[{},{"delay":20}]})", 2},
      {"pieces flowing", R"({"size":8388608,"rate":1048576})", 3},
      {"a piece stalled", R"({"size":8388608,"rate":1048576,"sequence":[{},{"stall_after":100000,"stall_hold":20}]})",
       2},
      {"the last piece awaited", R"({"size":8388608,"rate":4194304,"stall_from":8126464,"stall_hold":20})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(configure(c.knobs));
    PieceRun run;
    std::atomic<bool> returned{false};
    RunableThread worker("piece-stop-test");
    const std::wstring path = dir.file(L"stop.bin");
    ASSERT_TRUE(worker.start([&](const utility::StopToken&) {
      download(requestFor(GetParam()), path, run);
      returned = true;
    }));
    const DWORD deadline = GetTickCount() + 15000;
    auto reached = [&c] {
      const auto requests = simclient::requests(kPath);
      if (c.requestsBeforeStop > 0) return requests.size() >= c.requestsBeforeStop;
      for (const auto& r : requests)  // the last piece asked for
        if (r.range.compare(0, 14, "bytes=8126464-") == 0) return true;
      return false;
    };
    while (!reached() && GetTickCount() < deadline) Sleep(50);
    Sleep(500);
    ASSERT_FALSE(returned) << "the download ended before the stop: the case tests nothing";
    const DWORD begin = GetTickCount();
    worker.requestStop();
    const bool joined = worker.stop(10000);
    const DWORD took = GetTickCount() - begin;
    std::printf("[ figure ] stop with \"%s\": %lu ms to the join\n", c.what, took);
    EXPECT_TRUE(joined && returned);
    EXPECT_LT(took, 3000u);
    EXPECT_TRUE(run.result.stopped);
    EXPECT_FALSE(run.result.ok);
    EXPECT_TRUE(run.seen.monotone);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PieceDownload, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WinINet" : "libcurl"; });

}  // namespace
