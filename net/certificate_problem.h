// Why a server's certificate was refused, in words a support engineer can read in the log, from what
// the system's chain building and SSL policy reported. Pure functions over status values; any thread.
#pragma once
#include <cstdint>

namespace net {

enum class CertificateProblem {
  kNone,
  kUntrustedRoot,   // no chain to a root the machine trusts (a self-signed or private one, a re-signing proxy)
  kNameMismatch,    // the certificate does not carry the host name that was asked for
  kExpired,         // outside its validity dates (expired, or not valid yet)
  kRevoked,         // its issuer revoked it
  kWrongUsage,      // not issued for server authentication
  kBadSignature,    // a signature or constraint of the chain is broken
  kUnverifiable,    // the check itself could not run (no certificate, no chain): refused all the same
  kOther,           // another cause the chain or the policy names
};

// The problem a chain and its SSL policy check reported: `policyError` is the policy's error (an
// HRESULT such as CERT_E_CN_NO_MATCH; 0 for none) and `chainErrors` the chain's trust error bits
// (CERT_TRUST_IS_UNTRUSTED_ROOT, ...). kNone only when neither names a problem; a revocation status
// that could not be learnt is none.
CertificateProblem certificateProblem(uint32_t policyError, uint32_t chainErrors);

// "untrusted root", "name mismatch", "expired or not yet valid", "revoked", ...
const wchar_t* certificateProblemText(CertificateProblem problem);

}  // namespace net
