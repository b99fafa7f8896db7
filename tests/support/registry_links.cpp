/*
 * Plants and removes a registry link under HKEY_CURRENT_USER. The constructor first makes the path
 * above the link as ordinary keys, then creates the link key as volatile and writes its target.
 * The destructor opens the link itself and deletes it through ntdll's NtDeleteKey.
 * machineKeyHasValue lets tests see where a write landed.
 */
#include "tests/support/registry_links.h"

#include <winternl.h>

namespace testing_support {

namespace {

using NtDeleteKeyFn = NTSTATUS(NTAPI*)(HANDLE);

}  // namespace

PlantedRegistryLink::PlantedRegistryLink(std::wstring subKey, const std::wstring& target)
    : subKey_(std::move(subKey)) {
  // The keys above are ordinary ones (made with the link, they would be volatile, and an ordinary key
  // could then not be made beside it).
  const size_t slash = subKey_.rfind(L'\\');
  HKEY parent = nullptr;
  // RegCreateKeyExW makes every missing key along the parent path; the handle is only closed.
  if (slash != std::wstring::npos &&
      RegCreateKeyExW(HKEY_CURRENT_USER, subKey_.substr(0, slash).c_str(), 0, nullptr, 0, KEY_READ | KEY_WOW64_64KEY,
                      nullptr, &parent, nullptr) == ERROR_SUCCESS)
    RegCloseKey(parent);
  HKEY link = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                      KEY_ALL_ACCESS | KEY_CREATE_LINK | KEY_WOW64_64KEY, nullptr, &link,
                      &disposition) != ERROR_SUCCESS)
    return;
  // made_ is true only when the key was newly created and its target was written, because an
  // existing key is opened, not made. The target is stored without a terminating NUL.
  made_ = disposition == REG_CREATED_NEW_KEY &&
          RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.c_str()),
                         static_cast<DWORD>(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
  RegCloseKey(link);
}

PlantedRegistryLink::~PlantedRegistryLink() {
  HKEY link = nullptr;
  // REG_OPTION_OPEN_LINK opens the link key itself rather than what it leads to, so the delete
  // reaches only the link.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), REG_OPTION_OPEN_LINK, DELETE | KEY_WOW64_64KEY, &link) !=
      ERROR_SUCCESS)
    return;
  // Looked up at run time; when ntdll has no such export, the link stays.
  const auto remove = reinterpret_cast<NtDeleteKeyFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
  if (remove) remove(link);
  RegCloseKey(link);
}

bool machineKeyHasValue(const std::wstring& key, const wchar_t* value) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &h) != ERROR_SUCCESS)
    return false;
  const bool has = RegQueryValueExW(h, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(h);
  return has;
}

}  // namespace testing_support
