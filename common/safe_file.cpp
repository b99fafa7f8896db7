#include "common/safe_file.h"

#include <winternl.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "common/log.h"
#include "common/safe_path.h"

namespace common {
namespace safefile {
namespace {

// Opening by a name relative to a folder handle, and renaming to one, have no Win32 form that works
// everywhere (Wine's SetFileInformationByHandle turns a relative rename target into a path below the
// current directory), so these two go to ntdll, which is mapped into every process before any code.
using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtSetInformationFileFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(NTSTATUS);

struct NtFunctions {
  NtCreateFileFn createFile = nullptr;
  NtSetInformationFileFn setInformationFile = nullptr;
  RtlNtStatusToDosErrorFn toDosError = nullptr;
};

template <typename F>
F ntFunction(HMODULE ntdll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

const NtFunctions& nt() {
  static const NtFunctions functions = [] {
    NtFunctions f;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll) {
      f.createFile = ntFunction<NtCreateFileFn>(ntdll, "NtCreateFile");
      f.setInformationFile = ntFunction<NtSetInformationFileFn>(ntdll, "NtSetInformationFile");
      f.toDosError = ntFunction<RtlNtStatusToDosErrorFn>(ntdll, "RtlNtStatusToDosError");
    }
    return f;
  }();
  return functions;
}

bool failedWith(NTSTATUS status) {
  SetLastError(nt().toDosError ? nt().toDosError(status) : ERROR_GEN_FAILURE);
  return false;
}

// A refusal leaves ERROR_ACCESS_DENIED behind for callers that log the last error.
Outcome refused(Outcome outcome, const char* fn, const std::wstring& meant, const std::wstring& reported) {
  if (reported.empty() || outcome != Outcome::kElsewhere)
    VLOG(fn, L"refused [%s]: %s", meant.c_str(), describe(outcome));
  else
    VLOG(fn, L"refused [%s]: %s [%s]", meant.c_str(), describe(outcome), reported.c_str());
  SetLastError(ERROR_ACCESS_DENIED);
  return outcome;
}

std::wstring longFormOf(const std::wstring& path) {
  DWORD n = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return std::wstring();
  std::wstring buffer(n, L'\0');
  n = GetLongPathNameW(path.c_str(), &buffer[0], n);
  if (n == 0 || n >= buffer.size()) return std::wstring();
  buffer.resize(n);
  return buffer;
}

// A name opened relative to a folder handle skips the Win32 path rules: a trailing dot or blank, which
// Win32 would strip, and characters Win32 forbids would make a file the rest of the program (and the
// user) cannot name. Such names are refused.
bool isPlainName(const std::wstring& name) {
  if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name) {
    if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
  }
  return true;
}

// Reading counts as much as writing: what this process reads in the user's folders it writes back into
// files there (an edited configuration), so a second name given to a file the user cannot read would
// copy that file into one they can. Only a bare delete or rename may act on such a name.
bool touchesData(DWORD access) {
  return (access & (GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | FILE_READ_DATA | FILE_WRITE_DATA |
                    FILE_APPEND_DATA)) != 0;
}

// What an opened handle is: a folder or a file, a link or not, and where it really is. `meant` is
// updated to the spelling that matched (a short 8.3 form becomes the long one).
Outcome checkOpened(HANDLE handle, bool folder, std::wstring& meant, const char* fn) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag))) return Outcome::kFailed;
  const bool isFolder = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isFolder != folder) {
    SetLastError(folder ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED);
    return Outcome::kFailed;
  }
  // A folder may carry a reparse point that does not redirect names (a cloud-synchronised desktop);
  // a file is refused with any, as writing through one is not writing the file.
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (!folder || IsReparseTagNameSurrogate(tag.ReparseTag)))
    return refused(Outcome::kLink, fn, meant, std::wstring());
  const std::wstring reported = finalPathOf(handle);
  if (safepath::isMeantPath(reported, meant)) return Outcome::kDone;
  if (meant.find(L'~') != std::wstring::npos) {
    const std::wstring longForm = longFormOf(meant);
    if (!longForm.empty() && safepath::isMeantPath(reported, longForm)) {
      meant = longForm;
      return Outcome::kDone;
    }
  }
  return refused(Outcome::kElsewhere, fn, meant, reported.empty() ? L"(no final path)" : reported);
}

std::wstring withSlash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path;
}

// NtCreateFile of `name` relative to `folder`; `created` says whether this call made it.
bool openRelative(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, ULONG disposition,
                  ULONG options, ScopedFile& out, bool& created) {
  created = false;
  if (!nt().createFile) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io = {};
  HANDLE handle = nullptr;
  NTSTATUS status = nt().createFile(&handle, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
                                    FILE_ATTRIBUTE_NORMAL, share, disposition,
                                    options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (status < 0) return failedWith(status);
  out.reset(handle);
  created = io.Information == FILE_CREATED;
  return true;
}

const DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A held level asks for no more than passing through it needs; traversing is an access the share mode
// counts for (attributes alone are not), so the missing FILE_SHARE_DELETE keeps others from deleting.
const DWORD kHeldAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
const DWORD kHeldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Opens with the caller's access and sharing alone, as CreateFileW would, so that others can open the
// file as before. Creating never replaces a name that exists, a dangling link included.
bool openOrCreate(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, Create create,
                  ScopedFile& out, bool& created) {
  const ULONG options = FILE_NON_DIRECTORY_FILE;
  if (create == Create::kNew) return openRelative(folder, name, access, share, FILE_CREATE, options, out, created);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (openRelative(folder, name, access, share, FILE_OPEN, options, out, created)) return true;
    if (create == Create::kExisting || GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    if (openRelative(folder, name, access, share, FILE_CREATE, options, out, created)) return true;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

std::wstring finalPathOf(HANDLE handle) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD n = GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::wstring();
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(n + 1, L'\0');
  }
  return std::wstring();
}

const wchar_t* describe(Outcome outcome) {
  switch (outcome) {
    case Outcome::kLink: return L"is a link, junction or mount point";
    case Outcome::kElsewhere: return L"its final path is elsewhere:";
    case Outcome::kHardLinked: return L"has other hard links";
    case Outcome::kBadPath: return L"not a full path of a file in a folder";
    default: return L"";
  }
}

Outcome Folder::open(const std::wstring& path, DWORD extraAccess) {
  handle_.reset();
  path_ = withSlash(path);
  if (!safepath::isMeantPath(path_, path_))
    return refused(Outcome::kBadPath, "common::safefile::Folder::open", path, std::wstring());
  ScopedFile handle(CreateFileW(path_.c_str(), kFolderAccess | extraAccess, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return Outcome::kFailed;
  const Outcome checked = checkOpened(handle.get(), true, path_, "common::safefile::Folder::open");
  if (checked == Outcome::kDone) handle_ = std::move(handle);
  path_ = withSlash(path_);
  return checked;
}

Outcome openFileIn(const Folder& folder, const std::wstring& name, DWORD access, DWORD share, Create create,
                   ScopedFile& file) {
  const char* const fn = "common::safefile::openFileIn";
  file.reset();
  std::wstring meant = folder.path() + name;
  if (!folder.isOpen() || !isPlainName(name)) return refused(Outcome::kBadPath, fn, meant, std::wstring());
  ScopedFile opened;
  bool created = false;
  if (!openOrCreate(folder.handle(), name, access, share, create, opened, created)) return Outcome::kFailed;
  Outcome checked = checkOpened(opened.get(), false, meant, fn);
  bool empty = false;
  if (checked == Outcome::kDone && touchesData(access)) {
    FILE_STANDARD_INFO standard = {};
    if (!GetFileInformationByHandleEx(opened.get(), FileStandardInfo, &standard, sizeof(standard)))
      checked = Outcome::kFailed;
    else if (standard.NumberOfLinks > 1)
      checked = refused(Outcome::kHardLinked, fn, meant, std::wstring());
    else
      empty = standard.EndOfFile.QuadPart == 0;
  }
  // A file that holds nothing (one just made) is not emptied again: on Linux's ext4 (under Wine) a
  // truncation marks the file to have all its data pushed to the disk on close, and the close of a
  // 256 MiB download then waited ~120 ms for that and set the disk writing while the package was checked.
  if (checked == Outcome::kDone && create == Create::kEmpty && !empty) {
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(opened.get(), zero, nullptr, FILE_BEGIN) || !SetEndOfFile(opened.get()))
      checked = Outcome::kFailed;
  }
  if (checked != Outcome::kDone) {
    // A file this call made lies in the checked folder (which may have been moved since): it is removed
    // again by its name there, with the same checks.
    if (created) {
      const DWORD error = GetLastError();
      opened.reset();
      ScopedFile made;
      if (openFileIn(folder, name, DELETE, kShareAll, Create::kExisting, made) == Outcome::kDone)
        deleteOpenFile(made.get());
      SetLastError(error);
    }
    return checked;
  }
  file = std::move(opened);
  return Outcome::kDone;
}

Outcome openFile(const std::wstring& path, DWORD access, DWORD share, Create create, ScopedFile& file) {
  file.reset();
  std::wstring folderPath, name;
  if (!safepath::splitFolderAndName(path, folderPath, name))
    return refused(Outcome::kBadPath, "common::safefile::openFile", path, std::wstring());
  Folder folder;
  const Outcome opened = folder.open(folderPath);
  if (opened != Outcome::kDone) return opened;
  return openFileIn(folder, name, access, share, create, file);
}

Outcome deleteOpenFile(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) ? Outcome::kDone
                                                                                                   : Outcome::kFailed;
}

Outcome renameOpenFile(HANDLE file, const Folder& folder, const std::wstring& name, bool replaceExisting) {
  if (!folder.isOpen() || !isPlainName(name))
    return refused(Outcome::kBadPath, "common::safefile::renameOpenFile", folder.path() + name, std::wstring());
  if (!nt().setInformationFile) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return Outcome::kFailed;
  }
  // The new name is relative to the checked folder's handle: no path is resolved at rename time.
  const size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t), 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
  info->RootDirectory = folder.handle();
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, name.c_str(), nameBytes);
  IO_STATUS_BLOCK io = {};
  NTSTATUS status = nt().setInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()),
                                            static_cast<FILE_INFORMATION_CLASS>(10 /* FileRenameInformation */));
  if (status < 0) {
    failedWith(status);
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}

Outcome removeFile(const std::wstring& path) {
  ScopedFile file;
  const Outcome opened = openFile(path, DELETE, kShareAll, Create::kExisting, file);
  return opened == Outcome::kDone ? deleteOpenFile(file.get()) : opened;
}

Outcome renameFile(const std::wstring& from, const std::wstring& to, bool replaceExisting) {
  std::wstring fromFolder, fromName, toFolder, toName;
  if (!safepath::splitFolderAndName(from, fromFolder, fromName) || !safepath::splitFolderAndName(to, toFolder, toName))
    return refused(Outcome::kBadPath, "common::safefile::renameFile", from + L" -> " + to, std::wstring());
  Folder source;
  Outcome outcome = source.open(fromFolder);
  if (outcome != Outcome::kDone) return outcome;
  ScopedFile file;
  outcome = openFileIn(source, fromName, DELETE, kShareAll, Create::kExisting, file);
  if (outcome != Outcome::kDone) return outcome;
  if (safepath::isMeantPath(source.path(), toFolder))
    return renameOpenFile(file.get(), source, toName, replaceExisting);
  Folder target;
  outcome = target.open(toFolder);
  if (outcome != Outcome::kDone) return outcome;
  return renameOpenFile(file.get(), target, toName, replaceExisting);
}

Outcome replaceFile(const std::wstring& path, const void* data, size_t size) {
  std::wstring folderPath, name;
  if (!safepath::splitFolderAndName(path, folderPath, name))
    return refused(Outcome::kBadPath, "common::safefile::replaceFile", path, std::wstring());
  Folder folder;
  Outcome outcome = folder.open(folderPath);
  if (outcome != Outcome::kDone) return outcome;
  // A temporary file left by a crash, or a hard link planted under its name, is removed as a name;
  // the new file is then one this call creates.
  const std::wstring temp = name + L".new";
  ScopedFile file;
  if (openFileIn(folder, temp, DELETE, kShareAll, Create::kExisting, file) == Outcome::kDone)
    deleteOpenFile(file.get());
  file.reset();
  outcome = openFileIn(folder, temp, GENERIC_WRITE | DELETE, 0, Create::kNew, file);
  if (outcome != Outcome::kDone) return outcome;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    const DWORD chunk = static_cast<DWORD>(size - done > (1u << 30) ? (1u << 30) : size - done);
    DWORD written = 0;
    ok = WriteFile(file.get(), bytes + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  ok = ok && FlushFileBuffers(file.get());
  if (ok) outcome = renameOpenFile(file.get(), folder, name, true);
  if (ok && outcome == Outcome::kDone) return Outcome::kDone;
  const DWORD error = GetLastError();
  deleteOpenFile(file.get());
  SetLastError(error);
  return ok ? outcome : Outcome::kFailed;
}

Outcome makeFolder(const std::wstring& path, Folder* made) {
  const char* const fn = "common::safefile::makeFolder";
  const std::wstring full = withSlash(path);
  if (!safepath::isMeantPath(full, full)) return refused(Outcome::kBadPath, fn, path, std::wstring());
  // The deepest folder that exists, then each missing level created inside its checked parent.
  std::vector<std::wstring> missing;
  std::wstring existing = full;
  Folder folder;
  for (;;) {
    const Outcome opened = folder.open(existing);
    if (opened == Outcome::kDone) break;
    std::wstring parent, name;
    if (opened != Outcome::kFailed || !isMissing(GetLastError()) ||
        !safepath::splitFolderAndName(existing.substr(0, existing.size() - 1), parent, name))
      return opened;
    missing.push_back(name);
    existing = parent;
  }
  for (const std::wstring& name : missing) {
    if (!isPlainName(name)) return refused(Outcome::kBadPath, fn, path, std::wstring());
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    ScopedFile child;
    bool created = false;
    if (!openRelative(folder.handle(), *it, kFolderAccess, kShareAll, FILE_OPEN_IF, FILE_DIRECTORY_FILE, child,
                      created))
      return Outcome::kFailed;
    std::wstring meant = folder.path() + *it + L"\\";
    const Outcome checked = checkOpened(child.get(), true, meant, fn);
    if (checked != Outcome::kDone) return checked;
    folder.handle_ = std::move(child);
    folder.path_ = withSlash(meant);
  }
  if (made) *made = std::move(folder);
  return Outcome::kDone;
}

Outcome HeldFolder::hold(const std::wstring& path) {
  const char* const fn = "common::safefile::HeldFolder::hold";
  release();
  const Outcome made = makeFolder(path);
  if (made != Outcome::kDone) return made;
  // The levels from the folder up to its root ("C:\", "\\server\share\"), then held from the root down:
  // each level is opened inside the one above, which is held already and cannot be swapped meanwhile.
  std::vector<std::wstring> names;
  std::wstring root = withSlash(path), parent, name;
  while (safepath::splitFolderAndName(root.substr(0, root.size() - 1), parent, name) &&
         safepath::isMeantPath(parent, parent)) {
    names.push_back(name);
    root = parent;
  }
  std::vector<ScopedFile> levels;
  levels.emplace_back(CreateFileW(root.c_str(), kHeldAccess, kHeldShare, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!levels.back()) return Outcome::kFailed;
  std::wstring meant = root;
  Outcome checked = checkOpened(levels.back().get(), true, meant, fn);
  for (auto it = names.rbegin(); checked == Outcome::kDone && it != names.rend(); ++it) {
    ScopedFile level;
    bool created = false;
    if (!openRelative(levels.back().get(), *it, kHeldAccess, kHeldShare, FILE_OPEN, FILE_DIRECTORY_FILE, level,
                      created))
      return Outcome::kFailed;
    meant = withSlash(meant) + *it + L"\\";
    checked = checkOpened(level.get(), true, meant, fn);
    levels.push_back(std::move(level));
  }
  if (checked != Outcome::kDone) return checked;
  levels_ = std::move(levels);
  return Outcome::kDone;
}

}  // namespace safefile
}  // namespace common
