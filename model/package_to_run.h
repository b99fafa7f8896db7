// The installer package as it is started: the downloaded file in its protected package folder (only
// SYSTEM and Administrators can write there), held open from its check until its process has started,
// so that nobody can change, rename or delete it in between. The folder and the file go with the
// object. Made on the download thread (PackageFile::finish) and handed over through the model; one
// thread at a time.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "utility/authenticode.h"
#include "utility/protected_folder.h"

class PackageToRun {
 public:
  // Takes over `folder`, which holds the package under `fileName`: the file `written` names (unknown:
  // any file at that name).
  PackageToRun(utility::ProtectedFolder folder, const std::wstring& fileName,
               const utility::authenticode::FileIdentity& written);
  PackageToRun(const PackageToRun&) = delete;
  PackageToRun& operator=(const PackageToRun&) = delete;

  const std::wstring& path() const { return path_; }             // the package
  const std::wstring& folder() const { return folder_.path(); }  // its folder, with a trailing "\"
  // The signature check over the held file, with the lock that keeps it as it is (held from a
  // successful check on). A file at the package's path other than the one written is refused.
  utility::authenticode::CheckResult check(const utility::authenticode::SignerPolicy& policy);
  utility::authenticode::PackageLock& lock() { return lock_; }

 private:
  // In this order: the lock goes before the folder and its file are removed.
  utility::ProtectedFolder folder_;
  std::wstring path_;
  utility::authenticode::FileIdentity written_;
  utility::authenticode::PackageLock lock_;
};
