/*
 * Tests helper::disk in two groups. Pure decisions (volume scores, choice of the best drive, path
 * normalising and path checks) are fed made-up VolumeFacts and a drive predicate. Win32 wrappers
 * run once against the host's drives and shell. The shortcut tests create .lnk files with
 * createShortcut or createShortcutIn and read them back through IShellLinkW in readLink. Each
 * shortcut test initialises COM for itself and deletes the links it made.
 */
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <algorithm>

#include "tests/support/host_links.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "utility/disk.h"
#include "utility/ufile.h"

namespace {

using helper::disk::DriveScore;
using helper::disk::VolumeFacts;

// A null file system marks the file system as unknown, and freeKnown false marks free space as
// unknown.
VolumeFacts facts(double freeMb, const wchar_t* fs, bool ssd, bool freeKnown = true) {
  VolumeFacts f;
  f.freeSpaceKnown = freeKnown;
  f.freeMb = freeMb;
  f.fileSystemKnown = fs != nullptr;
  f.fileSystem = fs ? fs : L"";
  f.ssd = ssd;
  return f;
}

// scoreVolume stores the SSD result in d.ssd through its reference argument.
DriveScore scored(const wchar_t* root, const VolumeFacts& f) {
  DriveScore d;
  d.root = root;
  d.score = helper::disk::scoreVolume(f, d.ssd);
  return d;
}

// Free space is in MB, so 1024 MB make one GiB.
const double GiB = 1024;

// From the rows: free MB is the score, a known file system other than exactly "NTFS" or "FAT32"
// scores 0, and an unknown file system is accepted. Unknown free space also scores 0. An SSD with
// more than 17 GiB free is multiplied by 1000, so 20 GiB = 20480 MB scores 20480000.
TEST(DiskDecisions, VolumeScores) {
  bool ssd = true;
  EXPECT_EQ(helper::disk::scoreVolume(facts(500, L"NTFS", false), ssd), 500);
  // The flag is written false, not just left alone, when the volume is not an SSD.
  EXPECT_FALSE(ssd);
  EXPECT_EQ(helper::disk::scoreVolume(facts(500, L"FAT32", false), ssd), 500);
  EXPECT_EQ(helper::disk::scoreVolume(facts(500, L"exFAT", true), ssd), 0);
  EXPECT_FALSE(ssd);
  EXPECT_EQ(helper::disk::scoreVolume(facts(500, L"ntfs", false), ssd), 0);  // exact name only
  EXPECT_EQ(helper::disk::scoreVolume(facts(500, nullptr, false), ssd), 500);  // unknown file system accepted
  EXPECT_EQ(helper::disk::scoreVolume(facts(500, L"NTFS", false, false), ssd), 0);
  EXPECT_EQ(helper::disk::scoreVolume(facts(20 * GiB, L"NTFS", true), ssd), 20 * GiB * 1000);
  EXPECT_TRUE(ssd);
  EXPECT_EQ(helper::disk::scoreVolume(facts(17 * GiB, L"NTFS", true), ssd), 17 * GiB);  // not above 17 GiB
  EXPECT_EQ(helper::disk::scoreVolume(facts(17 * GiB + 1, L"NTFS", true), ssd), (17 * GiB + 1) * 1000);
}

TEST(DiskDecisions, BestDrive) {
  struct Case {
    std::vector<DriveScore> drives;
    int best;
  };
  // Case 2: 20480000 beats 921600 for 900 GiB on a plain disk. Case 3: a 10 GiB SSD is not above
  // 17 GiB, so it scores 10240 and loses. Ties and all-zero lists pick the first index, and an
  // empty list gives -1.
  const Case cases[] = {
      {{scored(L"C:\\", facts(300 * GiB, L"NTFS", false)), scored(L"D:\\", facts(300 * GiB, L"NTFS", false))}, 0},
      {{scored(L"C:\\", facts(900 * GiB, L"NTFS", false)), scored(L"D:\\", facts(20 * GiB, L"NTFS", true))}, 1},
      {{scored(L"C:\\", facts(900 * GiB, L"NTFS", false)), scored(L"D:\\", facts(10 * GiB, L"NTFS", true))}, 0},
      {{scored(L"C:\\", facts(10, L"NTFS", false)), scored(L"E:\\", facts(900 * GiB, L"exFAT", false))}, 0},
      {{scored(L"C:\\", facts(900 * GiB, L"exFAT", false)), scored(L"D:\\", facts(0, L"NTFS", false, false))}, 0},
      {{scored(L"D:\\", facts(0, L"NTFS", false, false)), scored(L"E:\\", facts(900 * GiB, L"exFAT", false))}, 0},
      {{scored(L"C:\\", facts(5, L"NTFS", false)), scored(L"D:\\", facts(30 * GiB, L"NTFS", true))}, 1},
      {{}, -1},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(helper::disk::pickBestDrive(cases[i].drives), cases[i].best) << "case " << i;
}

TEST(DiskDecisions, NormalizePath) {
  // Lower-cases the path, turns '/' into '\\', collapses repeated separators and drops leading and
  // trailing ones. A bare root like "C:\\" therefore becomes "c:".
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"D:/Games//Emu/", L"d:\\games\\emu"}, {L"\\\\\\D:\\X\\\\\\\\Y\\", L"d:\\x\\y"},
      {L"", L""},                            {L"////", L""},
      {L"C:\\", L"c:"},                      {L"E:\\Veltro\\Veltro9\\", L"e:\\veltro\\veltro9"},
  };
  for (const auto& r : rows) EXPECT_EQ(helper::disk::normalizePath(r.first), r.second);
}

TEST(DiskDecisions, PathChecks) {
  // The predicate receives the root in lower case with a trailing backslash, so only D: passes.
  auto dOnly = [](const std::wstring& root) { return root == L"d:\\"; };
  // Refused: reserved characters after the drive, a component made only of a blank, a bare drive
  // or root, and an empty path. Accepted: a trailing blank on the last component, blanks around
  // the whole path, and non-ASCII letters.
  const std::pair<const wchar_t*, bool> rows[] = {
      {L"D:/Games//Emu/", true},     {L"D:\\Games\\Em?u", false}, {L"D:\\ \\Emu", false},
      {L"D:\\Games\\ \\Emu", false}, {L"D:\\Games\\Emu ", true},  {L"  D:\\Games  ", true},
      {L"D:\\a:b", false},           {L"D:\\a*b", false},         {L"D:\\a<b>", false},
      {L"D:\\a|b", false},           {L"D:\\\"a\"", false},       {L"E:\\Games", false},
      {L"D:", false},                {L"D:\\", false},            {L"", false},
      {L"D:\\Spiele\\\u00c4\u00f6", true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(helper::disk::isValidInstallPathWith(r.first, dOnly), r.second)
        << testing::PrintToString(std::wstring(r.first));
  // With no predicate, every path is refused.
  EXPECT_FALSE(helper::disk::isValidInstallPathWith(L"D:\\x", nullptr));
}

// The Win32 wrappers, once each, on the drives Wine provides.
TEST(DiskWin32, DrivesSpaceAndPaths) {
  // Only fixed drives are listed, each as a three-character root such as "C:\\".
  const std::vector<std::wstring> drives = helper::disk::listInstallDrives();
  ASSERT_FALSE(drives.empty());
  for (const std::wstring& root : drives) {
    EXPECT_EQ(root.size(), 3u);
    EXPECT_EQ(GetDriveTypeW(root.c_str()), static_cast<UINT>(DRIVE_FIXED));
  }
  bool ssd = true;
  const std::wstring best = helper::disk::bestInstallDrive(ssd);
  EXPECT_NE(std::find(drives.begin(), drives.end(), best), drives.end());
  EXPECT_GT(helper::disk::freeSpaceMb(L"C:\\some\\folder"), 0);
  EXPECT_GT(helper::disk::usableFreeSpaceMb(L"C:\\some\\folder"), 0);
  // A drive that is not present reports 0 MB and is not an SSD.
  EXPECT_EQ(helper::disk::freeSpaceMb(L"Q:\\"), 0);
  EXPECT_FALSE(helper::disk::isSsdDrive(L"Q:"));
  // The result is ignored: only the call returning is checked.
  helper::disk::isSsdDrive(L"C:");  // answers without failing, whatever the drive is
  EXPECT_TRUE(helper::disk::isValidInstallPath(L"C:/Games//Emu/"));
  EXPECT_FALSE(helper::disk::isValidInstallPath(L"Q:\\Games"));
  EXPECT_FALSE(helper::disk::isValidInstallPath(L"C:\\Games\\Em?u"));
}

// What a shortcut file says, read back through the shell.
struct LinkFacts {
  std::wstring target, arguments, workingDir;
};

// The caller must have initialised COM. Each later read runs only if the one before it succeeded,
// and text is not cleared between reads. On false, the facts may be partly filled.
bool readLink(const std::wstring& path, LinkFacts& facts) {
  const CLSID shellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(shellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                              reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* file = nullptr;
  // file stays null when QueryInterface fails, which is why its Release below is guarded.
  bool ok = SUCCEEDED(link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(path.c_str(), STGM_READ));
  wchar_t text[MAX_PATH] = {};
  if (ok) ok = SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, 0));
  facts.target = text;
  if (ok) ok = SUCCEEDED(link->GetArguments(text, MAX_PATH));
  facts.arguments = text;
  if (ok) ok = SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH));
  facts.workingDir = text;
  if (file) file->Release();
  link->Release();
  return ok;
}

// The desktop is where the user's registry says it is: pointed at a folder only administrators can
// write (all users' Startup folder, whose shortcuts run for everyone who logs on), no shortcut is made
// there. In a folder the user can write it is made as before.
TEST(DiskWin32, NoShortcutInAFolderTheUserCannotWrite) {
  // The desktop path here is the temporary folder itself. The test passes that folder straight to
  // createShortcutIn.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  testing_support::TempDir dir;
  const std::wstring startup = dir.file(L"Startup");
  ASSERT_TRUE(CreateDirectoryW(startup.c_str(), nullptr));
  {
    // The folder is unwritable only inside this block.
    testing_support::UnwritableFolder unwritable(startup);
    ASSERT_TRUE(unwritable.made());
    testing_support::LogCapture log;
    helper::disk::createShortcutIn(startup, L"Veltro Test Game", L"C:\\windows\\notepad.exe", L"C:\\windows",
                                   L"C:\\windows\\notepad.exe", L"");
    // Neither the final link nor the ".lnk.new" file is left behind by the refusal.
    EXPECT_FALSE(utility::ufile::fileExists(startup + L"\\Veltro Test Game.lnk"));
    EXPECT_FALSE(utility::ufile::fileExists(startup + L"\\Veltro Test Game.lnk.new"));
    EXPECT_TRUE(log.contains(L"refused [" + startup + L"]: the user cannot write there without administrator rights"));
  }
  // The same call in the writable temporary folder does make the link.
  helper::disk::createShortcutIn(dir.path(), L"Veltro Test Game", L"C:\\windows\\notepad.exe", L"C:\\windows",
                                 L"C:\\windows\\notepad.exe", L"");
  LinkFacts facts;
  EXPECT_TRUE(readLink(dir.file(L"Veltro Test Game.lnk"), facts));
  CoUninitialize();
}

TEST(DiskWin32, ShortcutOnTheDesktop) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  wchar_t desktop[MAX_PATH] = {};
  // TRUE creates the desktop folder if it does not exist.
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
  const std::wstring link = std::wstring(desktop) + L"\\Veltro Test Game.lnk";
  // Removes a link left by an earlier run, so readLink reads this run's link.
  DeleteFileW(link.c_str());
  helper::disk::createShortcut(L"Veltro Test Game", L"C:\\windows\\notepad.exe", L"C:\\windows",
                               L"C:\\windows\\notepad.exe", L"package=com.test");
  LinkFacts facts;
  ASSERT_TRUE(readLink(link, facts));
  // Compared without case, since the shell may report the path in a different case.
  EXPECT_EQ(0, _wcsicmp(L"C:\\windows\\notepad.exe", facts.target.c_str())) << facts.target;
  EXPECT_EQ(L"package=com.test", facts.arguments);
  EXPECT_EQ(0, _wcsicmp(L"C:\\windows", facts.workingDir.c_str())) << facts.workingDir;
  DeleteFileW(link.c_str());

  // A link planted under the shortcut's name is replaced; the file it pointed to keeps its bytes.
  testing_support::TempDir outside;
  ASSERT_TRUE(testing_support::writeFileBytes(outside.file(L"victim.dll"), "keep me"));
  {
    // The planted link sits at the shortcut's path and points at the outside file. createShortcut
    // replaces the link itself, so the outside file still holds "keep me" afterwards.
    testing_support::PlantedLink planted(link, outside.file(L"victim.dll"), false);
    ASSERT_TRUE(planted.made());
    helper::disk::createShortcut(L"Veltro Test Game", L"C:\\windows\\notepad.exe", L"C:\\windows",
                                 L"C:\\windows\\notepad.exe", L"");
    EXPECT_TRUE(readLink(link, facts));
  }
  EXPECT_EQ("keep me", testing_support::readFileBytes(outside.file(L"victim.dll")));
  DeleteFileW(link.c_str());
  CoUninitialize();
}

}  // namespace
