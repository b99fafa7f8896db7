// The test before writing into a per-user folder: what a folder's access grants a token, as
// descriptors in a table, and the check on a real folder (under Wine every folder is the user's).
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "common/handles.h"
#include "tests/support/test_support.h"
#include "utility/unelevated_access.h"

namespace unelevated = utility::unelevated;

TEST(UnelevatedAccess, WhatADescriptorGrantsThisProcessesUser) {
  common::ScopedHandle own, token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, own.receive()));
  ASSERT_TRUE(DuplicateToken(own.get(), SecurityIdentification, token.receive()));
  struct Case {
    const wchar_t* sddl;
    DWORD access;
    bool granted;
  } cases[] = {
      {L"O:BAG:BAD:(A;;FA;;;WD)", FILE_ADD_FILE, true},
      {L"O:BAG:BAD:(A;;FA;;;WD)", FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, true},
      // SYSTEM alone (the shape of a folder only the system writes).
      {L"O:SYG:SYD:P(A;OICI;FA;;;SY)", FILE_ADD_FILE, false},
      // Read and list only, as Users have on the system folder and all users' Startup folder.
      {L"O:SYG:SYD:(A;;0x1200a9;;;WD)", FILE_ADD_FILE, false},
      {L"O:SYG:SYD:(A;;0x1200a9;;;WD)", FILE_LIST_DIRECTORY, true},
      // Folders may be made but no files put there (a drive root for its users).
      {L"O:SYG:SYD:(A;;0x1200ad;;;WD)", FILE_ADD_SUBDIRECTORY, true},
      {L"O:SYG:SYD:(A;;0x1200ad;;;WD)", FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, false},
      // A denial comes first.
      {L"O:BAG:BAD:(D;;0x2;;;WD)(A;;FA;;;WD)", FILE_ADD_FILE, false},
      // No DACL entry at all grants nothing.
      {L"O:BAG:BAD:P", FILE_ADD_FILE, false},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &descriptor, nullptr))
        << c.sddl;
    common::ScopedLocalMemory owned(descriptor);
    EXPECT_EQ(c.granted, unelevated::grants(token.get(), descriptor, c.access)) << c.sddl << " " << c.access;
  }
}

TEST(UnelevatedAccess, UsersOwnFolderIsWritableAMissingOneIsNot) {
  testing_support::TempDir dir;
  std::wstring why;
  EXPECT_TRUE(unelevated::userMayAdd(dir.path(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, why)) << why;
  EXPECT_FALSE(unelevated::userMayAdd(dir.file(L"missing"), FILE_ADD_FILE, why));
  EXPECT_NE(std::wstring::npos, why.find(L"cannot be read")) << why;
}
