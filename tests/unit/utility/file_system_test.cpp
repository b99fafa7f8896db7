/*
 * Exercises the path, file, handle, system and registry helpers against the real disk and
 * registry, inside temporary folders and a scratch registry key. Beside each result, a LogCapture
 * records the log lines the helpers write, so the tests check both which calls stay silent and the
 * exact text of each failure's line. Link and permission cases use helper objects that plant a
 * junction or an unwritable folder and undo it when they go out of scope.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <string>
#include <vector>

#include "common/log.h"
#include "common/text.h"
#include "tests/support/host_links.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/file_handle.h"
#include "utility/reg_key.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

using namespace utility;
using testing_support::TempDir;

using testing_support::LogCapture;

// Splitting rules shown by the table: a bare name with no separator gives empty results, a
// trailing separator gives an empty name and the parent one level up, and only the last dot splits
// the extension ("b.tar.gz" gives "b.tar").
TEST(Ufile, PathPieces) {
  struct Case {
    const wchar_t* path;
    const wchar_t* nameNoExt;
    const wchar_t* nameWithExt;
    const wchar_t* parent;
  } cases[] = {
      {L"C:\\a\\setup_100.exe", L"setup_100", L"setup_100.exe", L"C:\\a\\"},
      {L"setup.exe", L"", L"", L""},
      {L"C:\\a\\b\\", L"", L"", L"C:\\a\\"},
      {L"C:/a/b.exe", L"b", L"b.exe", L"C:/a/"},
      {L"C:\\a\\b.tar.gz", L"b.tar", L"b.tar.gz", L"C:\\a\\"},
      {L"", L"", L"", L""},
      {L"\\", L"", L"", L""},
  };
  // All three functions are checked for every row; the streamed path names the failing row.
  for (const auto& c : cases) {
    EXPECT_EQ(ufile::fileNameOf(c.path, false), c.nameNoExt) << c.path;
    EXPECT_EQ(ufile::fileNameOf(c.path, true), c.nameWithExt) << c.path;
    EXPECT_EQ(ufile::parentDirOf(c.path), c.parent) << c.path;
  }
}

TEST(Ufile, FoldersFilesAndTheirFailuresAgainstTheRealFileSystem) {
  TempDir dir;
  LogCapture log(true);
  std::wstring deep = dir.file(L"a\\b\\c");
  EXPECT_TRUE(ufile::makeDir(deep));
  EXPECT_TRUE(ufile::fileExists(deep));
  // A folder that already exists counts as made and writes no log line, so only failures add to
  // the capture.
  EXPECT_TRUE(ufile::makeDir(deep));  // exists already: success without a line
  EXPECT_TRUE(log.lines().empty());

  std::wstring file = dir.file(L"a\\data.bin");
  ASSERT_TRUE(testing_support::writeFileBytes(file, std::string(1234, 'x')));
  int64_t size = 0;
  EXPECT_TRUE(ufile::getFileSize(file, size));
  EXPECT_EQ(size, 1234);
  EXPECT_FALSE(ufile::getFileSize(dir.file(L"missing"), size));

  std::wstring moved = dir.file(L"moved.bin");
  EXPECT_TRUE(ufile::moveFile(file, moved, MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(ufile::fileExists(file));
  // The source is already gone, so the move fails with error 2 and is logged with its flag value,
  // 0.
  EXPECT_FALSE(ufile::moveFile(file, moved, 0));
  EXPECT_TRUE(ufile::removeFile(moved));
  EXPECT_FALSE(ufile::removeFile(moved));
  // Two lines: the failed second move and the failed second remove; the successful calls wrote
  // nothing.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].find(L"utility::ufile::moveFile: move file from [ "), 0u) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find(L"flag = 0 failed! error = 2."), std::wstring::npos) << log.lines()[0];
  EXPECT_EQ(log.lines()[1], L"utility::ufile::removeFile: removeFile file from [ " + moved + L" ] error = 2.");

  // An empty path fails without logging: the count goes from 2 to 4 only through the two failures
  // on the occupied name below.
  EXPECT_FALSE(ufile::makeDir(L""));

  // A file where the folder should be is no folder: creating it fails and says so.
  std::wstring occupied = dir.file(L"occupied");
  ASSERT_TRUE(testing_support::writeFileBytes(occupied, "x"));
  EXPECT_FALSE(ufile::makeDir(occupied));
  EXPECT_FALSE(ufile::makeDir(occupied + L"\\below"));
  ASSERT_EQ(log.lines().size(), 4u);
  // Index 2 is the first of those two failures.
  EXPECT_EQ(log.lines()[2].find(L"utility::ufile::makeDir: make dir failed! error = "), 0u) << log.lines()[2];

  // moduleDir ends with a backslash and appDataDir does not, so callers join names onto them
  // differently.
  EXPECT_FALSE(ufile::moduleDir().empty());
  EXPECT_EQ(ufile::moduleDir().back(), L'\\');
  EXPECT_FALSE(ufile::appDataDir().empty());
  EXPECT_NE(ufile::appDataDir().back(), L'\\');
}

TEST(FileHandle, ReadWriteSizeAndSeek) {
  TempDir dir;
  std::wstring path = dir.file(L"f.bin");
  FileHandle f;
  EXPECT_FALSE(f.openForRead(path));
  EXPECT_FALSE(f.openForWrite(path, false));
  ASSERT_TRUE(f.create(path));
  // seekToEnd treats a resulting position of 0 as failure, so it fails on an empty file and
  // succeeds once 5 bytes are written.
  EXPECT_FALSE(f.seekToEnd());  // empty file: position 0 counts as failure
  ASSERT_TRUE(f.write("hello", 5));
  EXPECT_TRUE(f.seekToEnd());
  f.close();
  ASSERT_TRUE(f.openForRead(path));
  EXPECT_EQ(f.size(), 5);
  char buf[8] = {};
  EXPECT_EQ(f.read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "hello");
  f.close();
  // Once the handle is closed, read returns 0 and write returns false.
  EXPECT_EQ(f.read(buf, sizeof buf), 0u);
  EXPECT_FALSE(f.write("x", 1));

  // Past 4 GiB (a sparse file): the size and the end position are not cut to 32 bits.
  const int64_t big = (int64_t{1} << 32) + 5;
  ASSERT_TRUE(f.create(path));
  DWORD ignored = 0;
  // The result of marking the file sparse is not checked; SetEndOfFile still gives the file its
  // length.
  DeviceIoControl(f.handle(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = big;
  ASSERT_TRUE(SetFilePointerEx(f.handle(), end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(f.handle()));
  f.close();
  ASSERT_TRUE(f.openForRead(path));
  EXPECT_EQ(f.size(), big);
  f.close();
  ASSERT_TRUE(f.openForWrite(path, false));
  // The end position of the file past 4 GiB is nonzero, so seeking there counts as success.
  EXPECT_TRUE(f.seekToEnd());
  f.close();
  DeleteFileW(path.c_str());
}

// The install folder is the user's: a junction in its place (Wine keeps it as a symbolic link) must not
// turn the cleanup, the renames or the download's writes into work on files elsewhere, nor make a file
// elsewhere look like one of its own.
TEST(Ufile, FolderLinkedElsewhereIsNeitherWrittenNorCleanedThrough) {
  TempDir outside, downloads;
  ASSERT_TRUE(testing_support::writeFileBytes(outside.file(L"veltro9.exe"), "protected"));
  ASSERT_TRUE(testing_support::writeFileBytes(outside.file(L"veltro9.exe.tmp"), "protected too"));
  testing_support::PlantedLink install(downloads.file(L"Veltro9"), outside.path(), true);
  ASSERT_TRUE(install.made());
  const std::wstring package = downloads.file(L"Veltro9\\veltro9.exe");
  LogCapture log;
  // Neither its files nor their sizes are seen through it.
  int64_t size = -1;
  // Neither the link itself nor any file reached through it is reported as existing.
  EXPECT_FALSE(ufile::fileExists(package));
  EXPECT_FALSE(ufile::fileExists(downloads.file(L"Veltro9")));
  EXPECT_FALSE(ufile::getFileSize(package, size));
  EXPECT_EQ(-1, size);
  EXPECT_FALSE(ufile::removeFile(package));
  EXPECT_FALSE(ufile::moveFile(package + L".tmp", package, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(ufile::makeDir(downloads.file(L"Veltro9\\data")));
  FileHandle f;
  EXPECT_FALSE(f.create(package));
  EXPECT_FALSE(f.openForWrite(package + L".tmp", true));
  EXPECT_FALSE(f.openForWrite(downloads.file(L"Veltro9\\new.part"), true));
  // The refusal is logged with the path under the link, trailing separator included.
  EXPECT_TRUE(log.contains(L"refused [" + downloads.file(L"Veltro9\\")));
  // The files behind the link keep their contents, and nothing new appears beside them.
  EXPECT_EQ("protected", testing_support::readFileBytes(outside.file(L"veltro9.exe")));
  EXPECT_EQ("protected too", testing_support::readFileBytes(outside.file(L"veltro9.exe.tmp")));
  EXPECT_FALSE(ufile::fileExists(outside.file(L"data")));
  EXPECT_FALSE(ufile::fileExists(outside.file(L"new.part")));
}

// The roaming folder is where the user's registry says it is: pointed at a folder only administrators
// can write, the data folder and its log are not made there (the folder stays as it was, the run has
// no log). In the user's own folder it is made as before.
TEST(Ufile, DataFolderOnlyWhereTheUserCouldMakeItThemselves) {
  TempDir roaming;
  const std::wstring protectedFolder = roaming.file(L"Startup");
  ASSERT_TRUE(CreateDirectoryW(protectedFolder.c_str(), nullptr));
  {
    testing_support::UnwritableFolder unwritable(protectedFolder);
    ASSERT_TRUE(unwritable.made());
    LogCapture log;
    // An empty result means the data folder was refused and not made.
    EXPECT_EQ(L"", ufile::makeDataDir(protectedFolder));
    EXPECT_FALSE(ufile::fileExists(protectedFolder + L"\\vtdownloader_en"));
    EXPECT_TRUE(log.contains(L"refused [" + protectedFolder + L"]: the user cannot write there without administrator rights"));
  }
  // The roaming path is passed without its trailing backslash; the data folder comes back with
  // one.
  EXPECT_EQ(roaming.file(L"vtdownloader_en\\"), ufile::makeDataDir(roaming.path().substr(0, roaming.path().size() - 1)));
  EXPECT_TRUE(ufile::fileExists(roaming.file(L"vtdownloader_en")));
}

TEST(Usystem, GuidTextAndSystemFacts) {
  std::wstring g = usystem::newGuidString();
  ASSERT_EQ(g.size(), 36u);
  // Like a GUID's usual text, but with underscores at positions 8, 13, 18 and 23 in place of
  // hyphens.
  for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(g[i], L'_') << g;
  EXPECT_EQ(g.find(L'-'), std::wstring::npos);
  EXPECT_NE(usystem::newGuidString(), g);
  EXPECT_TRUE(usystem::isVistaOrLater());
  (void)usystem::is64BitSystem();  // whatever Wine reports, it must not fail

  std::wstring name = L"Local\\veltro-test-" + g;
  // When the third argument is true, a name that is already taken gives nullptr; when it is false,
  // the existing mutex is opened.
  HANDLE first = usystem::createNamedMutex(name, true, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(usystem::createNamedMutex(name, false, true), nullptr);
  HANDLE shared = usystem::createNamedMutex(name, false, false);
  EXPECT_NE(shared, nullptr);
  CloseHandle(shared);
  CloseHandle(first);
}

TEST(RegKey, OpenReadAndTheirLoggedFailures) {
  LogCapture log(true);
  RegKey key;
  std::string value = "unchanged";
  // Reading before any key is open returns -1 and logs the missing handle together with the
  // value's name.
  EXPECT_EQ(key.RegRead("pcmac", value), -1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], L"utility::RegKey::RegRead: m_hKey is null, query reg = pcmac");

  EXPECT_EQ(key.RegRegOpen(HKEY_CURRENT_USER, "Software\\VeltroTestNoSuchKey", KEY_READ), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].find(L"utility::RegKey::RegRegOpen: open reg = Software\\VeltroTestNoSuchKey, lastError = "), 0u);

  HKEY raw;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\VeltroTestKey", &raw), ERROR_SUCCESS);
  // 7 bytes: the six characters and the terminating null.
  RegSetValueExA(raw, "pcmac", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc123"), 7);
  std::string big(1500, 'z');
  // A 1501-byte string, so reading it returns ERROR_MORE_DATA.
  RegSetValueExA(raw, "big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()), static_cast<DWORD>(big.size() + 1));
  RegCloseKey(raw);

  ASSERT_EQ(key.RegRegOpen(HKEY_CURRENT_USER, "Software\\VeltroTestKey", KEY_READ | KEY_WOW64_64KEY), ERROR_SUCCESS);
  EXPECT_EQ(key.RegRead("pcmac", value), ERROR_SUCCESS);
  EXPECT_EQ(value, "abc123");
  EXPECT_EQ(key.RegRead("big", value), ERROR_MORE_DATA);
  // A value too large to read leaves the caller's string as it was.
  EXPECT_EQ(value, "abc123");  // left unchanged
  key.close();
  // The key is deleted so that a later run starts without it.
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VeltroTestKey");
}
