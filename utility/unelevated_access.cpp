/*
 * Checks whether the unelevated user behind an elevated process could add files or subfolders to a
 * folder, so the elevated process only uses places that user could have made. userMayAdd takes the
 * linked unelevated token, reads the folder's security descriptor and asks grants whether the
 * token gets every requested right.
 */
#include "utility/unelevated_access.h"

#include <aclapi.h>

#include "common/handles.h"
#include "common/text.h"

namespace utility {
namespace unelevated {

bool grants(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD access) {
  // Maps any generic bits in `access` to their file rights before the check.
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges;
  DWORD privilegesSize = sizeof(privileges);
  DWORD granted = 0;
  BOOL status = FALSE;
  // Needs the call to succeed, access to be allowed and every requested bit to be granted.
  return AccessCheck(descriptor, token, access, &mapping, &privileges, &privilegesSize, &granted, &status) &&
         status && (granted & access) == access;
}

bool userMayAdd(const std::wstring& folder, DWORD access, std::wstring& why) {
  common::ScopedHandle own;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  // No elevation type (XP) or no split token: this process has its user's rights and no more.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.receive()) ||
      !GetTokenInformation(own.get(), TokenElevationType, &type, sizeof(type), &size) ||
      type != TokenElevationTypeFull)
    return true;
  TOKEN_LINKED_TOKEN linked = {};
  if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof(linked), &size) || !linked.LinkedToken) {
    why = L"no unelevated token, error " + common::decimal(GetLastError());
    return false;
  }
  common::ScopedHandle user(linked.LinkedToken);
  // A folder can only be opened with backup semantics, and READ_CONTROL is all that reading its
  // descriptor needs.
  common::ScopedFile handle(CreateFileW(folder.c_str(), READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The label is read too, so the check also weighs the folder's integrity level against the
  // unelevated token.
  const DWORD parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                      LABEL_SECURITY_INFORMATION;
  // When the open failed, the error reported is the one CreateFileW left.
  const DWORD error = handle ? GetSecurityInfo(handle.get(), SE_FILE_OBJECT, parts, nullptr, nullptr, nullptr,
                                               nullptr, &descriptor)
                             : GetLastError();
  if (error != ERROR_SUCCESS) {
    why = L"its access cannot be read, error " + common::decimal(error);
    return false;
  }
  // Owns the descriptor that GetSecurityInfo allocated.
  common::ScopedLocalMemory owned(descriptor);
  if (grants(user.get(), descriptor, access)) return true;
  why = L"the user cannot write there without administrator rights";
  return false;
}

}  // namespace unelevated
}  // namespace utility
