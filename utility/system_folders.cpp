/*
 * Reads where the shared and per-user folders live straight from the registry and fills in only
 * the system's own variables, so the result never depends on this process's environment.
 * profileListValue gives the raw text, expandSystemVariables puts in the drive and Windows folder
 * from windowsFolder, and the public functions fall back to the shell only when the registry has
 * no value at all.
 */
#include "utility/system_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "common/handles.h"
#include "common/log.h"
#include "utility/user_key.h"

namespace utility {
namespace systemfolders {

namespace {

bool sameText(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

// Accepts only "X:\" or "X:/" forms with an ASCII drive letter, so relative, UNC and bare "C:"
// paths fail.
bool isDriveFolder(const std::wstring& path) {
  return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/') &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

std::wstring windowsFolder() {
  // From the kernel's record of the system root, not from the environment.
  wchar_t path[MAX_PATH + 1] = {0};
  // A return of MAX_PATH or more is the size the buffer would have needed, so that case gives
  // empty too.
  const UINT n = GetSystemWindowsDirectoryW(path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

// The value `name` of HKLM's list of profiles as stored (REG_SZ or REG_EXPAND_SZ); empty when missing.
std::wstring profileListValue(const wchar_t* name) {
  common::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.receive()) != ERROR_SUCCESS)
    return std::wstring();
  wchar_t value[MAX_PATH + 1] = {0};
  // One character is held back and the buffer starts zeroed, so a stored value without a
  // terminator still ends in one.
  DWORD type = 0, size = sizeof(value) - sizeof(wchar_t);
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::wstring();
  return value;
}

std::wstring profileListFolder(const wchar_t* name) {
  const std::wstring stored = profileListValue(name);
  if (stored.empty()) return stored;
  // Empty when the stored text names any variable besides the three system ones.
  std::wstring folder = expandSystemVariables(stored, windowsFolder());
  if (folder.empty())
    VLOG("utility::systemfolders", L"the system's %s folder [%s] names what only the environment knows: not used",
         name, stored.c_str());
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

}  // namespace

// Example: value "%SystemDrive%\ProgramData" with windows "C:\Windows\" trims root to "C:\Windows"
// and yields "C:\ProgramData".
std::wstring expandSystemVariables(const std::wstring& value, const std::wstring& windows) {
  if (!isDriveFolder(windows)) return std::wstring();
  std::wstring root = windows;
  while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  std::wstring out;
  for (size_t pos = 0; pos < value.size();) {
    if (value[pos] != L'%') {
      out += value[pos++];
      continue;
    }
    const size_t end = value.find(L'%', pos + 1);
    // An unmatched '%' makes the whole value unusable.
    if (end == std::wstring::npos) return std::wstring();
    const std::wstring name = value.substr(pos + 1, end - pos - 1);
    if (sameText(name, L"SystemDrive"))
      out += root.substr(0, 2);
    else if (sameText(name, L"SystemRoot") || sameText(name, L"windir"))
      out += root;
    else
      return std::wstring();
    pos = end + 1;
  }
  // A value such as "\ProgramData" with no variable expands to no drive path and is refused here.
  return isDriveFolder(out) ? out : std::wstring();
}

std::wstring commonAppData() {
  // A value that exists but cannot be expanded gives empty; it does not fall back to the shell.
  if (!profileListValue(L"ProgramData").empty()) return profileListFolder(L"ProgramData");
  wchar_t path[MAX_PATH + 1] = {0};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
  return path;
}

std::wstring publicProfile() {
  if (!profileListValue(L"Public").empty()) return profileListFolder(L"Public");
  wchar_t path[MAX_PATH + 1] = {0};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
  const std::wstring documents = path;
  const size_t slash = documents.find_last_of(L'\\');
  // "C:\Users\Public\Documents" gives "C:\Users\Public"; a separator before index 3 would leave
  // only a drive, so that gives empty.
  return slash == std::wstring::npos || slash < 3 ? std::wstring() : documents.substr(0, slash);
}

std::wstring userFolder(const wchar_t* name, const wchar_t* belowProfile) {
  std::wstring folder;
  common::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                    KEY_QUERY_VALUE, key.receive()) == ERROR_SUCCESS) {
    wchar_t value[MAX_PATH + 1] = {0};
    DWORD type = 0, size = sizeof(value) - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // The user's own variables: the value is theirs to choose anyway.
      wchar_t expanded[MAX_PATH + 1] = {0};
      // The count includes the terminator, so a result that fits has a count of MAX_PATH + 1 at
      // most.
      const DWORD n = type == REG_EXPAND_SZ ? ExpandEnvironmentStringsW(value, expanded, MAX_PATH + 1) : 0;
      folder = type == REG_SZ ? value : n > 0 && n <= MAX_PATH + 1 ? expanded : L"";
    }
  }
  if (folder.empty()) {
    // The profile is not one of the folders the shell records.
    wchar_t profile[MAX_PATH + 1] = {0};
    // Also empty when the shell reports success but an empty profile path.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)) || !profile[0])
      return std::wstring();
    folder = std::wstring(profile) + L"\\" + belowProfile;
  }
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

bool shellMayRecordFolders(std::wstring& why) {
  return userkey::leadsNowhereElse(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", why);
}

}  // namespace systemfolders
}  // namespace utility
