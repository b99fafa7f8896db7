// The package check's decisions: thumbprint text, the signer list of the configuration, signer
// comparison and the failure reasons.
#include <gtest/gtest.h>

#include "utility/authenticode_rules.h"

using namespace utility::authenticode;

namespace {

// A thumbprint in its normal form: 64 upper-case hexadecimal digits, the only length accepted. The
// cases below derive their variants from it.
const std::string kA = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
// A second well-formed thumbprint that differs from kA, so lists of two signers can be told apart.
const std::string kB = "FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210";

TEST(AuthenticodeRules, NormalisesThumbprintText) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {kA, kA},
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", kA},
      {"  " + kA + "\t", kA},
      {"01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef", kA},
      {"01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF", kA},
      {kA.substr(0, 63), ""},         // one digit short
      {kA + "0", ""},                 // one digit too many
      {kA.substr(0, 40), ""},         // a SHA-1 thumbprint is not accepted
      {"G" + kA.substr(1), ""},       // not hexadecimal
      {"0x" + kA.substr(2), ""},
      {"", ""},
  };
  // An empty expected value means the text is refused. So letter case, surrounding blanks and
  // colon or space separators are accepted, but any length other than 64 digits, a non-hexadecimal
  // character or a "0x" prefix is not.
  for (const Case& c : cases) EXPECT_EQ(c.expected, normaliseThumbprint(c.text)) << c.text;
}

TEST(AuthenticodeRules, ParsesSignerList) {
  struct Case {
    std::string text;
    bool enabled;
    std::vector<std::string> thumbprints;
    // The number of entries that could not be normalised. They are counted, not kept in the
    // policy.
    size_t rejected;
  } cases[] = {
      {"", false, {}, 0},
      {"   ", false, {}, 0},
      {kA, true, {kA}, 0},
      {kA + ";" + kB, true, {kA, kB}, 0},
      {" " + kA + " , " + kB + " ;", true, {kA, kB}, 0},
      {";;" + kA + ";;", true, {kA}, 0},
      {kA + ";nonsense", true, {kA}, 1},
      // Configured but nothing usable: the check stays on and accepts nobody.
      {"nonsense", true, {}, 1},
      {kA.substr(0, 40), true, {}, 1},
  };
  // Both ';' and ',' separate entries, and empty entries are skipped. The check is on whenever the
  // text has anything but blanks, so "nonsense" gives an enabled policy listing no one.
  for (const Case& c : cases) {
    std::vector<std::string> rejected;
    SignerPolicy policy = parseSignerPolicy(c.text, &rejected);
    EXPECT_EQ(c.enabled, policy.enabled) << c.text;
    EXPECT_EQ(c.thumbprints, policy.thumbprints) << c.text;
    EXPECT_EQ(c.rejected, rejected.size()) << c.text;
  }
}

TEST(AuthenticodeRules, AcceptsOnlyListedSigners) {
  const SignerPolicy policy = parseSignerPolicy(kA + ";" + kB);
  // Enabled but with no thumbprint, so every signer is refused.
  const SignerPolicy nobody = parseSignerPolicy("nonsense");
  struct Case {
    std::string thumbprint;
    const SignerPolicy* policy;
    bool accepted;
  } cases[] = {
      {kA, &policy, true},
      {kB, &policy, true},
      {"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210", &policy, true},
      {std::string(64, '0'), &policy, false},
      {"", &policy, false},
      {kA.substr(0, 63), &policy, false},
      {kA, &nobody, false},
  };
  // The lower-case form of kB is accepted, which shows the thumbprint is normalised before it is
  // compared.
  for (const Case& c : cases) EXPECT_EQ(c.accepted, isAcceptedSigner(c.thumbprint, *c.policy)) << c.thumbprint;
}

TEST(AuthenticodeRules, FormatsHexAndReasons) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  // Two upper-case digits per byte, leading zeros kept: 0x0f gives "0F".
  EXPECT_EQ("000FA5FF", hexUpper(bytes, sizeof(bytes)));
  EXPECT_EQ("", hexUpper(bytes, 0));
  EXPECT_EQ(L"signature_800b0100", signatureFailureReason(static_cast<long>(0x800B0100UL)));
  EXPECT_EQ(L"signature_80096010", signatureFailureReason(static_cast<long>(0x80096010UL)));
  // The status is written as eight lower-case hexadecimal digits after "signature_", so 1 becomes
  // "00000001".
  EXPECT_EQ(L"signature_00000001", signatureFailureReason(1));
  EXPECT_STREQ(L"signer_mismatch", kSignerMismatch);
  EXPECT_STREQ(L"open_failed", kOpenFailed);
}

}  // namespace
