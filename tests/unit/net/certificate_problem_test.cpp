// What a certificate refusal says in the log: the check that failed, from a chain's trust bits and its
// SSL policy's error, and WinINet's error numbers by name.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>

#include "net/certificate_problem.h"
#include "net/wininet_error_text.h"

using net::CertificateProblem;

TEST(CertificateProblem, TheChainAndThePolicyNameTheCheck) {
  struct Case {
    const char* what;
    uint32_t policyError;
    uint32_t chainErrors;
    CertificateProblem expected;
  } cases[] = {
      {"trusted", 0, 0, CertificateProblem::kNone},
      {"revocation unknown is no refusal", 0, CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION,
       CertificateProblem::kNone},
      {"untrusted root", static_cast<uint32_t>(CERT_E_UNTRUSTEDROOT), CERT_TRUST_IS_UNTRUSTED_ROOT,
       CertificateProblem::kUntrustedRoot},
      // Wine's policy passes a chain that ends in no root: the chain's bit refuses it all the same.
      {"partial chain the policy passed", 0, CERT_TRUST_IS_PARTIAL_CHAIN, CertificateProblem::kUntrustedRoot},
      // ... and reports an untrusted root as a revocation failure.
      {"generic policy error", static_cast<uint32_t>(CERT_E_REVOCATION_FAILURE),
       CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_REVOCATION_STATUS_UNKNOWN, CertificateProblem::kUntrustedRoot},
      {"name mismatch", static_cast<uint32_t>(CERT_E_CN_NO_MATCH), 0, CertificateProblem::kNameMismatch},
      {"expired", static_cast<uint32_t>(CERT_E_EXPIRED), CERT_TRUST_IS_NOT_TIME_VALID, CertificateProblem::kExpired},
      {"revoked", static_cast<uint32_t>(CRYPT_E_REVOKED), CERT_TRUST_IS_REVOKED, CertificateProblem::kRevoked},
      {"wrong usage", static_cast<uint32_t>(CERT_E_WRONG_USAGE), 0, CertificateProblem::kWrongUsage},
      {"broken signature", 0, CERT_TRUST_IS_NOT_SIGNATURE_VALID, CertificateProblem::kBadSignature},
      {"another policy error", 0x800B0113u, 0, CertificateProblem::kOther},
      // Wine's policy passes these as well (measured: a sub-authority's certificate for a name outside
      // its constraints): any trust bit but an unknown revocation status refuses.
      {"outside the issuer's name constraints", 0, CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT,
       CertificateProblem::kOther},
      {"excluded by the issuer's name constraints", 0, CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT,
       CertificateProblem::kOther},
      {"explicitly distrusted", 0, CERT_TRUST_IS_EXPLICIT_DISTRUST, CertificateProblem::kOther},
      {"a trust bit this build does not know", 0, 0x40000000u, CertificateProblem::kOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, net::certificateProblem(c.policyError, c.chainErrors)) << c.what;
  EXPECT_STREQ(L"untrusted root", net::certificateProblemText(CertificateProblem::kUntrustedRoot));
  EXPECT_STREQ(L"name mismatch", net::certificateProblemText(CertificateProblem::kNameMismatch));
  EXPECT_STREQ(L"expired or not yet valid", net::certificateProblemText(CertificateProblem::kExpired));
  EXPECT_STREQ(L"revoked", net::certificateProblemText(CertificateProblem::kRevoked));
}

TEST(WinInetErrorText, ErrorsByNameAndTheirCertificateCheck) {
  struct Case {
    unsigned long error;
    const wchar_t* text;
    CertificateProblem problem;
  } cases[] = {
      {ERROR_INTERNET_INVALID_CA, L"ERROR_INTERNET_INVALID_CA (12045)", CertificateProblem::kUntrustedRoot},
      {ERROR_INTERNET_SEC_CERT_CN_INVALID, L"ERROR_INTERNET_SEC_CERT_CN_INVALID (12038)",
       CertificateProblem::kNameMismatch},
      {ERROR_INTERNET_SEC_CERT_DATE_INVALID, L"ERROR_INTERNET_SEC_CERT_DATE_INVALID (12037)",
       CertificateProblem::kExpired},
      {ERROR_INTERNET_SEC_CERT_REVOKED, L"ERROR_INTERNET_SEC_CERT_REVOKED (12170)", CertificateProblem::kRevoked},
      {ERROR_INTERNET_CANNOT_CONNECT, L"ERROR_INTERNET_CANNOT_CONNECT (12029)", CertificateProblem::kNone},
      {ERROR_INTERNET_NAME_NOT_RESOLVED, L"ERROR_INTERNET_NAME_NOT_RESOLVED (12007)", CertificateProblem::kNone},
      {ERROR_INTERNET_TIMEOUT, L"ERROR_INTERNET_TIMEOUT (12002)", CertificateProblem::kNone},
      {12999, L"error 12999", CertificateProblem::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, net::winInetErrorText(c.error));
    EXPECT_EQ(c.problem, net::winInetCertificateProblem(c.error)) << c.error;
  }
}
