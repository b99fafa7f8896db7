#include "net/certificate_problem.h"

#include <windows.h>
#include <wincrypt.h>

namespace net {

namespace {

// Chain bits that are no cause: a revocation status that could not be learnt (revocation is checked
// best effort), and validity periods that do not nest (no system refuses a certificate for it).
const uint32_t kNoCause = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION |
                          CERT_TRUST_IS_NOT_TIME_NESTED;

// The cause the chain's error bits name, or kNone when they name none. Every other bit is a cause,
// named or not: Wine's SSL policy passes more than a partial chain (measured: a certificate outside its
// issuer's name constraints), so no bit is left to the policy.
CertificateProblem fromChainErrors(uint32_t chainErrors) {
  if (chainErrors & CERT_TRUST_IS_REVOKED) return CertificateProblem::kRevoked;
  if (chainErrors & CERT_TRUST_IS_NOT_TIME_VALID) return CertificateProblem::kExpired;
  if (chainErrors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_CYCLIC))
    return CertificateProblem::kUntrustedRoot;
  if (chainErrors & (CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_INVALID_BASIC_CONSTRAINTS))
    return CertificateProblem::kBadSignature;
  if (chainErrors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return CertificateProblem::kWrongUsage;
  if (chainErrors & ~kNoCause) return CertificateProblem::kOther;
  return CertificateProblem::kNone;
}

CertificateProblem fromPolicyError(uint32_t policyError) {
  switch (static_cast<HRESULT>(policyError)) {
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
    case CERT_E_UNTRUSTEDTESTROOT:
      return CertificateProblem::kUntrustedRoot;
    case CERT_E_CN_NO_MATCH:
      return CertificateProblem::kNameMismatch;
    case CERT_E_EXPIRED:
      return CertificateProblem::kExpired;
    case CRYPT_E_REVOKED:
      return CertificateProblem::kRevoked;
    case CERT_E_WRONG_USAGE:
      return CertificateProblem::kWrongUsage;
    case TRUST_E_CERT_SIGNATURE:
    case TRUST_E_BASIC_CONSTRAINTS:
      return CertificateProblem::kBadSignature;
    default:
      return CertificateProblem::kOther;
  }
}

}  // namespace

CertificateProblem certificateProblem(uint32_t policyError, uint32_t chainErrors) {
  // The chain's own finding first, and on its own: a policy may pass a chain that ends in no root at
  // all (Wine's SSL policy passes a partial chain), or report the first of several causes under a
  // generic error.
  const CertificateProblem fromChain = fromChainErrors(chainErrors);
  if (fromChain != CertificateProblem::kNone) return fromChain;
  return policyError == 0 ? CertificateProblem::kNone : fromPolicyError(policyError);
}

const wchar_t* certificateProblemText(CertificateProblem problem) {
  switch (problem) {
    case CertificateProblem::kNone: return L"trusted";
    case CertificateProblem::kUntrustedRoot: return L"untrusted root";
    case CertificateProblem::kNameMismatch: return L"name mismatch";
    case CertificateProblem::kExpired: return L"expired or not yet valid";
    case CertificateProblem::kRevoked: return L"revoked";
    case CertificateProblem::kWrongUsage: return L"not issued for server authentication";
    case CertificateProblem::kBadSignature: return L"invalid signature or chain";
    case CertificateProblem::kUnverifiable: return L"could not be checked";
    case CertificateProblem::kOther: break;
  }
  return L"refused by the system's certificate policy";
}

}  // namespace net
