// The installer runner with signers configured: a package that is not signed by an accepted signer
// is refused, reported and deleted instead of started; an accepted one runs as before.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include "config/package_signers.h"
#include "model/install_player.h"
#include "tests/support/test_support.h"
#include "tests/unit/install/recording_event_sink.h"
#include "utility/authenticode.h"
#include "utility/ufile.h"

using testing_support::TempDir;

namespace {

const char kOther[] = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

std::wstring fixture(const wchar_t* name) { return utility::ufile::moduleDir() + L"fixtures\\" + name; }

// Signers configured for one test, restored to this build's (none) afterwards.
struct ScopedSigners {
  explicit ScopedSigners(const std::string& text) { packagesigners::overrideForTest(text); }
  ~ScopedSigners() { packagesigners::overrideForTest(""); }
};

TEST(PackageCheckRunner, UnsignedPackageIsRefusedAndDeleted) {
  TempDir dir;
  const std::wstring path = dir.file(L"Veltro.exe");
  ASSERT_TRUE(CopyFileW(fixture(L"zozorede.exe").c_str(), path.c_str(), FALSE));
  ScopedSigners signers(kOther);
  install_test::RecordingEventSink sink;
  EXPECT_FALSE(runInstaller(path, L"-silence", L"100", 20000));
  EXPECT_EQ((std::vector<std::wstring>{L"track:install_fail_packageerror(100)",
                                       L"add:install_fail{failure_reason=signature_800b0100}"}),
            sink.summary());
  EXPECT_FALSE(utility::ufile::fileExists(path));
  // Nothing was started: the stand-in would have recorded its command line next to itself.
  EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"Veltro_cmdline.txt")));
}

TEST(PackageCheckRunner, WithoutSignersTheUnsignedPackageRuns) {
  TempDir dir;
  const std::wstring path = dir.file(L"Veltro.exe");
  ASSERT_TRUE(CopyFileW(fixture(L"zozorede.exe").c_str(), path.c_str(), FALSE));
  install_test::RecordingEventSink sink;
  EXPECT_TRUE(runInstaller(path, L"-silence", L"100", 20000));
  EXPECT_TRUE(sink.summary().empty());
  EXPECT_TRUE(utility::ufile::fileExists(dir.file(L"Veltro_cmdline.txt")));
  EXPECT_TRUE(utility::ufile::fileExists(path));
}

TEST(PackageCheckRunner, PackageOfAnAcceptedSignerRunsAndIsReleased) {
  if (!utility::ufile::fileExists(fixture(L"signed_tool.exe"))) GTEST_SKIP() << "signed fixture not built";
  const std::string der = testing_support::readFileBytes(fixture(L"signer.der"));
  const std::string thumbprint =
      utility::authenticode::normaliseThumbprint(testing_support::readFileBytes(fixture(L"signer.sha256")));
  ASSERT_EQ(64u, thumbprint.size());
  HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
  ASSERT_NE(nullptr, root);
  PCCERT_CONTEXT cert = nullptr;
  ASSERT_TRUE(CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                               static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &cert));

  TempDir dir;
  const std::wstring path = dir.file(L"Veltro.exe");
  ASSERT_TRUE(CopyFileW(fixture(L"signed_tool.exe").c_str(), path.c_str(), FALSE));
  {
    ScopedSigners signers(std::string(kOther) + ";" + thumbprint);
    install_test::RecordingEventSink sink;
    EXPECT_TRUE(runInstaller(path, L"-silence", L"100", 20000));
    EXPECT_TRUE(sink.summary().empty());
    EXPECT_TRUE(utility::ufile::fileExists(dir.file(L"Veltro_cmdline.txt")));
  }
  {
    ScopedSigners signers(kOther);
    install_test::RecordingEventSink sink;
    EXPECT_FALSE(runInstaller(path, L"-silence", L"100", 20000));
    EXPECT_EQ((std::vector<std::wstring>{L"track:install_fail_packageerror(100)",
                                         L"add:install_fail{failure_reason=signer_mismatch}"}),
              sink.summary());
    EXPECT_FALSE(utility::ufile::fileExists(path));
  }
  CertDeleteCertificateFromStore(cert);
  CertCloseStore(root, 0);
}

}  // namespace
