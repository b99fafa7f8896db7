// The check every TLS connection of the installer passes before anything is sent on it or believed
// from it: the server's certificate must chain to a root the machine trusts (the local machine's
// stores, which only an administrator changes: a company's inspecting proxy whose root the
// administrator installed passes, a root a user put into their own store does not), be valid now, be
// meant for server authentication and carry the host name that was asked for. Revocation is checked
// where the certificate names a way to, best effort: a revocation server that cannot be reached does
// not fail the connection, a revoked certificate does. Any thread.
#pragma once
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "common/unique_handle.h"
#include "net/certificate_problem.h"

namespace net {

struct CertChainTraits {  // CertGetCertificateChain, INTERNET_OPTION_SERVER_CERT_CHAIN_CONTEXT
  using Type = PCCERT_CHAIN_CONTEXT;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) {
    CertFreeCertificateChain(h);
    return true;
  }
};
using ScopedCertChain = common::UniqueHandle<CertChainTraits>;

struct PeerVerdict {
  CertificateProblem problem = CertificateProblem::kUnverifiable;
  uint32_t error = 0;  // the policy's or the system's error code, for the log
  bool trusted() const { return problem == CertificateProblem::kNone; }
};

// `certificate` is the server's leaf; its store holds what else the server sent (the intermediates).
// `host` is the URL's host (a name or an IP address, without brackets or port).
PeerVerdict verifyServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& host);

// The log line of a refusal: "certificate refused: <host> over <route>: <problem> (0x...)".
void logRefusedCertificate(const char* function, const std::wstring& host, const std::wstring& route,
                           const PeerVerdict& verdict);

}  // namespace net
