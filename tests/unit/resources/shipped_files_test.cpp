// The check that decides whether the fonts of an earlier start may be kept: only the exact bytes count.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/md5.h"
#include "resources/shipped_files.h"
#include "tests/support/test_support.h"

using resources::ShippedFile;

TEST(ShippedFiles, FolderCountsOnlyWithEveryFileAndItsExactBytes) {
  const std::string first = "first shipped file", second = "second shipped file!";
  const std::string firstMd5 = common::md5Hex(first), secondMd5 = common::md5Hex(second);
  // Each entry gives name, byte size and MD5 hex; the c_str pointers stay valid because firstMd5
  // and secondMd5 outlive the array.
  const ShippedFile files[] = {{L"a.otf", static_cast<unsigned>(first.size()), firstMd5.c_str()},
                               {L"b.otf", static_cast<unsigned>(second.size()), secondMd5.c_str()}};
  // writeB decides whether b.otf is written with the bytes b; bIsFolder makes a directory of that
  // name instead.
  struct Case {
    const char* what;
    bool writeB;
    std::string b;
    bool bIsFolder;
    bool expected;
  } cases[] = {
      {"both files as shipped", true, second, false, true},
      {"one file missing", false, "", false, false},
      {"same size, one byte changed", true, "second shipped filE!", false, false},
      {"truncated", true, second.substr(0, 7), false, false},
      {"longer", true, second + "x", false, false},
      {"a folder in its place", false, "", true, false},
  };
  // Each case gets a fresh temp folder in which a.otf is always correct, so only b.otf decides the
  // result.
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    ASSERT_TRUE(testing_support::writeFileBytes(dir.file(L"a.otf"), first));
    if (c.writeB) ASSERT_TRUE(testing_support::writeFileBytes(dir.file(L"b.otf"), c.b));
    if (c.bIsFolder) ASSERT_TRUE(CreateDirectoryW(dir.file(L"b.otf").c_str(), nullptr));
    // Only the first case passes: a missing file, a folder, a changed byte of the same size, a
    // shorter file and a longer one all fail.
    EXPECT_EQ(c.expected, resources::folderHoldsShippedFiles(dir.path(), resources::shippedFiles(files))) << c.what;
    // Without a list nothing is known, so nothing may be kept.
    EXPECT_FALSE(resources::folderHoldsShippedFiles(dir.path(), resources::ShippedFiles())) << c.what;
  }
}
