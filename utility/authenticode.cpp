#include "utility/authenticode.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <memory>
#include <vector>

#include "common/log.h"
#include "common/text.h"
#include "utility/runable_thread.h"
#include "utility/stop_token.h"

namespace utility {
namespace authenticode {

namespace {

// SHA-256 of the encoded certificate: the stored property where the system has it, else hashed here.
std::string certificateThumbprint(PCCERT_CONTEXT cert) {
  unsigned char hash[32];
  DWORD size = sizeof(hash);
  if (CertGetCertificateContextProperty(cert, CERT_SHA256_HASH_PROP_ID, hash, &size) && size == sizeof(hash))
    return hexUpper(hash, sizeof(hash));
  std::string hex;
  common::ScopedCryptProvider prov;
  if (!CryptAcquireContextW(prov.receive(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    VLOG("utility::authenticode::verifyOpenFile", L"CryptAcquireContextW failed, error = %u",
         static_cast<unsigned>(GetLastError()));
    return hex;
  }
  common::ScopedCryptHash h;
  if (CryptCreateHash(prov.get(), CALG_SHA_256, 0, 0, h.receive())) {
    size = sizeof(hash);
    if (CryptHashData(h.get(), cert->pbCertEncoded, cert->cbCertEncoded, 0) &&
        CryptGetHashParam(h.get(), HP_HASHVAL, hash, &size, 0) && size == sizeof(hash))
      hex = hexUpper(hash, sizeof(hash));
  }
  return hex;
}

// The leaf certificate of the first signer, from the state of a WinVerifyTrust call.
PCCERT_CONTEXT signerCertificate(HANDLE state) {
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  if (!data) return nullptr;
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain) return nullptr;
  return signer->pasCertChain[0].pCert;
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

// Whether two open handles name the same file on the same volume.
bool sameFile(HANDLE a, HANDLE b) { return sameIdentity(identityOf(a), identityOf(b)); }

// verifyOpenFile on a helper thread when a worker calls it: one WinVerifyTrust over a large package
// takes seconds and cannot be interrupted, so the worker waits for the helper unless it is asked to
// stop, and then returns at once with kCheckStopped. The helper finishes the check by itself over its
// own handle of the same file and its own copies of the path and the policy, and closes its handle.
// That handle shares deletion (the caller's lock still denies it to everybody else): once a stopped
// caller lets go of its lock, the copy can be deleted with its folder while the helper still reads it,
// and goes when the helper closes its handle or the process ends. A duplicate of the caller's handle
// would carry the lock's sharing with it and keep a package-sized copy on the disk until a restart.
CheckResult verifyUnlessStopped(HANDLE file, const std::wstring& path, const SignerPolicy& policy) {
  struct Check {
    common::ScopedFile file;
    std::wstring path;
    SignerPolicy policy;
    CheckResult result;
  };
  auto check = std::make_shared<Check>();
  check->file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  // The lock keeps the file from being renamed or replaced, so the path names it; checked all the same.
  if (!check->file || !sameFile(check->file.get(), file)) return verifyOpenFile(file, path, policy);
  check->path = path;
  check->policy = policy;
  const bool finished = runUnlessStopped("signatureCheck", [check] {
    check->result = verifyOpenFile(check->file.get(), check->path, check->policy);
    check->file.reset();
  });
  if (finished) return check->result;
  CheckResult stopped;
  stopped.reason = kCheckStopped;
  return stopped;
}

}  // namespace

FileIdentity identityOf(HANDLE file) {
  FileIdentity id;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return id;
  id.known = true;
  id.volume = info.dwVolumeSerialNumber;
  id.indexHigh = info.nFileIndexHigh;
  id.indexLow = info.nFileIndexLow;
  return id;
}

TrustWarmUp::TrustWarmUp() {
  // Without a helper the first check loads them itself, as it always could.
  helper_.start([](const utility::StopToken&) {
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                    CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"Root");
    if (root) CertCloseStore(root, 0);
  });
}

TrustWarmUp::~TrustWarmUp() { helper_.joinUnlessStopped(); }

bool PackageLock::acquire(const std::wstring& path) {
  release();
  file_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  error_ = file_ ? 0 : GetLastError();
  return held();
}

void PackageLock::release() {
  file_.reset();
}

bool PackageLock::holds(const std::wstring& path) const {
  if (!held()) return false;
  // Attributes only: such an open is not refused by the lock's sharing and changes nothing.
  common::ScopedFile other(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  return other && sameFile(file_.get(), other.get());
}

CheckResult verifyOpenFile(HANDLE file, const std::wstring& path, const SignerPolicy& policy) {
  CheckResult result;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;
  WINTRUST_DATA trust = {};
  trust.cbStruct = sizeof(trust);
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
  // INVALID_HANDLE_VALUE as the window: no interactive user, never any dialog.
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  if (status != ERROR_SUCCESS) {
    result.reason = signatureFailureReason(status);
  } else {
    PCCERT_CONTEXT cert = signerCertificate(trust.hWVTStateData);
    result.thumbprint = cert ? certificateThumbprint(cert) : std::string();
    result.ok = isAcceptedSigner(result.thumbprint, policy);
    if (!result.ok) result.reason = kSignerMismatch;
  }
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  return result;
}

CheckResult lockVerifiedPackage(const std::wstring& path, const SignerPolicy& policy, PackageLock& lock,
                                const FileIdentity* expected) {
  const char* const fn = "utility::authenticode::lockVerifiedPackage";
  lock.release();
  CheckResult result;
  // Held even when nothing is checked: the file stays what it is until its process has started.
  if (!lock.acquire(path)) {
    result.reason = kOpenFailed;
    VLOG(fn, L"package cannot be opened for the check: %s, error = %u", path.c_str(),
         static_cast<unsigned>(lock.error()));
    return result;
  }
  if (expected && !sameIdentity(*expected, identityOf(lock.handle()))) {
    lock.release();
    result.reason = kOpenFailed;
    VLOG(fn, L"package at %s is not the file that was written", path.c_str());
    return result;
  }
  if (!policy.enabled) {
    result.ok = true;
    return result;
  }
  result = verifyUnlessStopped(lock.handle(), path, policy);
  // A worker asked to stop gives its helper a short grace, in which the check may still end accepted;
  // the run is ending then, so nothing is handed over to be started.
  if (result.ok && utility::currentThreadStopRequested()) {
    result = CheckResult();
    result.reason = kCheckStopped;
  }
  if (result.ok) {
    VLOG(fn, L"package signature accepted, signer %S: %s", result.thumbprint.c_str(), path.c_str());
  } else if (result.reason == kCheckStopped) {
    lock.release();
    VLOG(fn, L"package check stopped: %s", path.c_str());
  } else {
    lock.release();
    VLOG(fn, L"package refused: %s, signer %S: %s", result.reason.c_str(),
         result.thumbprint.empty() ? "-" : result.thumbprint.c_str(), path.c_str());
  }
  return result;
}

}  // namespace authenticode
}  // namespace utility
