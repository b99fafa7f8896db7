// File work of the elevated process in folders a user can change (the install folder, the per-user
// data folder, the desktop). Every file is created, written, renamed and deleted through a handle
// whose folder and name were checked first, so that a link, junction or mount point a user planted
// is refused instead of followed. Refusals are logged here; plain failures are left to the caller.
// Any thread; each object is used by one thread at a time.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/handles.h"

namespace common {
namespace safefile {

enum class Outcome {
  kDone,
  kFailed,      // a system call failed; GetLastError() says why (for example, no such file)
  kLink,        // the file, or the folder itself, is a link, junction or mount point
  kElsewhere,   // the handle's final path is not the path that was meant: a link above it led away
  kHardLinked,  // a file to be read or written has other names (hard links) as well
  kBadPath,     // not a full path of a file inside a folder
};

// For log lines: "is a link, junction or mount point", ...; empty for kDone and kFailed.
const wchar_t* describe(Outcome outcome);

// Where the file or folder of an open handle really is ("\\?\C:\..."), empty when the system cannot say.
std::wstring finalPathOf(HANDLE handle);

// A folder opened by its full path and checked: a real folder, neither a link, junction nor mount
// point, whose final path is the one asked for. The files below are opened relative to this handle,
// so nothing that happens to the path afterwards can send them elsewhere.
class Folder {
 public:
  // `extraAccess` is asked for besides listing and traversing (READ_CONTROL to read its access).
  Outcome open(const std::wstring& path, DWORD extraAccess = 0);
  bool isOpen() const { return static_cast<bool>(handle_); }
  HANDLE handle() const { return handle_.get(); }
  // As meant, with a trailing "\".
  const std::wstring& path() const { return path_; }

 private:
  friend Outcome makeFolder(const std::wstring& path, Folder* made);
  ScopedFile handle_;
  std::wstring path_;
};

enum class Create {
  kExisting,      // the file must exist
  kOpenOrCreate,  // existing bytes are kept
  kNew,           // the file must not exist yet
  kEmpty,         // opened or created, then emptied once the checks passed (never before)
};

// Opens `name` (a plain file name) inside `folder`: refused when it is a link or a folder, when its
// final path is not folder + name, or, when `access` reads or writes data, when it has other hard links
// (a second name of a file the user could not open, wherever its first one lies). A file this
// call created and then refused is deleted again. `access` gains SYNCHRONIZE and FILE_READ_ATTRIBUTES.
Outcome openFileIn(const Folder& folder, const std::wstring& name, DWORD access, DWORD share, Create create,
                   ScopedFile& file);
// The same for a full path: its folder is opened and checked first.
Outcome openFile(const std::wstring& path, DWORD access, DWORD share, Create create, ScopedFile& file);

// Deletes the file of an open handle (opened with DELETE access).
Outcome deleteOpenFile(HANDLE file);
// Gives the file of an open handle (opened with DELETE access) the name `name` inside `folder`.
Outcome renameOpenFile(HANDLE file, const Folder& folder, const std::wstring& name, bool replaceExisting);

// Deletes the file `path` (not a link, inside the meant folder). A missing file is kFailed with
// ERROR_FILE_NOT_FOUND, as DeleteFileW gives.
Outcome removeFile(const std::wstring& path);
// Renames `from` to `to` on the same volume; the file moves, never a file a link points to.
Outcome renameFile(const std::wstring& from, const std::wstring& to, bool replaceExisting);
// Writes `size` bytes to a fresh file beside `path` ("<name>.new"), flushes it and renames it over
// `path`: a crash leaves the old content or the new one, never half of it. On failure nothing new stays.
Outcome replaceFile(const std::wstring& path, const void* data, size_t size);
// Creates `path` and every missing folder above it, each one inside its checked parent; an existing
// folder counts as made. `made`, when given, receives the checked folder.
Outcome makeFolder(const std::wstring& path, Folder* made = nullptr);

// A folder and every folder above it held in place. Each level, from the root down, is opened inside
// the level above it and checked as Folder::open checks a folder (no link, junction or mount point, its
// final path the one meant), and kept open without FILE_SHARE_DELETE: while the object holds them, no
// program can rename, move or delete any of them, and so none can be replaced by a link leading
// elsewhere. Whoever already has one of them open for deleting (for renaming, say) makes the hold fail
// with ERROR_SHARING_VIOLATION.
class HeldFolder {
 public:
  // Makes `path` when missing (as makeFolder does), then holds it and every level above it; anything
  // held before is let go first. Nothing is held unless the outcome is kDone.
  Outcome hold(const std::wstring& path);
  void release() { levels_.clear(); }
  bool isHeld() const { return !levels_.empty(); }

 private:
  std::vector<ScopedFile> levels_;  // the root first
};

}  // namespace safefile
}  // namespace common
