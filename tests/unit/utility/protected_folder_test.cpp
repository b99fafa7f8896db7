// The folders the installer package downloads into and starts from: who may do what in them, as data
// and as the system reads it from the descriptor they are made with; their names; the one parent, made
// when missing and replaced when a user (or a link) got there first; a folder planted under a package
// folder's name is never taken over; what earlier runs left goes, but for the one kept; everything
// goes with its folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/host_links.h"
#include "tests/support/log_capture.h"
#include "tests/support/package_folders.h"
#include "tests/support/test_support.h"
#include "utility/protected_folder.h"
#include "utility/protected_folder_rules.h"
#include "utility/ufile.h"

using namespace utility;
using namespace utility::protectedfolder;
using testing_support::TempDir;

namespace {

TEST(ProtectedFolderRules, OwnedByAdministratorsOnlySystemAndAdministratorsAndNothingFromTheParent) {
  const FolderAccess access = packageFolderAccess();
  EXPECT_TRUE(access.ownedByAdministrators);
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
  EXPECT_EQ(L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", toSddl(access));

  struct SddlCase {
    FolderAccess access;
    const wchar_t* sddl;
  } cases[] = {
      {{false, false, {{Trustee::kAdministrators, FILE_ALL_ACCESS, false}}}, L"D:(A;;FA;;;BA)"},
      {{false, true, {}}, L"D:P"},  // nobody at all
      {{true, true, {{Trustee::kSystem, FILE_GENERIC_READ, true}}}, L""},  // not expressible: no descriptor
  };
  for (const SddlCase& c : cases) EXPECT_EQ(c.sddl, toSddl(c.access));
}

TEST(ProtectedFolderRules, NamesCarryTheRandomBytesInHexadecimal) {
  const unsigned char zeros[8] = {0};
  const unsigned char counting[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_EQ(L"0000000000000000", folderName(zeros));
  EXPECT_EQ(L"0123456789abcdef", folderName(counting));
  EXPECT_TRUE(isFolderName(L"0123456789abcdef"));
  for (const wchar_t* other : {L"0123456789ABCDEF", L"0123456789abcde", L"0123456789abcdef0", L"VeltroSetup-0123",
                               L"..", L""})
    EXPECT_FALSE(isFolderName(other)) << other;
}

// A parent found on the disk is used only when nobody but SYSTEM and Administrators (and whoever owns
// the common application data folder, who could take it anyway) owns it or has any right in it.
TEST(ProtectedFolderRules, ParentOfAnyoneElseIsRefused) {
  const std::wstring user = L"S-1-5-21-1-2-3-1001";
  const std::vector<std::wstring> trusted = trustedTrustees(L"S-1-5-18");
  const auto allow = [](const std::wstring& sid) { return FoundEntry{EntryKind::kAllow, sid}; };
  struct Case {
    const char* what;
    FoundAccess access;
    bool used;
  } cases[] = {
      {"as this installer makes it", {L"S-1-5-32-544", true, {allow(L"S-1-5-18"), allow(L"S-1-5-32-544")}}, true},
      {"owned by SYSTEM", {L"S-1-5-18", true, {allow(L"S-1-5-18")}}, true},
      {"owner's case differs", {L"s-1-5-32-544", true, {allow(L"S-1-5-18")}}, true},
      {"an entry that denies someone takes nothing", {L"S-1-5-32-544", true, {{EntryKind::kDeny, user}}}, true},
      {"made by a user", {user, true, {allow(L"S-1-5-18"), allow(L"S-1-5-32-544")}}, false},
      {"users may add (inherited from the common data folder)",
       {L"S-1-5-32-544", true, {allow(L"S-1-5-18"), allow(L"S-1-5-32-544"), allow(L"S-1-5-32-545")}}, false},
      {"creator owner", {L"S-1-5-32-544", true, {allow(L"S-1-3-0")}}, false},
      {"everyone may read", {L"S-1-5-32-544", true, {allow(L"S-1-1-0")}}, false},
      {"no access list at all", {L"S-1-5-32-544", false, {}}, false},
      {"an entry of another kind", {L"S-1-5-32-544", true, {{EntryKind::kOther, L""}}}, false},
      {"no owner", {L"", true, {}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.used, refusalOf(c.access, trusted) == nullptr) << c.what;
  // Whoever owns the common data folder is trusted as its owner is (Wine reports one owner for all).
  const FoundAccess wine = {user, true, {allow(L"S-1-5-18"), allow(user)}};
  EXPECT_TRUE(refusalOf(wine, trustedTrustees(user)) == nullptr);
  EXPECT_FALSE(refusalOf(wine, trustedTrustees(L"S-1-5-18")) == nullptr);
}

bool isWellKnown(const ACCESS_ALLOWED_ACE* ace, WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  return CreateWellKnownSid(type, nullptr, sid, &size) &&
         EqualSid(const_cast<DWORD*>(&ace->SidStart), reinterpret_cast<PSID>(sid));
}

// What CreateDirectory is given, as the system understands it. (Wine 8 does not keep the owner or the
// DACL a folder is made with: it makes them up from the Unix owner and mode when asked.)
TEST(ProtectedFolder, ItsDescriptorAllowsOnlySystemAndAdministratorsAndBlocksTheParentsEntries) {
  common::ScopedLocalMemory descriptor = ProtectedFolder::securityDescriptor();
  ASSERT_TRUE(static_cast<bool>(descriptor));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted));
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(administrators);
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  EXPECT_TRUE(owner && EqualSid(owner, administrators));
  BOOL present = FALSE;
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

TEST(ProtectedFolder, MadeFreshInTheParentAndGoneWithItsContents) {
  testing_support::PrivatePackageParent packages;
  ProtectedFolder first, second;
  ASSERT_TRUE(first.create());
  ASSERT_TRUE(second.create());
  EXPECT_NE(first.path(), second.path());
  const std::wstring prefix = packages.parent();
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
  // A kept folder stays for a later run.
  ProtectedFolder kept;
  ASSERT_TRUE(kept.create());
  const std::wstring stays = kept.path();
  kept.keep();
  EXPECT_TRUE(ufile::fileExists(stays));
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

// Names in `folder` (trailing "\") that begin with `prefix` ("." and ".." left out).
std::vector<std::wstring> namesIn(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + prefix + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

// The parent is made once and used as it is by later runs. One a user made first (everybody may read
// and list it: under Wine its Unix mode says so), holding a package of theirs, is moved aside as it is
// (their files are not deleted: a tree of theirs may hold links) and a new one made. A link in its
// place is moved aside as a link where the system lets a link be opened as such (Windows); where it
// does not (Wine follows every link), it is left and there is no parent. Either way nothing is made or
// moved where it leads.
TEST(ProtectedFolder, ParentIsMadeOnceAndReplacedWhenAUserOrALinkGotThereFirst) {
  testing_support::PrivatePackageParent packages;
  const std::wstring parent = packages.parent();
  const std::wstring made = ProtectedFolder::checkedParent();
  ASSERT_EQ(parent, made);
  ASSERT_TRUE(testing_support::writeFileBytes(parent + L"kept.txt", "ours"));
  EXPECT_EQ(parent, ProtectedFolder::checkedParent());
  EXPECT_EQ("ours", testing_support::readFileBytes(parent + L"kept.txt")) << "our own parent was replaced";
  testing_support::removeTree(parent);

  // Made by a user, with a package in it.
  ASSERT_TRUE(CreateDirectoryW(parent.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((parent + L"0123456789abcdef").c_str(), nullptr));
  ASSERT_TRUE(testing_support::writeFileBytes(parent + L"0123456789abcdef\\Veltro.exe", "theirs"));
  ASSERT_TRUE(testing_support::writeFileBytes(parent + L"0123456789abcdef\\Veltro.exe.resume", "state"));
  {
    testing_support::LogCapture log;
    EXPECT_EQ(parent, ProtectedFolder::checkedParent());
    EXPECT_TRUE(log.contains(L"it gives rights to others than SYSTEM and Administrators; moved aside as"));
  }
  EXPECT_FALSE(ufile::fileExists(parent + L"0123456789abcdef\\Veltro.exe"));
  const std::vector<std::wstring> aside = namesIn(packages.base(), L"VeltroSetup.refused-");
  ASSERT_EQ(1u, aside.size());
  EXPECT_EQ("theirs", testing_support::readFileBytes(packages.base() + aside[0] + L"\\0123456789abcdef\\Veltro.exe"));
  EXPECT_EQ(parent, ProtectedFolder::checkedParent()) << "the new parent was refused too";
  testing_support::removeTree(packages.base() + aside[0]);
  testing_support::removeTree(parent);

  // A link to a folder elsewhere.
  TempDir outside;
  ASSERT_TRUE(testing_support::writeFileBytes(outside.file(L"precious.txt"), "theirs"));
  {
    testing_support::PlantedLink link(parent, outside.path(), true);
    ASSERT_TRUE(link.made());
    const std::wstring found = ProtectedFolder::checkedParent();
    ProtectedFolder folder;
    if (found.empty()) {
      EXPECT_FALSE(folder.create());
      EXPECT_TRUE(namesIn(packages.base(), L"VeltroSetup.refused-").empty());
    } else {
      EXPECT_EQ(parent, found);
      ASSERT_TRUE(folder.create());
      for (const std::wstring& name : namesIn(packages.base(), L"VeltroSetup.refused-"))
        testing_support::removeLink(packages.base() + name, true);
    }
    EXPECT_EQ(std::vector<std::wstring>{L"precious.txt"}, namesIn(outside.path(), L""));
  }
  EXPECT_EQ("theirs", testing_support::readFileBytes(outside.file(L"precious.txt")));
}

// At the start of a download, the partial downloads an earlier run left with their state are found,
// and everything in the parent but the one kept goes.
TEST(ProtectedFolder, EarlierRunsPartialsAreFoundAndEverythingElseGoes) {
  testing_support::PrivatePackageParent packages;
  const std::wstring parent = ProtectedFolder::checkedParent();
  ASSERT_FALSE(parent.empty());
  const std::wstring partial = parent + L"00000000000000aa\\";
  const std::wstring finished = parent + L"00000000000000bb\\";
  const std::wstring stray = parent + L"not-a-package-folder\\";
  for (const std::wstring& f : {partial, finished, stray}) ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
  ASSERT_TRUE(testing_support::writeFileBytes(partial + L"Veltro.exe", "part"));
  ASSERT_TRUE(testing_support::writeFileBytes(partial + L"Veltro.exe.resume", "state"));
  ASSERT_TRUE(testing_support::writeFileBytes(finished + L"Veltro.exe", "whole"));
  ASSERT_TRUE(testing_support::writeFileBytes(stray + L"Veltro.exe.resume", "state"));
  ASSERT_TRUE(testing_support::writeFileBytes(parent + L"loose.tmp", "x"));

  EXPECT_EQ(std::vector<std::wstring>{partial}, ProtectedFolder::foldersHolding(parent, L"Veltro.exe", L"Veltro.exe.resume"));
  EXPECT_TRUE(ProtectedFolder::foldersHolding(parent, L"vtinst.exe", L"vtinst.exe.resume").empty());
  ProtectedFolder::removeAllBut(parent, partial);
  EXPECT_EQ(std::vector<std::wstring>{L"00000000000000aa"}, namesIn(parent, L"0"));
  EXPECT_TRUE(namesIn(parent, L"n").empty());
  EXPECT_TRUE(namesIn(parent, L"l").empty());
  EXPECT_EQ("part", testing_support::readFileBytes(partial + L"Veltro.exe"));
  ProtectedFolder::removeAllBut(parent, L"");
  EXPECT_TRUE(namesIn(parent, L"").empty());
}

}  // namespace
