// The decisions of the installer package's authenticity check as plain functions: the accepted-signer
// list from its configuration text, thumbprint normalisation and comparison, and the failure reasons
// reported for a refused package. Any thread.
#pragma once
#include <string>
#include <vector>

namespace utility {
namespace authenticode {

// Accepted signers of the installer package. `enabled` is false only when the configuration text is
// empty (blanks aside): then no package is checked. A non-empty text whose entries are all unusable
// leaves the check on with no accepted signer, so such a build refuses every package instead of
// silently running unchecked ones.
struct SignerPolicy {
  bool enabled = false;
  std::vector<std::string> thumbprints;  // 64 upper-case hexadecimal digits each
};

// 64 upper-case hexadecimal digits from a SHA-256 thumbprint text; blanks and ':' between the digits
// are ignored, letter case too. Empty when the text is not exactly 32 bytes of hexadecimal.
std::string normaliseThumbprint(const std::string& text);

// "AB12..;CD34.." (entries separated by ';' or ','). Unusable entries are left out; `rejected`, when
// given, receives them for the caller's log.
SignerPolicy parseSignerPolicy(const std::string& text, std::vector<std::string>* rejected = nullptr);

// Upper-case hexadecimal text of bytes.
std::string hexUpper(const unsigned char* data, size_t length);

// Whether the signer's thumbprint (any case) is one of the policy's.
bool isAcceptedSigner(const std::string& thumbprint, const SignerPolicy& policy);

// Failure reasons: "signature_<WinVerifyTrust status as 8 lower-case hex digits>", "signer_mismatch",
// "open_failed", and "check_stopped" when the checking worker was asked to stop before the answer.
std::wstring signatureFailureReason(long status);
extern const wchar_t* const kSignerMismatch;
extern const wchar_t* const kOpenFailed;
extern const wchar_t* const kCheckStopped;

}  // namespace authenticode
}  // namespace utility
