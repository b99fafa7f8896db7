/*
 * Turns the access rules for the package folders into data and text, and judges a parent found on
 * the disk. packageFolderAccess gives the access that toSddl renders as a descriptor string.
 * folderName and isFolderName make and recognise the random package names. trustedTrustees builds
 * the list that refusalOf checks a found owner and its entries against.
 */
#include "utility/protected_folder_rules.h"

#include <algorithm>

namespace utility {
namespace protectedfolder {

namespace {

// FILE_ALL_ACCESS, spelled out so that this file needs no Windows header.
const uint32_t kFullControl = 0x001F01FF;

const wchar_t kSystemSid[] = L"S-1-5-18";
const wchar_t kAdministratorsSid[] = L"S-1-5-32-544";

// Compares SID strings ignoring ASCII letter case, so "s-1-5-18" matches "S-1-5-18"; strings of
// different lengths fail at once.
bool sameSid(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - 32);
    if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool isTrusted(const std::wstring& sid, const std::vector<std::wstring>& trusted) {
  return std::any_of(trusted.begin(), trusted.end(), [&](const std::wstring& t) { return sameSid(t, sid); });
}

}  // namespace

const wchar_t kParentName[] = L"VeltroSetup";

FolderAccess packageFolderAccess() {
  FolderAccess access;
  access.ownedByAdministrators = true;
  access.blocksInheritance = true;
  access.entries = {{Trustee::kSystem, kFullControl, true}, {Trustee::kAdministrators, kFullControl, true}};
  return access;
}

// Any entry that is not full control makes the whole result empty rather than a partial string.
// Every trustee that is not kSystem is written as BA.
std::wstring toSddl(const FolderAccess& access) {
  std::wstring text = access.ownedByAdministrators ? L"O:BA" : L"";
  text += access.blocksInheritance ? L"D:P" : L"D:";
  for (const AccessEntry& e : access.entries) {
    if (e.access != kFullControl) return std::wstring();
    text += L"(A;";
    text += e.inheritedByChildren ? L"OICI" : L"";
    text += L";FA;;;";
    text += e.trustee == Trustee::kSystem ? L"SY" : L"BA";
    text += L")";
  }
  return text;
}

// Each byte gives two digits, high half first: 0xA3 becomes "a3", so 8 bytes make the 16 digits
// isFolderName expects.
std::wstring folderName(const unsigned char (&random)[8]) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name;
  for (unsigned char b : random) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

// Upper-case digits are refused, matching only what folderName produces.
bool isFolderName(const std::wstring& name) {
  return name.size() == 16 && name.find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
}

std::vector<std::wstring> trustedTrustees(const std::wstring& ownerOfCommonData) {
  std::vector<std::wstring> trusted = {kSystemSid, kAdministratorsSid};
  if (!ownerOfCommonData.empty()) trusted.push_back(ownerOfCommonData);
  return trusted;
}

// Checks run in order and the first failure is returned. Deny entries are skipped, and a DACL
// present but empty passes.
const wchar_t* refusalOf(const FoundAccess& access, const std::vector<std::wstring>& trusted) {
  if (access.owner.empty()) return L"it has no owner";
  if (!isTrusted(access.owner, trusted)) return L"it is owned by someone other than SYSTEM or Administrators";
  if (!access.hasDacl) return L"it has no access list: everybody may do everything there";
  for (const FoundEntry& e : access.entries) {
    if (e.kind == EntryKind::kDeny) continue;
    if (e.kind == EntryKind::kOther) return L"it has an access entry of a kind not checked here";
    if (!isTrusted(e.sid, trusted)) return L"it gives rights to others than SYSTEM and Administrators";
  }
  return nullptr;
}

}  // namespace protectedfolder
}  // namespace utility
