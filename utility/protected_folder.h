// A folder that only SYSTEM and Administrators can write (or read), made fresh under the common
// application data folder for the installer package of one run, and removed with what it holds. The
// elevated process starts the package from here, where no user's program can swap or add a file.
// One thread at a time (download thread, then the install task); movable, not copyable.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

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

  // Makes a new folder with the protected access (removing one made before). A name that exists
  // already is never taken over: another random name is tried. False, with the last error set, when
  // none could be made.
  bool create();
  // The same under `parent` (no trailing separator), trying the names `nextName` gives (an empty name
  // ends the attempts). create() uses the common application data folder and random names.
  bool createIn(const std::wstring& parent, const std::function<std::wstring()>& nextName);
  // Makes create() use `parent` instead of the common application data folder (empty: that folder
  // again). For tests, set before any download or install starts.
  static void overrideParentForTest(const std::wstring& parent);
  bool created() const { return !path_.empty(); }
  // The security descriptor such a folder is made with (the access of packageFolderAccess()); empty,
  // with the last error set, when the system cannot build it.
  static common::ScopedLocalMemory securityDescriptor();
  // The folder with a trailing "\", empty when none was made.
  const std::wstring& path() const { return path_; }
  // Deletes everything inside and the folder. What cannot go now (a program still running from it) is
  // logged and left for the system to delete at the next restart. True when all is gone now.
  bool remove();

 private:
  std::wstring path_;
};

}  // namespace utility
