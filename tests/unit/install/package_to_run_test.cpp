// The package as it is started: its copy in a protected folder, held from the check until the start so
// that nothing can write, rename or delete it; the start goes through the held file only; a package
// that is no program fails with the system's error; the copy and its folder go afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "config/package_signers.h"
#include "model/install_player.h"
#include "model/package_copy.h"
#include "model/package_to_run.h"
#include "tests/support/host_links.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/install_test_util.h"
#include "tests/unit/install/recording_event_sink.h"
#include "utility/ufile.h"

using testing_support::TempDir;

namespace {

std::unique_ptr<PackageToRun> checkedCopyOf(const std::wstring& source) {
  DWORD error = 0;
  std::unique_ptr<PackageToRun> package = PackageToRun::copyOf(source, error);
  EXPECT_TRUE(package != nullptr) << error;
  if (package) {
    EXPECT_TRUE(package->check(packagesigners::policy()).ok);
  }
  return package;
}

TEST(PackageToRun, HeldCopyCannotBeWrittenRenamedReplacedOrDeletedUntilItGoes) {
  TempDir dir;
  const std::wstring source = install_test::copyFixture(L"fake_installer.exe", dir.path(), L"Veltro.exe");
  std::unique_ptr<PackageToRun> package = checkedCopyOf(source);
  ASSERT_TRUE(package != nullptr);
  const std::wstring copy = package->path();
  EXPECT_EQ(package->folder() + L"Veltro.exe", copy);
  EXPECT_TRUE(testing_support::readFileBytes(copy) == testing_support::readFileBytes(source));
  ASSERT_TRUE(package->lock().held());
  EXPECT_TRUE(package->lock().holds(copy));
  EXPECT_FALSE(package->lock().holds(source));

  const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE writer = CreateFileW(copy.c_str(), GENERIC_WRITE, everyone, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  HANDLE deleter = CreateFileW(copy.c_str(), DELETE, everyone, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, deleter);
  if (deleter != INVALID_HANDLE_VALUE) CloseHandle(deleter);
  EXPECT_FALSE(DeleteFileW(copy.c_str()));
  EXPECT_FALSE(MoveFileExW(copy.c_str(), dir.file(L"moved.exe").c_str(), MOVEFILE_REPLACE_EXISTING));
  const std::wstring other = install_test::copyFixture(L"zozorede.exe", dir.path(), L"other.exe");
  EXPECT_FALSE(MoveFileExW(other.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_TRUE(testing_support::readFileBytes(copy) == testing_support::readFileBytes(source));

  const std::wstring folder = package->folder();
  package.reset();
  EXPECT_FALSE(utility::ufile::fileExists(folder));
  EXPECT_TRUE(utility::ufile::fileExists(source));  // the user's file is not ours to remove
}

TEST(PackageToRun, OnlyTheHeldFileIsStarted) {
  TempDir dir;
  const std::wstring source = install_test::copyFixture(L"fake_installer.exe", dir.path(), L"Veltro.exe");
  std::unique_ptr<PackageToRun> package = checkedCopyOf(source);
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

// The package is read from the install folder, which is the user's: a link there (to a huge file, a
// device, a file the user cannot read) is not followed into the protected folder.
TEST(PackageToRun, PackageIsNotCopiedThroughALink) {
  TempDir outside, dir;
  const std::wstring target = install_test::copyFixture(L"fake_installer.exe", outside.path(), L"elsewhere.exe");
  const std::wstring package = dir.file(L"Veltro.exe");
  testing_support::PlantedLink link(package, target, false);
  ASSERT_TRUE(link.made());
  DWORD error = 0;
  EXPECT_TRUE(PackageToRun::copyOf(package, error) == nullptr);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
}

// An answer that starts again (a later route, a whole answer to a range request) replaces the copy so far:
// the copy is made anew in its folder, and what is handed over is the last answer's bytes alone, even
// when the earlier one was longer.
TEST(PackageToRun, CopyStartedAgainHoldsOnlyTheLastAnswer) {
  PackageCopy copy(L"Veltro.exe");
  ASSERT_TRUE(copy.begin(nullptr, 0));
  const std::string first(300000, 'a');
  ASSERT_TRUE(copy.append(first.data(), first.size()));
  for (const std::string& again : {std::string(), std::string("second answer")}) {
    SCOPED_TRACE(again.size());
    ASSERT_TRUE(copy.begin(nullptr, 0));
    if (!again.empty()) {
      ASSERT_TRUE(copy.append(again.data(), again.size()));
    }
    EXPECT_EQ(0u, copy.error());
    EXPECT_EQ(static_cast<int64_t>(again.size()), copy.size());
  }
  std::unique_ptr<PackageToRun> package = copy.finish(13);
  ASSERT_TRUE(package != nullptr);
  EXPECT_EQ("second answer", testing_support::readFileBytes(package->path()));
}

TEST(PackageToRun, PackageThatIsNoProgramFailsWithTheSystemsError) {
  TempDir dir;
  const std::wstring page = dir.file(L"Veltro.exe");
  ASSERT_TRUE(testing_support::writeFileBytes(page, std::string(20000, 'x')));
  install_test::RecordingEventSink sink;
  EXPECT_FALSE(runInstaller(page, L"-silence", L"9", 1000));
  const std::vector<std::wstring> events = sink.summary();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(L"track:install_fail_packageerror(9)", events[0]);
  // ERROR_BAD_EXE_FORMAT (193) on Windows; whatever the system says, it is its code.
  EXPECT_EQ(0u, events[1].find(L"add:install_fail{failure_reason=package_error_")) << events[1];
  EXPECT_EQ(std::wstring::npos, events[1].find(L"package_error_0}")) << events[1];
  std::printf("a page named Veltro.exe: %ls\n", events[1].c_str());
}

}  // namespace
