// The package's MD5 and protected copy made while it downloads, on both HTTP paths: a fresh download, a
// resume at odd offsets (the kept part hashed and copied once, through the download's own handle), an
// answer that ignores the range (the digest starts again from zero), a range from the wrong start, and
// a copy that stops (the transfer fails, the file stays resumable). Each digest must equal the MD5 of
// the whole file, and the copy must hold exactly its bytes.
#include <gtest/gtest.h>

#include "common/md5.h"
#include "common/text.h"
#include "model/package_copy.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/test_support.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

const size_t kSize = 3000000;  // more than the 1 MiB blocks the kept part is read in

bool download(bool wininet, const std::wstring& file, net::IFileTap* tap) {
  const std::string path = "/pkg/d.exe";
  if (wininet) {
    utility::CHttpDownloader http;
    http.setFileTap(tap);
    return http.download2file(simclient::url(path), file, nullptr, true);
  }
  VTCurlDownloader curl;
  curl.setFileTap(tap);
  return curl.downloadFile(common::toAnsi(file), simclient::urlA(path), nullptr);
}

class PackageDigest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
  }
  // The copy handed over must be the whole document, byte for byte.
  void expectWholeCopy(PackageCopy& copy, const std::wstring& file) {
    const std::string whole = simclient::content(kSize, 0);
    EXPECT_EQ(common::md5Hex(whole), copy.md5Hex());
    EXPECT_EQ(static_cast<int64_t>(kSize), copy.size());
    EXPECT_TRUE(readFileBytes(file) == whole) << "the download's own file changed";
    std::unique_ptr<PackageToRun> package = copy.finish(static_cast<int64_t>(kSize));
    ASSERT_TRUE(package != nullptr);
    EXPECT_TRUE(readFileBytes(package->path()) == whole) << "copy of " << readFileBytes(package->path()).size();
  }
  TempDir dir;
};

TEST_P(PackageDigest, FreshAndResumedAtOddOffsetsMatchTheWholeFile) {
  const bool wininet = GetParam();
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"etag":"\"v1\""}}})"));
  const std::string whole = simclient::content(kSize, 0);
  for (size_t kept : {size_t(0), size_t(1), size_t(65537), size_t(1234567), kSize - 1}) {
    SCOPED_TRACE(kept);
    const std::wstring file = dir.file(L"d" + std::to_wstring(kept) + L".exe");
    if (kept) {
      ASSERT_TRUE(writeFileBytes(file, whole.substr(0, kept)));
    }
    PackageCopy copy(L"Veltro.exe");
    ASSERT_TRUE(download(wininet, file, &copy));
    expectWholeCopy(copy, file);
  }
}

TEST_P(PackageDigest, WholeAnswerToARangeRequestStartsTheDigestAgain) {
  // The partial file is not even the document's start: a digest that kept it would be wrong.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"range":"ignore"}}})"));
  const std::wstring file = dir.file(L"d.exe");
  ASSERT_TRUE(writeFileBytes(file, simclient::content(777777, 9)));
  PackageCopy copy(L"Veltro.exe");
  ASSERT_TRUE(download(GetParam(), file, &copy));
  EXPECT_EQ("bytes=777777-", simclient::requests("/pkg/d.exe").at(0).range);
  expectWholeCopy(copy, file);
}

TEST_P(PackageDigest, RangeFromTheWrongStartNeverReachesTheDigest) {
  const bool wininet = GetParam();
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"range_start_shift":1000}}})"));
  const std::wstring file = dir.file(L"d.exe");
  ASSERT_TRUE(writeFileBytes(file, simclient::content(kSize, 0).substr(0, 400001)));
  PackageCopy copy(L"Veltro.exe");
  // WinINet ends this attempt with an emptied file and the next one starts from zero; libcurl starts
  // again within the same call.
  EXPECT_EQ(!wininet, download(wininet, file, &copy));
  if (wininet) {
    EXPECT_TRUE(download(wininet, file, &copy));
  }
  expectWholeCopy(copy, file);
}

// A tap that refuses after some blocks, as the copy does when its disk is full.
struct StoppingTap : net::IFileTap {
  int64_t seen = 0;
  bool begin(HANDLE, int64_t kept) override {
    seen = kept;
    return true;
  }
  bool append(const char*, size_t size) override {
    seen += static_cast<int64_t>(size);
    return seen < 1000000;
  }
};

TEST_P(PackageDigest, CopyThatStopsFailsTheTransferAndTheFileStaysResumable) {
  const bool wininet = GetParam();
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"etag":"\"v1\""}}})"));
  const std::wstring file = dir.file(L"d.exe");
  StoppingTap stopping;
  EXPECT_FALSE(download(wininet, file, &stopping));
  const std::string part = readFileBytes(file);
  EXPECT_GE(part.size(), 1000000u);
  EXPECT_LT(part.size(), kSize);
  EXPECT_TRUE(part == simclient::content(kSize, 0).substr(0, part.size()));
  // A later attempt continues the file, and its copy still comes out whole.
  PackageCopy copy(L"Veltro.exe");
  ASSERT_TRUE(download(wininet, file, &copy));
  EXPECT_EQ("bytes=" + std::to_string(part.size()) + "-", simclient::requests("/pkg/d.exe").at(1).range);
  expectWholeCopy(copy, file);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PackageDigest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WinINet" : "libcurl"; });

}  // namespace
