// The installer runner with signers configured: a package that is not signed by an accepted signer
// is refused, reported and deleted instead of started; an accepted one runs, from its protected copy.
#include <gtest/gtest.h>

#include <windows.h>

#include "config/package_signers.h"
#include "model/install_player.h"
#include "tests/support/test_support.h"
#include "tests/unit/authenticode/trusted_signer.h"
#include "tests/unit/install/recording_event_sink.h"
#include "utility/authenticode.h"
#include "utility/ufile.h"

using testing_support::TempDir;
using namespace authenticode_test;

namespace {

const char kOther[] = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// Signers configured for one test, restored to this build's (none) afterwards.
struct ScopedSigners {
  explicit ScopedSigners(const std::string& text) { packagesigners::overrideForTest(text); }
  ~ScopedSigners() { packagesigners::overrideForTest(""); }
};

// The stand-in package installs into (and records its command line in) the folder after "-path=".
std::wstring installInto(const TempDir& dir) { return L"-silence -path=\"" + dir.file(L"Emu") + L"\""; }

TEST(PackageCheckRunner, UnsignedPackageIsRefusedAndDeleted) {
  TempDir dir;
  const std::wstring path = dir.file(L"Veltro.exe");
  ASSERT_TRUE(CopyFileW(fixture(L"fake_installer.exe").c_str(), path.c_str(), FALSE));
  ScopedSigners signers(kOther);
  install_test::RecordingEventSink sink;
  EXPECT_FALSE(runInstaller(path, installInto(dir), L"100", 20000));
  EXPECT_EQ((std::vector<std::wstring>{L"track:install_fail_packageerror(100)",
                                       L"add:install_fail{failure_reason=signature_800b0100}"}),
            sink.summary());
  EXPECT_FALSE(utility::ufile::fileExists(path));
  // Nothing was started: the stand-in would have recorded its command line.
  EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"Emu\\Veltro_cmdline.txt")));
}

TEST(PackageCheckRunner, WithoutSignersTheUnsignedPackageRuns) {
  TempDir dir;
  const std::wstring path = dir.file(L"Veltro.exe");
  ASSERT_TRUE(CopyFileW(fixture(L"fake_installer.exe").c_str(), path.c_str(), FALSE));
  install_test::RecordingEventSink sink;
  EXPECT_TRUE(runInstaller(path, installInto(dir), L"100", 20000));
  EXPECT_TRUE(sink.summary().empty());
  EXPECT_TRUE(utility::ufile::fileExists(dir.file(L"Emu\\Veltro_cmdline.txt")));
  EXPECT_TRUE(utility::ufile::fileExists(path));
}

TEST(PackageCheckRunner, PackageOfAnAcceptedSignerRunsAndOnlyItsSignerIsAccepted) {
  if (!signedFixtureBuilt()) GTEST_SKIP() << "signed fixture not built";
  const std::string thumbprint = fixtureSignerThumbprint();
  ASSERT_EQ(64u, thumbprint.size());
  TrustedTestSigner trusted;
  ASSERT_TRUE(trusted.added());

  TempDir dir;
  const std::wstring path = dir.file(L"Veltro.exe");
  ASSERT_TRUE(CopyFileW(fixture(L"signed_tool.exe").c_str(), path.c_str(), FALSE));
  {
    ScopedSigners signers(std::string(kOther) + ";" + thumbprint);
    install_test::RecordingEventSink sink;
    // True: the copy was started and ended (the stand-in records next to itself, in the copy's
    // folder, which is gone now).
    EXPECT_TRUE(runInstaller(path, L"-silence", L"100", 20000));
    EXPECT_TRUE(sink.summary().empty());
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
}

}  // namespace
