#include "utility/protected_folder.h"

#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>

#include "common/handles.h"
#include "common/log.h"
#include "common/safe_file.h"
#include "common/safe_path.h"
#include "common/text.h"
#include "utility/protected_folder_rules.h"
#include "utility/system_folders.h"

namespace utility {

namespace {

const char kRemoveFn[] = "utility::ProtectedFolder::remove";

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
  VLOG(kRemoveFn, L"%s not deleted, error = %u%s", path.c_str(), static_cast<unsigned>(err),
       scheduled ? L"; it goes at the next restart" : L"");
  return false;
}

// Whether `folder` (trailing "\") is a real folder where it is said to be: a link, junction or mount
// point in its place (which Wine, following Unix links, shows only by the final path) is never
// entered, so that emptying it never deletes what it leads to.
bool isRealFolder(const std::wstring& folder) {
  common::safefile::Folder opened;
  return opened.open(folder) == common::safefile::Outcome::kDone;
}

bool emptyFolder(const std::wstring& folder);

// Removes `path`, a file or a folder found in a folder being emptied. A link is removed itself (the
// folder a junction names is never entered).
bool removeEntry(const std::wstring& path, DWORD attributes) {
  const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool entered = isFolder && !isLink && isRealFolder(path + L"\\");
  const bool emptied = !entered || emptyFolder(path + L"\\");
  return deleteOrSchedule(path, isFolder, emptied) && emptied;
}

// Deletes what `folder` (trailing "\") holds.
bool emptyFolder(const std::wstring& folder) {
  bool all = true;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    all = removeEntry(folder + name, found.dwFileAttributes) && all;
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return all;
}

std::wstring& baseOverride() {
  static std::wstring base;
  return base;
}

bool randomHex(std::wstring& out) {
  unsigned char random[8];
  if (!RtlGenRandom(random, sizeof(random))) return false;
  out = protectedfolder::folderName(random);
  return true;
}

std::wstring sidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &text)) return std::wstring();
  std::wstring out = text;
  LocalFree(text);
  return out;
}

// The folder's owner and DACL as the system reports them, read through `handle` (READ_CONTROL).
bool readAccess(HANDLE handle, protectedfolder::FoundAccess& found) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  common::ScopedLocalMemory owned(descriptor);
  found.owner = sidText(owner);
  found.hasDacl = dacl != nullptr;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    protectedfolder::FoundEntry e{protectedfolder::EntryKind::kOther, std::wstring()};
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      e.kind = protectedfolder::EntryKind::kAllow;
      e.sid = sidText(const_cast<DWORD*>(&static_cast<const ACCESS_ALLOWED_ACE*>(entry)->SidStart));
    } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
      e.kind = protectedfolder::EntryKind::kDeny;
      e.sid = sidText(const_cast<DWORD*>(&static_cast<const ACCESS_DENIED_ACE*>(entry)->SidStart));
    }
    found.entries.push_back(e);
  }
  return true;
}

std::wstring ownerOf(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return std::wstring();
  common::ScopedLocalMemory owned(descriptor);
  return sidText(owner);
}

// Null when the existing parent, open as `folder` (READ_CONTROL), may be used as it is; else why not.
std::wstring refusalOfParent(const std::wstring& base, const common::safefile::Folder& folder) {
  protectedfolder::FoundAccess found;
  if (!readAccess(folder.handle(), found)) return L"its access cannot be read, error " + common::decimal(GetLastError());
  const wchar_t* why = protectedfolder::refusalOf(found, protectedfolder::trustedTrustees(ownerOf(base)));
  return why ? why : std::wstring();
}

// Renames what an open handle names to `name` in `base` (the object itself, never another path).
bool renameHandle(HANDLE handle, const std::wstring& base, const std::wstring& name) {
  common::safefile::Folder into;
  if (into.open(base) != common::safefile::Outcome::kDone) return false;
  return common::safefile::renameOpenFile(handle, into, name, false) == common::safefile::Outcome::kDone;
}

// Moves aside whatever stands at `path` in place of the parent (a link, a file) without following it:
// the handle must name the thing itself, a link as a link (Windows opens it so) or a file that lies
// where it is said to. Wine follows a link whatever the flags say, and renaming or deleting through
// it would move or delete what it leads to: there the link is left, and false is returned.
bool moveAsideUnfollowed(const std::wstring& path, const std::wstring& base, const std::wstring& name) {
  common::ScopedFile handle(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return false;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof(tag))) return false;
  const bool isLinkItself = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!isLinkItself && !common::safepath::isMeantPath(common::safefile::finalPathOf(handle.get()), path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return renameHandle(handle.get(), base, name);
}

common::ScopedLocalMemory descriptorFor(const protectedfolder::FolderAccess& access) {
  const std::wstring sddl = protectedfolder::toSddl(access);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (sddl.empty() ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return common::ScopedLocalMemory();
  return common::ScopedLocalMemory(descriptor);
}

// Makes `path` (no trailing "\") with the protected access; the owner is left to the system where
// it cannot be set (a process that is not elevated may not name Administrators as owner).
bool makeProtected(const std::wstring& path) {
  protectedfolder::FolderAccess access = protectedfolder::packageFolderAccess();
  for (int attempt = 0; attempt < 2; ++attempt) {
    common::ScopedLocalMemory descriptor = descriptorFor(access);
    if (!descriptor) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    if (CreateDirectoryW(path.c_str(), &attributes)) return true;
    if (GetLastError() != ERROR_INVALID_OWNER) return false;
    access.ownedByAdministrators = false;
  }
  return false;
}

}  // namespace

void ProtectedFolder::overrideBaseForTest(const std::wstring& base) { baseOverride() = base; }

ProtectedFolder& ProtectedFolder::operator=(ProtectedFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

common::ScopedLocalMemory ProtectedFolder::securityDescriptor() {
  return descriptorFor(protectedfolder::packageFolderAccess());
}

std::wstring ProtectedFolder::checkedParent() {
  const char* const fn = "utility::ProtectedFolder::checkedParent";
  // The common application data folder as the system records it, never from the environment.
  std::wstring base = baseOverride();
  if (base.empty()) {
    base = systemfolders::commonAppData();
    if (base.empty()) {
      VLOG(fn, L"no common application data folder");
      SetLastError(ERROR_PATH_NOT_FOUND);
      return std::wstring();
    }
  }
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  const std::wstring parent = base + L"\\" + protectedfolder::kParentName;
  DWORD err = ERROR_ALREADY_EXISTS;
  // A user who makes the name again as fast as it is moved aside gets a few rounds, then a failure.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (makeProtected(parent)) return parent + L"\\";
    err = GetLastError();
    if (err != ERROR_ALREADY_EXISTS) break;
    // Judged, and moved aside when refused, through one handle: what is moved is what was judged.
    common::safefile::Folder existing;
    const common::safefile::Outcome opened = existing.open(parent, READ_CONTROL | DELETE);
    std::wstring why;
    if (opened == common::safefile::Outcome::kDone) {
      why = refusalOfParent(base, existing);
      if (why.empty()) return parent + L"\\";
    } else if (opened == common::safefile::Outcome::kFailed && GetLastError() != ERROR_DIRECTORY) {
      err = GetLastError();
      VLOG(fn, L"%s cannot be opened, error = %u", parent.c_str(), static_cast<unsigned>(err));
      break;
    } else {
      why = opened == common::safefile::Outcome::kFailed ? L"it is no folder" : common::safefile::describe(opened);
    }
    // What a user put there is left as it was, under another name: deleting a tree of theirs as
    // administrator is the kind of work a link planted inside turns against other files.
    std::wstring suffix;
    if (!randomHex(suffix)) break;
    const std::wstring aside = std::wstring(protectedfolder::kParentName) + L".refused-" + suffix;
    const bool moved = existing.isOpen() ? renameHandle(existing.handle(), base, aside)
                                         : moveAsideUnfollowed(parent, base, aside);
    if (!moved) {
      err = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
      VLOG(fn, L"refused [%s]: %s; it cannot be moved aside, error = %u", parent.c_str(), why.c_str(),
           static_cast<unsigned>(err));
      break;
    }
    VLOG(fn, L"refused [%s]: %s; moved aside as %s and replaced", parent.c_str(), why.c_str(), aside.c_str());
    err = ERROR_ALREADY_EXISTS;
  }
  VLOG(fn, L"no package folder parent under %s, error = %u", base.c_str(), static_cast<unsigned>(err));
  SetLastError(err);
  return std::wstring();
}

bool ProtectedFolder::create() {
  remove();
  const std::wstring parent = checkedParent();
  if (parent.empty()) return false;
  return createIn(parent.substr(0, parent.size() - 1), [] {
    std::wstring name;
    return randomHex(name) ? name : std::wstring();
  });
}

bool ProtectedFolder::createIn(const std::wstring& parent, const std::function<std::wstring()>& nextName) {
  const char* const fn = "utility::ProtectedFolder::create";
  remove();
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
    if (makeProtected(path)) {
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

void ProtectedFolder::adopt(const std::wstring& path) {
  remove();
  path_ = path;
}

bool ProtectedFolder::remove() {
  if (path_.empty()) return true;
  const std::wstring folder = path_;
  path_.clear();
  const bool contents = emptyFolder(folder);
  return deleteOrSchedule(folder.substr(0, folder.size() - 1), true, contents) && contents;
}

std::vector<std::wstring> ProtectedFolder::foldersHolding(const std::wstring& parent, const std::wstring& fileName,
                                                          const std::wstring& stateName) {
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((parent + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return folders;
  do {
    const std::wstring name = found.cFileName;
    const DWORD a = found.dwFileAttributes;
    if (!protectedfolder::isFolderName(name) || !(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    const std::wstring folder = parent + name + L"\\";
    const DWORD file = GetFileAttributesW((folder + fileName).c_str());
    const DWORD state = GetFileAttributesW((folder + stateName).c_str());
    if (file != INVALID_FILE_ATTRIBUTES && !(file & FILE_ATTRIBUTE_DIRECTORY) && state != INVALID_FILE_ATTRIBUTES &&
        !(state & FILE_ATTRIBUTE_DIRECTORY) && isRealFolder(folder))
      folders.push_back(folder);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return folders;
}

void ProtectedFolder::removeAllBut(const std::wstring& parent, const std::wstring& keep) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((parent + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = parent + name;
    if (!keep.empty() && CompareStringOrdinal(keep.c_str(), static_cast<int>(keep.size()), (path + L"\\").c_str(),
                                              static_cast<int>(path.size() + 1), TRUE) == CSTR_EQUAL)
      continue;
    VLOG(kRemoveFn, L"left by an earlier run: %s", path.c_str());
    removeEntry(path, found.dwFileAttributes);
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

}  // namespace utility
