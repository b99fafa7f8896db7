// The package as the download hands it over, with signers configured: one that is not signed by an
// accepted signer is refused, holds nothing, is never started and goes with its folder; an accepted
// one runs from its package folder.
#include <gtest/gtest.h>

#include <windows.h>

#include "config/package_signers.h"
#include "model/install_player.h"
#include "tests/support/package_folders.h"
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

TEST(PackageCheckRunner, UnsignedPackageIsRefusedNeverStartedAndGoesWithItsFolder) {
  testing_support::PrivatePackageParent packages;
  TempDir dir;
  ScopedSigners signers(kOther);
  std::unique_ptr<PackageToRun> package = testing_support::packageOf(fixture(L"fake_installer.exe"));
  ASSERT_TRUE(package != nullptr);
  const utility::authenticode::CheckResult check = package->check(packagesigners::policy());
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(L"signature_800b0100", check.reason);
  EXPECT_FALSE(package->lock().held());
  // Started anyway, it is refused: the lock does not hold it.
  install_test::RecordingEventSink sink;
  EXPECT_FALSE(runInstaller(*package, installInto(dir), L"100", 20000));
  EXPECT_EQ((std::vector<std::wstring>{L"track:install_fail_packageerror(100)",
                                       L"add:install_fail{failure_reason=package_not_held}"}),
            sink.summary());
  EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"Emu\\Veltro_cmdline.txt")));
  const std::wstring folder = package->folder();
  package.reset();
  EXPECT_FALSE(utility::ufile::fileExists(folder));
}

TEST(PackageCheckRunner, WithTheBuildsSignersTheStandInRuns) {
  testing_support::PrivatePackageParent packages;
  TempDir dir;
  std::unique_ptr<PackageToRun> package = testing_support::packageOf(fixture(L"fake_installer.exe"));
  ASSERT_TRUE(package != nullptr);
  ASSERT_TRUE(package->check(packagesigners::policy()).ok);
  install_test::RecordingEventSink sink;
  EXPECT_TRUE(runInstaller(*package, installInto(dir), L"100", 20000));
  EXPECT_TRUE(sink.summary().empty());
  EXPECT_TRUE(utility::ufile::fileExists(dir.file(L"Emu\\Veltro_cmdline.txt")));
}

TEST(PackageCheckRunner, PackageOfAnAcceptedSignerRunsAndOnlyItsSignerIsAccepted) {
  if (!signedFixtureBuilt()) GTEST_SKIP() << "signed fixture not built";
  const std::string thumbprint = fixtureSignerThumbprint();
  ASSERT_EQ(64u, thumbprint.size());
  TrustedTestSigner trusted;
  ASSERT_TRUE(trusted.added());
  testing_support::PrivatePackageParent packages;
  {
    ScopedSigners signers(std::string(kOther) + ";" + thumbprint);
    std::unique_ptr<PackageToRun> package = testing_support::packageOf(fixture(L"signed_tool.exe"));
    ASSERT_TRUE(package != nullptr);
    ASSERT_TRUE(package->check(packagesigners::policy()).ok);
    install_test::RecordingEventSink sink;
    // True: the package was started and ended (the stand-in records next to itself, in its package
    // folder, which is gone now).
    EXPECT_TRUE(runInstaller(*package, L"-silence", L"100", 20000));
    EXPECT_TRUE(sink.summary().empty());
  }
  {
    ScopedSigners signers(kOther);
    std::unique_ptr<PackageToRun> package = testing_support::packageOf(fixture(L"signed_tool.exe"));
    ASSERT_TRUE(package != nullptr);
    const utility::authenticode::CheckResult check = package->check(packagesigners::policy());
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(L"signer_mismatch", check.reason);
  }
}

}  // namespace
