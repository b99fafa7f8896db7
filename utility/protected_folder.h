// The folders the installer package is downloaded into, checked and started from: one parent under the
// common application data folder ("<ProgramData>\VeltroSetup") that only SYSTEM and Administrators can
// write, and one folder per package inside it, made with the same access and removed with what it
// holds. No user's program can write, swap or add a file there, so the elevated process writes the
// network's bytes there and starts the package from there.
// One thread at a time (download thread, then the install task); movable, not copyable.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/handles.h"

namespace utility {

class ProtectedFolder {
 public:
  ProtectedFolder() = default;
  ~ProtectedFolder() { remove(); }
  ProtectedFolder(ProtectedFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ProtectedFolder& operator=(ProtectedFolder&& other) noexcept;
  ProtectedFolder(const ProtectedFolder&) = delete;
  ProtectedFolder& operator=(const ProtectedFolder&) = delete;

  // Makes a new package folder (16 random hexadecimal digits) in the checked parent (checkedParent),
  // removing one this object held before. A name that exists already is never taken over: another
  // random name is tried. False, with the last error set, when none could be made.
  bool create();
  // The same under `parent` (no trailing separator), trying the names `nextName` gives (an empty name
  // ends the attempts).
  bool createIn(const std::wstring& parent, const std::function<std::wstring()>& nextName);
  // Takes over `path` (with a trailing "\"), a package folder an earlier run left in the parent.
  void adopt(const std::wstring& path);
  // Leaves the folder on the disk for a later run and lets go of it.
  void keep() { path_.clear(); }
  bool created() const { return !path_.empty(); }
  // The folder with a trailing "\", empty when none is held.
  const std::wstring& path() const { return path_; }
  // Deletes everything inside and the folder. What cannot go now (a program still running from it) is
  // logged and left for the system to delete at the next restart. True when all is gone now.
  bool remove();

  // The security descriptor such folders are made with (the access of packageFolderAccess()); empty,
  // with the last error set, when the system cannot build it.
  static common::ScopedLocalMemory securityDescriptor();

  // "<common application data>\VeltroSetup\", checked now: made with the protected access when it is
  // missing. One that exists but is a link or mount point, lies elsewhere, is owned by anybody but
  // SYSTEM or Administrators (or the owner of the common application data folder itself), or gives
  // anybody else any right (a user made it first, say) is refused with a log line, renamed aside,
  // removed and made anew. Empty, with the last error set, when no such parent can be had.
  static std::wstring checkedParent();
  // Makes the parent lie in `base` instead of the common application data folder (empty: that folder
  // again). For tests, set before any download or install starts.
  static void overrideBaseForTest(const std::wstring& base);

  // The package folders in `parent` (with a trailing "\") that hold a file `fileName` and a file
  // `stateName`: partial downloads an earlier run left to be continued. Links are not followed.
  static std::vector<std::wstring> foldersHolding(const std::wstring& parent, const std::wstring& fileName,
                                                  const std::wstring& stateName);
  // Removes everything in `parent` (with a trailing "\") but the folder `keep` (with a trailing "\";
  // empty: everything): what earlier runs left there. What cannot go now goes at the next restart.
  static void removeAllBut(const std::wstring& parent, const std::wstring& keep);

 private:
  std::wstring path_;
};

}  // namespace utility
