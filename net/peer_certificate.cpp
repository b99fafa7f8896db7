// The chain parameters with their revocation time-out (cbSize tells the system which form it got).
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include "net/peer_certificate.h"

#include "common/log.h"
#include "common/unique_handle.h"

namespace net {

namespace {

// Bound on fetching revocation lists for one chain, all of them together.
const DWORD kRevocationFetchTimeoutMs = 5000;

using Chain = ScopedCertChain;

// The chain of `certificate` up to a root of the local machine's engine: its roots are the ones an
// administrator installed (or the system's own), never the current user's.
bool buildChain(PCCERT_CONTEXT certificate, DWORD flags, Chain& chain) {
  LPSTR serverAuth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = serverAuth;
  para.dwUrlRetrievalTimeout = kRevocationFetchTimeoutMs;
  PCCERT_CHAIN_CONTEXT raw = nullptr;
  const BOOL built = CertGetCertificateChain(HCCE_LOCAL_MACHINE, certificate, nullptr, certificate->hCertStore,
                                             &para, flags, nullptr, &raw);
  chain.reset(raw);
  return built && raw;
}

}  // namespace

// Two chains: the SSL policy judges one built without revocation checking (trust, dates, usage, the
// host name), so that an unknown revocation status can never stop the policy before its name check;
// a second one, with revocation checking, is asked only whether a certificate is revoked.
PeerVerdict verifyServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& host) {
  PeerVerdict verdict;
  if (!certificate || host.empty()) return verdict;
  Chain chain;
  if (!buildChain(certificate, 0, chain)) {
    verdict.error = GetLastError();
    return verdict;
  }
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
  ssl.cbSize = sizeof(ssl);
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA policy = {};
  policy.cbSize = sizeof(policy);
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status = {};
  status.cbSize = sizeof(status);
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    verdict.error = GetLastError();
    return verdict;
  }
  verdict.error = status.dwError;
  verdict.problem = certificateProblem(status.dwError, chain.get()->TrustStatus.dwErrorStatus);
  if (!verdict.trusted()) return verdict;

  // Best effort: a revocation server that cannot be reached, or a certificate that names none, leaves
  // the status unknown, which is no refusal; a revoked certificate is.
  Chain revocation;
  if (buildChain(certificate,
                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT,
                 revocation) &&
      (revocation.get()->TrustStatus.dwErrorStatus & CERT_TRUST_IS_REVOKED)) {
    verdict.problem = CertificateProblem::kRevoked;
    verdict.error = static_cast<uint32_t>(CRYPT_E_REVOKED);
  }
  return verdict;
}

void logRefusedCertificate(const char* function, const std::wstring& host, const std::wstring& route,
                           const PeerVerdict& verdict) {
  common::log(function, __LINE__, L"certificate refused: %s over %s: %s (0x%08x)", host.c_str(), route.c_str(),
              certificateProblemText(verdict.problem), static_cast<unsigned>(verdict.error));
}

}  // namespace net
