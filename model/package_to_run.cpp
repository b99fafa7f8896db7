/*
 * Checks the package at its folder's path plus file name, handing the check the identity recorded
 * while writing only when that identity is known.
 */
#include "model/package_to_run.h"

PackageToRun::PackageToRun(utility::ProtectedFolder folder, const std::wstring& fileName,
                           const utility::authenticode::FileIdentity& written)
    : folder_(std::move(folder)), path_(folder_.path() + fileName), written_(written) {}

utility::authenticode::CheckResult PackageToRun::check(const utility::authenticode::SignerPolicy& policy) {
  return utility::authenticode::lockVerifiedPackage(path_, policy, lock_, written_.known ? &written_ : nullptr);
}
