// The package download engine with package signers configured, against the simulator: a package that
// is not signed by an accepted signer is deleted, every route is tried, and the failure carries the
// check's reason with nothing to resume; a package of an accepted signer succeeds as before.
#include <windows.h>

#include "config/package_signers.h"
#include "model/package_to_run.h"
#include "tests/sim_net/model_sim_fixture.h"
#include "tests/unit/authenticode/trusted_signer.h"
#include "utility/authenticode_rules.h"
#include "utility/ufile.h"

namespace {

const char kOther[] = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

using authenticode_test::fixture;

std::string base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

class PackageSignerSim : public ModelSimTest {
 protected:
  void SetUp() override {
    ModelSimTest::SetUp();
    if (!model) return;
    model->onDownloadSucceeded = [this] { ++succeeded; };
    model->onDownloadFailed = [this](int64_t kept) {
      ++failed;
      keptBytes = kept;
    };
    model->playerUrl = simclient::url("/pkg/Veltro9.0.exe");
    model->playerSpareUrl = simclient::url("/spare/Veltro9.0.exe");
    model->packageMd5.clear();
    model->playerUrlReady = true;
  }
  void TearDown() override {
    packagesigners::overrideForTest("");
    ModelSimTest::TearDown();
  }
  bool waitForOutcome() {
    // The worker posts the outcome first and raises its events after: wait for both.
    return testing_support::pumpUntil(
        [&] { return succeeded + failed > 0 && !model->downloadThread.isRunning(); }, 60000);
  }
  // Serves the build's signed stand-in program, grown to a usable package size, on both URLs.
  bool serveSignedPackage() {
    const std::string b64 = base64(testing_support::readFileBytes(fixture(L"signed_package.exe")));
    // One path per request: the simulator takes at most 16 MiB of body.
    return simclient::configure(R"({"paths":{"/pkg/Veltro9.0.exe":{"body_b64":")" + b64 + R"("}}})") &&
           simclient::configure(R"({"paths":{"/spare/Veltro9.0.exe":{"body_b64":")" + b64 + R"("}}})");
  }

  // Nothing of a refused package is left once the run ends, in the install folder or the packages' parent.
  void expectNothingLeft() {
    model->close();
    EXPECT_TRUE(testing_support::filesUnder(packages.parent()).empty());
    EXPECT_TRUE(testing_support::filesUnder(model->installPath).empty());
  }

  int succeeded = 0, failed = 0;
  int64_t keptBytes = -1;
};

TEST_F(PackageSignerSim, UnsignedPackageIsRefusedOnEveryRoute) {
  packagesigners::overrideForTest(kOther);
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(0, succeeded);
  EXPECT_EQ(1, failed);
  EXPECT_EQ(0, keptBytes);
  // WinINet on the package URL, then libcurl on both URLs: each complete package was refused.
  EXPECT_EQ(2u, simclient::requests("/pkg/Veltro9.0.exe").size());
  EXPECT_EQ(1u, simclient::requests("/spare/Veltro9.0.exe").size());
  auto fail = events.matching(L"addEvent download_fail");
  ASSERT_EQ(1u, fail.size());
  // The simulator's package is not a program at all: TRUST_E_SUBJECT_FORM_UNKNOWN.
  EXPECT_EQ(L"addEvent download_fail failure_reason=signature_800b0003", fail[0]);
  EXPECT_TRUE(events.matching(L"addEvent download_success").empty());
  expectNothingLeft();
}

TEST_F(PackageSignerSim, PackageOfAnotherSignerIsRefused) {
  if (!utility::ufile::fileExists(fixture(L"signed_package.exe"))) GTEST_SKIP() << "signed fixture not built";
  ASSERT_TRUE(serveSignedPackage());
  packagesigners::overrideForTest(kOther);
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, failed);
  EXPECT_EQ(0, keptBytes);
  // Every route's package was refused, and removed.
  EXPECT_EQ(1u, events.matching(L"addEvent download_fail failure_reason=signer_mismatch").size());
  expectNothingLeft();
}

TEST_F(PackageSignerSim, PackageOfAnAcceptedSignerSucceeds) {
  if (!utility::ufile::fileExists(fixture(L"signed_package.exe"))) GTEST_SKIP() << "signed fixture not built";
  const std::string thumbprint = authenticode_test::fixtureSignerThumbprint();
  ASSERT_EQ(64u, thumbprint.size());
  authenticode_test::TrustedTestSigner trusted;
  ASSERT_TRUE(trusted.added());
  ASSERT_TRUE(serveSignedPackage());
  packagesigners::overrideForTest(thumbprint);
  model->startDownloadPlayer(false);
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(1, succeeded);
  ASSERT_TRUE(model->packageToRun != nullptr);
  EXPECT_EQ(testing_support::readFileBytes(fixture(L"signed_package.exe")),
            testing_support::readFileBytes(model->packageToRun->path()));
  EXPECT_EQ(1u, events.matching(L"addEvent download_success ext_field=aws").size());
}

}  // namespace
