/*
 * Builds the accepted-signer policy from configuration text and decides acceptance by exact
 * comparison; both the parsed entries and the checked thumbprint go through normaliseThumbprint,
 * so case, blanks and colons never affect a match.
 */
#include "utility/authenticode_rules.h"

#include "common/text.h"

namespace utility {
namespace authenticode {

const wchar_t* const kSignerMismatch = L"signer_mismatch";
const wchar_t* const kOpenFailed = L"open_failed";
const wchar_t* const kCheckStopped = L"check_stopped";

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

std::string normaliseThumbprint(const std::string& text) {
  std::string hex;
  for (char c : text) {
    // Blanks and colons are dropped anywhere, so "ab:cd ..." keeps "ABCD..."; any other character
    // empties the result.
    if (isBlank(c) || c == ':') continue;
    if (c >= '0' && c <= '9') {
      hex += c;
    } else if (c >= 'a' && c <= 'f') {
      hex += static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'F') {
      hex += c;
    } else {
      return std::string();
    }
  }
  // Length is judged after stripping: 63 or 65 digits give empty.
  return hex.size() == 64 ? hex : std::string();
}

SignerPolicy parseSignerPolicy(const std::string& text, std::vector<std::string>* rejected) {
  SignerPolicy policy;
  // Judged on the whole text, so "xyz" alone gives an enabled policy with no thumbprints.
  policy.enabled = !trimmed(text).empty();
  size_t start = 0;
  // The "<=" reads the entry after the last separator; "A;" yields "A", then an empty entry that
  // is skipped.
  while (start <= text.size()) {
    size_t end = text.find_first_of(";,", start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = trimmed(text.substr(start, end - start));
    if (!entry.empty()) {
      const std::string hex = normaliseThumbprint(entry);
      if (hex.empty()) {
        if (rejected) rejected->push_back(entry);
      } else {
        policy.thumbprints.push_back(hex);
      }
    }
    start = end + 1;
  }
  return policy;
}

std::string hexUpper(const unsigned char* data, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    // High nibble first: byte 0x3C gives "3C".
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 0x0F];
  }
  return hex;
}

bool isAcceptedSigner(const std::string& thumbprint, const SignerPolicy& policy) {
  const std::string hex = normaliseThumbprint(thumbprint);
  // An empty or malformed thumbprint is refused before the list is searched.
  if (hex.empty()) return false;
  for (const std::string& accepted : policy.thumbprints) {
    if (accepted == hex) return true;
  }
  return false;
}

std::wstring signatureFailureReason(long status) {
  return L"signature_" + common::hex(static_cast<unsigned long>(status), 8, false);
}

}  // namespace authenticode
}  // namespace utility
