// Extraction into memory of archives made at build time: all files or one, CRC and truncation errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "resources/archive_extract.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

using namespace resources;
using testing_support::readFileBytes;

namespace {

// Reads a fixture archive from resources_fixtures beside the test executable; an empty result is
// recorded as a failure, and the caller still gets the empty string.
std::string fixture(const wchar_t* name) {
  std::string bytes = readFileBytes(utility::ufile::moduleDir() + L"\\resources_fixtures\\" + name);
  EXPECT_FALSE(bytes.empty()) << "missing fixture";
  return bytes;
}

// Every non-empty file of `bytes` as path -> content, and the result code.
int toMemory(const std::string& bytes, std::vector<std::pair<std::wstring, std::string>>& files) {
  // Cleared first so the vector holds only this call's output; the callback copies each delivered
  // buffer into a string, paired with its path.
  files.clear();
  return extractArchiveToMemory(bytes.data(), static_cast<unsigned>(bytes.size()),
                                [&](const std::wstring& path, const unsigned char* data, size_t n) {
                                  files.push_back({path, std::string(reinterpret_cast<const char*>(data), n)});
                                });
}

}  // namespace

// Besides two files the fixture holds directories and an empty file; only the two non-empty files
// are delivered, in archive order, with paths as stored.
TEST(ArchiveExtract, MemoryTargetSkipsDirectoriesAndEmptyFiles) {
  std::string bytes = fixture(L"good_lzma2.7z");
  std::vector<std::wstring> paths;
  std::vector<std::string> contents;
  int result = extractArchiveToMemory(bytes.data(), static_cast<unsigned>(bytes.size()),
                                      [&](const std::wstring& path, const unsigned char* data, size_t n) {
                                        paths.push_back(path);
                                        contents.emplace_back(reinterpret_cast<const char*>(data), n);
                                      });
  ASSERT_EQ(0, result);
  ASSERT_EQ(2u, paths.size());
  EXPECT_EQ(L"a.txt", paths[0]);
  EXPECT_EQ(L"dir/sub/b.txt", paths[1]);  // "/" separators as stored
  EXPECT_EQ("second file SECONDFILE-CONTENT 0123456789\n", contents[1]);
}

TEST(ArchiveExtract, WrongCrcStopsWith1005AfterTheEarlierFiles) {
  // good_store.7z keeps its file data uncompressed, so the marker text can be found in the raw
  // bytes and changed in place.
  std::string bytes = fixture(L"good_store.7z");
  size_t at = bytes.find("SECONDFILE-CONTENT");
  ASSERT_NE(std::string::npos, at);
  bytes[at] = 'Z';  // stored (copy) data: the CRC-32 no longer matches
  std::vector<std::pair<std::wstring, std::string>> files;
  // 1005 is the code for a CRC mismatch (SDK result 3 in the table below); a.txt comes earlier and
  // has already been handed over when extraction stops.
  EXPECT_EQ(1005, toMemory(bytes, files));
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(L"a.txt", files[0].first);
}

// One file alone: only its block is decoded (a damaged block of another file does not matter), and a
// name the archive lacks hands nothing over.
TEST(ArchiveExtract, OneFileDecodesOnlyItsOwnBlock) {
  // Runs the same checks on a compressed archive and an uncompressed one.
  for (const wchar_t* name : {L"good_lzma2.7z", L"good_store.7z"}) {
    const std::string bytes = fixture(name);
    std::vector<std::string> got;
    auto collect = [&](const std::wstring&, const unsigned char* data, size_t n) {
      got.emplace_back(reinterpret_cast<const char*>(data), n);
    };
    // The name must match exactly, with "/" separators, and only that file is handed over.
    EXPECT_EQ(0, extractFileToMemory(bytes.data(), static_cast<unsigned>(bytes.size()), L"dir/sub/b.txt", collect));
    ASSERT_EQ(1u, got.size()) << name;
    EXPECT_EQ("second file SECONDFILE-CONTENT 0123456789\n", got[0]);
    got.clear();
    // A name the archive lacks and an empty file both return 0 without calling the callback.
    EXPECT_EQ(0, extractFileToMemory(bytes.data(), static_cast<unsigned>(bytes.size()), L"missing.txt", collect));
    EXPECT_EQ(0, extractFileToMemory(bytes.data(), static_cast<unsigned>(bytes.size()), L"empty.txt", collect));
    EXPECT_TRUE(got.empty()) << name;
  }
  std::string damaged = fixture(L"good_store.7z");  // one block per file
  // Only b.txt's data is damaged; a.txt sits in its own block, so it still decodes, while asking
  // for b.txt fails with 1005.
  damaged[damaged.find("SECONDFILE-CONTENT")] = 'Z';
  std::vector<std::string> got;
  EXPECT_EQ(0, extractFileToMemory(damaged.data(), static_cast<unsigned>(damaged.size()), L"a.txt",
                                   [&](const std::wstring&, const unsigned char* data, size_t n) {
                                     got.emplace_back(reinterpret_cast<const char*>(data), n);
                                   }));
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("first file FIRSTFILE-CONTENT\n", got[0]);
  EXPECT_EQ(1005, extractFileToMemory(damaged.data(), static_cast<unsigned>(damaged.size()), L"dir/sub/b.txt",
                                      [](const std::wstring&, const unsigned char*, size_t) {}));
}

TEST(ArchiveExtract, DamagedInputGivesACodeNotACrash) {
  std::string good = fixture(L"good_lzma2.7z");
  // For the empty and non-7z inputs the code is fixed at 1014 (SDK result 17 in the table); for
  // the cut archives only the range is checked, since where the cut falls decides which code comes
  // back.
  struct Case { const char* what; std::string bytes; int expected; };  // expected 0: any code 1000-1015
  const Case cases[] = {
      {"empty", std::string(), 1014},
      {"not an archive", std::string("PK\x03\x04 this is no 7z archive at all", 36), 1014},
      {"signature only", good.substr(0, 6), 0},
      {"start header only", good.substr(0, 32), 0},
      {"cut in half", good.substr(0, good.size() / 2), 0},
      {"last byte missing", good.substr(0, good.size() - 1), 0},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::wstring, std::string>> files;
    int result = toMemory(c.bytes, files);
    if (c.expected) {
      EXPECT_EQ(c.expected, result) << c.what;
    } else {
      EXPECT_GE(result, 1000) << c.what;
      EXPECT_LE(result, 1015) << c.what;
    }
  }
}

TEST(ArchiveExtract, MapsSdkResults) {
  // Pairs of SDK result and mapped code; the mapping is not in order (3 gives 1005, 4 gives 1003),
  // and 13 and an unlisted value such as 99 both fall back to 1000.
  const int table[][2] = {{0, 0},     {1, 1001},  {2, 1002},  {3, 1005},  {4, 1003},  {5, 1004},
                          {6, 1006},  {7, 1007},  {8, 1008},  {9, 1009},  {10, 1010}, {11, 1011},
                          {12, 1012}, {16, 1013}, {17, 1014}, {13, 1000}, {99, 1000}};
  // The SDK value goes into the failure message to name the row.
  for (const auto& row : table) EXPECT_EQ(row[1], mapSdkResult(row[0])) << row[0];
}
