// The build's throw-away fixture signer (tests\fixtures\signer.der, made by tools/sign_fixture.sh)
// in the current user's ROOT store for the life of the object, and the fixture file names. Test thread.
#pragma once
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "tests/support/test_support.h"
#include "utility/authenticode_rules.h"
#include "utility/ufile.h"

namespace authenticode_test {

inline std::wstring fixture(const wchar_t* name) { return testing_support::fixtureDir() + name; }

inline bool signedFixtureBuilt() {
  return utility::ufile::fileExists(fixture(L"signed_tool.exe")) && utility::ufile::fileExists(fixture(L"signer.der"));
}

// Upper-case hex thumbprint of the fixture signer, empty when it was not built.
inline std::string fixtureSignerThumbprint() {
  return utility::authenticode::normaliseThumbprint(testing_support::readFileBytes(fixture(L"signer.sha256")));
}

class TrustedTestSigner {
 public:
  TrustedTestSigner() {
    const std::string der = testing_support::readFileBytes(fixture(L"signer.der"));
    store_ = CertOpenSystemStoreW(0, L"ROOT");
    if (!store_ || der.empty()) return;
    added_ = CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                              static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                              &cert_) != FALSE;
  }
  ~TrustedTestSigner() {
    if (cert_) CertDeleteCertificateFromStore(cert_);  // frees the context too
    if (store_) CertCloseStore(store_, 0);
  }
  TrustedTestSigner(const TrustedTestSigner&) = delete;
  TrustedTestSigner& operator=(const TrustedTestSigner&) = delete;
  bool added() const { return added_; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT cert_ = nullptr;
  bool added_ = false;
};

}  // namespace authenticode_test
