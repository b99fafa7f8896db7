// Keys of the user's hive that the elevated process creates or writes: each level is checked by its
// real name, so a registry link the user planted (at the key or above it) is refused and nothing is
// written where it leads; ordinary keys are opened, and made where missing, as before.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/registry_links.h"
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
  }
  // An ordinary key, made level by level, is written.
  common::ScopedRegKey key;
  std::wstring why;
  ASSERT_EQ(ERROR_SUCCESS, utility::userkey::open(L"Software\\VeltroTestLinks\\plain\\deeper", KEY_SET_VALUE, true, key, why));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"probe", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4));
  EXPECT_TRUE(why.empty());
  key.reset();
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeltroTestLinks");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, target.c_str());
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, target.c_str(), KEY_WOW64_64KEY, 0);
}

}  // namespace
