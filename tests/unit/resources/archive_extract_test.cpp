// Extraction of archives made at build time: folder and memory targets, CRC and truncation errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/archive_extract.h"
#include "tests/support/test_support.h"
#include "utility/ufile.h"

using namespace resources;
using testing_support::readFileBytes;
using testing_support::TempDir;

namespace {

std::string fixture(const wchar_t* name) {
  std::string bytes = readFileBytes(utility::ufile::moduleDir() + L"\\resources_fixtures\\" + name);
  EXPECT_FALSE(bytes.empty()) << "missing fixture";
  return bytes;
}

int toFolder(const std::string& bytes, const std::wstring& folder) {
  return extractArchiveToFolder(bytes.data(), static_cast<unsigned>(bytes.size()), folder);
}

}  // namespace

TEST(ArchiveExtract, UnpacksEveryEntryToFolder) {
  for (const wchar_t* name : {L"good_lzma2.7z", L"good_store.7z"}) {
    TempDir dir;
    ASSERT_EQ(0, toFolder(fixture(name), dir.path() + L"out"));
    EXPECT_EQ("first file FIRSTFILE-CONTENT\n", readFileBytes(dir.file(L"out\\a.txt")));
    EXPECT_EQ("second file SECONDFILE-CONTENT 0123456789\n", readFileBytes(dir.file(L"out\\dir\\sub\\b.txt")));
    EXPECT_TRUE(utility::ufile::fileExists(dir.file(L"out\\empty.txt")));
    DWORD attributes = GetFileAttributesW(dir.file(L"out\\emptydir").c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
  }
}

TEST(ArchiveExtract, OverwritesExistingFiles) {
  TempDir dir;
  testing_support::writeFileBytes(dir.file(L"a.txt"), std::string(1000, 'x'));
  ASSERT_EQ(0, toFolder(fixture(L"good_lzma2.7z"), dir.path()));
  EXPECT_EQ("first file FIRSTFILE-CONTENT\n", readFileBytes(dir.file(L"a.txt")));
}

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

TEST(ArchiveExtract, WrongCrcStopsWith1005AndKeepsEarlierFiles) {
  std::string bytes = fixture(L"good_store.7z");
  size_t at = bytes.find("SECONDFILE-CONTENT");
  ASSERT_NE(std::string::npos, at);
  bytes[at] = 'Z';  // stored (copy) data: the CRC-32 no longer matches
  TempDir dir;
  EXPECT_EQ(1005, toFolder(bytes, dir.path()));
  EXPECT_EQ("first file FIRSTFILE-CONTENT\n", readFileBytes(dir.file(L"a.txt")));
  EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"dir\\sub\\b.txt")));

  int memoryResult = extractArchiveToMemory(bytes.data(), static_cast<unsigned>(bytes.size()),
                                            [](const std::wstring&, const unsigned char*, size_t) {});
  EXPECT_EQ(1005, memoryResult);
}

TEST(ArchiveExtract, DamagedInputGivesACodeNotACrash) {
  std::string good = fixture(L"good_lzma2.7z");
  struct Case { const char* what; std::string bytes; int expected; };  // expected 0: any code 1000-1016
  const Case cases[] = {
      {"empty", std::string(), 1014},
      {"not an archive", std::string("PK\x03\x04 this is no 7z archive at all", 36), 1014},
      {"signature only", good.substr(0, 6), 0},
      {"start header only", good.substr(0, 32), 0},
      {"cut in half", good.substr(0, good.size() / 2), 0},
      {"last byte missing", good.substr(0, good.size() - 1), 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    int result = toFolder(c.bytes, dir.path());
    if (c.expected) {
      EXPECT_EQ(c.expected, result) << c.what;
    } else {
      EXPECT_GE(result, 1000) << c.what;
      EXPECT_LE(result, 1016) << c.what;
    }
  }
}

TEST(ArchiveExtract, MapsSdkResults) {
  const int table[][2] = {{0, 0},     {1, 1001},  {2, 1002},  {3, 1005},  {4, 1003},  {5, 1004},
                          {6, 1006},  {7, 1007},  {8, 1008},  {9, 1009},  {10, 1010}, {11, 1011},
                          {12, 1012}, {16, 1013}, {17, 1014}, {13, 1000}, {99, 1000}};
  for (const auto& row : table) EXPECT_EQ(row[1], mapSdkResult(row[0])) << row[0];
}
