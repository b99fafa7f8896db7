/*
 * Tests how DownloaderModel::initIdentity chooses installPath from the registry of the current
 * user. For a tw or kr language token, the matching regional key is read first, except for edition
 * 4. Then the edition's own key is read. A stored folder is accepted only if it is a full path to
 * an existing folder that holds zozorede.exe and is not reached through a link. Otherwise a fixed
 * drive is chosen, and "Veltro\Veltro9\" on it becomes both installPath and recommendedPath. The
 * last two tests check that switchToPlayer4 moves the model to edition 4's folder, URLs and MD5.
 */
#include <windows.h>
#include <shlobj.h>

#include "model/install_path.h"
#include "model_fixture.h"
#include "tests/support/host_links.h"
#include "tests/support/test_support.h"
#include "utility/disk.h"

namespace {

using model_test::ModelTest;

// The regional keys read for the tw and kr language tokens. The fixture deletes them together with
// the two edition keys.
const wchar_t kTwKey[] = L"Software\\Harlenco\\zozorede-tw";
const wchar_t kKrKey[] = L"Software\\Harlenco\\zozorede-kr";

// The result is ignored because the key is often absent. RegDeleteKeyW also cannot remove a key
// that still has subkeys.
void deleteKey(const wchar_t* key) { RegDeleteKeyW(HKEY_CURRENT_USER, key); }

bool keyExists(const wchar_t* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Writes InstallDir as REG_SZ, with a byte count that includes the terminating null. A failing
// ASSERT here returns only from this helper, not from the calling test.
void setInstallDir(const wchar_t* key, const std::wstring& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, key, &h), ERROR_SUCCESS);
  RegSetValueExW(h, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

class InstallPathTest : public ModelTest {
 protected:
  // Clearing the keys before the test as well as after it means a value left by an earlier run
  // cannot decide the folder.
  void SetUp() override {
    ModelTest::SetUp();
    for (const wchar_t* k : {kTwKey, kKrKey, L"Software\\Morvek\\Veltro9", L"Software\\Morvek\\Veltro"}) deleteKey(k);
  }
  void TearDown() override {
    for (const wchar_t* k : {kTwKey, kKrKey, L"Software\\Morvek\\Veltro9", L"Software\\Morvek\\Veltro"}) deleteKey(k);
    ModelTest::TearDown();
  }
};

// A folder holding the emulator, as its installer left it; stored without its trailing "\".
std::wstring emulatorFolder(const testing_support::TempDir& dir, const wchar_t* name) {
  // Two bytes written as zozorede.exe are enough for these tests to count the emulator as present.
  const std::wstring folder = dir.file(name);
  EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_TRUE(testing_support::writeFileBytes(folder + L"\\zozorede.exe", "MZ"));
  return folder;
}

// The tw token makes the model read kTwKey. The folder is returned exactly as stored, playerExists
// is set, and no recommendation is made.
TEST_F(InstallPathTest, RegionalKeyGivesTheFolderWhereTheEmulatorIs) {
  testing_support::TempDir dir;
  const std::wstring folder = emulatorFolder(dir, L"Emu");
  setInstallDir(kTwKey, folder);
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(L"C:\\dl\\veltro9_tw_1_x.exe", nullptr);
  EXPECT_EQ(m->installPath, folder);
  EXPECT_TRUE(m->playerExists);
  EXPECT_TRUE(m->recommendedPath.empty());
  EXPECT_TRUE(logged("DownloaderModel::_calcInstallPath", L"read from reg: path is " + folder));
  EXPECT_TRUE(logged("DownloaderModel::_calcInstallPath", L"player exist"));
}

// Any program of the user can write "InstallDir", and the elevated process installs into the folder it
// names: a folder without the emulator (the all-users Startup folder, whose programs run at everyone's
// logon; the Windows folder; an empty one; one reached through a link) is not proposed. The default
// folder is, as without a value, and the log says why. The emulator's own folder is kept.
TEST_F(InstallPathTest, RegistryFolderIsProposedOnlyWhereTheEmulatorIs) {
  // The startup folder is created if missing (CSIDL_FLAG_CREATE), so it exists but holds no
  // emulator. The link points at a real emulator folder, so only the link rule can reject it.
  testing_support::TempDir dir, outside;
  wchar_t startup[MAX_PATH] = {0}, windows[MAX_PATH] = {0};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_STARTUP | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, startup)));
  ASSERT_NE(0u, GetSystemWindowsDirectoryW(windows, MAX_PATH));
  const std::wstring empty = dir.file(L"Empty");
  ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
  const std::wstring elsewhere = emulatorFolder(outside, L"Real");
  testing_support::PlantedLink link(dir.file(L"Linked"), elsewhere, true);
  ASSERT_TRUE(link.made());
  const std::wstring emulator = emulatorFolder(dir, L"Emu");
  // why is the suffix expected in the log line that explains the rejection.
  struct Case {
    std::wstring value;
    const wchar_t* why;  // null: the folder is kept
  } cases[] = {
      {startup, L"no emulator there"},
      {std::wstring(startup) + L"\\", L"no emulator there"},
      {windows, L"no emulator there"},
      {empty, L"no emulator there"},
      {dir.file(L"Missing"), L"no such folder"},
      {dir.file(L"Linked"), L"its final path is elsewhere:"},
      {L"Relative\\Folder", L"not a full path of a file in a folder"},
      {emulator, nullptr},
      {emulator + L"\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The en token has no regional key, so the edition-9 key is the one read.
    setInstallDir(L"Software\\Morvek\\Veltro9", c.value);
    // Cleared so that logged() matches only the lines written for this row.
    model_test::capturedLines().clear();
    DownloaderModel* m = DownloaderModel::instance();
    m->initIdentity(L"C:\\dl\\veltro9_en_1_x.exe", nullptr);
    if (c.why) {
      EXPECT_EQ(m->recommendedPath, m->installPath);
      // substr(3) skips the drive root such as "C:\", whichever drive was chosen.
      EXPECT_EQ(m->installPath.substr(3), L"Veltro\\Veltro9\\");
      EXPECT_FALSE(m->playerExists);
      EXPECT_TRUE(logged("DownloaderModel::_calcInstallPath", L"folder from reg not used: " + c.value + L": " + c.why));
    } else {
      EXPECT_EQ(c.value, m->installPath);
      EXPECT_TRUE(m->playerExists);
      EXPECT_TRUE(m->recommendedPath.empty());
    }
    // Each row starts from a new model; otherwise initIdentity would run again on the state left
    // by the previous row.
    DownloaderModel::destroyInstance();
  }
}

// With no InstallDir anywhere, both the regional key and the edition key are created. The folder
// comes from the fixed drive with the most free space, as the log line states.
TEST_F(InstallPathTest, NoValueCreatesTheKeyAndProposesTheBestDrive) {
  ASSERT_FALSE(keyExists(L"Software\\Morvek\\Veltro9"));
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(L"C:\\dl\\veltro9_tw_1_x.exe", nullptr);
  EXPECT_TRUE(keyExists(kTwKey));
  EXPECT_TRUE(keyExists(L"Software\\Morvek\\Veltro9"));
  const std::wstring& p = m->installPath;
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p.substr(3), L"Veltro\\Veltro9\\");
  // The drive root "X:\" is taken from the first three characters and must be a fixed drive.
  EXPECT_EQ(GetDriveTypeW(p.substr(0, 3).c_str()), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(m->recommendedPath, p);
  EXPECT_FALSE(m->playerExists);
  EXPECT_TRUE(logged("DownloaderModel::_calcInstallPath", L"get install path from MaxFreeSpace: " + p));
}

// The tw key holds a valid emulator folder, yet edition 4 reads only its own key. Its trailing
// backslash is kept as stored.
TEST_F(InstallPathTest, EditionFourSkipsTheRegionalKeys) {
  testing_support::TempDir dir;
  setInstallDir(kTwKey, emulatorFolder(dir, L"Emu"));
  const std::wstring four = emulatorFolder(dir, L"Four") + L"\\";
  setInstallDir(L"Software\\Morvek\\Veltro", four);
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(L"C:\\dl\\veltro4_tw_1_x.exe", nullptr);
  EXPECT_EQ(m->installPath, four);
}

TEST_F(InstallPathTest, KoreanKeyForEditionThree) {
  testing_support::TempDir dir;
  const std::wstring kr = emulatorFolder(dir, L"Kr");
  setInstallDir(kKrKey, kr);
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(L"C:\\dl\\veltro3_kr_1_x.exe", nullptr);
  EXPECT_EQ(m->installPath, kr);
}

// A regional folder without the emulator is passed over like a missing value: the edition's key is read.
TEST_F(InstallPathTest, RegionalFolderWithoutTheEmulatorFallsToTheEditionsKey) {
  testing_support::TempDir dir;
  setInstallDir(kTwKey, dir.path());
  const std::wstring nine = emulatorFolder(dir, L"Nine");
  setInstallDir(L"Software\\Morvek\\Veltro9", nine);
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(L"C:\\dl\\veltro9_tw_1_x.exe", nullptr);
  EXPECT_EQ(m->installPath, nine);
}

// The 1500-character value is dropped entirely rather than cut short, while 1023 characters come
// back whole, so the length limit lies between these two sizes.
TEST_F(InstallPathTest, OverlongValueIsIgnored) {
  setInstallDir(kTwKey, std::wstring(1500, L'x'));
  EXPECT_EQ(install_path::readInstallDir(kTwKey), L"");
  setInstallDir(kTwKey, std::wstring(1023, L'y'));
  EXPECT_EQ(install_path::readInstallDir(kTwKey), std::wstring(1023, L'y'));
}

// switchToPlayer4 copies the player4 version and URLs into the active fields and moves installPath
// to the edition-4 folder. It returns false when the edition is already 4, and also after
// setPlayer3, where the edition stays unchanged.
TEST_F(InstallPathTest, SwitchToEditionFour) {
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(L"C:\\dl\\veltro9_en_1_x.exe", nullptr);
  m->player4Version = L"4.1";
  m->player4Url = L"http://127.0.0.1/p4.exe";
  m->player4SpareUrl = L"http://127.0.0.1/p4s.exe";
  const std::wstring firstRecommendation = m->recommendedPath;
  model_test::capturedLines().clear();
  EXPECT_TRUE(m->switchToPlayer4());
  EXPECT_TRUE(ConfigImp::instance()->isPlayer4);
  EXPECT_FALSE(ConfigImp::instance()->isPlayer9);
  EXPECT_TRUE(logged("ConfigImp::setPlayer4", L"player is 4"));
  EXPECT_EQ(m->installPath.substr(3), L"Veltro\\Veltro4.0\\");
  EXPECT_EQ(m->playerVersion, L"4.1");
  EXPECT_EQ(m->playerUrl, L"http://127.0.0.1/p4.exe");
  EXPECT_EQ(m->playerSpareUrl, L"http://127.0.0.1/p4s.exe");
  EXPECT_FALSE(m->switchToPlayer4());  // already edition 4
  ConfigImp::instance()->setPlayer3();
  EXPECT_FALSE(m->switchToPlayer4());
  EXPECT_FALSE(ConfigImp::instance()->isPlayer4);
  (void)firstRecommendation;
}

// After the switch the package comes from the edition-4 URLs: it is checked against the edition-4 MD5.
TEST_F(InstallPathTest, SwitchToEditionFourTakesTheEditionFourMd5) {
  DownloaderModel* m = DownloaderModel::instance();
  m->initIdentity(L"C:\\dl\\veltro9_en_1_x.exe", nullptr);
  // The JSON holds one entry per edition. The daz9 MD5 is used while the edition is 9, and the
  // switch replaces it with the daz4 MD5 to match the new URL.
  m->_parsePlayerFiles(
      R"({"daz9":{"url":"http://127.0.0.1/p9.exe","md5":"99999999999999999999999999999999"},)"
      R"("daz4":{"url":"http://127.0.0.1/p4.exe","md5":"44444444444444444444444444444444"}})");
  EXPECT_EQ(m->packageMd5, "99999999999999999999999999999999");
  EXPECT_TRUE(m->switchToPlayer4());
  EXPECT_EQ(m->playerUrl, L"http://127.0.0.1/p4.exe");
  EXPECT_EQ(m->packageMd5, "44444444444444444444444444444444");
}

}  // namespace
