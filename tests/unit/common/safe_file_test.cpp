// Link-safe file work under Wine, where a planted junction or symbolic link is a Unix symbolic link:
// every operation refuses a link in place of the file or of its folder, and the file the link points
// to keeps its bytes; the ordinary paths create, replace, rename and delete as before.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/safe_file.h"
#include "tests/support/host_links.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

using common::ScopedFile;
using common::safefile::Create;
using common::safefile::Outcome;
using testing_support::PlantedLink;
using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace safefile = common::safefile;

namespace {

// True for files and folders alike, since any readable attributes count.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// True only if the whole buffer went out in one write.
bool writeThrough(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

// Writes only when the open succeeded; callers get the outcome so refused opens can be checked,
// while a failed write is recorded as a test failure.
Outcome writeFile(const std::wstring& path, Create create, const std::string& bytes) {
  ScopedFile file;
  Outcome outcome = safefile::openFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, create, file);
  if (outcome == Outcome::kDone) {
    EXPECT_TRUE(writeThrough(file.get(), bytes));
  }
  return outcome;
}

// Every way this module writes, renames or deletes, aimed at `path`.
struct Operation {
  // Printed with failures to tell which operation misbehaved.
  const char* name;
  std::function<Outcome(const std::wstring& path)> run;
};

// The rename target p + ".moved" is among the names expectOutsideUntouched looks for, so a rename
// that went through a link would show up.
std::vector<Operation> operations() {
  return {
      {"open existing for writing", [](const std::wstring& p) { return writeFile(p, Create::kExisting, "x"); }},
      {"open or create", [](const std::wstring& p) { return writeFile(p, Create::kOpenOrCreate, "x"); }},
      {"create empty", [](const std::wstring& p) { return writeFile(p, Create::kEmpty, "x"); }},
      {"delete", [](const std::wstring& p) { return safefile::removeFile(p); }},
      {"rename away", [](const std::wstring& p) { return safefile::renameFile(p, p + L".moved", true); }},
  };
}

class SafeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files here are the targets of planted links; the tests check that they keep these bytes.
    ASSERT_TRUE(writeFileBytes(outside.file(L"secret.txt"), "secret"));
    ASSERT_TRUE(CreateDirectoryW(outside.file(L"deeper").c_str(), nullptr));
    ASSERT_TRUE(writeFileBytes(outside.file(L"deeper\\secret.txt"), "deeper secret"));
  }
  void expectOutsideUntouched() {
    EXPECT_EQ("secret", readFileBytes(outside.file(L"secret.txt")));
    EXPECT_EQ("deeper secret", readFileBytes(outside.file(L"deeper\\secret.txt")));
    // Besides the bytes, checks that no name the operations could create or move has appeared in
    // the outside folder.
    for (const wchar_t* name : {L"secret.txt.moved", L"secret.txt.src", L"secret.txt.new", L"absent.txt", L"made",
                                L"new.txt", L"new.txt.new", L"deeper\\made"})
      EXPECT_FALSE(exists(outside.file(name))) << name;
  }
  TempDir outside;  // where the planted links point: the files the user must not reach
  TempDir work;     // the folder the user can write, as the install folder is
};

}  // namespace

TEST_F(SafeFile, OrdinaryFilesAreCreatedReplacedRenamedAndDeleted) {
  const std::wstring a = work.file(L"a.txt"), b = work.file(L"b.txt");
  EXPECT_EQ(Outcome::kDone, writeFile(a, Create::kNew, "first"));
  // kNew fails on an existing file.
  EXPECT_EQ(Outcome::kFailed, writeFile(a, Create::kNew, "again"));
  EXPECT_EQ(Outcome::kDone, writeFile(a, Create::kOpenOrCreate, "F"));
  // kOpenOrCreate keeps the content: writing "F" over "first" leaves "First"; kEmpty then
  // truncates.
  EXPECT_EQ("First", readFileBytes(a));
  EXPECT_EQ(Outcome::kDone, writeFile(a, Create::kEmpty, "second"));
  EXPECT_EQ("second", readFileBytes(a));
  // Names Win32 would change or refuse are not made behind its back.
  for (const wchar_t* name : {L"dot.", L"blank ", L"star*", L"ask?", L"pipe|"})
    EXPECT_EQ(Outcome::kBadPath, writeFile(work.file(name), Create::kNew, "x")) << name;
  EXPECT_EQ(Outcome::kFailed, writeFile(work.file(L"missing.txt"), Create::kExisting, "x"));
  // The cause is left in GetLastError for callers to read.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  const std::string content(100000, 'r');
  EXPECT_EQ(Outcome::kDone, safefile::replaceFile(b, content.data(), content.size()));
  EXPECT_EQ(content, readFileBytes(b));
  // Replacing 100000 bytes with 5 shows nothing of the old content remains, and no ".new" file is
  // left behind.
  EXPECT_EQ(Outcome::kDone, safefile::replaceFile(b, "short", 5));
  EXPECT_EQ("short", readFileBytes(b));
  EXPECT_FALSE(exists(b + L".new"));

  // The third argument allows replacing an existing target; without it, renaming onto the existing
  // b fails.
  EXPECT_EQ(Outcome::kFailed, safefile::renameFile(a, b, false));
  EXPECT_EQ(Outcome::kDone, safefile::renameFile(a, b, true));
  EXPECT_FALSE(exists(a));
  EXPECT_EQ("second", readFileBytes(b));
  ASSERT_EQ(Outcome::kDone, safefile::makeFolder(work.file(L"sub")));
  // Renames into a subfolder made by makeFolder.
  EXPECT_EQ(Outcome::kDone, safefile::renameFile(b, work.file(L"sub\\c.txt"), false));
  EXPECT_EQ("second", readFileBytes(work.file(L"sub\\c.txt")));

  EXPECT_EQ(Outcome::kDone, safefile::removeFile(work.file(L"sub\\c.txt")));
  EXPECT_FALSE(exists(work.file(L"sub\\c.txt")));
  // A second delete fails and reports the file as not found.
  EXPECT_EQ(Outcome::kFailed, safefile::removeFile(work.file(L"sub\\c.txt")));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

// A file the helper created shares as the caller asked, as CreateFileW's would: a second writer of the
// log (another instance) can open it while the first holds it.
TEST_F(SafeFile, CreatedFileSharesAsAsked) {
  for (Create create : {Create::kOpenOrCreate, Create::kNew, Create::kEmpty}) {
    const std::wstring path = work.file(L"shared.log");
    // Deleted before each round so kNew can succeed every time.
    DeleteFileW(path.c_str());
    ScopedFile first;
    ASSERT_EQ(Outcome::kDone, safefile::openFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 create, first));
    // This plain open succeeds only if the helper's handle granted write sharing as asked.
    ScopedFile second(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(second) << static_cast<int>(create) << " error " << GetLastError();
  }
}

TEST_F(SafeFile, MeantPathMayDifferInCaseAndSeparators) {
  std::wstring upper = work.file(L"Case.txt");
  // Upper-cases the whole path, temporary folder included, so only case differs from what the
  // system reports.
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  EXPECT_EQ(Outcome::kDone, writeFile(upper, Create::kNew, "case"));
  std::wstring forward = work.file(L"case.txt");
  // Forward slashes stand in for every separator.
  for (wchar_t& c : forward) if (c == L'\\') c = L'/';
  EXPECT_EQ(Outcome::kDone, safefile::removeFile(forward));
  EXPECT_FALSE(exists(work.file(L"case.txt")));
}

TEST_F(SafeFile, FoldersAreMadeLevelByLevel) {
  safefile::Folder made;
  EXPECT_EQ(Outcome::kDone, safefile::makeFolder(work.file(L"x\\y\\z"), &made));
  EXPECT_TRUE(made.isOpen());
  // The opened folder's path ends in a backslash.
  EXPECT_EQ(work.file(L"x\\y\\z\\"), made.path());
  EXPECT_TRUE(GetFileAttributesW(work.file(L"x\\y\\z").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  // An existing folder counts as made.
  EXPECT_EQ(Outcome::kDone, safefile::makeFolder(work.file(L"x\\y")));
  ASSERT_TRUE(writeFileBytes(work.file(L"file"), "a file, no folder"));
  EXPECT_EQ(Outcome::kFailed, safefile::makeFolder(work.file(L"file")));
  // A file in the way fails both as the folder itself and as a parent.
  EXPECT_EQ(Outcome::kFailed, safefile::makeFolder(work.file(L"file\\below")));
  EXPECT_EQ(Outcome::kBadPath, safefile::makeFolder(L"relative\\folder"));
  // A trailing dot is refused, and no folder with the dot trimmed is created either.
  EXPECT_EQ(Outcome::kBadPath, safefile::makeFolder(work.file(L"x\\trailing dot.")));
  EXPECT_FALSE(exists(work.file(L"x\\trailing dot")));
}

TEST_F(SafeFile, LinkInPlaceOfTheFileIsRefusedAndItsTargetKeepsItsBytes) {
  const std::wstring link = work.file(L"secret.txt");
  for (const Operation& op : operations()) {
    // Planted inside the loop so each operation meets the same link, whatever the previous one
    // did.
    PlantedLink planted(link, outside.file(L"secret.txt"), false);
    ASSERT_TRUE(planted.made());
    testing_support::LogCapture log;
    EXPECT_NE(Outcome::kDone, op.run(link)) << op.name;
    // The refusal is logged with the meant path in brackets.
    EXPECT_TRUE(log.contains(L"refused [" + link + L"]")) << op.name;
    expectOutsideUntouched();
  }
  // A link to a file that does not exist (any more): nothing is created where it points.
  ASSERT_TRUE(writeFileBytes(outside.file(L"absent.txt"), "gone soon"));
  // The link is made while its target exists, then the target is deleted, leaving a dangling link.
  PlantedLink dangling(work.file(L"new.txt"), outside.file(L"absent.txt"), false);
  ASSERT_TRUE(dangling.made());
  ASSERT_TRUE(DeleteFileW(outside.file(L"absent.txt").c_str()));
  for (Create create : {Create::kOpenOrCreate, Create::kEmpty, Create::kNew})
    EXPECT_NE(Outcome::kDone, writeFile(work.file(L"new.txt"), create, "x"));
  // Replacing the file, or renaming another over it, puts a new file in place of the link: the link
  // goes, its target stays.
  {
    PlantedLink replaced(work.file(L"state.txt"), outside.file(L"secret.txt"), false);
    ASSERT_TRUE(replaced.made());
    // replaceFile succeeds here: a new file takes the link's place and the target is left alone.
    EXPECT_EQ(Outcome::kDone, safefile::replaceFile(work.file(L"state.txt"), "new state", 9));
    EXPECT_EQ("new state", readFileBytes(work.file(L"state.txt")));
  }
  {
    PlantedLink renamedOnto(work.file(L"package.exe"), outside.file(L"secret.txt"), false);
    ASSERT_TRUE(renamedOnto.made());
    ASSERT_TRUE(writeFileBytes(work.file(L"package.exe.tmp"), "package"));
    // Renaming onto the link replaces the link itself, not the file it points to.
    EXPECT_EQ(Outcome::kDone, safefile::renameFile(work.file(L"package.exe.tmp"), work.file(L"package.exe"), true));
    EXPECT_EQ("package", readFileBytes(work.file(L"package.exe")));
  }
  expectOutsideUntouched();
}

TEST_F(SafeFile, LinkInPlaceOfTheFolderOrAboveItIsRefused) {
  // A folder link: every operation below it, on existing or new names and at any depth, must be
  // refused and logged.
  PlantedLink folder(work.file(L"install"), outside.path(), true);
  ASSERT_TRUE(folder.made());
  for (const wchar_t* name : {L"install\\secret.txt", L"install\\deeper\\secret.txt", L"install\\new.txt"}) {
    for (const Operation& op : operations()) {
      testing_support::LogCapture log;
      EXPECT_NE(Outcome::kDone, op.run(work.file(name))) << op.name << " " << name;
      EXPECT_TRUE(log.contains(L"refused [")) << op.name << " " << name;
    }
    EXPECT_NE(Outcome::kDone, safefile::replaceFile(work.file(name), "x", 1)) << name;
  }
  ASSERT_TRUE(writeFileBytes(work.file(L"package.exe.tmp"), "package"));
  EXPECT_NE(Outcome::kDone, safefile::renameFile(work.file(L"package.exe.tmp"), work.file(L"install\\made"), true));
  // A refused rename leaves its source in place.
  EXPECT_TRUE(exists(work.file(L"package.exe.tmp")));
  EXPECT_NE(Outcome::kDone, safefile::makeFolder(work.file(L"install\\made")));
  EXPECT_NE(Outcome::kDone, safefile::makeFolder(work.file(L"install\\deeper\\made")));
  safefile::Folder opened;
  // Opening the linked folder itself is refused and leaves the Folder closed.
  EXPECT_NE(Outcome::kDone, opened.open(work.file(L"install")));
  EXPECT_FALSE(opened.isOpen());
  expectOutsideUntouched();
}

TEST_F(SafeFile, FileWithAnotherHardLinkIsNeitherWrittenNorRead) {
  // Both names now refer to the same file.
  ASSERT_TRUE(CreateHardLinkW(work.file(L"second-name.txt").c_str(), outside.file(L"secret.txt").c_str(), nullptr));
  // Even kOpenOrCreate on an existing file with a second hard link is refused as kHardLinked.
  EXPECT_EQ(Outcome::kHardLinked, writeFile(work.file(L"second-name.txt"), Create::kOpenOrCreate, "x"));
  EXPECT_EQ(Outcome::kHardLinked, writeFile(work.file(L"second-name.txt"), Create::kEmpty, "x"));
  // Nor read: what is read in the user's folders goes back into files there.
  ScopedFile reader;
  EXPECT_EQ(Outcome::kHardLinked, safefile::openFile(work.file(L"second-name.txt"), GENERIC_READ, FILE_SHARE_READ,
                                                     Create::kExisting, reader));
  // On refusal the handle stays empty.
  EXPECT_FALSE(reader);
  // Deleting a name leaves the other one.
  EXPECT_EQ(Outcome::kDone, safefile::removeFile(work.file(L"second-name.txt")));
  expectOutsideUntouched();
}
