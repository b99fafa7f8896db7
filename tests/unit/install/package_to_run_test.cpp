// The package file a download writes and the package it hands over: one file in a package folder of
// its own, hashed as it is written and continued where it ends; held from the check until the start
// so that nothing can write, rename or delete it; only the file that was written is checked, only the
// held file is started; a package that is no program fails with the system's error; the file and its
// folder go afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "common/md5.h"
#include "config/package_signers.h"
#include "model/install_player.h"
#include "model/package_file.h"
#include "model/package_to_run.h"
#include "tests/support/package_folders.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "tests/unit/install/recording_event_sink.h"
#include "utility/ufile.h"

using testing_support::TempDir;

namespace {

class PackageToRunTest : public ::testing::Test {
 protected:
  testing_support::PrivatePackageParent packages;
  TempDir dir;
};

TEST_F(PackageToRunTest, HeldPackageCannotBeWrittenRenamedReplacedOrDeletedUntilItGoes) {
  const std::wstring source = install_test::copyFixture(L"fake_installer.exe", dir.path(), L"Veltro.exe");
  std::unique_ptr<PackageToRun> package = install_test::checkedPackage(source);
  ASSERT_TRUE(package != nullptr);
  const std::wstring path = package->path();
  EXPECT_EQ(package->folder() + L"Veltro.exe", path);
  EXPECT_EQ(0, _wcsnicmp(path.c_str(), packages.parent().c_str(), packages.parent().size()));
  EXPECT_TRUE(testing_support::readFileBytes(path) == testing_support::readFileBytes(source));
  ASSERT_TRUE(package->lock().held());
  EXPECT_TRUE(package->lock().holds(path));
  EXPECT_FALSE(package->lock().holds(source));

  const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, everyone, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  HANDLE deleter = CreateFileW(path.c_str(), DELETE, everyone, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, deleter);
  if (deleter != INVALID_HANDLE_VALUE) CloseHandle(deleter);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(MoveFileExW(path.c_str(), dir.file(L"moved.exe").c_str(), MOVEFILE_REPLACE_EXISTING));
  const std::wstring other = install_test::copyFixture(L"zozorede.exe", dir.path(), L"other.exe");
  EXPECT_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_TRUE(testing_support::readFileBytes(path) == testing_support::readFileBytes(source));

  const std::wstring folder = package->folder();
  package.reset();
  EXPECT_FALSE(utility::ufile::fileExists(folder));
  EXPECT_TRUE(utility::ufile::fileExists(source));
}

TEST_F(PackageToRunTest, OnlyTheHeldFileIsStarted) {
  const std::wstring source = install_test::copyFixture(L"fake_installer.exe", dir.path(), L"Veltro.exe");
  std::unique_ptr<PackageToRun> package = install_test::checkedPackage(source);
  ASSERT_TRUE(package != nullptr);
  const std::wstring params = L"-silence -path=\"" + dir.file(L"Emu") + L"\"";
  // The lock holds another file than the one at the package's path: nothing is started.
  ASSERT_TRUE(package->lock().acquire(source));
  install_test::RecordingEventSink sink;
  EXPECT_FALSE(runInstaller(*package, params, L"7", 20000));
  EXPECT_EQ((std::vector<std::wstring>{L"track:install_fail_packageerror(7)",
                                       L"add:install_fail{failure_reason=package_not_held}"}),
            sink.summary());
  EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"Emu\\Veltro_cmdline.txt")));
  // Nothing is held at all: the same.
  package->lock().release();
  EXPECT_FALSE(runInstaller(*package, params, L"7", 20000));
  EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"Emu\\Veltro_cmdline.txt")));
  // Held as the check leaves it: started, from its own folder, and released once it runs.
  ASSERT_TRUE(package->check(packagesigners::policy()).ok);
  EXPECT_TRUE(runInstaller(*package, params, L"7", 20000));
  EXPECT_FALSE(package->lock().held());
  auto lines = install_test::recordedCommandLines(dir.file(L"Emu\\Veltro.exe"));
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(package->path(), install_test::programOf(lines[0]));
}

// The check holds the file that was written: another file put at its name after the writing (which
// only an administrator could do) is not checked or started.
TEST_F(PackageToRunTest, OnlyTheFileThatWasWrittenIsChecked) {
  std::unique_ptr<PackageToRun> package = testing_support::packageOf(testing_support::fixtureDir() + L"fake_installer.exe");
  ASSERT_TRUE(package != nullptr);
  // Moved aside rather than deleted: a file system may give a new file the number of a deleted one.
  ASSERT_TRUE(MoveFileExW(package->path().c_str(), (package->path() + L".written").c_str(), 0));
  ASSERT_TRUE(CopyFileW((testing_support::fixtureDir() + L"fake_installer.exe").c_str(), package->path().c_str(), TRUE));
  const utility::authenticode::CheckResult check = package->check(utility::authenticode::SignerPolicy());
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(L"open_failed", check.reason);
  EXPECT_FALSE(package->lock().held());
}

// Every answer a download accepts restarts the file where it goes on: from the start (a later route, a
// whole answer to a range request: the file holds the last answer's bytes alone, even after a longer
// one), or after a kept part (hashed again when this writer did not write it, at odd offsets too).
// The digest is always the MD5 of exactly the file's bytes.
TEST_F(PackageToRunTest, FileRestartedAnywhereHoldsAndHashesExactlyItsBytes) {
  const std::string whole(3000000, 'w');
  std::string content = whole;
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  struct Step {
    const char* what;
    int64_t kept;
    size_t from, to;  // the answer: content[from, to)
  } steps[] = {
      {"a first answer", 0, 0, 2500000},
      {"a second route starts again, shorter", 0, 0, 13},
      {"a resume right where it ends", 13, 13, 1234567},
      {"a resume at an odd offset inside it", 65537, 65537, 1500001},
      {"the rest", 1500001, 1500001, 3000000},
  };
  PackageFile file(L"Veltro.exe");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    int64_t held = -1;
    ASSERT_TRUE(file.open(held));
    ASSERT_TRUE(file.restart(s.kept));
    ASSERT_TRUE(file.append(content.data() + s.from, s.to - s.from));
    EXPECT_EQ(static_cast<int64_t>(s.to), file.size());
    EXPECT_TRUE(file.digestCoversFile());
    EXPECT_EQ(common::md5Hex(content.substr(0, s.to)), file.md5Hex());
    EXPECT_EQ(0u, file.takeError());
  }
  // A part found on the disk (an earlier run's) is hashed when an answer continues it.
  const std::wstring folder = file.folder();
  const std::wstring path = file.path();
  std::unique_ptr<PackageToRun> finished = file.finish();
  ASSERT_TRUE(finished != nullptr);
  EXPECT_TRUE(testing_support::readFileBytes(path) == content);
  finished->lock().release();

  PackageFile again(L"Veltro.exe");
  std::unique_ptr<PackageFile> earlier(new PackageFile(L"Veltro.exe"));
  int64_t held = -1;
  ASSERT_TRUE(earlier->open(held));
  ASSERT_TRUE(earlier->restart(0));
  ASSERT_TRUE(earlier->append(content.data(), 777777));
  ASSERT_TRUE(testing_support::writeFileBytes(earlier->statePath(), "state"));
  const std::wstring partialFolder = earlier->folder();
  earlier.reset();  // a partial file with its state stays for a later run
  ASSERT_TRUE(utility::ufile::fileExists(partialFolder + L"Veltro.exe"));
  utility::ProtectedFolder left;
  left.adopt(partialFolder);
  ASSERT_TRUE(again.openIn(std::move(left)));
  EXPECT_EQ(777777, again.size());
  EXPECT_FALSE(again.digestCoversFile());
  ASSERT_TRUE(again.restart(777777));
  ASSERT_TRUE(again.append(content.data() + 777777, content.size() - 777777));
  EXPECT_EQ(common::md5Hex(content), again.md5Hex());
  // Without its state the folder goes with the file.
  DeleteFileW(again.statePath().c_str());
}

TEST_F(PackageToRunTest, FileWithoutStateGoesWithItsFolder) {
  std::wstring folder;
  {
    PackageFile file(L"Veltro.exe");
    int64_t held = -1;
    ASSERT_TRUE(file.open(held));
    ASSERT_TRUE(file.restart(0));
    ASSERT_TRUE(file.append("partial", 7));
    folder = file.folder();
    ASSERT_TRUE(utility::ufile::fileExists(folder));
  }
  EXPECT_FALSE(utility::ufile::fileExists(folder));
}

TEST_F(PackageToRunTest, PackageThatIsNoProgramFailsWithTheSystemsError) {
  const std::wstring page = dir.file(L"Veltro.exe");
  ASSERT_TRUE(testing_support::writeFileBytes(page, std::string(20000, 'x')));
  std::unique_ptr<PackageToRun> package = testing_support::packageOf(page);
  ASSERT_TRUE(package != nullptr);
  ASSERT_TRUE(package->check(utility::authenticode::SignerPolicy()).ok);  // nothing checked, the file held
  install_test::RecordingEventSink sink;
  EXPECT_FALSE(runInstaller(*package, L"-silence", L"9", 1000));
  const std::vector<std::wstring> events = sink.summary();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(L"track:install_fail_packageerror(9)", events[0]);
  // ERROR_BAD_EXE_FORMAT (193) on Windows; whatever the system says, it is its code.
  EXPECT_EQ(0u, events[1].find(L"add:install_fail{failure_reason=package_error_")) << events[1];
  EXPECT_EQ(std::wstring::npos, events[1].find(L"package_error_0}")) << events[1];
  std::printf("a page named Veltro.exe: %ls\n", events[1].c_str());
}

}  // namespace
