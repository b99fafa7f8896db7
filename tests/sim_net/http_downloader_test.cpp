// WinINet downloads against the vendor simulator: memory answers, resumed files, a server that ignores
// the range, a dropped connection, error statuses and a reset from another thread.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <thread>

#include "net/http_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;
using utility::CHttpDownloader;

namespace {

class HttpDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
  }
  TempDir dir;
};

// Records the first and last progress values and counts the calls; returning true lets the
// transfer go on.
struct RecordingProgress : CHttpDownloader::IHttpDownloadSink {
  int64_t firstReceived = -1, lastReceived = -1, lastTotal = -1;
  int calls = 0;
  bool onHttpDownloadProgress(const char*, unsigned, int64_t received, int64_t total) override {
    if (calls++ == 0) firstReceived = received;
    lastReceived = received;
    lastTotal = total;
    return true;
  }
};

TEST_F(HttpDownloaderTest, MemoryAcceptsOnly2xxAndSendsDefaultHeaders) {
  CHttpDownloader http;
  std::string out;
  // The memory download succeeds on the simulator's JSON answer, which starts with '{'.
  ASSERT_TRUE(http.download2memory(out, simclient::url("/player_files/en/corvane")));
  EXPECT_EQ('{', out.front());
  auto reqs = simclient::requests("/player_files/en/corvane");
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ("application/x-www-form-urlencoded", reqs[0].contentType);
  // A find result of 0 means the User-Agent starts with this prefix.
  EXPECT_EQ(0u, reqs[0].userAgent.find("Mozilla/5.0 (Windows NT 6.1)"));

  ASSERT_TRUE(simclient::configure(R"({"paths":{"/gone":{"status":404}}})"));
  std::string none;
  // A 404 answer makes download2memory return false and leaves the output string empty.
  EXPECT_FALSE(http.download2memory(none, simclient::url("/gone")));
  EXPECT_TRUE(none.empty());

  // The header set here replaces the default User-Agent for the later requests of this same
  // downloader.
  http.setHeader(L"User-Agent", L"custom");
  ASSERT_TRUE(http.download2memory(out, simclient::url("/player_files/en/corvaneex")));
  EXPECT_EQ("custom", simclient::requests("/player_files/en/corvaneex").at(0).userAgent);
}

TEST_F(HttpDownloaderTest, ResumedFileGetsTheRangeAndWholeFileProgress) {
  const size_t size = 600000;
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/w.exe":{"size":600000}}})"));
  const std::string expected = simclient::content(size, 0);
  ASSERT_TRUE(writeFileBytes(dir.file(L"w.tmp"), expected.substr(0, 250000)));

  CHttpDownloader http;
  RecordingProgress progress;
  int stage = 0, code = 0;
  // With resume set to true, the 250000 bytes already in w.tmp are kept and only the rest of the
  // 600000 bytes is requested.
  ASSERT_TRUE(http.download2file(simclient::url("/pkg/w.exe"), dir.file(L"w.tmp"), &progress, true, stage, code));
  EXPECT_TRUE(readFileBytes(dir.file(L"w.tmp")) == expected);
  // Stage also ends at 9999 after the dropped connection below, so stage alone does not tell
  // success from a late failure.
  EXPECT_EQ(9999, stage);
  EXPECT_EQ("bytes=250000-", simclient::requests("/pkg/w.exe").at(0).range);
  // Progress counts bytes of the whole file: the first report already includes the kept 250000
  // bytes.
  EXPECT_GT(progress.firstReceived, 250000);
  EXPECT_EQ(static_cast<int64_t>(size), progress.lastReceived);
  EXPECT_EQ(static_cast<int64_t>(size), progress.lastTotal);

  // The next download into an empty file must not carry the old range.
  ASSERT_TRUE(writeFileBytes(dir.file(L"empty.tmp"), ""));
  // This overload takes no stage or code.
  ASSERT_TRUE(http.download2file(simclient::url("/pkg/w.exe"), dir.file(L"empty.tmp"), nullptr, true));
  EXPECT_EQ("", simclient::requests("/pkg/w.exe").at(1).range);
  EXPECT_EQ(size, readFileBytes(dir.file(L"empty.tmp")).size());
}

// The simulator's generated content: byte i is (i % 251 + seed) % 256.
std::string patternAt(int64_t offset, size_t size) {
  std::string out(size, '\0');
  // Matches the simulator's content for seed 0 at any offset; for example, offset 250 with i = 1
  // gives 251 % 251 = 0.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((offset + static_cast<int64_t>(i)) % 251);
  return out;
}

// A partial file of `size` bytes that takes no disk space.
bool makeSparseFile(const std::wstring& path, int64_t size) {
  // CREATE_ALWAYS truncates any earlier file, and setting the end of file gives it its length
  // without writing any bytes.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD ignored = 0;
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  return ok;
}

// Disk space the file takes (its allocation, not its length).
int64_t allocatedSize(const std::wstring& path) {
  // Returns -1 if the file cannot be opened or queried.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  FILE_STANDARD_INFO info = {};
  bool ok = GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) != FALSE;
  CloseHandle(h);
  return ok ? info.AllocationSize.QuadPart : -1;
}

// Returns fewer bytes after a short read, and an empty string if opening, seeking or reading
// fails; either way the comparison with patternAt then fails.
std::string readAt(const std::wstring& path, int64_t offset, size_t size) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out(size, '\0');
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD got = 0;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !ReadFile(h, &out[0], static_cast<DWORD>(size), &got, nullptr))
    got = 0;
  CloseHandle(h);
  out.resize(got);
  return out;
}

// Resuming past 2 GiB (negative in 32 bits) and past 4 GiB (0 in 32 bits): the partial file is continued
// at its end, only the tail travels, and the file stays sparse.
TEST_F(HttpDownloaderTest, ResumesPartialFilesBeyondTwoAndFourGiB) {
  const size_t kTail = 1 << 20;
  // The partial files are 3 GiB = 3221225472 bytes and 4 GiB = 4294967296 bytes.
  for (int64_t partial : {int64_t{3} << 30, int64_t{4} << 30}) {
    const int64_t size = partial + static_cast<int64_t>(kTail);
    // "reset" clears the previous pass's requests, so at(0) below is always this pass's own
    // request.
    ASSERT_TRUE(simclient::configure(R"({"reset":true,"paths":{"/pkg/big.exe":{"size":)" + std::to_string(size) +
                                     "}}}"));
    const std::wstring path = dir.file(L"big.tmp");
    ASSERT_TRUE(makeSparseFile(path, partial));

    CHttpDownloader http;
    RecordingProgress progress;
    int stage = 0, code = 0;
    EXPECT_TRUE(http.download2file(simclient::url("/pkg/big.exe"), path, &progress, true, stage, code)) << partial;
    EXPECT_EQ("bytes=" + std::to_string(partial) + "-", simclient::requests("/pkg/big.exe").at(0).range);
    int64_t onDisk = 0;
    EXPECT_TRUE(utility::ufile::getFileSize(path, onDisk));
    EXPECT_EQ(size, onDisk) << partial;
    EXPECT_TRUE(readAt(path, partial, kTail) == patternAt(partial, kTail)) << "tail not at its offset " << partial;
    EXPECT_EQ(size, progress.lastReceived);
    EXPECT_EQ(size, progress.lastTotal);
    // Only the 1 MiB tail was written, so an allocation of 64 MiB or more means the sparse part
    // was filled in.
    EXPECT_LT(allocatedSize(path), int64_t{64} << 20) << "the partial file was filled in";
    DeleteFileW(path.c_str());
  }
}

// A whole package over 4 GiB announces its length in more than 32 bits.
TEST_F(HttpDownloaderTest, LengthOver4GiBReachesTheProgress) {
  // The size is 4294967296 + 12345 = 4294979641 bytes; cut to 32 bits it would read as 12345.
  const int64_t size = (int64_t{4} << 30) + 12345;
  // The connection ends after the first MiB: only the announced length matters here.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/huge.exe":{"drop_after":1048576,"size":)" +
                                   std::to_string(size) + "}}}"));
  // Returning false from the first progress call stops the transfer, so download2file fails, but
  // the announced total is already recorded.
  struct StopAtOnce : CHttpDownloader::IHttpDownloadSink {
    int64_t total = -1;
    bool onHttpDownloadProgress(const char*, unsigned, int64_t, int64_t t) override {
      total = t;
      return false;
    }
  } progress;
  CHttpDownloader http;
  EXPECT_FALSE(http.download2file(simclient::url("/pkg/huge.exe"), dir.file(L"huge.tmp"), &progress, false));
  EXPECT_EQ(size, progress.total);
}

// The sink gets the answer in blocks of up to 1 MiB (each read call costs more than its bytes), yet a
// slow answer still reaches it piece by piece, so progress and stop requests keep working.
TEST_F(HttpDownloaderTest, AnswerArrivesInLargeBlocksAndASlowOneStillFlows) {
  // 8388608 bytes is 8 MiB; the trickle path sends 200000 bytes at 100000 bytes/s, which takes
  // about 2 s.
  ASSERT_TRUE(simclient::configure(
      R"({"paths":{"/pkg/big.exe":{"size":8388608},"/pkg/trickle.exe":{"size":200000,"rate":100000}}})"));
  CHttpDownloader http;
  RecordingProgress fast;
  ASSERT_TRUE(http.download2file(simclient::url("/pkg/big.exe"), dir.file(L"big.tmp"), &fast, false));
  EXPECT_TRUE(readFileBytes(dir.file(L"big.tmp")) == simclient::content(8388608, 0));
  EXPECT_LE(fast.calls, 16) << "8 MiB should arrive in about eight blocks";

  RecordingProgress slow;
  ASSERT_TRUE(http.download2file(simclient::url("/pkg/trickle.exe"), dir.file(L"trickle.tmp"), &slow, false));
  EXPECT_TRUE(readFileBytes(dir.file(L"trickle.tmp")) == simclient::content(200000, 0));
  EXPECT_GE(slow.calls, 4) << "two seconds of trickle must not wait for a full block";
  EXPECT_LT(slow.firstReceived, 200000);
}

TEST_F(HttpDownloaderTest, ServerIgnoringRangeRestartsTheFile) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/n.exe":{"size":200000,"range":"ignore"}}})"));
  // The 5000 'X' bytes must be replaced, because the simulator answers the range request with the
  // whole body.
  ASSERT_TRUE(writeFileBytes(dir.file(L"n.tmp"), std::string(5000, 'X')));
  CHttpDownloader http;
  ASSERT_TRUE(http.download2file(simclient::url("/pkg/n.exe"), dir.file(L"n.tmp"), nullptr, true));
  EXPECT_TRUE(readFileBytes(dir.file(L"n.tmp")) == simclient::content(200000, 0));
}

TEST_F(HttpDownloaderTest, DroppedConnectionFailsAndKeepsThePart) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":500000,"drop_after":100000}}})"));
  CHttpDownloader http;
  int stage = 0, code = 0;
  // The connection drops after 100000 bytes: the call fails, stage is 9999, code is 0, and the
  // part already received stays on disk.
  EXPECT_FALSE(http.download2file(simclient::url("/pkg/d.exe"), dir.file(L"d.tmp"), nullptr, false, stage, code));
  EXPECT_EQ(9999, stage);
  EXPECT_EQ(0, code);
  EXPECT_TRUE(readFileBytes(dir.file(L"d.tmp")) == simclient::content(100000, 0));
}

TEST_F(HttpDownloaderTest, ErrorStatusAndUnreachableHostAreClassified) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/x.exe":{"status":404}}})"));
  ASSERT_TRUE(writeFileBytes(dir.file(L"x.tmp"), "keep"));
  CHttpDownloader http;
  int stage = 0, code = 0;
  // On a 404 answer, stage is -1 and code carries the status; the existing file is left untouched
  // even though resume is on.
  EXPECT_FALSE(http.download2file(simclient::url("/pkg/x.exe"), dir.file(L"x.tmp"), nullptr, true, stage, code));
  EXPECT_EQ(-1, stage);
  EXPECT_EQ(404, code);
  EXPECT_EQ("keep", readFileBytes(dir.file(L"x.tmp")));

  EXPECT_FALSE(http.download2file(L"http://127.0.0.1:1/x.exe", dir.file(L"y.tmp"), nullptr, false, stage, code));
  EXPECT_EQ(6, stage);  // WinINet connects lazily: the refusal shows when the request is sent
  // A string that does not parse as a URL fails at stage 1.
  EXPECT_FALSE(http.download2file(L"not a url", dir.file(L"y.tmp"), nullptr, false, stage, code));
  EXPECT_EQ(1, stage);
}

TEST_F(HttpDownloaderTest, ResetFromAnotherThreadEndsASlowTransferQuickly) {
  // 20000000 bytes at 100000 bytes/s would take about 200 s, so the transfer is still running when
  // reset is called after 800 ms.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/slow.exe":{"size":20000000,"rate":100000}}})"));
  CHttpDownloader http;
  std::atomic<bool> done{false};
  std::atomic<DWORD> endTick{0};
  bool result = true;
  std::thread worker([&] {
    result = http.download2file(simclient::url("/pkg/slow.exe"), dir.file(L"s.tmp"), nullptr, false);
    endTick = GetTickCount();
    done = true;
  });
  Sleep(800);
  DWORD resetTick = GetTickCount();
  http.reset();
  // Polls in 10 ms steps, 300 of them, for about 3 s; finished is read before join, so join cannot
  // hide a transfer that ended late.
  for (int i = 0; i < 300 && !done; ++i) Sleep(10);
  bool finished = done;
  worker.join();
  EXPECT_TRUE(finished) << "the transfer did not end within 3 s of reset";
  EXPECT_FALSE(result);
  // endTick is set just before done, so it is valid whenever finished is true.
  EXPECT_LT(endTick - resetTick, 3000u);
  int64_t kept = static_cast<int64_t>(readFileBytes(dir.file(L"s.tmp")).size());
  // The file keeps what arrived before the reset: more than nothing, and less than the whole body.
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 20000000);
}

}  // namespace

namespace {

// A server that never answers ends the request at the header time-out (about 30 s) instead of
// holding the worker for ever; under Wine a reset does not interrupt this wait.
TEST_F(HttpDownloaderTest, StalledServerEndsAtTheHeaderTimeout) {
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/stall.exe":{"size":1000,"delay":120}}})"));
  CHttpDownloader http;
  DWORD start = GetTickCount();
  int stage = 0, code = 0;
  // The stalled request fails at stage 6, the same stage as the refused connection above.
  EXPECT_FALSE(http.download2file(simclient::url("/pkg/stall.exe"), dir.file(L"t.tmp"), nullptr, false, stage, code));
  DWORD waited = GetTickCount() - start;
  EXPECT_EQ(6, stage);
  // The 25–40 s window brackets the roughly 30 s header time-out.
  EXPECT_GE(waited, 25000u);
  EXPECT_LT(waited, 40000u);
}

}  // namespace
