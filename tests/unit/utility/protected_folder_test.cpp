// The folder the installer package is checked and started from: who may do what in it, as data and as
// the system reads it from the descriptor the folder is made with; its name; a folder planted under that name is never
// taken over; everything goes with it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "utility/protected_folder.h"
#include "utility/protected_folder_rules.h"
#include "utility/ufile.h"

using namespace utility;
using namespace utility::protectedfolder;
using testing_support::TempDir;

namespace {

TEST(ProtectedFolderRules, OnlySystemAndAdministratorsWithFullControlAndNothingFromTheParent) {
  const FolderAccess access = packageFolderAccess();
  EXPECT_TRUE(access.blocksInheritance);
  struct Row {
    Trustee trustee;
    uint32_t access;
    bool inheritedByChildren;
  } expected[] = {
      {Trustee::kSystem, FILE_ALL_ACCESS, true},
      {Trustee::kAdministrators, FILE_ALL_ACCESS, true},
  };
  ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), access.entries.size());
  for (size_t i = 0; i < access.entries.size(); ++i) {
    EXPECT_EQ(expected[i].trustee, access.entries[i].trustee) << i;
    EXPECT_EQ(expected[i].access, access.entries[i].access) << i;
    EXPECT_EQ(expected[i].inheritedByChildren, access.entries[i].inheritedByChildren) << i;
  }
  EXPECT_EQ(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", toSddl(access));

  struct SddlCase {
    FolderAccess access;
    const wchar_t* sddl;
  } cases[] = {
      {{false, {{Trustee::kAdministrators, FILE_ALL_ACCESS, false}}}, L"D:(A;;FA;;;BA)"},
      {{true, {}}, L"D:P"},  // nobody at all
      {{true, {{Trustee::kSystem, FILE_GENERIC_READ, true}}}, L""},  // not expressible: no descriptor
  };
  for (const SddlCase& c : cases) EXPECT_EQ(c.sddl, toSddl(c.access));
}

TEST(ProtectedFolderRules, NamesCarryTheRandomBytesInHexadecimal) {
  const unsigned char zeros[8] = {0};
  const unsigned char counting[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_EQ(L"VeltroSetup-0000000000000000", folderName(zeros));
  EXPECT_EQ(L"VeltroSetup-0123456789abcdef", folderName(counting));
}

bool isWellKnown(const ACCESS_ALLOWED_ACE* ace, WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  return CreateWellKnownSid(type, nullptr, sid, &size) &&
         EqualSid(const_cast<DWORD*>(&ace->SidStart), reinterpret_cast<PSID>(sid));
}

// What CreateDirectory is given, as the system understands it. (Wine 8 does not keep the DACL a folder
// is made with: it makes one up from the Unix mode when asked, so the folder itself cannot show it.)
TEST(ProtectedFolder, ItsDescriptorAllowsOnlySystemAndAdministratorsAndBlocksTheParentsEntries) {
  common::ScopedLocalMemory descriptor = ProtectedFolder::securityDescriptor();
  ASSERT_TRUE(static_cast<bool>(descriptor));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  const WELL_KNOWN_SID_TYPE trustees[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
  ASSERT_EQ(2u, dacl->AceCount);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &entry));
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType) << i;
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ace->Header.AceFlags) << i;
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), ace->Mask) << i;
    EXPECT_TRUE(isWellKnown(ace, trustees[i])) << i;
  }
}

TEST(ProtectedFolder, MadeFreshUnderTheCommonDataFolderAndGoneWithItsContents) {
  wchar_t base[MAX_PATH] = {0};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)));
  ProtectedFolder first, second;
  ASSERT_TRUE(first.create());
  ASSERT_TRUE(second.create());
  EXPECT_NE(first.path(), second.path());
  const std::wstring prefix = std::wstring(base) + L"\\VeltroSetup-";
  ASSERT_EQ(0, first.path().compare(0, prefix.size(), prefix)) << first.path();
  EXPECT_EQ(prefix.size() + 17, first.path().size()) << first.path();  // 16 digits and "\"

  // What is made inside, a sub-folder too, goes with the folder.
  ASSERT_TRUE(testing_support::writeFileBytes(first.path() + L"Veltro.exe", "MZ"));
  ASSERT_TRUE(CreateDirectoryW((first.path() + L"logs").c_str(), nullptr));
  ASSERT_TRUE(testing_support::writeFileBytes(first.path() + L"logs\\install.log", "x"));
  const std::wstring gone = first.path();
  EXPECT_TRUE(first.remove());
  EXPECT_FALSE(first.created());
  EXPECT_FALSE(ufile::fileExists(gone));
  const std::wstring alsoGone = second.path();
  { ProtectedFolder moved(std::move(second)); }
  EXPECT_FALSE(ufile::fileExists(alsoGone));
}

TEST(ProtectedFolder, AFolderOrFilePlantedUnderItsNameIsNeverTakenOver) {
  TempDir parent;
  const std::wstring base = parent.path().substr(0, parent.path().size() - 1);
  ASSERT_TRUE(CreateDirectoryW(parent.file(L"planted").c_str(), nullptr));
  ASSERT_TRUE(testing_support::writeFileBytes(parent.file(L"planted\\Veltro.exe"), "theirs"));
  ASSERT_TRUE(testing_support::writeFileBytes(parent.file(L"file"), "theirs"));
  std::vector<std::wstring> names = {L"planted", L"file", L"fresh"};
  size_t next = 0;
  ProtectedFolder folder;
  ASSERT_TRUE(folder.createIn(base, [&] { return next < names.size() ? names[next++] : std::wstring(); }));
  EXPECT_EQ(parent.file(L"fresh\\"), folder.path());
  EXPECT_EQ(3u, next);
  folder.remove();
  EXPECT_EQ("theirs", testing_support::readFileBytes(parent.file(L"planted\\Veltro.exe")));
  EXPECT_EQ("theirs", testing_support::readFileBytes(parent.file(L"file")));

  // Only taken names, however many: no folder, and the reason is the last one.
  ProtectedFolder none;
  EXPECT_FALSE(none.createIn(base, [] { return std::wstring(L"planted"); }));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_FALSE(none.created());
  EXPECT_EQ("theirs", testing_support::readFileBytes(parent.file(L"planted\\Veltro.exe")));
}

}  // namespace
