// The installer package as it is started: a copy in a protected folder of its own (only SYSTEM and
// Administrators can write there), held open from its check until its process has started, so that
// nobody can change, rename or delete it in between. The folder and the copy go with the object.
// Made on the download thread (or by the install task) and handed over through the model; one thread
// at a time.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "utility/authenticode.h"
#include "utility/protected_folder.h"

class PackageToRun {
 public:
  // Takes over `folder`, which holds the copy under `fileName`.
  PackageToRun(utility::ProtectedFolder folder, const std::wstring& fileName);
  PackageToRun(const PackageToRun&) = delete;
  PackageToRun& operator=(const PackageToRun&) = delete;

  // Copies `source` into a new protected folder under its own name (for a package that was not
  // copied while it downloaded). Null, with the Win32 error in `error`, when it cannot.
  static std::unique_ptr<PackageToRun> copyOf(const std::wstring& source, DWORD& error);

  const std::wstring& path() const { return path_; }       // the copy
  const std::wstring& folder() const { return folder_.path(); }  // its folder, with a trailing "\"
  // The copy's signature check, with the lock that keeps it as it is (held from a successful check on).
  utility::authenticode::CheckResult check(const utility::authenticode::SignerPolicy& policy);
  utility::authenticode::PackageLock& lock() { return lock_; }

 private:
  // In this order: the lock goes before the folder and its copy are removed.
  utility::ProtectedFolder folder_;
  std::wstring path_;
  utility::authenticode::PackageLock lock_;
};
