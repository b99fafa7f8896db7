// Authenticity of a downloaded installer package before it runs elevated: its Authenticode signature
// (WinVerifyTrust, no UI, no revocation fetches) and its signer's SHA-256 thumbprint against the
// accepted list, checked over an open handle that PackageLock keeps from being written, renamed or
// deleted until the package has started. Worker threads (download thread, install task).
#pragma once
#include <windows.h>

#include <string>

#include "common/handles.h"
#include "utility/authenticode_rules.h"
#include "utility/runable_thread.h"

namespace utility {
namespace authenticode {

// Holds a file open for reading with read sharing only: while held, nobody can open it for writing,
// rename it or delete it. Not copyable; released on destruction.
class PackageLock {
 public:
  PackageLock() = default;
  ~PackageLock() { release(); }
  PackageLock(const PackageLock&) = delete;
  PackageLock& operator=(const PackageLock&) = delete;

  // Opens `path`; false (with the last error in error()) when it cannot be opened so. Releases a
  // file held before.
  bool acquire(const std::wstring& path);
  void release();
  bool held() const { return static_cast<bool>(file_); }
  HANDLE handle() const { return file_.get(); }
  // Whether the file at `path` is the held one (the same file on the same volume, however the path
  // spells it): what is started by that path is then what is held. False when nothing is held.
  bool holds(const std::wstring& path) const;
  DWORD error() const { return error_; }

 private:
  common::ScopedFile file_;
  DWORD error_ = 0;
};

// Which file an open handle names: its volume and its index there, the same however a path spells it.
struct FileIdentity {
  bool known = false;
  DWORD volume = 0, indexHigh = 0, indexLow = 0;
};
FileIdentity identityOf(HANDLE file);

struct CheckResult {
  bool ok = false;
  std::wstring reason;     // empty when ok, else "signature_xxxxxxxx", "signer_mismatch", "open_failed"
  std::string thumbprint;  // the signer's, when the signature was valid
};

// WinVerifyTrust over `file` (`path` names it for the providers and the log), then the signer's
// thumbprint against `policy`. Does not look at policy.enabled.
CheckResult verifyOpenFile(HANDLE file, const std::wstring& path, const SignerPolicy& policy);

// The package check with the lock: acquires `lock` on `path` and, when the policy is on, verifies over
// its handle. On success the lock stays held for the caller (until the package has started), on
// failure it is released. Logs the outcome. On a worker thread the check runs on a helper, so that a
// stop request of the worker is answered at once ("check_stopped") while the helper ends by itself; a
// check that ends accepted after such a request is "check_stopped" too, so nothing is started.
// `expected`, when given, is the file that was written: a lock on any other is "open_failed".
CheckResult lockVerifiedPackage(const std::wstring& path, const SignerPolicy& policy, PackageLock& lock,
                                const FileIdentity* expected = nullptr);

// Loads, on a helper thread, what the first signature check of a process loads first: the system's
// root certificates (about 0.3 s under Wine, which reads them from the host). Made when a package
// download starts, so that the check after its last byte does not wait for them; it changes nothing
// the check decides. Joined on destruction, unless the worker that made it was asked to stop (the
// helper then ends by itself). One thread.
class TrustWarmUp {
 public:
  TrustWarmUp();
  ~TrustWarmUp();
  TrustWarmUp(const TrustWarmUp&) = delete;
  TrustWarmUp& operator=(const TrustWarmUp&) = delete;

 private:
  RunableThread helper_{"trustWarmUp", false};
};

}  // namespace authenticode
}  // namespace utility
