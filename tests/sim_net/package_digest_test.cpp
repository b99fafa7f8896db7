// The package file written by both HTTP paths, its MD5 streamed as it is written: a fresh download, a
// resume of an earlier run's part at odd offsets (the kept part hashed once, through the file's own
// handle), an answer that ignores the range (the file and its digest start again from zero), a range
// from the wrong start, and a file that fails (the transfer fails, the file stays resumable). Each
// digest must equal the MD5 of the whole document, and the file must hold exactly its bytes.
#include <gtest/gtest.h>

#include "common/md5.h"
#include "common/text.h"
#include "model/package_file.h"
#include "model/resume_state_io.h"
#include "net/curl_downloader.h"
#include "net/http_downloader.h"
#include "tests/sim_net/sim_client.h"
#include "tests/support/package_folders.h"
#include "tests/support/test_support.h"

using testing_support::readFileBytes;

namespace {

const size_t kSize = 3000000;  // more than the 1 MiB blocks the kept part is read in

bool download(bool wininet, net::IDownloadFile& file) {
  const std::string path = "/pkg/d.exe";
  if (wininet) {
    utility::CHttpDownloader http;
    int stage = 0, code = 0;
    return http.download2file(simclient::url(path), file, L"d.exe", nullptr, true, stage, code);
  }
  VTCurlDownloader curl;
  return curl.downloadFile(file, simclient::urlA(path), nullptr);
}

class PackageDigest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!simclient::available()) GTEST_SKIP() << "no simulator (VELTRO_SIM_PORT unset)";
    ASSERT_TRUE(simclient::reset());
  }
  // The file holds the whole document, byte for byte, and its digest is the document's.
  void expectWhole(PackageFile& file) {
    const std::string whole = simclient::content(kSize, 0);
    EXPECT_TRUE(file.digestCoversFile());
    EXPECT_EQ(common::md5Hex(whole), file.md5Hex());
    EXPECT_EQ(static_cast<int64_t>(kSize), file.size());
    EXPECT_TRUE(readFileBytes(file.path()) == whole) << readFileBytes(file.path()).size();
  }
  // A file holding `bytes`, as an earlier run left it (with its state, so that its folder stayed): this
  // run's writer has not hashed them.
  std::unique_ptr<PackageFile> leftByAnEarlierRun(const std::string& bytes) {
    std::wstring folder;
    {
      PackageFile earlier(L"Veltro.exe");
      int64_t held = 0;
      EXPECT_TRUE(earlier.open(held) && earlier.restart(0) && earlier.append(bytes.data(), bytes.size()));
      EXPECT_TRUE(testing_support::writeFileBytes(earlier.statePath(), "state"));
      folder = earlier.folder();
    }
    utility::ProtectedFolder left;
    left.adopt(folder);
    std::unique_ptr<PackageFile> file(new PackageFile(L"Veltro.exe"));
    EXPECT_TRUE(file->openIn(std::move(left)));
    DeleteFileW(file->statePath().c_str());
    return file;
  }
  testing_support::PrivatePackageParent packages;
};

TEST_P(PackageDigest, FreshAndResumedAtOddOffsetsMatchTheWholeFile) {
  const bool wininet = GetParam();
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"etag":"\"v1\""}}})"));
  const std::string whole = simclient::content(kSize, 0);
  for (size_t kept : {size_t(0), size_t(1), size_t(65537), size_t(1234567), kSize - 1}) {
    SCOPED_TRACE(kept);
    std::unique_ptr<PackageFile> file = leftByAnEarlierRun(whole.substr(0, kept));
    ASSERT_TRUE(download(wininet, *file));
    expectWhole(*file);
  }
}

TEST_P(PackageDigest, WholeAnswerToARangeRequestStartsTheFileAndTheDigestAgain) {
  // The partial file is not even the document's start: a digest that kept it would be wrong.
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"range":"ignore"}}})"));
  std::unique_ptr<PackageFile> file = leftByAnEarlierRun(simclient::content(777777, 9));
  ASSERT_TRUE(download(GetParam(), *file));
  EXPECT_EQ("bytes=777777-", simclient::requests("/pkg/d.exe").at(0).range);
  expectWhole(*file);
}

TEST_P(PackageDigest, RangeFromTheWrongStartNeverReachesTheFile) {
  const bool wininet = GetParam();
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"range_start_shift":1000}}})"));
  std::unique_ptr<PackageFile> file = leftByAnEarlierRun(simclient::content(kSize, 0).substr(0, 400001));
  // WinINet ends this attempt with an emptied file and the next one starts from zero; libcurl starts
  // again within the same call.
  EXPECT_EQ(!wininet, download(wininet, *file));
  if (wininet) {
    EXPECT_EQ(0, file->size());
    EXPECT_TRUE(download(wininet, *file));
  }
  expectWhole(*file);
}

// The package file as it fails when its disk is full: it refuses a block after some.
struct FillingFile : net::IDownloadFile {
  explicit FillingFile(PackageFile& file) : file_(file) {}
  bool open(int64_t& held) override { return file_.open(held); }
  bool restart(int64_t kept) override { return file_.restart(kept); }
  bool append(const char* data, size_t size) override {
    if (file_.size() >= 1000000) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    return file_.append(data, size);
  }
  void close() override { file_.close(); }
  PackageFile& file_;
};

TEST_P(PackageDigest, FileThatFailsFailsTheTransferAndStaysResumable) {
  const bool wininet = GetParam();
  ASSERT_TRUE(simclient::configure(R"({"paths":{"/pkg/d.exe":{"size":3000000,"etag":"\"v1\""}}})"));
  PackageFile file(L"Veltro.exe");
  FillingFile filling(file);
  EXPECT_FALSE(download(wininet, filling));
  const std::string part = readFileBytes(file.path());
  EXPECT_GE(part.size(), 1000000u);
  EXPECT_LT(part.size(), kSize);
  EXPECT_TRUE(part == simclient::content(kSize, 0).substr(0, part.size()));
  // A later attempt continues the file, and it still comes out whole, its digest too.
  ASSERT_TRUE(download(wininet, file));
  EXPECT_EQ("bytes=" + std::to_string(part.size()) + "-", simclient::requests("/pkg/d.exe").at(1).range);
  expectWhole(file);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PackageDigest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WinINet" : "libcurl"; });

}  // namespace
