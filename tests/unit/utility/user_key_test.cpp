// Keys of the user's hive that the elevated process creates or writes: each level is checked by its
// real name, so a registry link the user planted (at the key or above it) is refused and nothing is
// written where it leads; ordinary keys are opened, and made where missing, as before.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "tests/support/registry_links.h"
#include "tests/support/test_support.h"
#include "utility/disk.h"
#include "utility/system_folders.h"
#include "utility/ufile.h"
#include "utility/user_key.h"

using utility::userkey::isMeantKeyName;

namespace {

const wchar_t kSid[] = L"S-1-5-21-1-2-3-1000";

TEST(UserKeyRules, OnlyTheMeantKeyInTheUsersOwnHive) {
  struct Case {
    const wchar_t* reported;
    const wchar_t* subKey;
    bool meant;
  } cases[] = {
      {L"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1000\\Software\\rezi", L"Software\\rezi", true},
      {L"\\Registry\\User\\s-1-5-21-1-2-3-1000\\SOFTWARE\\Rezi", L"Software\\rezi\\", true},  // case, trailing "\"
      {L"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1000", L"", true},
      {L"\\REGISTRY\\MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Software\\rezi", false},
      {L"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001\\Software\\rezi", L"Software\\rezi", false},  // another user's
      {L"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1000\\Software\\other", L"Software\\rezi", false},
      {L"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1000\\Software\\rezi\\deeper", L"Software\\rezi", false},
      {L"\\REGISTRY\\USER\\S-1-5-21-1-2-3-1000_Classes\\rezi", L"Software\\rezi", false},
      {L"", L"Software\\rezi", false},
      {L"REGISTRY\\USER\\S-1-5-21-1-2-3-1000\\Software\\rezi", L"Software\\rezi", false},  // not absolute
  };
  for (const Case& c : cases) EXPECT_EQ(c.meant, isMeantKeyName(c.reported, kSid, c.subKey)) << c.reported;
  EXPECT_FALSE(isMeantKeyName(L"\\REGISTRY\\USER\\\\Software", L"", L"Software"));
}

bool machineKeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// A link at the key itself and one above it: the key is refused, nothing is made or written in the
// key the link leads to, and the link stays a link. An ordinary key is made and written.
TEST(UserKey, RegistryLinksAreRefusedAndNothingIsWrittenWhereTheyLead) {
  const std::wstring target = L"Software\\VeltroTestLinkTarget";
  HKEY made = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, target.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &made, nullptr));
  RegCloseKey(made);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeltroTestLinks");
  {
    testing_support::PlantedRegistryLink leaf(L"Software\\VeltroTestLinks\\leaf",
                                              L"\\Registry\\Machine\\" + target);
    testing_support::PlantedRegistryLink above(L"Software\\VeltroTestLinks\\above",
                                               L"\\Registry\\Machine\\" + target);
    ASSERT_TRUE(leaf.made());
    ASSERT_TRUE(above.made());
    struct Case {
      const wchar_t* subKey;
      bool create;
    } cases[] = {
        {L"Software\\VeltroTestLinks\\leaf", false},
        {L"Software\\VeltroTestLinks\\leaf", true},
        {L"Software\\VeltroTestLinks\\above\\made\\below", true},
    };
    for (const Case& c : cases) {
      common::ScopedRegKey key;
      std::wstring why;
      EXPECT_EQ(ERROR_ACCESS_DENIED, utility::userkey::open(c.subKey, KEY_SET_VALUE | KEY_WOW64_64KEY, c.create, key, why))
          << c.subKey;
      EXPECT_FALSE(static_cast<bool>(key));
      EXPECT_NE(std::wstring::npos, why.find(L"is a link to")) << why;
    }
    EXPECT_FALSE(machineKeyExists(target + L"\\made"));
    EXPECT_FALSE(testing_support::machineKeyHasValue(target, L"probe"));
    // What the system writes there in this process's name is not let through either.
    for (const wchar_t* linked : {L"Software\\VeltroTestLinks\\leaf", L"Software\\VeltroTestLinks\\above\\missing"}) {
      std::wstring why;
      EXPECT_FALSE(utility::userkey::leadsNowhereElse(linked, why)) << linked;
      EXPECT_NE(std::wstring::npos, why.find(L"is a link to")) << why;
    }
  }
  // An ordinary key, made level by level, is written.
  common::ScopedRegKey key;
  std::wstring why;
  ASSERT_EQ(ERROR_SUCCESS, utility::userkey::open(L"Software\\VeltroTestLinks\\plain\\deeper", KEY_SET_VALUE, true, key, why));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"probe", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4));
  EXPECT_TRUE(why.empty());
  EXPECT_TRUE(utility::userkey::leadsNowhereElse(L"Software\\VeltroTestLinks\\plain\\deeper", why)) << why;
  EXPECT_TRUE(utility::userkey::leadsNowhereElse(L"Software\\VeltroTestLinks\\plain\\missing\\below", why)) << why;
  key.reset();
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeltroTestLinks");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, target.c_str());
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, target.c_str(), KEY_WOW64_64KEY, 0);
}

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// HKEY_CURRENT_USER\`subKey` (without subkeys) taken away for the object's life, then made again with
// the values it had.
class KeyTakenAway {
 public:
  explicit KeyTakenAway(std::wstring subKey) : subKey_(std::move(subKey)) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD nameLength = 256, type = 0, size = 0;
      std::vector<BYTE> data(8192);
      size = static_cast<DWORD>(data.size());
      if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
      data.resize(size);
      values_.push_back({name, type, data});
    }
    RegCloseKey(key);
    gone_ = RegDeleteKeyW(HKEY_CURRENT_USER, subKey_.c_str()) == ERROR_SUCCESS;
  }
  ~KeyTakenAway() {
    if (!gone_) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    for (const Value& v : values_)
      RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
    RegCloseKey(key);
  }
  bool gone() const { return gone_; }

 private:
  struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
  };
  std::wstring subKey_;
  std::vector<Value> values_;
  bool gone_ = false;
};

}  // namespace

// The shell records every user folder it looks up under HKCU's "Shell Folders", in the name of the
// process that asks: with that key made a link to a key of the machine's (HKLM's Run key, say), a
// lookup by the elevated process wrote the folder's path (a path the user's "User Shell Folders" value
// chose) there. The user's folders are read without the shell, as the shell would find them, and what
// has the shell look them up (the folder dialog, making a shortcut) is not let through the link.
TEST(UserFolders, AreFoundWithoutTheShellWritingThroughALinkedShellFoldersKey) {
  const std::wstring target = L"Software\\VeltroTestShellFolders" + std::to_wstring(GetCurrentProcessId());
  HKEY made = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, target.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                           KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &made, nullptr));
  RegCloseKey(made);
  wchar_t shellAppData[MAX_PATH] = {0};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shellAppData)));
  const std::wstring desktop = utility::systemfolders::userFolder(L"Desktop", L"Desktop");
  std::wstring appData, desktopThen, why;
  testing_support::TempDir shortcuts;
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  bool dialogAllowed = true;
  {
    // As short as can be: while the key is a link, other programs' lookups would write there too.
    KeyTakenAway saved(kShellFolders);
    ASSERT_TRUE(saved.gone());
    testing_support::PlantedRegistryLink link(kShellFolders, L"\\Registry\\Machine\\" + target);
    ASSERT_TRUE(link.made());
    appData = utility::ufile::appDataDir();
    desktopThen = utility::systemfolders::userFolder(L"Desktop", L"Desktop");
    dialogAllowed = utility::systemfolders::shellMayRecordFolders(why);
    helper::disk::createShortcutIn(shortcuts.path(), L"Veltro Test", L"C:\\windows\\notepad.exe", L"C:\\windows",
                                   L"C:\\windows\\notepad.exe", L"");
  }
  EXPECT_FALSE(testing_support::machineKeyHasValue(target, L"AppData"));
  EXPECT_FALSE(testing_support::machineKeyHasValue(target, L"Desktop"));
  CoUninitialize();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(shortcuts.file(L"Veltro Test.lnk").c_str()));
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, target.c_str(), KEY_WOW64_64KEY, 0);
  EXPECT_EQ(shellAppData, appData);
  EXPECT_EQ(desktop, desktopThen);
  EXPECT_FALSE(desktop.empty());
  EXPECT_FALSE(dialogAllowed);
  EXPECT_NE(std::wstring::npos, why.find(L"is a link to")) << why;
  EXPECT_TRUE(utility::systemfolders::shellMayRecordFolders(why)) << why;
}
