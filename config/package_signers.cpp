/*
 * Keeps one signer policy, parsed from the build-time list on first use with every rejected entry
 * logged; the test override assigns a newly parsed policy into that same object, so references
 * already returned by policy() see it.
 */
#include "config/package_signers.h"

#include "common/log.h"
#include "config/vendor_endpoints.h"

namespace packagesigners {

namespace {

utility::authenticode::SignerPolicy parseLogged(const std::string& text) {
  std::vector<std::string> rejected;
  utility::authenticode::SignerPolicy parsed = utility::authenticode::parseSignerPolicy(text, &rejected);
  for (const std::string& entry : rejected)
    VLOG("packagesigners::policy", L"signer entry is not a SHA-256 thumbprint, ignored: %S", entry.c_str());
  return parsed;
}

utility::authenticode::SignerPolicy& current() {
  // Initialised once, on the first call.
  static utility::authenticode::SignerPolicy instance = parseLogged(VELTRO_PACKAGE_SIGNERS);
  return instance;
}

}  // namespace

const utility::authenticode::SignerPolicy& policy() { return current(); }

const char* builtInSigners() { return VELTRO_PACKAGE_SIGNERS; }

void overrideForTest(const std::string& text) { current() = parseLogged(text); }

}  // namespace packagesigners
