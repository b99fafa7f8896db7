// The package check on real files: an unsigned program, a program signed at build time with a
// throw-away certificate that the test trusts for its duration, the lock against replacement, and a
// locked package that can still be started.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>

#include "config/package_signers.h"
#include "tests/unit/authenticode/trusted_signer.h"
#include "tests/support/test_support.h"
#include "utility/authenticode.h"
#include "utility/process.h"
#include "utility/ufile.h"

using namespace utility::authenticode;
using testing_support::TempDir;
using namespace authenticode_test;

namespace {

const std::string kOther = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

std::wstring copyFixture(const TempDir& dir, const wchar_t* name, const wchar_t* as) {
  return testing_support::copyFixture(name, dir.path(), as);
}

TEST(Authenticode, UnsignedProgramIsRefusedWithTheStatus) {
  TempDir dir;
  const std::wstring path = copyFixture(dir, L"zozorede.exe", L"Veltro.exe");
  PackageLock lock;
  CheckResult result = lockVerifiedPackage(path, parseSignerPolicy(kOther), lock);
  std::printf("WinVerifyTrust on an unsigned program: %ls\n", result.reason.c_str());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(L"signature_800b0100", result.reason);  // TRUST_E_NOSIGNATURE
  EXPECT_FALSE(lock.held());

  // Not a program at all.
  const std::wstring text = dir.file(L"page.html");
  ASSERT_TRUE(testing_support::writeFileBytes(text, std::string(4096, 'x')));
  result = lockVerifiedPackage(text, parseSignerPolicy(kOther), lock);
  std::printf("WinVerifyTrust on a text file: %ls\n", result.reason.c_str());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(0u, result.reason.rfind(L"signature_", 0));
}

TEST(Authenticode, MissingFileIsOpenFailureWithTheCheckOnOrOff) {
  TempDir dir;
  for (const char* signers : {kOther.c_str(), ""}) {
    PackageLock lock;
    CheckResult result = lockVerifiedPackage(dir.file(L"Veltro.exe"), parseSignerPolicy(signers), lock);
    EXPECT_FALSE(result.ok) << signers;
    EXPECT_EQ(L"open_failed", result.reason) << signers;
    EXPECT_FALSE(lock.held());
  }
}

TEST(Authenticode, EmptyListTurnsTheCheckOffButTheFileIsStillHeld) {
  TempDir dir;
  const std::wstring path = copyFixture(dir, L"zozorede.exe", L"Veltro.exe");
  PackageLock lock;
  CheckResult result = lockVerifiedPackage(path, parseSignerPolicy(""), lock);
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.reason.empty());
  EXPECT_TRUE(lock.held());
  EXPECT_TRUE(lock.holds(path));
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  lock.release();
  EXPECT_TRUE(utility::ufile::fileExists(path));
  // The tests start with the check off (their stand-ins are unsigned)...
  EXPECT_FALSE(packagesigners::policy().enabled);
  // ...while the build's own list (empty only when configured to allow that) is a usable policy.
  const std::string builtIn = packagesigners::builtInSigners();
  EXPECT_TRUE(builtIn.empty() || parseSignerPolicy(builtIn).enabled) << builtIn;
}

TEST(Authenticode, LockedPackageCannotBeReplacedButCanBeReadAndStarted) {
  TempDir dir;
  const std::wstring path = copyFixture(dir, L"zozorede.exe", L"Veltro.exe");
  PackageLock lock;
  ASSERT_TRUE(lock.acquire(path));

  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  HANDLE deleter = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, deleter);
  if (deleter != INVALID_HANDLE_VALUE) CloseHandle(deleter);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(MoveFileExW(path.c_str(), dir.file(L"moved.exe").c_str(), MOVEFILE_REPLACE_EXISTING));
  const std::wstring other = copyFixture(dir, L"vedovured.exe", L"other.exe");
  EXPECT_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));

  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, reader);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

  // The installer is started while the lock is held.
  utility::process::LaunchResult run = utility::process::launchAndWait(path, L"", false, 20000);
  EXPECT_EQ(utility::process::LaunchOutcome::Exited, run.outcome) << run.error;

  lock.release();
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(Authenticode, SignedProgramIsAcceptedOnlyFromTheListedSigner) {
  if (!signedFixtureBuilt()) GTEST_SKIP() << "signed fixture not built (openssl or osslsigncode missing)";
  const std::string thumbprint = fixtureSignerThumbprint();
  ASSERT_EQ(64u, thumbprint.size());
  TempDir dir;
  const std::wstring path = copyFixture(dir, L"signed_tool.exe", L"Veltro.exe");

  // Windows refuses a signer whose root it does not trust (CERT_E_UNTRUSTEDROOT); Wine does not
  // check the root and accepts it. Either way nothing but that answer comes back.
  PackageLock lock;
  CheckResult untrusted = lockVerifiedPackage(path, parseSignerPolicy(thumbprint), lock);
  std::printf("WinVerifyTrust on the signed program, signer not trusted: %ls\n",
              untrusted.ok ? L"ok" : untrusted.reason.c_str());
  if (!untrusted.ok) {
    EXPECT_EQ(L"signature_800b0109", untrusted.reason);
  }
  lock.release();

  TrustedTestSigner trusted;
  ASSERT_TRUE(trusted.added());
  CheckResult accepted = lockVerifiedPackage(path, parseSignerPolicy(kOther + ";" + thumbprint), lock);
  std::printf("WinVerifyTrust on the signed program, signer trusted: %ls, signer %s\n",
              accepted.ok ? L"ok" : accepted.reason.c_str(), accepted.thumbprint.c_str());
  EXPECT_TRUE(accepted.ok) << accepted.reason;
  EXPECT_EQ(thumbprint, accepted.thumbprint);
  EXPECT_TRUE(lock.held());
  lock.release();

  CheckResult mismatch = lockVerifiedPackage(path, parseSignerPolicy(kOther), lock);
  EXPECT_FALSE(mismatch.ok);
  EXPECT_EQ(L"signer_mismatch", mismatch.reason);
  EXPECT_EQ(thumbprint, mismatch.thumbprint);
  EXPECT_FALSE(lock.held());

  // A single changed byte in the signed content breaks the signature.
  std::string bytes = testing_support::readFileBytes(path);
  ASSERT_GT(bytes.size(), 0x400u);
  bytes[0x300] = static_cast<char>(bytes[0x300] ^ 0x5A);
  const std::wstring tampered = dir.file(L"tampered.exe");
  ASSERT_TRUE(testing_support::writeFileBytes(tampered, bytes));
  CheckResult broken = lockVerifiedPackage(tampered, parseSignerPolicy(thumbprint), lock);
  std::printf("WinVerifyTrust on the signed program with one byte changed: %ls\n",
              broken.ok ? L"ok" : broken.reason.c_str());
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(0u, broken.reason.rfind(L"signature_", 0));
}

// A copy of the signed program whose signer the test trusts for its duration.
class TrustedSignedCopy : public testing::Test {
 protected:
  void SetUp() override {
    if (!signedFixtureBuilt()) GTEST_SKIP() << "signed fixture not built (openssl or osslsigncode missing)";
    thumbprint = fixtureSignerThumbprint();
    path = copyFixture(dir, L"signed_tool.exe", L"Veltro.exe");
    trusted.reset(new TrustedTestSigner());
    ASSERT_TRUE(trusted->added());
  }

  std::string thumbprint;
  TempDir dir;
  std::wstring path;
  std::unique_ptr<TrustedTestSigner> trusted;
};

// The root certificates loaded ahead by a warm-up change nothing the check decides: the trusted signer
// is accepted, any other refused, afterwards as before; the warm-up's helper is joined when it goes.
TEST_F(TrustedSignedCopy, CheckAfterATrustWarmUpDecidesAsBefore) {
  const int leftBefore = RunableThread::leftRunning();
  {
    TrustWarmUp warmUp;
    PackageLock lock;
    CheckResult during = lockVerifiedPackage(path, parseSignerPolicy(thumbprint), lock);
    EXPECT_TRUE(during.ok) << during.reason;
  }
  EXPECT_EQ(leftBefore, RunableThread::leftRunning());
  PackageLock lock;
  CheckResult accepted = lockVerifiedPackage(path, parseSignerPolicy(thumbprint), lock);
  EXPECT_TRUE(accepted.ok) << accepted.reason;
  EXPECT_TRUE(lock.held());
  lock.release();
  CheckResult mismatch = lockVerifiedPackage(path, parseSignerPolicy(kOther), lock);
  EXPECT_EQ(L"signer_mismatch", mismatch.reason);
  EXPECT_FALSE(lock.held());
}


// A run that ends while the package is checked starts nothing: once the worker that checks has been
// asked to stop, the check never comes back accepted with the lock held for a start, even when its
// helper ends within the grace the worker gives it.
TEST_F(TrustedSignedCopy, CheckOfAStoppedWorkerIsStoppedEvenWhenItsHelperFinishes) {
  PackageLock warm;  // the roots are loaded, so that the helper's check ends within the grace
  ASSERT_TRUE(lockVerifiedPackage(path, parseSignerPolicy(thumbprint), warm).ok);
  warm.release();

  common::ScopedHandle asked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(static_cast<bool>(asked));
  CheckResult result;
  bool heldAfter = true;
  RunableThread worker("checkingWorker", false);
  ASSERT_TRUE(worker.start([&](const utility::StopToken&) {
    WaitForSingleObject(asked.get(), INFINITE);
    PackageLock lock;
    result = lockVerifiedPackage(path, parseSignerPolicy(thumbprint), lock);
    heldAfter = lock.held();
  }));
  worker.requestStop();
  SetEvent(asked.get());
  ASSERT_TRUE(worker.stop(20000));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(std::wstring(kCheckStopped), result.reason);
  EXPECT_FALSE(heldAfter);
}

}  // namespace
