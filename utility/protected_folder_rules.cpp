#include "utility/protected_folder_rules.h"

namespace utility {
namespace protectedfolder {

namespace {

// FILE_ALL_ACCESS, spelled out so that this file needs no Windows header.
const uint32_t kFullControl = 0x001F01FF;

}  // namespace

FolderAccess packageFolderAccess() {
  FolderAccess access;
  access.blocksInheritance = true;
  access.entries = {{Trustee::kSystem, kFullControl, true}, {Trustee::kAdministrators, kFullControl, true}};
  return access;
}

std::wstring toSddl(const FolderAccess& access) {
  std::wstring text = access.blocksInheritance ? L"D:P" : L"D:";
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

std::wstring folderName(const unsigned char (&random)[8]) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name = L"VeltroSetup-";
  for (unsigned char b : random) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

}  // namespace protectedfolder
}  // namespace utility
