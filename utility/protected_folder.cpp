#include "utility/protected_folder.h"

#include <ntsecapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "common/handles.h"
#include "common/log.h"
#include "utility/protected_folder_rules.h"

namespace utility {

namespace {

// A file or folder that cannot be deleted now goes at the next restart (we run as administrator).
// `retry`: a program that has just ended can hold its image open for a moment after its process is
// signalled; a folder whose contents stayed is not retried.
bool deleteOrSchedule(const std::wstring& path, bool folder, bool retry) {
  for (int attempt = 0; attempt < (retry ? 10 : 1); ++attempt) {
    if (attempt) Sleep(20);
    if (folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) return true;
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return true;
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) break;
  }
  const DWORD err = GetLastError();
  const bool scheduled = MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
  VLOG("utility::ProtectedFolder::remove", L"%s not deleted, error = %u%s", path.c_str(), static_cast<unsigned>(err),
       scheduled ? L"; it goes at the next restart" : L"");
  return false;
}

// Deletes what `folder` (trailing "\") holds. A link inside is removed itself, never followed.
bool emptyFolder(const std::wstring& folder) {
  bool all = true;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + name;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool emptied = !isFolder || isLink || emptyFolder(path + L"\\");
    all = deleteOrSchedule(path, isFolder, emptied) && emptied && all;
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return all;
}

std::wstring& parentOverride() {
  static std::wstring parent;
  return parent;
}

}  // namespace

void ProtectedFolder::overrideParentForTest(const std::wstring& parent) { parentOverride() = parent; }

ProtectedFolder& ProtectedFolder::operator=(ProtectedFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

bool ProtectedFolder::create() {
  // The common application data folder as the system records it, never from the environment.
  wchar_t base[MAX_PATH] = {0};
  if (!parentOverride().empty()) {
    lstrcpynW(base, parentOverride().c_str(), MAX_PATH);
  } else if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)) || !base[0]) {
    remove();
    VLOG("utility::ProtectedFolder::create", L"no common application data folder");
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return createIn(base, [] {
    unsigned char random[8];
    return RtlGenRandom(random, sizeof(random)) ? protectedfolder::folderName(random) : std::wstring();
  });
}

common::ScopedLocalMemory ProtectedFolder::securityDescriptor() {
  const std::wstring sddl = protectedfolder::toSddl(protectedfolder::packageFolderAccess());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (sddl.empty() ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return common::ScopedLocalMemory();
  return common::ScopedLocalMemory(descriptor);
}

bool ProtectedFolder::createIn(const std::wstring& parent, const std::function<std::wstring()>& nextName) {
  const char* const fn = "utility::ProtectedFolder::create";
  remove();
  common::ScopedLocalMemory descriptor = securityDescriptor();
  if (!descriptor) {
    const DWORD err = GetLastError();
    VLOG(fn, L"security descriptor not built, error = %u", static_cast<unsigned>(err));
    SetLastError(err);
    return false;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  DWORD err = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 8 && err == ERROR_ALREADY_EXISTS; ++attempt) {
    const std::wstring name = nextName();
    if (name.empty()) {
      err = GetLastError() != 0 ? GetLastError() : ERROR_INVALID_NAME;
      break;
    }
    const std::wstring path = parent + L"\\" + name;
    // CreateDirectory fails on any existing name, link or folder: a folder made by someone else is
    // never used.
    if (CreateDirectoryW(path.c_str(), &attributes)) {
      path_ = path + L"\\";
      return true;
    }
    err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS) VLOG(fn, L"%s exists already: another name is taken", path.c_str());
  }
  VLOG(fn, L"protected folder not made under %s, error = %u", parent.c_str(), static_cast<unsigned>(err));
  SetLastError(err);
  return false;
}

bool ProtectedFolder::remove() {
  if (path_.empty()) return true;
  const std::wstring folder = path_;
  path_.clear();
  const bool contents = emptyFolder(folder);
  return deleteOrSchedule(folder.substr(0, folder.size() - 1), true, contents) && contents;
}

}  // namespace utility
